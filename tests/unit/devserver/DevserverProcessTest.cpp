// The real korvatin-devserver program: seeded, served on a free port, stopped and started again,
// and hit by several threads at once.

#include "DevserverTestSupport.h"

#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "vault/VaultParser.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace DevserverTest;

namespace
{
std::string Session(const Fields& data)
{
    // A reply without the attribute gives an empty session id, so a caller gets a refused command
    // instead of a crash. The map is const here, which rules out operator[].
    auto found = data.find("server_sessionid");
    return found == data.end() ? std::string() : found->second;
}
} // namespace

TEST(DevserverProcess, ServesTheDemoSeedInBothForms)
{
    const std::string data = FreshDataFile("process-demo");
    // Port 0 leaves the choice of a free port to the system. ServerProcess reads the chosen one
    // from the program's first output line, so Base() makes sense only once Started() is true.
    ServerProcess server({"serve", "--port", "0", "--data", data, "--seed", "demo"});
    ASSERT_TRUE(server.Started());

    Vault demo;
    Fields reply;
    ASSERT_TRUE(LoginAndParse(server.Base(), "demo@example.com", 500, demo, &reply));
    EXPECT_TRUE(reply["xml"].starts_with("KVB64"));
    // Both sides are reduced to the same kind of text line and compared as vectors, so the order
    // of the entries counts too.
    EXPECT_EQ(Describe(demo), Describe(SeedAccountOf("demo@example.com"), false));
    // The fixed count catches a change that drops the same entries from the seed and from the
    // served vault, which the comparison above would let through.
    EXPECT_EQ(Describe(demo).size(), 39u);

    Vault legacy;
    ASSERT_TRUE(LoginAndParse(server.Base(), "legacy@example.com", 500, legacy, &reply));
    EXPECT_TRUE(reply["xml"].starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><response>"));
    // The second argument leaves out applications and folder entries, because the XML form does
    // not carry them.
    EXPECT_EQ(Describe(legacy), Describe(SeedAccountOf("legacy@example.com"), true));
    EXPECT_FALSE(legacy.m_cbcMode);
    // The program ends on SIGTERM by itself, with status 0, and is not merely killed.
    EXPECT_EQ(server.Stop(), 0);
}

TEST(DevserverProcess, RestartKeepsAccountsAndChanges)
{
    const std::string data = FreshDataFile("process-restart");
    std::string output;
    ASSERT_EQ(RunProgram({"seed", "--data", data, "--seed", "demo"}, output), 0);
    // The password reaches the program through standard input, ended by a newline, and is not
    // among the arguments.
    ASSERT_EQ(RunProgram({"adduser", "--data", data, "--email", "new@example.com", "--iterations", "700"},
                         output, std::string(DemoPassword) + "\n"),
              0);
    // Adding the same address again is refused with status 2. The log-ins below still use the
    // first password, so they also show that "other" did not replace it.
    EXPECT_EQ(RunProgram({"adduser", "--data", data, "--email", "new@example.com"}, output, "other\n"), 2);

    // Declared outside the block so that the id given by the first process can be compared with
    // what the second one serves.
    std::string aid;
    {
        // The inner block ends this process before the second one opens the same data file.
        ServerProcess server({"serve", "--port", "0", "--data", data});
        ASSERT_TRUE(server.Started());
        Vault vault;
        Fields reply;
        ASSERT_TRUE(LoginAndParse(server.Base(), "new@example.com", 700, vault, &reply));
        EXPECT_TRUE(vault.m_accounts.empty());
        // The key must be derived with the account's own 700 iterations. With another count the
        // fields would be encrypted under a key that the later log-in does not arrive at.
        const std::string key = Derive("new@example.com", DemoPassword, 700).m_key.utf8_string();
        SetCbcModeSource([] { return true; });
        // The aid "0" asks for a new entry, and the reply's row carries the id the service gave
        // it. The address travels as hex, while the other texts are encrypted with the account's
        // key.
        const ParsedReply added = Call(server.Base(), {{"cmd", "update"},
                                                       {"name", Encrypt(key, "Kept")},
                                                       {"url", bin2hex("https://kept.example.com/")},
                                                       {"grouping", Encrypt(key, "Saved")},
                                                       {"username", Encrypt(key, "user")},
                                                       {"password", Encrypt(key, "Pässwort")},
                                                       {"extra", Encrypt(key, "line 1\nline 2")},
                                                       {"aid", "0"},
                                                       {"wxsessid", Session(reply)}});
        // Reset before the next ASSERT, which would leave the function on failure and keep the
        // lambda in place for later tests.
        SetCbcModeSource(nullptr);
        ASSERT_EQ(added.m_rc, "OK");
        aid = added.Row(0, "aid");
        EXPECT_EQ(
            Call(server.Base(), {{"cmd", "info"}, {"data", "0_KVMSG_info_KVMSG_kept report_KVMSG_"}}).m_rc,
            "OK");
        // An escape character, a bell and a line break go in raw here. The "reports" command
        // further down must print them escaped or indented.
        EXPECT_EQ(Call(server.Base(), {{"cmd", "info"}, {"data", "\x1b]0;title\x07two\nlines"}}).m_rc, "OK");
        EXPECT_EQ(server.Stop(), 0);
    }

    // The same file is served again, this time with the seed option, although the demo accounts
    // are already in it.
    ServerProcess again({"serve", "--port", "0", "--data", data, "--seed", "demo"});
    ASSERT_TRUE(again.Started());
    Vault vault;
    ASSERT_TRUE(LoginAndParse(again.Base(), "new@example.com", 700, vault));
    // The umlaut and the line break inside the note survive the trip through encryption, storage
    // and restart. The line ends with a bar because the last part, the folder, is empty.
    ASSERT_EQ(Describe(vault),
              std::vector<std::string>{
                  "site|Kept|Saved|https://kept.example.com/|user|Pässwort|line 1\nline 2|0|0|"});
    EXPECT_EQ(vault.m_accounts[0].m_attributes.GetText("aid"), wxString(aid));
    Vault demo;
    ASSERT_TRUE(LoginAndParse(again.Base(), "demo@example.com", 500, demo));
    EXPECT_EQ(Describe(demo),
              Describe(SeedAccountOf("demo@example.com"), false)); // seeding twice adds nothing
    again.Stop();

    ASSERT_EQ(RunProgram({"reports", "--data", data}, output), 0);
    EXPECT_NE(output.find("data: 0_KVMSG_info_KVMSG_kept report_KVMSG_"), std::string::npos) << output;
    // Reports are outside input: no control character reaches the terminal.
    EXPECT_NE(output.find("data: \\x1B]0;title\\x07two\n    lines"), std::string::npos) << output;
    // Checks the whole output, not just the line of the one report.
    EXPECT_EQ(output.find('\x1b'), std::string::npos);
    ASSERT_EQ(RunProgram({"grid", "--data", data, "--email", "grid@example.com"}, output), 0);
    // The printed grid starts with row number 0 and that row's cells. A row is ten characters
    // long, hence the first ten of the stored grid.
    EXPECT_NE(output.find("0  " + SeedAccountOf("grid@example.com").m_grid.substr(0, 10)), std::string::npos)
        << output;
    ASSERT_EQ(RunProgram({"totp", "--data", data, "--email", "googleauth@example.com"}, output), 0);
    // A six-digit code and its line end make seven characters.
    EXPECT_EQ(output.size(), 7u) << output;
}

TEST(DevserverProcess, ConcurrentRequestsLeaveTheStoreConsistent)
{
    const std::string data = SeededDataFile("process-burst");
    ServerProcess server({"serve", "--port", "0", "--data", data});
    ASSERT_TRUE(server.Started());

    Fields reply;
    Vault before;
    // The vault before the burst is the baseline. The expected end state is built from it further
    // down.
    ASSERT_TRUE(LoginAndParse(server.Base(), "demo@example.com", 500, before, &reply));
    const std::string session = Session(reply);
    const std::string key = Derive("demo@example.com", DemoPassword, 500).m_key.utf8_string();
    // Derive changes the iteration count and puts it back afterwards, so key and hash are made
    // once here and the workers just read the results.
    const std::string hash = Derive("demo@example.com", DemoPassword, 500).m_hash;

    // Cipher texts are made up front: the field cipher's random source belongs to one thread.
    constexpr int threads = 6;
    constexpr int perThread = 8;
    std::vector<std::vector<Fields>> requests(threads);
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < perThread; ++i)
        {
            const std::string name = "Burst " + std::to_string(t) + "-" + std::to_string(i);
            requests[t].push_back({{"cmd", "update"},
                                   {"name", Encrypt(key, name)},
                                   {"url", bin2hex("https://burst.example.com/" + std::to_string(i))},
                                   {"grouping", Encrypt(key, "Burst")},
                                   {"username", Encrypt(key, "u")},
                                   {"password", Encrypt(key, "p")},
                                   {"extra", Encrypt(key, "")},
                                   {"aid", "0"},
                                   {"wxsessid", session}});
        }

    // Both vectors get their full size before the threads start, and a worker writes to its own
    // index t alone. That is why no lock is needed.
    std::vector<std::vector<std::string>> aids(threads);
    std::vector<int> logins(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [&, t]
            {
                for (int i = 0; i < perThread; ++i)
                {
                    // PostForm and ParseReply are used instead of Call, so the workers collect
                    // results and the checks run on the main thread after the join.
                    const ParsedReply added = ParseReply(PostForm(server.Base(), requests[t][i]).m_body);
                    if (added.m_rc == "OK")
                        aids[t].push_back(added.Row(0, "aid"));
                    // Every other new entry goes again at once; log-ins run in between.
                    if (i % 2 == 1 && added.m_rc == "OK")
                        ParseReply(
                            PostForm(server.Base(),
                                     {{"cmd", "delete"}, {"aid", added.Row(0, "aid")}, {"wxsessid", session}})
                                .m_body);
                    if (ParseReply(PostForm(server.Base(), LoginFields("demo@example.com", hash, 500)).m_body)
                            .m_rc == "OK")
                        ++logins[t];
                }
            });
    // The results may be read only after all the workers have ended.
    for (std::thread& worker : workers)
        worker.join();

    // Six threads with eight entries give 48 ids. Deleted entries are counted too, so an id handed
    // out a second time after a deletion would make the set smaller.
    std::set<std::string> unique;
    for (int t = 0; t < threads; ++t)
    {
        EXPECT_EQ(aids[t].size(), static_cast<std::size_t>(perThread));
        EXPECT_EQ(logins[t], perThread);
        unique.insert(aids[t].begin(), aids[t].end());
    }
    EXPECT_EQ(unique.size(), static_cast<std::size_t>(threads * perThread));

    Vault after;
    ASSERT_TRUE(LoginAndParse(server.Base(), "demo@example.com", 500, after));
    std::vector<std::string> expected = Describe(before);
    // Entries with an odd i were deleted again, so 0, 2, 4 and 6 remain for each thread, 24 new
    // entries in all.
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < perThread; i += 2)
            expected.push_back("site|Burst " + std::to_string(t) + "-" + std::to_string(i) +
                               "|Burst|https://burst.example.com/" + std::to_string(i) + "|u|p||0|0|");
    std::vector<std::string> seen = Describe(after);
    // The order of the new entries depends on how the threads interleaved, so both lists are
    // sorted before they are compared.
    std::sort(expected.begin(), expected.end());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected);
}

TEST(DevserverProcess, RefusesToStartWithoutItsSettings)
{
    std::string output;
    // RunProgram waits for the program to end, so these calls come back only because the program
    // refuses and does not begin to serve. Here the data file is missing, in the next call the
    // port.
    EXPECT_EQ(RunProgram({"serve", "--port", "0"}, output), 2);
    EXPECT_EQ(RunProgram({"serve", "--data", FreshDataFile("process-noport")}, output), 2);
    // 70000 lies above 65535, the highest TCP port.
    EXPECT_EQ(RunProgram({"serve", "--port", "70000", "--data", FreshDataFile("process-badport")}, output),
              2);
    EXPECT_EQ(RunProgram({"seed", "--data", FreshDataFile("process-badseed"), "--seed", "other"}, output), 2);
    EXPECT_EQ(RunProgram({"frobnicate", "--data", FreshDataFile("process-badcmd")}, output), 2);
    // No input is passed, so standard input is empty and there is no password to read.
    EXPECT_EQ(RunProgram({"adduser", "--data", FreshDataFile("process-nopass"), "--email", "a@example.com"},
                         output),
              2);
}
