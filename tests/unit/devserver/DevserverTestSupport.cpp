/*
 * Sends requests to the service, reads its replies and compares the vaults it serves with the demo
 * seed. A request runs from Call through PostForm and PostRaw to PostTo, and the body comes back
 * through ParseReply; LoginAndParse puts Derive and LoginFields in front of that and decodes the
 * vault with the derived key. The service is either a child process (ServerProcess) or runs on a
 * thread of the test (LocalServer), and both give a Base() ending in a slash, which PostRaw relies
 * on. Several helpers report problems as non-fatal test failures, so callers still get a result
 * and carry on.
 */
#include "DevserverTestSupport.h"

#include "HttpLayer.h"
#include "crypto/KeyDerivation.h"
#include "support/TestHome.h"
#include "vault/VaultParser.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <stdexcept>

namespace DevserverTest
{
namespace
{
// Shared by all requests of the test program, and atomic so that requests from several threads
// still get different reqid values.
std::atomic<long> requestCounter{0};

// libcurl may call this several times for one response, with data that is not null-terminated, so
// each piece is appended by its length. Returning anything but the full byte count would make
// libcurl abort the transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

std::string Escape(CURL* curl, const std::string& text)
{
    // For an empty text the length is 0, which tells libcurl to measure the string itself; that
    // works because data() is null-terminated. The returned buffer belongs to libcurl's allocator
    // and has to go back through curl_free, which accepts null.
    char* escaped = curl_easy_escape(curl, text.data(), static_cast<int>(text.size()));
    std::string out = escaped ? escaped : "";
    curl_free(escaped);
    return out;
}
} // namespace

// m_ok only says that the transfer completed: an HTTP error status still gives true, with the code
// in m_status. If no response arrives, m_status stays 0.
HttpResult PostTo(const std::string& url, const std::string& body, const std::string& contentType)
{
    HttpResult result;
    CURL* curl = curl_easy_init();
    if (!curl)
        return result;
    curl_slist* headers = curl_slist_append(nullptr, ("Content-Type: " + contentType).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying, so `body` must live until the transfer is done.
    // The explicit size lets the body contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.m_body);
    // Keeps libcurl from using signals for its timeouts, which matters in a process that also runs
    // server threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    result.m_ok = curl_easy_perform(curl) == CURLE_OK;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.m_status);
    // The handle only refers to the header list, so it may be freed only after the transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

HttpResult PostRaw(const std::string& base, const std::string& body, const std::string& contentType)
{
    return PostTo(base + "korvatin/api.php?reqid=" + std::to_string(requestCounter++), body, contentType);
}

HttpResult PostForm(const std::string& base, const Fields& fields)
{
    // This handle serves the escaping alone; PostTo opens its own. Fields is a sorted map, so the
    // body is in key order: {cmd: "x y", a: "1"} becomes "a=1&cmd=x%20y".
    CURL* curl = curl_easy_init();
    std::string body;
    for (const auto& [key, value] : fields)
        body += (body.empty() ? "" : "&") + Escape(curl, key) + "=" + Escape(curl, value);
    curl_easy_cleanup(curl);
    return PostRaw(base, body, "application/x-www-form-urlencoded");
}

// A missing row and a missing attribute both give an empty string, the same as an attribute that
// is present but empty.
std::string ParsedReply::Row(std::size_t index, const std::string& attribute) const
{
    if (index >= m_rows.size())
        return {};
    auto found = m_rows[index].m_attributes.find(attribute);
    return found == m_rows[index].m_attributes.end() ? std::string() : found->second;
}

// m_valid is set only at the very end, so each early return leaves it false, even if some
// attributes or rows have already been filled in.
ParsedReply ParseReply(const std::string& document)
{
    ParsedReply reply;
    TiXmlDocument xml;
    xml.Parse(document.c_str(), nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* root = xml.RootElement();
    if (xml.Error() || !root || root->ValueStr() != "korvatin" || !root->Attribute("rc"))
        return reply;
    for (const TiXmlAttribute* a = root->FirstAttribute(); a; a = a->Next())
        reply.m_root[a->Name()] = a->Value();
    reply.m_rc = reply.m_root["rc"];
    for (const TiXmlNode* node = root->FirstChild(); node; node = node->NextSibling())
    {
        // Text, comments and other nodes that are not elements make the whole reply invalid. Only
        // direct children of the root are examined.
        const TiXmlElement* element = node->ToElement();
        if (!element)
            return reply;
        ParsedRow row;
        row.m_name = element->ValueStr();
        for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
            row.m_attributes[a->Name()] = a->Value();
        reply.m_rows.push_back(std::move(row));
    }
    reply.m_valid = true;
    return reply;
}

// Expects status 200 even when the service reports an error in the document; a test of another
// status has to use the Post functions directly.
ParsedReply Call(const std::string& base, const Fields& fields)
{
    const HttpResult result = PostForm(base, fields);
    EXPECT_TRUE(result.m_ok);
    EXPECT_EQ(result.m_status, 200);
    ParsedReply reply = ParseReply(result.m_body);
    EXPECT_TRUE(reply.m_valid) << result.m_body;
    return reply;
}

Credentials Derive(const std::string& email, const std::string& password, int iterations)
{
    // The iteration count is a global setting, so it is put back afterwards for whatever else
    // derives keys in this program.
    const std::int32_t previous = IterationCount();
    SetIterationCount(iterations);
    Credentials credentials;
    const wxString address = wxString::FromUTF8(email);
    const wxString secret = wxString::FromUTF8(password);
    credentials.m_key = DeriveKeyHex(address, secret);
    // The login hash takes the key as input, so the key has to be derived first.
    credentials.m_hash = DeriveLoginHash(address, credentials.m_key, secret).utf8_string();
    SetIterationCount(previous);
    return credentials;
}

// `iterations` must be the count that `hash` was derived with; LoginAndParse passes the same value
// to Derive and to this function.
Fields LoginFields(const std::string& email, const std::string& hash, int iterations)
{
    return {{"cmd", "brimelgetdata"},
            {"email", email},
            {"passwordhash", hash},
            {"uuid", "0123456789abcdef"},
            {"mobile", "1"},
            {"iterations", std::to_string(iterations)},
            {"requestsrc", "brimel"},
            {"hasplugin", "2.0.2"},
            {"kvcompiledate", "Dec 15 2026"},
            {"kvcompiletime", "07:00:00"},
            {"korvatinappname", "brimel"},
            {"korvatinversion", "2.0.2"}};
}

namespace
{
std::vector<std::string> Command(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {DEVSERVER_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// Its diagnostics stay on the test's own standard error.
const ProgramOptions Options = ProgramOptions().WithErrors(ProgramOptions::Errors::Inherited);
} // namespace

// Blocks until the program has printed its first line. The port is read from behind the prefix,
// and atoi stops at the closing slash: "...127.0.0.1:8123/" gives 8123. With any other line the
// port stays 0 and Started() is false.
ServerProcess::ServerProcess(const std::vector<std::string>& arguments)
    : m_program(std::make_unique<ProgramRunner>(Command(arguments), Options))
{
    const std::string line = m_program->FirstLine();
    const std::string prefix = "listening on http://127.0.0.1:";
    if (line.starts_with(prefix))
        m_port = std::atoi(line.c_str() + prefix.size());
}

// Also runs after a test has called Stop() itself, so stopping twice has to remain possible.
ServerProcess::~ServerProcess()
{
    Stop();
}

std::string ServerProcess::Base() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

int ServerProcess::Stop()
{
    return m_program->Stop(SIGTERM);
}

int RunProgram(const std::vector<std::string>& arguments, std::string& output, const std::string& input)
{
    const ProgramResult result = RunCapture(Command(arguments), input, Options);
    output = result.output;
    return result.exit;
}

const SeedAccount& SeedAccountOf(const std::string& email)
{
    // Static, so the returned reference stays valid until the program ends.
    static const std::vector<SeedAccount> accounts = DemoAccounts();
    for (const SeedAccount& account : accounts)
        if (account.m_email == email)
            return account;
    throw std::runtime_error("no seed account " + email);
}

// The field order must match the overload for seed accounts, since the lines are meant to be
// compared as text. A note without a group reads, for example, "note|Wifi|(none)||||text|0|0|".
std::vector<std::string> Describe(const Vault& vault)
{
    std::vector<std::string> lines;
    for (const Account& account : vault.m_accounts)
    {
        const EntryKind kind = GetEntryKind(account);
        if (kind == EntryKind::FolderMarker)
            continue;
        auto attribute = [&](const char* name) { return account.m_attributes.GetText(name).utf8_string(); };
        const char* kindName = kind == EntryKind::Application  ? "app"
                               : kind == EntryKind::SecureNote ? "note"
                                                               : "site";
        // The URL is left blank for anything but a site, as it is on the seed side.
        const std::string url = kind == EntryKind::Site ? attribute("url") : std::string();
        lines.push_back(std::string(kindName) + "|" + attribute("name") + "|" + attribute("group") + "|" +
                        url + "|" + std::string(GetAccountUsername(account)) + "|" +
                        std::string(GetAccountPassword(account)) + "|" + attribute("extra") + "|" +
                        attribute("fav") + "|" + attribute("pwprotect") + "|" + attribute("sharefolderid"));
    }
    return lines;
}

std::vector<std::string> Describe(const SeedAccount& account, bool xmlForm)
{
    std::vector<std::string> lines;
    for (const SeedEntry& entry : account.m_entries)
    {
        const bool application = !entry.m_appname.empty();
        // The XML form has neither applications nor entries from shared folders, so they are not
        // expected there.
        if (xmlForm && (application || !entry.m_folder.empty()))
            continue;
        // The seed marks a secure note by this URL, which is then left out of the line.
        const bool note = entry.m_url == "http://sn";
        std::string group = entry.m_group;
        // A shared folder's name goes in front of the entry's own group: folder "Team" and group
        // "Web" give "Team\Web", and without a group just "Team".
        for (const SeedFolder& folder : account.m_folders)
            if (folder.m_id == entry.m_folder)
                group = group.empty() ? folder.m_name : folder.m_name + "\\" + group;
        if (group.empty())
            group = "(none)";
        const char* kind = application ? "app" : note ? "note" : "site";
        lines.push_back(std::string(kind) + "|" + entry.m_name + "|" + group + "|" +
                        (application || note ? std::string() : entry.m_url) + "|" + entry.m_username + "|" +
                        entry.m_password + "|" + entry.m_extra + "|" + (entry.m_fav ? "1" : "0") + "|" +
                        (entry.m_pwprotect ? "1" : "0") + "|" + entry.m_folder);
    }
    return lines;
}

bool LoginAndParse(const std::string& base, const std::string& email, int iterations, Vault& vault,
                   Fields* data)
{
    const Credentials credentials = Derive(email, DemoPassword, iterations);
    const ParsedReply reply = Call(base, LoginFields(email, credentials.m_hash, iterations));
    if (reply.m_rc != "OK" || reply.m_rows.size() != 1)
    {
        ADD_FAILURE() << email << " log-in answered " << reply.m_rc;
        return false;
    }
    // Filled before the vault is parsed, so the caller has the row even if parsing fails. After a
    // refused log-in it is left untouched.
    if (data)
        *data = reply.m_rows[0].m_attributes;
    return ParseXml(reply.Row(0, "xml"), credentials.m_key, vault);
}

std::string SeededDataFile(const std::string& name)
{
    // The initializer runs once, on the first call. Later calls only copy the file, so what one
    // test changes in its store does not reach another.
    static const std::string seeded = []
    {
        const std::string path = FreshDataFile("seed-template");
        Store store;
        std::string error;
        EXPECT_TRUE(store.Open(path, error)) << error;
        EXPECT_TRUE(SeedDemo(store, error)) << error;
        return path;
    }(); // the store is closed here, so the whole state is in the one file
    const std::string path = FreshDataFile(name);
    std::filesystem::copy_file(seeded, path, std::filesystem::copy_options::overwrite_existing);
    return path;
}

// Returns only a path; no database file is created here.
std::string FreshDataFile(const std::string& name)
{
    return (TestHome::NewFolder(wxString::FromUTF8(name)) + "/devserver.db").utf8_string();
}

LocalServer::LocalServer(const std::string& dataFile)
{
    std::string error;
    EXPECT_TRUE(m_store.Open(dataFile, error)) << error;
    ServiceOptions options;
    // The server thread reads the clock while the test moves it, hence the atomic. The lambda
    // holds `this`, which stays valid because the class cannot be copied.
    options.m_clock = [this] { return m_now.load(); };
    m_service = std::make_unique<Service>(m_store, options);
    m_http = std::make_unique<HttpLayer>(*m_service);
    // Port 0 lets the system choose a free one. Binding happens before the thread starts, so the
    // port is known by the time Base() is used.
    m_port = m_http->Bind(0);
    EXPECT_GT(m_port, 0);
    m_listener = std::thread([this] { m_http->Listen(); });
    // Without this wait a test could send its first request, or the destructor could call Stop(),
    // before the listener is running.
    m_http->WaitUntilListening();
}

LocalServer::~LocalServer()
{
    // Stop() has to come first, because it is what lets Listen() return and the join finish. The
    // thread must be joined before the members go, as destroying a joinable std::thread terminates
    // the program.
    m_http->Stop();
    m_listener.join();
}

std::string LocalServer::Base() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}
} // namespace DevserverTest
