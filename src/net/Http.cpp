#include "net/Http.h"

#include "ground/Diagnostics.h"
#include "ground/UserPrompts.h"

#include <curl/curl.h>
#include <wx/intl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

const char* const Http::UserAgent = "Mozilla/4.0 (compatible; MSIE 7.0; Win32; Korvatin)";

// The root handle: the transfer engine of the object, and the flag that closing it from another
// thread raises. The object owns it for its whole life, so a watchdog may close it at any time.
struct HttpRoot
{
    // Guards `multi` between the owning thread, which creates and frees it, and CloseRootHandle,
    // which wakes it from another thread.
    std::mutex lock;
    std::atomic<bool> closed{false};
    CURLM* multi = nullptr;
};

// One request on the wire and what has come back of its reply.
struct HttpTransfer
{
    ~HttpTransfer()
    {
        if (headers)
            curl_slist_free_all(headers);
        WipeString(body);
    }

    curl_slist* headers = nullptr;
    std::string body;                                // the form, which may hold a log-in hash
    SecureString received;                           // body bytes not yet handed out
    std::map<std::string, std::string> replyHeaders; // lower-case names, of the last response
    std::size_t bodyBytes = 0;                       // body bytes received in all
    bool tooLarge = false;                           // the body passed MaxReplyBytes
    // Set by the first body bytes, which come after the final headers; an empty body never sets
    // it.
    bool bodyStarted = false;
    bool finished = false;
    bool added = false;
    CURLcode result = CURLE_OK;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace
{
// In milliseconds and shared by all Http objects; a change made through SetOption counts from the
// next Ping or Request on.
std::atomic<long> processSendTimeoutMs{30000};
std::atomic<long> processReceiveTimeoutMs{30000};

std::mutex certificateStoreLock;
std::string certificateStore; // empty: libcurl's own

std::string CertificateStoreOverride()
{
    std::lock_guard<std::mutex> guard(certificateStoreLock);
    return certificateStore;
}

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int OnProgress(void* root, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero answer makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, the same
    // result Pump sets when it sees the flag itself.
    return static_cast<HttpRoot*>(root)->closed.load() ? 1 : 0;
}

size_t OnBody(char* data, size_t size, size_t count, void* transfer)
{
    auto* t = static_cast<HttpTransfer*>(transfer);
    std::size_t bytes = size * count;
    t->bodyStarted = true;
    // Compared with the room left, not as a sum, so that it cannot overflow; bodyBytes never
    // passes the limit, so the subtraction cannot wrap below zero.
    if (bytes > Http::MaxReplyBytes - t->bodyBytes)
    {
        // Returning short makes libcurl end the transfer with a write error.
        t->tooLarge = true;
        return 0;
    }
    t->bodyBytes += bytes;
    std::size_t needed = t->received.size() + bytes;
    // With a capacity of 16384 and 20000 bytes needed, 32768 are reserved if the limit allows as
    // much. The needed size itself stays within the limit, because `received` holds no more than
    // bodyBytes counts.
    if (needed > t->received.capacity())
    {
        // Grow as usual but never past the limit: a reply near it must not cost twice its size.
        std::size_t grown = std::max(needed, std::min(2 * t->received.capacity(), Http::MaxReplyBytes));
        t->received.reserve(grown);
    }
    t->received.append(data, bytes);
    return bytes;
}

std::string Trim(const std::string& text)
{
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Gets one header line per call. "Content-Length: 42" is stored as "content-length" with "42"; a
// repeated name keeps the last value, and a line without a colon, such as the closing blank one,
// is skipped.
size_t OnHeader(char* data, size_t size, size_t count, void* transfer)
{
    auto* t = static_cast<HttpTransfer*>(transfer);
    std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0)
    {
        t->replyHeaders.clear(); // a new response (after 1xx or an authentication round)
        return size * count;
    }
    std::size_t colon = line.find(':');
    if (colon != std::string::npos)
    {
        std::string name = Trim(line.substr(0, colon));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        t->replyHeaders[name] = Trim(line.substr(colon + 1));
    }
    return size * count;
}

bool BodyStarted(const HttpTransfer& transfer, std::size_t)
{
    return transfer.bodyStarted;
}

bool HaveBytes(const HttpTransfer& transfer, std::size_t wanted)
{
    return transfer.received.size() >= wanted;
}

bool Never(const HttpTransfer&, std::size_t)
{
    return false;
}

bool StartsWithNoCase(const wxString& text, const wxString& prefix)
{
    return text.Lower().StartsWith(prefix);
}

// "scheme://host:port" of an http or https URL in lower case, the default port filled in; empty
// for anything else (a user name in the URL included, which could hide the real host).
wxString Origin(const wxString& url)
{
    wxString lower = url.Lower();
    wxString rest;
    wxString scheme;
    if (lower.StartsWith("https://", &rest))
        scheme = "https";
    else if (lower.StartsWith("http://", &rest))
        scheme = "http";
    else
        return wxString();
    wxString authority = rest.BeforeFirst('/').BeforeFirst('?').BeforeFirst('#');
    if (authority.empty() || authority.Contains("@") || authority.Contains("\\"))
        return wxString();
    wxString host = authority;
    wxString port = scheme == "https" ? "443" : "80";
    // An IPv6 host has colons of its own, so its port is looked for behind the bracket:
    // "[::1]:8080" gives "[::1]" and "8080".
    if (authority.StartsWith("["))
    {
        host = authority.BeforeFirst(']') + "]";
        wxString after = authority.AfterFirst(']');
        if (after.StartsWith(":"))
            port = after.Mid(1);
        else if (!after.empty())
            return wxString();
    }
    else if (authority.Contains(":"))
    {
        host = authority.BeforeFirst(':');
        port = authority.AfterFirst(':');
    }
    if (host.empty() || port.empty() || !port.IsNumber())
        return wxString();
    return scheme + "://" + host + ":" + port;
}

// Overwrites a secret held in a wxString before it is dropped.
void WipeWxString(wxString& text)
{
    text.assign(text.length(), wxUniChar(' '));
    text.clear();
}
// The proxy libcurl takes from the environment for `url`, as a URL with a path; empty when none.
wxString ProxyFor(const wxString& url)
{
    const bool https = StartsWithNoCase(url, "https://");
    // libcurl reads only the lower-case name for plain http.
    const char* const names[] = {https ? "https_proxy" : "http_proxy", https ? "HTTPS_PROXY" : "",
                                 "all_proxy", "ALL_PROXY"};
    for (const char* name : names)
    {
        const char* value = *name ? std::getenv(name) : nullptr;
        if (value == nullptr || *value == 0)
            continue;
        wxString proxy = wxString::FromUTF8(value);
        if (!proxy.Contains("://"))
            proxy = "http://" + proxy;
        return proxy.EndsWith("/") ? proxy : proxy + "/";
    }
    return wxString();
}
} // namespace

Http::Http() : m_open(std::make_unique<HttpRoot>())
{
    GlobalInit();
}

Http::~Http()
{
    CloseAll();
}

// Takes the easy handle off the multi handle before freeing the transfer, because libcurl still
// holds pointers into it. m_connect itself stays open for the next Request.
void Http::CloseRequest()
{
    if (!m_request)
        return;
    if (m_request->added)
    {
        std::lock_guard<std::mutex> guard(m_open->lock);
        if (m_open->multi)
            curl_multi_remove_handle(m_open->multi, m_connect);
    }
    m_request.reset();
}

void Http::CloseAll()
{
    // The order matters to libcurl: the request leaves the multi handle first, then the easy
    // handle is freed, and the multi handle last.
    CloseRequest();
    if (m_connect)
    {
        curl_easy_cleanup(m_connect);
        m_connect = nullptr;
    }
    // Under the lock, a CloseRootHandle on another thread either wakes a live handle or finds
    // null. The HttpRoot itself stays, so root handles already given out remain valid until this
    // object is destroyed.
    std::lock_guard<std::mutex> guard(m_open->lock);
    if (m_open->multi)
    {
        curl_multi_cleanup(m_open->multi);
        m_open->multi = nullptr;
    }
}

bool Http::Fail(const wxString& what, long code, bool closeAll)
{
    m_lastError = code;
    m_errorText = what;
    const wxString setupProblem = SetupProblemText(code);
    if (!setupProblem.empty())
    {
        // Another attempt would meet the same store; the person has to mend the machine first.
        m_permanent = true;
        m_errorText += "\n" + setupProblem;
    }
    else if (code != 0)
    {
        const char* detail = m_request && m_request->errorBuffer[0]
                                 ? m_request->errorBuffer
                                 : curl_easy_strerror(static_cast<CURLcode>(code));
        m_errorText += "\n" + wxString::FromUTF8(detail);
    }
    if (closeAll)
        CloseAll();
    return false;
}

long Http::RootHandle() const
{
    return m_open->multi ? reinterpret_cast<long>(m_open.get()) : 0;
}

// Closes nothing itself: it raises the flag and wakes the poll, and the thread inside Pump then
// ends the transfer. The flag goes up first so that the woken loop sees it. The handle must be a
// non-zero value from RootHandle whose object still exists.
void Http::CloseRootHandle(long handle)
{
    auto* root = reinterpret_cast<HttpRoot*>(handle);
    std::lock_guard<std::mutex> guard(root->lock);
    root->closed = true;
    if (root->multi)
        curl_multi_wakeup(root->multi);
}

long Http::ProcessSendTimeoutMs()
{
    return processSendTimeoutMs.load();
}

void Http::SetCertificateStore(const std::string& file)
{
    std::lock_guard<std::mutex> guard(certificateStoreLock);
    certificateStore = file;
}

std::string Http::CertificateStore()
{
    std::string named = CertificateStoreOverride();
    if (!named.empty())
        return named;
    // libcurl's built-in default, the file its build was configured with.
    GlobalInit();
    std::string store;
    if (CURL* probe = curl_easy_init())
    {
        char* file = nullptr;
        if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &file) == CURLE_OK && file != nullptr)
            store = file;
        curl_easy_cleanup(probe);
    }
    return store;
}

