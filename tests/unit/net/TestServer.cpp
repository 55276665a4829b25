/*
 * Runs an httplib server on its own thread for as long as the object lives. A GET or POST is first
 * copied into the request list under the lock and then passed to the test's handler, which may
 * block in Hold until the test calls Release. One mutex and one condition variable serve the list,
 * the permits and the stop flag. The constructor returns once the server is running, and the
 * destructor frees held handlers before it stops the server and joins the thread.
 */
#include "TestServer.h"

#include "support/Locked.h"
#include "support/TestHome.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace
{
// Bounds WaitForRequests, so a request that never comes gives false after a minute instead of a
// hanging test.
constexpr auto SafetyLimit = std::chrono::seconds(60);

// Writes a self-signed certificate for 127.0.0.1 and its key into `folder`.
void WriteSelfSignedCertificate(const std::string& folder)
{
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    // X.509 counts versions from zero, so 2 means version 3, the one that allows extensions such
    // as the alternative name added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(cert, name);
    // Clients that connect to an IP address look for it among the alternative names, so the common
    // name alone would not do.
    X509_EXTENSION* altNames = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(cert, altNames, -1);
    X509_EXTENSION_free(altNames);
    // The signature covers the fields set so far, so it has to come last.
    X509_sign(cert, key, EVP_sha256());

    FILE* certFile = std::fopen((folder + "/cert.pem").c_str(), "w");
    FILE* keyFile = std::fopen((folder + "/key.pem").c_str(), "w");
    if (!certFile || !keyFile)
        throw std::runtime_error("cannot write the test certificate");
    PEM_write_X509(certFile, cert);
    PEM_write_PrivateKey(keyFile, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(certFile);
    std::fclose(keyFile);
    X509_free(cert);
    EVP_PKEY_free(key);
}
} // namespace

TestServer::TestServer(Handler handler, Kind kind) : m_kind(kind)
{
    if (kind == Kind::SelfSignedHttps)
    {
        m_certFolder = TestHome::NewFolder("cert").utf8_string();
        WriteSelfSignedCertificate(m_certFolder);
        m_server = std::make_unique<httplib::SSLServer>((m_certFolder + "/cert.pem").c_str(),
                                                        (m_certFolder + "/key.pem").c_str());
    }
    else
        m_server = std::make_unique<httplib::Server>();

    auto record = [this, handler](const httplib::Request& request, httplib::Response& response)
    {
        {
            // The lock ends with this block because the handler may call Hold, which takes the
            // same mutex. Recording first also lets WaitForRequests see a request whose handler is
            // still held.
            std::lock_guard<std::mutex> guard(m_lock);
            m_requests.push_back({request.path, request.target, request.body,
                                  request.get_header_value("Authorization"), request.params});
            m_changed.notify_all();
        }
        handler(request, response);
    };
    m_server->Post(".*", record);
    m_server->Get(".*", record);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("cannot bind the test server");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestServer::~TestServer()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Set before stop(), because the join below waits for running handlers, and one still
        // blocked in Hold would keep it waiting forever.
        m_stopping = true;
        m_changed.notify_all();
    }
    m_server->stop();
    m_thread.join();
}

std::string TestServer::BaseUrl() const
{
    return std::string(m_kind == Kind::Http ? "http" : "https") + "://127.0.0.1:" + std::to_string(m_port) +
           "/";
}

std::vector<TestServer::Received> TestServer::Requests() const
{
    return UnderLock(m_lock, [this] { return m_requests; });
}

std::size_t TestServer::RequestCount() const
{
    return UnderLock(m_lock, [this] { return m_requests.size(); });
}

bool TestServer::WaitForRequests(std::size_t count) const
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, SafetyLimit, [&] { return m_requests.size() >= count; });
}

void TestServer::Hold()
{
    std::unique_lock<std::mutex> guard(m_lock);
    // Permits are counted, so one released before the handler arrives is not lost: after
    // Release(2) two calls pass and a third waits.
    m_changed.wait(guard, [this] { return m_permits > 0 || m_stopping; });
    if (m_permits > 0)
        --m_permits;
}

void TestServer::Release(int permits)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_permits += permits;
    m_changed.notify_all();
}

void TestServer::Reply(httplib::Response& response, const std::string& xml)
{
    response.set_content(xml, "text/xml; charset=utf-8");
}
