#pragma once

#include "platform/SecureBytes.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <wx/string.h>

// Handle kinds for SetOption: process-wide, or one of the object's handles.
enum HttpHandleKind : int
{
    HTTP_OPTION_PROCESS = 1,
    HTTP_OPTION_OPEN = 2,
    HTTP_OPTION_CONNECT = 3,
    HTTP_OPTION_REQUEST = 4,
};

// Options in milliseconds.
enum HttpOption : int
{
    HTTP_OPTION_SEND_TIMEOUT = 5,
    HTTP_OPTION_RECEIVE_TIMEOUT = 6,
};

// Reply headers QueryResultLong and QueryResultString read.
enum HttpQuery : int
{
    HTTP_QUERY_CONTENT_LENGTH = 5,
    HTTP_QUERY_STATUS_CODE = 19,
    HTTP_QUERY_LOCATION = 33,
};

struct HttpRoot;
struct HttpTransfer;
typedef void CURL;

// The program's HTTP client over libcurl: one object per request attempt, used by one thread. It
// sends a form-encoded POST, reports a redirect as a new location for the caller to follow, asks
// the person for credentials on 401 and 407, and reads the reply body, whole or in pieces. Failures
// are recorded as an error code (libcurl's, 0 for HTTP-level failures) and an error text.
// TLS peer and host verification are always on; a redirect from https to http is never followed.
class Http
{
  public:
    Http();
    virtual ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // Prepares a connection to `url` (http or https). With `ping`, first checks that the URL's host
    // accepts a connection.
    bool Connect(const wxString& url, bool ping);

    // A form field of the next request (any thread that fills the form).
    void AddParam(const wxString& key, const wxString& value);
    // A query parameter appended to the path of the next request.
    void AddQueryParam(const wxString& key, const wxString& value);

    // Sends the form as "FORMPOST" to the stored URL (its path replaced by `newPath` when that is not
    // empty) and checks the status: true for 200. A redirect returns false with Location() set.
    bool Request(const wxString& method, const wxString& newPath);

    // Appends reply body bytes to `buffer`: at most `maximum` (0: the whole rest of the body).
    // `bytesRead` is 0 at the end of the body.
    bool ReadBody(SecureBytes& buffer, std::size_t maximum, std::size_t& bytesRead);

    bool QueryResultLong(int kind, long& value);
    // The reply's Location header.
    bool QueryResultString(wxString& value);

    bool SetOption(int kind, int option, long value);

    wxString Location() const { return m_location; }
    // The last failure would only repeat on another attempt: a refused redirect, an authentication
    // that was refused or not asked, a reply over the size limit.
    bool Permanent() const { return m_permanent; }
    long ErrorCode() const { return m_lastError; }
    wxString ErrorText() const { return m_errorText; }

    // The root handle as a number for a watchdog, 0 when not connected. Closing it from another
    // thread aborts the transfer in progress promptly; the object stays the owner and frees it.
    long RootHandle() const;
    static void CloseRootHandle(long handle);

    // The process-wide send time-out in milliseconds.
    static long ProcessSendTimeoutMs();

    // Where a redirect from `url` (whose scheme and host part is `prefix`) to the Location `value`
    // leads: a relative value is put after the prefix. Empty when it must not be followed: anywhere
    // but the same scheme, host and port.
    static wxString ResolveLocation(const wxString& url, const wxString& prefix, wxString value);

    // Form encoding: the 22 reserved characters as "%XX", a blank as "+", everything else as is.
    static wxString UrlEncode(const wxString& text);

    // Credentials go only over https, or over plain http to this machine: a server's (401) when
    // `url` is the request's, a proxy's (407) when it is the proxy's.
    static bool MaySendCredentials(const wxString& url);

    // The file of trusted certificates for https: libcurl's own, the system's store, unless a test
    // has named another one (process-wide; empty restores the system's).
    static void SetCertificateStore(const std::string& file);
    static std::string CertificateStore();

    // The words for a failure that this machine's own set-up causes and its owner can mend (the
    // certificate store missing or unreadable); empty for every other libcurl code.
    static wxString SetupProblemText(long code);

    // The largest reply body accepted; a larger one fails. Far above the largest real vault.
    static constexpr std::size_t MaxReplyBytes = 64u << 20;

    static const char* const UserAgent;

  private:
    bool Fail(const wxString& what, long code, bool closeAll);
    void CloseAll();
    void CloseRequest();
    bool StartTransfer();
    void Pump(bool (*enough)(const HttpTransfer&, std::size_t), std::size_t wanted);
    bool Ping();

    wxString m_url;
    wxString m_location;
    wxString m_path;
    wxString m_prefix; // scheme, "://" and host part of the URL
    wxString m_host;   // host name alone, for the credentials question
    std::unique_ptr<HttpRoot> m_open;
    CURL* m_connect = nullptr;
    std::unique_ptr<HttpTransfer> m_request;
    long m_lastError = 0;
    bool m_permanent = false;
    wxString m_errorText;
    std::map<wxString, wxString> m_query;
    std::mutex m_fieldsLock;
    std::map<wxString, wxString> m_fields;
};