wxString Http::SetupProblemText(long code)
{
    if (code != CURLE_SSL_CACERT_BADFILE)
        return wxString();
    return wxString::Format(_("The system's certificate store (%s) could not be read; install the "
                              "ca-certificates package."),
                            wxString::FromUTF8(CertificateStore()));
}

bool Http::Ping()
{
    CURL* probe = curl_easy_init();
    if (!probe)
        return Fail("InternetCheckConnection", CURLE_FAILED_INIT, true);
    std::string url = m_url.utf8_string();
    curl_easy_setopt(probe, CURLOPT_URL, url.c_str());
    curl_easy_setopt(probe, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(probe, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(probe, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(probe, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(probe, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string store = CertificateStoreOverride();
    if (!store.empty())
        curl_easy_setopt(probe, CURLOPT_CAINFO, store.c_str());
    curl_easy_setopt(probe, CURLOPT_CONNECTTIMEOUT_MS, processSendTimeoutMs.load());
    CURLcode result = curl_easy_perform(probe);
    curl_easy_cleanup(probe);
    if (result != CURLE_OK)
        return Fail("InternetCheckConnection", result, true);
    return true;
}

bool Http::Connect(const wxString& url, bool ping)
{
    if (url.empty())
        Error(false, "Connect() : invalid url=");
    if (m_open->multi || m_connect)
    {
        CloseAll();
        m_lastError = 0;
        m_errorText.clear();
        m_url.clear();
        m_path.clear();
        m_query.clear();
        std::lock_guard<std::mutex> guard(m_fieldsLock);
        m_fields.clear();
    }
    m_url = url;

    if (ping && !Ping())
        return false;

    {
        std::lock_guard<std::mutex> guard(m_open->lock);
        m_open->closed = false;
        m_open->multi = curl_multi_init();
    }
    if (!m_open->multi)
        return Fail("InternetOpen", CURLE_FAILED_INIT, true);

    CURLU* parts = curl_url();
    std::string text = url.utf8_string();
    char* scheme = nullptr;
    char* host = nullptr;
    bool cracked = parts && curl_url_set(parts, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK &&
                   curl_url_get(parts, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                   curl_url_get(parts, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
                   (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0);
    if (cracked)
        m_host = wxString::FromUTF8(host);
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(parts);
    if (!cracked)
        return Fail("InternetCrackUrl", CURLE_URL_MALFORMAT, true);

    std::size_t hostStart = static_cast<std::size_t>(url.find("://")) + 3;
    std::size_t slash = url.find('/', hostStart);
    m_prefix = slash == wxString::npos ? url : url.Left(slash);
    m_path = slash == wxString::npos ? wxString("/") : url.Mid(slash);

    m_connect = curl_easy_init();
    if (!m_connect)
        return Fail("InternetConnect", CURLE_FAILED_INIT, true);
    return true;
}

// The fields alone are locked, so they may be added from another thread; query pairs and headers
// belong to the thread that calls Request. Adding a key again replaces its value.
void Http::AddParam(const wxString& key, const wxString& value)
{
    std::lock_guard<std::mutex> guard(m_fieldsLock);
    m_fields[key] = value;
}

void Http::AddQueryParam(const wxString& key, const wxString& value)
{
    m_query[key] = value;
}

bool Http::StartTransfer()
{
    HttpTransfer& transfer = *m_request;
    // libcurl starts a used handle afresh only after it has been removed and added again; Request
    // comes back here after each log-in.
    if (transfer.added)
    {
        curl_multi_remove_handle(m_open->multi, m_connect);
        transfer.added = false;
    }
    transfer.received.clear();
    transfer.replyHeaders.clear();
    transfer.bodyStarted = false;
    transfer.finished = false;
    transfer.result = CURLE_OK;
    transfer.errorBuffer[0] = 0;
    if (curl_multi_add_handle(m_open->multi, m_connect) != CURLM_OK)
        return false;
    transfer.added = true;
    return true;
}

// Runs the transfer until it is finished or `enough` is satisfied, whichever comes first; how it
// finished is in `result`. It can stop midway, and a later call carries on from there.
void Http::Pump(bool (*enough)(const HttpTransfer&, std::size_t), std::size_t wanted)
{
    HttpTransfer& transfer = *m_request;
    CURLM* multi = m_open->multi;
    while (!transfer.finished && !enough(transfer, wanted))
    {
        // Looked at before any work, so after a close that came before the first round nothing is
        // sent. Clearing `added` keeps CloseRequest from removing the handle a second time.
        if (m_open->closed)
        {
            curl_multi_remove_handle(multi, m_connect);
            transfer.added = false;
            transfer.result = CURLE_ABORTED_BY_CALLBACK;
            transfer.finished = true;
            break;
        }
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
        {
            transfer.result = CURLE_FAILED_INIT;
            transfer.finished = true;
            break;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left))
        {
            if (message->msg == CURLMSG_DONE && message->easy_handle == m_connect)
            {
                transfer.result = message->data.result;
                transfer.finished = true;
            }
        }
        // Tested again before waiting, or a reply already complete could sit in the poll for up to
        // a second.
        if (transfer.finished || enough(transfer, wanted))
            break;
        // Returns early on socket activity or on the wake-up from CloseRootHandle; otherwise the
        // flag is looked at again after a second.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

bool Http::Request(const wxString& method, const wxString& newPath)
{
    if (!m_open->multi || !m_connect)
    {
        Error(false, "Request() - invalid usage");
        return Fail("HttpOpenRequest", CURLE_FAILED_INIT, true);
    }
    if (method != "FORMPOST")
        Error(false, "Request() - invalid method");

    if (!newPath.empty() && newPath != m_path)
    {
        m_path = newPath;
        m_url = m_prefix + newPath;
    }

    wxString object = m_path;
    if (!m_query.empty())
    {
        object += object.Contains("?") ? "&" : "?";
        wxString pairs;
        for (const auto& [key, value] : m_query)
            pairs += (pairs.empty() ? "" : "&") + UrlEncode(key) + "=" + UrlEncode(value);
        object += pairs;
        m_query.clear();
    }

    CloseRequest();
    m_permanent = false;
    m_request = std::make_unique<HttpTransfer>();
    HttpTransfer& transfer = *m_request;
    curl_easy_reset(m_connect);

    std::string fullUrl = (m_prefix + object).utf8_string();
    long receiveSeconds = (processReceiveTimeoutMs.load() + 999) / 1000;
    CURLcode set = CURLE_OK;
    auto option = [&set](CURLcode result)
    {
        if (set == CURLE_OK)
            set = result;
    };
    option(curl_easy_setopt(m_connect, CURLOPT_URL, fullUrl.c_str()));
    option(curl_easy_setopt(m_connect, CURLOPT_ERRORBUFFER, transfer.errorBuffer));
    option(curl_easy_setopt(m_connect, CURLOPT_POST, 1L));
    option(curl_easy_setopt(m_connect, CURLOPT_USERAGENT, UserAgent));
    option(curl_easy_setopt(m_connect, CURLOPT_PROTOCOLS_STR, "http,https"));
    option(curl_easy_setopt(m_connect, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1));
    option(curl_easy_setopt(m_connect, CURLOPT_SSL_VERIFYPEER, 1L));
    option(curl_easy_setopt(m_connect, CURLOPT_SSL_VERIFYHOST, 2L));
    const std::string store = CertificateStoreOverride();
    if (!store.empty())
        option(curl_easy_setopt(m_connect, CURLOPT_CAINFO, store.c_str()));
    option(curl_easy_setopt(m_connect, CURLOPT_FOLLOWLOCATION, 0L)); // redirects go back to the caller
    option(curl_easy_setopt(m_connect, CURLOPT_NOSIGNAL, 1L));
    option(curl_easy_setopt(m_connect, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
    option(curl_easy_setopt(m_connect, CURLOPT_NOPROGRESS, 0L));
    option(curl_easy_setopt(m_connect, CURLOPT_XFERINFOFUNCTION, OnProgress));
    option(curl_easy_setopt(m_connect, CURLOPT_XFERINFODATA, m_open.get()));
    option(curl_easy_setopt(m_connect, CURLOPT_WRITEFUNCTION, OnBody));
    option(curl_easy_setopt(m_connect, CURLOPT_WRITEDATA, &transfer));
    option(curl_easy_setopt(m_connect, CURLOPT_HEADERFUNCTION, OnHeader));
    option(curl_easy_setopt(m_connect, CURLOPT_HEADERDATA, &transfer));
    option(curl_easy_setopt(m_connect, CURLOPT_CONNECTTIMEOUT_MS, processSendTimeoutMs.load()));
    if (receiveSeconds > 0)
    {
        // The receive time-out bounds the whole exchange, body included: a reply that stalls, or
        // one that trickles in, ends the transfer alike.
        option(curl_easy_setopt(m_connect, CURLOPT_LOW_SPEED_LIMIT, 1L));
        option(curl_easy_setopt(m_connect, CURLOPT_LOW_SPEED_TIME, receiveSeconds));
        option(curl_easy_setopt(m_connect, CURLOPT_TIMEOUT_MS, processReceiveTimeoutMs.load()));
    }
    if (set != CURLE_OK)
        return Fail("HttpOpenRequest", set, true);

    bool headersAdded = true;
    auto addHeader = [&](const wxString& line)
    {
        std::string text = line.utf8_string();
        curl_slist* grown = curl_slist_append(transfer.headers, text.c_str());
        if (grown)
            transfer.headers = grown;
        else
            headersAdded = false;
    };
    addHeader("Content-Type: application/x-www-form-urlencoded");
    addHeader("Pragma: no-cache");
    addHeader("Expect:");
    if (!headersAdded || curl_easy_setopt(m_connect, CURLOPT_HTTPHEADER, transfer.headers) != CURLE_OK)
        return Fail("HttpAddRequestHeaders", CURLE_OUT_OF_MEMORY, true);

    {
        std::lock_guard<std::mutex> guard(m_fieldsLock);
        wxString form;
        for (const auto& [key, value] : m_fields)
            form += (form.empty() ? "" : "&") + UrlEncode(key) + "=" + UrlEncode(value);
        m_fields.clear();
        transfer.body = form.utf8_string();
        WipeWxString(form);
    }
    curl_easy_setopt(m_connect, CURLOPT_POSTFIELDS, transfer.body.data());
    curl_easy_setopt(m_connect, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer.body.size()));

    for (;;)
    {
        m_location.clear();
        if (!StartTransfer())
            return Fail("HttpOpenRequest", CURLE_FAILED_INIT, true);
        Pump(BodyStarted, 0);

        long status = 0;
        if (transfer.finished && transfer.result != CURLE_OK)
        {
            long connectStatus = 0;
            curl_easy_getinfo(m_connect, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
            if (connectStatus != 407 || m_open->closed)
                return Fail("HttpOpenRequest", transfer.result, true);
            status = 407; // the proxy refused the tunnel
        }
        else if (!QueryResultLong(HTTP_QUERY_STATUS_CODE, status))
            return Fail("QueryResultLong(HTTP_QUERY_STATUS_CODE)", 0, true);

        if (status == 200)
            return true;

        if (status >= 300 && status < 400 && transfer.replyHeaders.count("location"))
        {
            wxString value;
            if (QueryResultString(value) && !value.empty())
            {
                wxString location = ResolveLocation(m_url, m_prefix, value);
                if (!location.empty())
                {
                    m_location = location;
                    return false;
                }
                // The form may hold a log-in hash: it goes nowhere but where it was meant to go.
                m_permanent = true;
                return Fail(wxString::Format("Redirect to another site refused location=%s", value), 0, true);
            }
        }

        if ((status == 401 && !MaySendCredentials(m_url)) ||
            (status == 407 && !MaySendCredentials(ProxyFor(m_url))))
        {
            m_permanent = true;
            return Fail(status == 407 ? "Proxy Authentication Failed" : "Server Authentication Failed", 0,
                        true);
        }
        if (status == 401 || status == 407)
        {
            bool proxy = status == 407;
            wxString user;
            wxString password;
            wxString question =
                proxy ? wxString::Format(_("The proxy server asks for a user name and password to reach %s."),
                                         m_host)
                      : wxString::Format(_("The server %s asks for a user name and password."), m_host);
            if (!m_open->closed && Prompts().AskCredentials(question, user, password))
            {
                std::string userText = user.utf8_string();
                std::string passwordText = password.utf8_string();
                curl_easy_setopt(m_connect, proxy ? CURLOPT_PROXYUSERNAME : CURLOPT_USERNAME,
                                 userText.c_str());
                curl_easy_setopt(m_connect, proxy ? CURLOPT_PROXYPASSWORD : CURLOPT_PASSWORD,
                                 passwordText.c_str());
                curl_easy_setopt(m_connect, proxy ? CURLOPT_PROXYAUTH : CURLOPT_HTTPAUTH, CURLAUTH_ANY);
                WipeString(userText);
                WipeString(passwordText);
                WipeWxString(password);
                continue;
            }
            m_permanent = true;
            return Fail(proxy ? "Proxy Authentication Failed" : "Server Authentication Failed", 0, true);
        }

        return Fail(wxString::Format("Received statuscode=%ld", status), 0, true);
    }
}

// Appends to the buffer. With a maximum of 0 it reads to the end; otherwise at most that many
// bytes are handed out and the rest waits in `received`. A body of 10000 bytes read by 4096 gives
// 4096, 4096, 1808 and then 0, which marks the end.
bool Http::ReadBody(SecureBytes& buffer, std::size_t maximum, std::size_t& bytesRead)
{
    bytesRead = 0;
    if (!m_open->multi || !m_connect || !m_request)
    {
        Error(false, "Request() - invalid usage");
        return Fail("InternetReadFile", CURLE_FAILED_INIT, true);
    }
    HttpTransfer& transfer = *m_request;
    if (maximum > 0)
        Pump(HaveBytes, maximum);
    else
        Pump(Never, 0);
    bool failed = transfer.finished && transfer.result != CURLE_OK;
    if (failed && transfer.tooLarge)
    {
        m_permanent = true;
        return Fail(wxString::Format("The reply is larger than the limit of %zu MB", MaxReplyBytes >> 20), 0,
                    true);
    }
    // In piecewise reading, bytes that came before the failure are handed out first, and the call
    // that finds nothing left reports it. A read of the whole body fails at once, as a part would
    // pass for all of it.
    if (failed && (maximum == 0 || transfer.received.empty()))
        return Fail("InternetReadFile", transfer.result, true);

    std::size_t take = maximum > 0 ? std::min(maximum, transfer.received.size()) : transfer.received.size();
    buffer.insert(buffer.end(), transfer.received.begin(), transfer.received.begin() + take);
    transfer.received.erase(0, take);
    bytesRead = take;
    return true;
}

bool Http::QueryResultLong(int kind, long& value)
{
    if (!m_request)
    {
        Error(false, "QueryResultLong usage error");
        return false;
    }
    if (kind == HTTP_QUERY_STATUS_CODE)
    {
        long status = 0;
        if (curl_easy_getinfo(m_connect, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status == 0)
            return Fail(wxString::Format("HttpQueryInfo(%d)", kind), 0, false);
        value = status;
        return true;
    }
    auto found = m_request->replyHeaders.end();
    if (kind == HTTP_QUERY_CONTENT_LENGTH)
        found = m_request->replyHeaders.find("content-length");
    if (found == m_request->replyHeaders.end())
        return Fail(wxString::Format("HttpQueryInfo(%d)", kind), 0, false);
    long number = 0;
    const std::string& text = found->second;
    // Up to 18 digits fit a 64-bit long; ToLong refuses what a shorter long cannot hold. Signs are
    // refused as well.
    bool decimal =
        !text.empty() && text.size() < 19 &&
        std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    if (!decimal || !wxString(text).ToLong(&number))
        return Fail(wxString::Format("HttpQueryInfo(%d) could not convert to long", kind), 0, false);
    value = number;
    return true;
}

bool Http::QueryResultString(wxString& value)
{
    if (!m_request)
    {
        Error(false, "QueryResultString usage error");
        return false;
    }
    auto found = m_request->replyHeaders.find("location");
    if (found == m_request->replyHeaders.end())
        return Fail(wxString::Format("HttpQueryInfo(%d)", static_cast<int>(HTTP_QUERY_LOCATION)), 0, false);
    value = wxString::FromUTF8(found->second);
    return true;
}

// Only HTTP_OPTION_PROCESS can succeed. The other known kinds first check that their handle is
// open, then fail for any option.
bool Http::SetOption(int kind, int option, long value)
{
    switch (kind)
    {
    case HTTP_OPTION_PROCESS:
        if (option == HTTP_OPTION_SEND_TIMEOUT)
            processSendTimeoutMs = value;
        else if (option == HTTP_OPTION_RECEIVE_TIMEOUT)
            processReceiveTimeoutMs = value;
        else
            return Fail(wxString::Format("InternetSetOption() option=%d", option), 0, false);
        return true;
    case HTTP_OPTION_OPEN:
        if (!m_open->multi)
        {
            Error(false, "GetOptionHandle(HTTP_OPTION_OPEN) - handle not open");
            return false;
        }
        break;
    case HTTP_OPTION_CONNECT:
        if (!m_connect)
        {
            Error(false, "GetOptionHandle(HTTP_OPTION_CONNECT) - handle not open");
            return false;
        }
        break;
    case HTTP_OPTION_REQUEST:
        if (!m_request)
        {
            Error(false, "GetOptionHandle(HTTP_OPTION_REQUEST) - handle not open");
            return false;
        }
        break;
    default:
        Error(false, wxString::Format("GetOptionHandle() - invalid type=%d", kind));
        return false;
    }
    // Time-outs are process-wide; the handles take no options of their own.
    return Fail(wxString::Format("InternetSetOption() option=%d", option), 0, false);
}

wxString Http::ResolveLocation(const wxString& url, const wxString& prefix, wxString value)
{
    wxString location = value;
    if (!StartsWithNoCase(value, "http"))
    {
        if (value.EndsWith(";"))
            value.RemoveLast();
        location = prefix + (value.StartsWith("/") ? "" : "/") + value;
    }
    wxString origin = Origin(url);
    if (origin.empty() || Origin(location) != origin)
        return wxString();
    return location;
}

bool Http::MaySendCredentials(const wxString& url)
{
    wxString origin = Origin(url);
    if (origin.StartsWith("https://"))
        return true;
    if (!origin.StartsWith("http://"))
        return false;
    wxString host = origin.Mid(7).BeforeLast(':');
    if (host == "localhost" || host == "[::1]")
        return true;
    bool dotted = host.StartsWith("127.") && host.Freq('.') == 3;
    for (wxUniChar c : host)
        dotted = dotted && ((c >= '0' && c <= '9') || c == '.');
    return dotted;
}

// "a b&c+d" becomes "a+b%26c%2Bd": blanks turn into plus signs, so a real plus has to be escaped.
// Characters beyond ASCII pass unchanged and become UTF-8 bytes when Request converts the text.
wxString Http::UrlEncode(const wxString& text)
{
    static const wxString reserved = "\"<>%\\^[]`+$,@:;/!#?=&|";
    try
    {
        wxString encoded;
        for (wxUniChar c : text)
        {
            if (c == ' ')
                encoded += '+';
            else if (reserved.Find(c) != wxNOT_FOUND)
                encoded += wxString::Format("%%%02X", static_cast<unsigned>(c.GetValue()));
            else
                encoded += c;
        }
        return encoded;
    }
    catch (...)
    {
        Error(false, "Http::UrlEncode crash caught, returning blank.");
        return wxString();
    }
}
