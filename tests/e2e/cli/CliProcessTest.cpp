// brimel-cli as a person or a script runs it: a separate process, its input on a pipe, its exit code
// and its two outputs judged, against files made by the program's own code and the development service.
#include "DevserverTestSupport.h"
#include "LocalDataFiles.h"
#include "vault/SecretText.h"

#include "cli/CliOutput.h"
#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "crypto/KeyDerivation.h"
#include "crypto/Sha2.h"
#include "ground/FileHelpers.h"
#include "session/ExportRules.h"
#include "session/Login.h"
#include "session/OfflineCopy.h"
#include "session/SettingsRegistry.h"
#include "session/SettingsStore.h"
#include "support/FileText.h"
#include "support/HostilePeer.h"
#include "support/ProgramRunner.h"
#include "support/RefusingFolders.h"
#include "support/TestHome.h"
#include "vault/ListModel.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

using namespace DevserverTest;

namespace
{
// Also the text that Cli and TearDown search for in outputs and files, so it must not occur there
// by chance.
const std::string Password = "Brimel-demo-2026";
// The same line stands for a wrong password, a wrong address and data protected for another user.
// It is compared whole, so a change of wording in the program has to be made here too.
const std::string DecryptionFailedLine =
    "brimel-cli: Decryption Failed: We could not decrypt the specified file "
    "with the credentials you provided. Please ensure your credentials are "
    "correct.\n";

// Runs a command of the development service on its data file and gives the output untrimmed.
// EXPECT and not ASSERT, as ASSERT cannot leave a function that returns a value; after a failure
// the caller still gets what was printed.
std::string Tool(const std::string& command, const std::string& email, const std::string& data)
{
    std::string output;
    EXPECT_EQ(RunProgram({command, "--email", email, "--data", data}, output), 0);
    return output;
}

// Makes 44 characters: the 12 of the key's public identity and 32 of filler. The offline key is
// derived from the first 12 alone, so the filler has no part in it.
std::string YubikeyCode(const std::string& identity)
{
    return identity + std::string(32, 'c');
}

// A path inside a new folder that bears the file's own name, so "vault.csv" lies in a folder asked
// for as "vault.csv". The file itself is not made.
std::string HomePath(const std::string& name)
{
    return TestHome::NewFolder(wxString::FromUTF8(name)).utf8_string() + "/" + name;
}

// RFC 4180 read independently of the writer: quoted fields, doubled quotes, line feeds inside quotes.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text)
{
    // One row is open from the start, so rows.back() is valid even for an empty text.
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char ch = text[i];
        if (quoted)
        {
            // A doubled quote stands for one and must be tested before the closing quote. In
            // "a""b" with its outer quotes, the second quote sees a third behind it, adds one and
            // skips ahead; b follows, and the last quote closes the field, giving a"b. The bound
            // keeps the look ahead inside the text.
            if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += '"', ++i;
            else if (ch == '"')
                quoted = false;
            else
                field += ch;
        }
        else if (ch == '"')
            quoted = true;
        else if (ch == ',')
            rows.back().push_back(field), field.clear();
        else if (ch == '\n')
        {
            // Ends the row and opens the next at once. A carriage return is not special here: it
            // would stay on the last field of its row and fail a comparison.
            rows.back().push_back(field), field.clear();
            rows.emplace_back();
        }
        else
            field += ch;
    }
    // The last field has no separator behind it. A text that ends in a line feed therefore gives
    // one more row holding a single empty field: two lines, both ended, read as three rows.
    rows.back().push_back(field);
    return rows;
}

// brimel-cli with `arguments`, without a controlling terminal: it must not reach past its standard input.
std::vector<std::string> CliCommand(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {CLI_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// Each run of brimel-cli in this file uses these options. The new session is what makes a run
// without --password-stdin end with a usage error, where a terminal would leave it waiting for
// somebody to type.
const ProgramOptions CliOptions = ProgramOptions().NewSession();

// One development service runs for the whole suite, and the tests share it through static members.
// brimel-cli learns its address from KORVATIN_URLPREFIX2, which the child processes inherit, so a
// test that changes the variable must put it back or the tests after it talk to the wrong peer.
class CliProcess : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_data = SeededDataFile("cli-service");
        // Port 0 lets the system pick a free port, so parallel runs do not collide; the real one
        // is read from Base() below.
        s_server = std::make_unique<ServerProcess>(
            std::vector<std::string>{"serve", "--port", "0", "--data", s_data, "--seed", "demo"});
        // Nothing fails here: SetUp then fails each test with the reason.
        if (!s_server->Started())
            return;
        // Only what follows the last colon is taken over, the port and whatever stands behind it,
        // so a base ending in ":40123/" keeps both the number and the slash.
        s_base = s_server->Base();
        // The accepted loopback form of the base URL names localhost.
        s_cliBase = "http://localhost:" + s_base.substr(s_base.rfind(':') + 1);
        // The final 1 overwrites a value that the developer's own environment may hold.
        setenv("KORVATIN_URLPREFIX2", s_cliBase.c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        // The pointer is static, so without this the service object would live until the program's
        // static objects are destroyed.
        s_server.reset();
        unsetenv("KORVATIN_URLPREFIX2");
    }

    void SetUp() override
    {
        // Fatal, so that the test body does not run against a service that is not there. The
        // pointer is tested first, as it is null when the suite's set-up did not get that far.
        ASSERT_TRUE(s_server && s_server->Started()) << "the development service did not start";
    }

    // Nothing brimel-cli leaves behind holds the master password.
    void TearDown() override
    {
        // Runs after each test and walks the whole test home, files of earlier tests included. The
        // iterator throws on a folder it may not enter, so a test that takes rights away has to
        // give them back before it ends.
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(TestHome::Root().utf8_string()))
        {
            if (entry.is_regular_file())
            {
                // Searches the raw bytes, so it finds the password where it stands in clear in
                // this coding, not in an encoded form.
                EXPECT_EQ(ReadFile(entry.path()).find(Password), std::string::npos) << entry.path();
            }
        }
    }

    // One run; the master password is in neither of its outputs, and a failure is one line.
    static ProgramResult Cli(const std::vector<std::string>& arguments, const std::string& input)
    {
        // Online and FromFile end up here, so their runs get these checks without asking for them.
        ProgramResult result = RunCapture(CliCommand(arguments), input, CliOptions);
        EXPECT_EQ(result.output.find(Password), std::string::npos);
        EXPECT_EQ(result.errors.find(Password), std::string::npos);
        // Prompts for second factors stand on lines of their own; the failure is the one last line.
        if (result.exit != 0)
        {
            // Searching from the last but one character steps over the final line feed to the one
            // before it. "Code: \nbrimel-cli: No.\n" has 23 characters: the search starts at 21,
            // finds the line feed at 6, and the last line begins at 7. With a single line nothing
            // is found and it begins at 0.
            const std::size_t last = result.errors.rfind('\n', result.errors.size() - 2);
            const std::string line = result.errors.substr(last == std::string::npos ? 0 : last + 1);
            EXPECT_EQ(line.rfind("brimel-cli: ", 0), 0u) << result.errors;
            // Exactly one line feed also means that the message is ended by one.
            EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << result.errors;
            // The first place the prefix occurs must be the start of the last line, so a failing
            // run may print prompts before its message but no other line with the prefix.
            EXPECT_EQ(result.errors.find("brimel-cli: "), result.errors.size() - line.size())
                << result.errors;
        }
        return result;
    }

    static ProgramResult Online(const std::string& email, const std::vector<std::string>& command,
                                const std::string& input = Password + "\n")
    {
        // The global options come first; `command` may begin with more of them, such as "--json",
        // before the command word.
        std::vector<std::string> arguments = {"--online", "--email", email, "--password-stdin"};
        arguments.insert(arguments.end(), command.begin(), command.end());
        return Cli(arguments, input);
    }

    // As Online, but for a local file. `input` can carry further lines, which answer the prompts
    // for a second factor.
    static ProgramResult FromFile(const std::string& path, const std::string& email,
                                  const std::vector<std::string>& command,
                                  const std::string& input = Password + "\n")
    {
        std::vector<std::string> arguments = {"--file", path, "--email", email, "--password-stdin"};
        arguments.insert(arguments.end(), command.begin(), command.end());
        return Cli(arguments, input);
    }

    // The log-in as the service answers it, with a second-factor field when it asks for one.
    static Fields LoginRow(const std::string& email, Fields factor, Credentials& credentials)
    {
        // The count is fixed at 500 and must match the "iterations=500;" that SavedCopy writes in
        // front of the copy. The caller gets the credentials even when the log-in fails.
        credentials = Derive(email, Password, 500);
        // Asked without a factor first, as the program does; only a reply other than OK leads to
        // the second call.
        ParsedReply reply = Call(s_base, LoginFields(email, credentials.m_hash, 500));
        if (reply.m_rc != "OK")
        {
            // `factor` is a copy, so these fields do not reach the caller's map. It already holds
            // the code, under a name such as "yubikeyotp".
            factor["cmd"] = "brimelgetdata";
            factor["email"] = email;
            factor["passwordhash"] = credentials.m_hash;
            factor["mobile"] = "1";
            factor["requestsrc"] = "brimel";
            factor["hasplugin"] = "2.0.2";
            reply = Call(s_base, factor);
        }
        EXPECT_EQ(reply.m_rc, "OK") << email;
        // The EXPECT above does not stop the function, so an empty reply has to be caught before
        // the first row is read.
        return reply.m_rows.empty() ? Fields() : reply.m_rows[0].m_attributes;
    }

    // The local copy the open window makes of a log-in, as a data file.
    static std::string SavedCopy(const std::string& email, const Fields& factor, Fields* served = nullptr)
    {
        Credentials credentials;
        Fields row = LoginRow(email, factor, credentials);
        // Gives a test the values it cannot work out itself, such as the "mirelopassword" that
        // opens an offline copy.
        if (served != nullptr)
            *served = row;
        LoginData data;
        data.xml = SecureString(row["xml"].begin(), row["xml"].end());
        data.yubikeyEnabled = row["yubikeyenabled"];
        data.mireloEnabled = row["mireloenabled"];
        data.yubikeyOfflineOk = row["yubikeyofflineok"];
        data.mireloOfflineOk = row["mireloofflineok"];
        data.yubikeyPasswordHash = row["yubikeypasswordhash"];
        data.mireloPassword = row["mirelopassword"];
        data.otpSecretEncKey = row["otpsecretenckey"];
        const LocalCopy copy = MakeLocalCopy(credentials.m_key, data);
        EXPECT_TRUE(copy.ok);
        // The part of the address before the @ names the file: "yubikey" gives
        // "yubikey_kvs.act.xml".
        const std::string path = HomePath(email.substr(0, email.find('@')) + "_kvs.act.xml");
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the path is returned.
        std::ofstream(path, std::ios::binary) << "iterations=500;" << copy.text;
        return path;
    }

    // s_data is the service's data file, which Tool reads as well. The tests' own calls go to
    // s_base; brimel-cli is given s_cliBase.
    static inline std::string s_data, s_base, s_cliBase;
    static inline std::unique_ptr<ServerProcess> s_server;
};
} // namespace

TEST_F(CliProcess, ExportWrittenByTheWindowsCodeOpensWithTheRightPasswordOnly)
{
    // The vault comes straight from the service, without brimel-cli, and is what the program's
    // output is measured against.
    Vault vault;
    ASSERT_TRUE(LoginAndParse(s_base, "demo@example.com", 500, vault));
    // The key belongs to the same 500 iterations as the export written below.
    const wxString key = Derive("demo@example.com", Password, 500).m_key;
    // The export window writes CBC text for a CBC vault.
    SetCbcModeSource([] { return true; });
    const std::string text = EncryptedExportText(vault, key, 500);
    // The source is global to the test program and would otherwise set the mode for the tests that
    // follow.
    SetCbcModeSource(nullptr);
    const std::string path = HomePath("korvatin_backup_kvs.xml");
    ASSERT_TRUE(WriteBufferToFile(path, reinterpret_cast<const unsigned char*>(text.data()), text.size()));

    // Every index in vault order, so that the expected list leaves nothing out beforehand.
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < vault.m_accounts.size(); ++i)
        all.push_back(i);
    ProgramResult right = FromFile(path, "demo@example.com", {"--json", "list"});
    EXPECT_EQ(right.exit, 0) << right.errors;
    EXPECT_EQ(right.output, FormatEntries(vault, ShownEntries(vault, all), true).utf8_string());
    EXPECT_EQ(right.errors, "");

    // Differs from the right password in its last digit alone.
    ProgramResult wrong = FromFile(path, "demo@example.com", {"groups"}, "Brimel-demo-2025\n");
    EXPECT_EQ(wrong.exit, 4);
    EXPECT_EQ(wrong.output, "");
    EXPECT_EQ(wrong.errors, DecryptionFailedLine);
}

// Shared folders whose key nobody can recover: the rest is shown, the loss is said, and --strict
// makes it a failure.
TEST_F(CliProcess, FoldersThatCannotBeOpenedAreSaidAndFailTheOpenWithStrict)
{
    Vault vault;
    ASSERT_TRUE(LoginAndParse(s_base, "demo@example.com", 500, vault));
    // The number matters: the warnings expected below say "2 shared folders".
    ASSERT_EQ(vault.m_shares.size(), 2u);
    for (Share& share : vault.m_shares)
    {
        // The "SHAR" chunk carries the folder key in these two fields, and both are spoilt here.
        // The entries are still written under the intact m_key, so the file holds them, but a
        // reader has no way to the key.
        share.m_encryptedKey = "00ff";
        share.m_keyUnderVaultKey.clear();
    }
    const wxString key = Derive("demo@example.com", Password, 500).m_key;
    const std::string text = EncryptedExportText(vault, key, 500);
    const std::string path = HomePath("lost_folders_kvs.xml");
    ASSERT_TRUE(WriteBufferToFile(path, reinterpret_cast<const unsigned char*>(text.data()), text.size()));
    const std::string warning = "brimel-cli: Warning: 2 shared folders could not be opened\n";

    // The loss is a warning only: the exit code stays 0 and the remaining groups are printed.
    ProgramResult plain = FromFile(path, "demo@example.com", {"groups"});
    EXPECT_EQ(plain.exit, 0) << plain.errors;
    EXPECT_NE(plain.output, "");
    EXPECT_EQ(plain.errors, warning);

    ProgramResult json = FromFile(path, "demo@example.com", {"--json", "list"});
    EXPECT_EQ(json.exit, 0) << json.errors;
    // The text searched for ends in "]}", so it also fixes "warnings" as the last member of the
    // object. The warning appears in the JSON and on standard error.
    EXPECT_NE(json.output.find(",\"warnings\":[\"2 shared folders could not be opened\"]}"),
              std::string::npos)
        << json.output;
    EXPECT_EQ(json.errors, warning);

    // Nothing of the vault is printed, and the failure takes the place of the warning.
    ProgramResult strict = FromFile(path, "demo@example.com", {"--strict", "groups"});
    EXPECT_EQ(strict.exit, 4);
    EXPECT_EQ(strict.output, "");
    EXPECT_EQ(strict.errors,
              "brimel-cli: Decryption Failed: 2 shared folders could not be opened (--strict)\n");
}

// The name as the file system holds it, whatever its coding.
TEST_F(CliProcess, AFileWhoseNameIsNotUtf8Opens)
{
    Vault vault;
    ASSERT_TRUE(LoginAndParse(s_base, "demo@example.com", 500, vault));
    const wxString key = Derive("demo@example.com", Password, 500).m_key;
    const std::string text = EncryptedExportText(vault, key, 500);
    const std::string folder = TestHome::NewFolder("latin").utf8_string();
    // The byte e9 is an accented e in Latin-1 and no valid UTF-8 in this place. The escape ends at
    // the underscore, which is no hexadecimal digit.
    const std::string path = folder + "/caf\xe9_kvs.xml";
    {
        // A plain stream takes the name's bytes as they are, with no wxString between. The braces
        // close it before brimel-cli reads the file.
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    ProgramResult opened = FromFile(path, "demo@example.com", {"groups"});
    EXPECT_EQ(opened.exit, 0) << opened.errors;
    EXPECT_EQ(opened.errors, "");

    // An empty file is said to be empty, not missing.
    const std::string empty = folder + "/empty_kvs.xml";
    // Opening for writing makes the file, and closing at once leaves it with no bytes.
    std::ofstream(empty).close();
    ProgramResult nothing = FromFile(empty, "demo@example.com", {"groups"});
    // 1 for an empty file, where a missing one gives 2, as the table in the next test shows.
    EXPECT_EQ(nothing.exit, 1);
    EXPECT_EQ(nothing.errors,
              "brimel-cli: Failed to open file: We could not open the specified file. The file is "
              "empty.\n");
}

TEST_F(CliProcess, EveryLocalFileFormOpensWithTheRightPasswordAndFailsWithTheWrongOne)
{
    using namespace LocalFiles;
    // The key depends on the iteration count, so each count a file may name needs its own key and
    // its own blob.
    const std::string key1 = KeyAt(1), key500 = KeyAt(500), key5000 = KeyAt(5000);
    const std::string blob1 = Blob(key1, Email), blob500 = Blob(key500, Email),
                      blob5000 = Blob(key5000, Email);
    const std::string document = Declaration + XmlBody();
    // Used twice: as a file of its own and as the content of a row in the extension cache.
    const std::string export500Text = "iterations=500;" + Cipher(key500, BlobText(blob500));
    // The cache finds a person's row by the SHA-256 of the address, in hexadecimal digits.
    const std::string hash = Sha256Hex(Email).utf8_string();
    const std::string protectedPlain = "iterations=500;" + Cipher(key500, document);

    struct FileCase
    {
        std::string name;
        wxString path;
        int right; // the exit code with the right password
        int wrong; // and with the wrong one
    };
    // A file without "iterations=" is read with a count of 1, hence key1 for it. The first cache
    // begins with a row for the same address but another type, which has to be passed over. Data
    // of another user or another address fails with 4 even under the right password. The empty and
    // the missing file give the same code for both passwords, as there is nothing to decrypt.
    const std::vector<FileCase> cases = {
        {"export at the current count", WriteFile("export500.xml", export500Text), 0, 4},
        {"export at another count",
         WriteFile("export5000.xml", "iterations=5000;" + Cipher(key5000, BlobText(blob5000))), 0, 4},
        {"export without a count", WriteFile("export1.xml", Cipher(key1, BlobText(blob1))), 0, 4},
        {"plain XML document", WriteFile("document.xml", "iterations=500;" + Cipher(key500, document)), 0, 4},
        {"protected copy",
         WriteFile("own_kvs.act.sxml", ProtectedText(protectedPlain, DataProtection::CurrentScope())), 0, 4},
        {"copy protected for another user",
         WriteFile("other_kvs.act.sxml", ProtectedText(protectedPlain, OtherUser())), 4, 4},
        {"extension cache",
         WriteCache("cache.sqlite", {{"prefs", hash, "prefs"}, {export500Text, hash, "accts"}}), 0, 4},
        {"extension cache without the row",
         WriteCache("other.sqlite", {{export500Text, Sha256Hex("x@example.com").utf8_string(), "accts"}}), 4,
         4},
        {"blob copy", WriteFile("blob_kvs.act.xml", "iterations=500;" + blob500), 0, 4},
        {"blob copy as base64", WriteFile("blob64_kvs.act.xml", "iterations=500;" + Base64Encode(blob500)), 0,
         4},
        {"blob copy of another address",
         WriteFile("blobother_kvs.act.xml", "iterations=500;" + Blob(key500, "someone.else@example.com")), 4,
         4},
        {"empty file", WriteFile("empty.xml", ""), 1, 1},
        {"missing file", "/nonexistent/brimel/none_kvs.act.xml", 2, 2},
    };
    const std::string email = Email.utf8_string();
    for (const FileCase& test : cases)
    {
        // Adds the case's name to each failure inside the loop.
        SCOPED_TRACE(test.name);
        const std::string path = test.path.utf8_string();
        // LocalFiles has a Password of its own. With the namespace opened above, the bare name
        // would be ambiguous, so it is written in full.
        ProgramResult right = Cli({"--file", path, "--email", email, "--password-stdin", "groups"},
                                  LocalFiles::Password.utf8_string() + "\n");
        EXPECT_EQ(right.exit, test.right) << right.errors;
        ProgramResult wrong = Cli({"--file", path, "--email", email, "--password-stdin", "groups"},
                                  LocalFiles::WrongPassword.utf8_string() + "\n");
        EXPECT_EQ(wrong.exit, test.wrong) << wrong.errors;
        // Codes 1 and 2 have messages of their own, so only decryption failures are compared with
        // this line.
        if (test.wrong == 4)
        {
            EXPECT_EQ(wrong.errors, DecryptionFailedLine);
        }
    }
}

TEST_F(CliProcess, SecondFactorCopiesOpenWithTheCodeGivenOnStandardInput)
{
    const std::string yubikey = YubikeyCode("cccccchkvtrl");
    const std::string offlineCopy = SavedCopy("yubikey@example.com", {{"yubikeyotp", yubikey}});
    // The first line of standard input is the password, the second answers the prompt for the
    // code.
    ProgramResult opened =
        FromFile(offlineCopy, "yubikey@example.com", {"list"}, Password + "\n" + yubikey + "\n");
    EXPECT_EQ(opened.exit, 0) << opened.errors;
    EXPECT_NE(opened.output.find("ID  TYPE"), std::string::npos);
    // A code that is too short is treated like a wrong password.
    EXPECT_EQ(FromFile(offlineCopy, "yubikey@example.com", {"list"}, Password + "\nccccc\n").exit, 4);
    // Here the input ends before a code is given. With a file that is a failed decryption, 4; an
    // online log-in without its factor ends with 3.
    EXPECT_EQ(FromFile(offlineCopy, "yubikey@example.com", {"list"}, Password + "\n").exit, 4);

    Fields served;
    // The tool's output is cut to the six digits, since the code goes into a form field where a
    // line end would count as part of it.
    const std::string mireloCopy =
        SavedCopy("mirelo-offline@example.com",
                  {{"mirelootp", Tool("totp", "mirelo-offline@example.com", s_data).substr(0, 6)}}, &served);
    // Offline there is no service to check a time-based code, so the copy is opened with this
    // value from the log-in reply, not with the code used above.
    const std::string mireloPassword = served["mirelopassword"];
    ProgramResult mirelo = FromFile(mireloCopy, "mirelo-offline@example.com", {"groups"},
                                    Password + "\n" + mireloPassword + "\n");
    EXPECT_EQ(mirelo.exit, 0) << mirelo.errors;

    // An online copy is opened with the key the service gives for the code.
    const std::string onlineCode = YubikeyCode("ccccccbnlrgd");
    // Opening this copy calls the service again, so the suite's server has to be running.
    const std::string onlineCopy = SavedCopy("yubikey-online@example.com", {{"yubikeyotp", onlineCode}});
    ProgramResult online =
        FromFile(onlineCopy, "yubikey-online@example.com", {"groups"}, Password + "\n" + onlineCode + "\n");
    EXPECT_EQ(online.exit, 0) << online.errors;
}

TEST_F(CliProcess, OnlineWithEachSecondFactorAnsweredOnStandardInput)
{
    Vault demo;
    ASSERT_TRUE(LoginAndParse(s_base, "demo@example.com", 500, demo));
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < demo.m_accounts.size(); ++i)
        all.push_back(i);
    ProgramResult plain = Online("demo@example.com", {"--json", "list"});
    EXPECT_EQ(plain.exit, 0) << plain.errors;
    // The same measure as for the exported file: both ways of opening must list the same entries
    // in the same form.
    EXPECT_EQ(plain.output, FormatEntries(demo, ShownEntries(demo, all), true).utf8_string());

    struct FactorCase
    {
        std::string email;
        std::string answer; // the second line of standard input
    };
    // The time-based codes are made when this table is built, so the runs before their turn use up
    // part of their validity.
    const std::vector<FactorCase> cases = {
        {"yubikey@example.com", YubikeyCode("cccccchkvtrl")},
        {"yubikey-online@example.com", YubikeyCode("ccccccbnlrgd")},
        {"googleauth@example.com", Tool("totp", "googleauth@example.com", s_data)},
        {"mirelo@example.com", Tool("totp", "mirelo@example.com", s_data)},
        {"slow@example.com", ""},   // asks for more iterations first
        {"legacy@example.com", ""}, // the XML form
    };
    for (const FactorCase& test : cases)
    {
        SCOPED_TRACE(test.email);
        // An account without a second factor gets an empty second line that no prompt reads.
        ProgramResult result = Online(test.email, {"groups"}, Password + "\n" + test.answer + "\n");
        EXPECT_EQ(result.exit, 0) << result.errors;
        // rfind with position 0 looks at the start only, so this asks whether the output begins
        // with the heading.
        EXPECT_EQ(result.output.rfind("GROUP  ", 0), 0u) << result.output;
    }

    // The grid: the challenge is shown on standard error and answered from the printed grid.
    std::istringstream printed(Tool("grid", "grid@example.com", s_data));
    std::string columns, line;
    std::getline(printed, columns);
    // The heading is indented to stand above the cells. Without its leading blanks, a letter's
    // position in it equals the position of its cell in a row.
    columns = columns.substr(columns.find_first_not_of(' '));
    std::vector<std::string> rows;
    // The first three characters of a row are its label and are cut off. Shorter lines hold no
    // cells and are left out, so that rows[0] is row 0.
    while (std::getline(printed, line))
        if (line.size() > 3)
            rows.push_back(line.substr(3));
    // Run step by step: the answer depends on the cells asked for, so the input cannot be prepared
    // as in the other cases.
    ProgramRunner grid(CliCommand({"--online", "--email", "grid@example.com", "--password-stdin", "groups"}),
                       CliOptions);
    grid.Write(Password + "\n");
    // This text stands behind the cells, so once it has arrived the whole challenge has been read.
    ASSERT_TRUE(grid.WaitForError(" (four values"));
    const std::string& asked = grid.Errors();
    // "cells " has 6 characters, and the 11 after it are four coordinates of two characters with
    // three blanks between them, as in "A1 B2 C3 D4".
    std::istringstream cells(asked.substr(asked.find("cells ") + 6, 11));
    std::string answer, coordinate;
    // The letter gives the column and the digit the row: for B2 it takes row 2 at the place where
    // the heading has B. at() throws for a letter that is not in the heading instead of reading
    // outside the row.
    while (cells >> coordinate)
        answer +=
            std::string(
                1, rows.at(static_cast<std::size_t>(coordinate[1] - '0')).at(columns.find(coordinate[0]))) +
            " ";
    grid.Write(answer + "\n");
    EXPECT_EQ(grid.Finish(), 0) << grid.Errors();
    EXPECT_EQ(grid.Output().rfind("GROUP  ", 0), 0u);
}

TEST_F(CliProcess, OnlineFailuresHaveTheirOwnExitCodes)
{
    // A wrong password, an unknown address and a refused location all end with 3, the code for a
    // log-in the service turns down.
    EXPECT_EQ(Online("demo@example.com", {"groups"}, "Not-the-password\n").exit, 3);
    EXPECT_EQ(Online("nobody@example.com", {"groups"}).exit, 3);
    EXPECT_EQ(Online("iprestricted@example.com", {"groups"}).exit, 3);
    // A wrong code is asked for again; the input ends there.
    ProgramResult factor = Online("googleauth@example.com", {"groups"}, Password + "\nnot-a-code\n");
    EXPECT_EQ(factor.exit, 3);
    const std::string question = "Google Authenticator verification code for googleauth@example.com: \n";
    // Compared whole: the question comes once for the wrong code and once more, then the input is
    // at its end and the failure follows.
    EXPECT_EQ(factor.errors, question + question + "brimel-cli: No second factor was given.\n");

    // Nothing is expected to listen on port 1, so the connection fails without leaving the
    // machine.
    setenv("KORVATIN_URLPREFIX2", "http://localhost:1/", 1);
    ProgramResult network = Online("demo@example.com", {"groups"});
    // Put back before the results are judged, so the runs below reach the service again whatever
    // they are.
    setenv("KORVATIN_URLPREFIX2", s_cliBase.c_str(), 1);
    EXPECT_EQ(network.exit, 5);
    EXPECT_EQ(network.errors.rfind("brimel-cli: Internet Connectivity Failure: ", 0), 0u) << network.errors;

    // A password on the command line is a usage error. Cli checks as well that the message does
    // not repeat the rejected argument.
    ProgramResult usage =
        Cli({"--online", "--email", "demo@example.com", "--password", Password, "groups"}, "");
    EXPECT_EQ(usage.exit, 2);
    // Leaves out the address, which an online log-in cannot do without.
    EXPECT_EQ(Cli({"--online", "--password-stdin", "groups"}, Password + "\n").exit, 2);
    EXPECT_EQ(
        Cli({"--online", "--email", "not-an-address", "--password-stdin", "groups"}, Password + "\n").exit,
        2);
    // Without --password-stdin the password is asked on the terminal, and there is none here.
    EXPECT_EQ(Cli({"--online", "--email", "demo@example.com", "groups"}, Password + "\n").exit, 2);
    EXPECT_EQ(Cli({"--help"}, "").exit, 0);
    EXPECT_EQ(Cli({"--version"}, "").output, std::string("brimel-cli ") + BRIMEL_VERSION + "\n");
}

TEST_F(CliProcess, CsvExportReadsBackWithAnIndependentReader)
{
    Vault vault;
    ASSERT_TRUE(LoginAndParse(s_base, "demo@example.com", 500, vault));
    const std::string path = HomePath("vault.csv");
    ProgramResult exported = Online("demo@example.com", {"export", "--csv", path});
    // Fatal, as all that follows reads the file.
    ASSERT_EQ(exported.exit, 0) << exported.errors;
    EXPECT_NE(exported.errors.find("brimel-cli: Exported and verified: "), std::string::npos)
        << exported.errors;
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask leaves the permission bits, without the file type: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const std::vector<std::vector<std::string>> rows = ReadCsv(ReadFile(path));
    // One row for the heading and one for each entry. ReadCsv would add an empty row after a final
    // line feed, so this also requires that the file ends without one.
    ASSERT_EQ(rows.size(), vault.m_accounts.size() + 1);
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"url", "username", "password", "extra", "name", "grouping", "fav"}));
    // The export keeps the vault's order. Entry i stands in row i + 1, below the heading.
    for (std::size_t i = 0; i < vault.m_accounts.size(); ++i)
    {
        const Account& account = vault.m_accounts[i];
        // Fatal, because the lines below index into the row.
        ASSERT_EQ(rows[i + 1].size(), 7u) << i;
        EXPECT_EQ(rows[i + 1][1], std::string(GetAccountUsername(account)));
        // A password shared in hidden (the read-only folder) stays out, as it does from the clipboard.
        EXPECT_EQ(rows[i + 1][2], IsSharedIn(account) ? "" : std::string(GetAccountPassword(account)));
        EXPECT_EQ(rows[i + 1][3], account.m_attributes.GetText("extra").utf8_string());
        EXPECT_EQ(rows[i + 1][4], account.m_attributes.GetText("name").utf8_string());
    }

    // Kept before both further runs: the refused export must leave the file alone, and the forced
    // one writes the same vault and so the same bytes.
    const std::string before = ReadFile(path);
    ProgramResult again = Online("demo@example.com", {"export", "--csv", path});
    // The file exists and --force is not given, so the export is refused with 7.
    EXPECT_EQ(again.exit, 7);
    EXPECT_EQ(again.output, "");
    EXPECT_EQ(Online("demo@example.com", {"export", "--csv", path, "--force"}).exit, 0);
    EXPECT_EQ(ReadFile(path), before);
}

// A disk that refuses the export (read-only, full): standard error names the file and the system's
// cause, and the earlier file of that name stays as it was. The vault is read from a file, so that
// no offline copy is kept where the full disk is the file size limit of the whole program.
TEST_F(CliProcess, AnExportTheDiskRefusesNamesTheCauseAndKeepsTheEarlierFile)
{
    // Made by the program itself, on a disk that still accepts it.
    const std::string source = HomePath("source_kvs.xml");
    ASSERT_EQ(Online("demo@example.com", {"export", "--encrypted", source}).exit, 0);
    // Runs both export forms against each kind of refusal that can be set up here.
    for (const RefusingFolder::Kind kind : RefusingFolder::PossibleKinds())
        for (const std::string form : {"--csv", "--encrypted"})
        {
            const wxString folder = TestHome::NewFolder("refusing") + "/disk";
            const std::string name = form == "--csv" ? "vault.csv" : "vault.xml";
            // Puts the earlier export in place under the very name that the program is about to
            // write.
            const RefusingFolder refusing(kind, folder, name, "the earlier export\n");
            ASSERT_TRUE(refusing.Ready());
            const std::string path = FileSystemPath(folder) + "/" + name;
            // Without --force the existing file would end the run with 7 before the disk had a
            // chance to refuse.
            const ProgramResult exported =
                FromFile(source, "demo@example.com", {"export", form, path, "--force"});
            EXPECT_EQ(exported.exit, 1) << exported.errors;
            // The message must give the full path and the cause as the refusing folder knows it,
            // which differs with the kind.
            EXPECT_NE(exported.errors.find("brimel-cli: " + path + " could not be written: " +
                                           refusing.Cause().utf8_string() + ".\n"),
                      std::string::npos)
                << exported.errors;
            // An export that emptied the old file before writing would fail here, even with the
            // right message.
            EXPECT_EQ(ReadFile(path), "the earlier export\n") << form;
        }
}

TEST_F(CliProcess, EncryptedExportReadsBackWithFile)
{
    const std::string path = HomePath("backup_kvs.xml");
    ProgramResult exported = Online("demo@example.com", {"--json", "export", "--encrypted", path});
    ASSERT_EQ(exported.exit, 0) << exported.errors;
    // With --json the result is an object on standard output, while the line for the person still
    // goes to standard error.
    EXPECT_EQ(exported.output.rfind("{\"exported\":{\"path\":", 0), 0u) << exported.output;
    EXPECT_NE(exported.errors.find("brimel-cli: Exported and verified: "), std::string::npos)
        << exported.errors;
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A list, a search and a single entry with its password revealed, so that secret values are
    // compared too.
    for (const std::vector<std::string>& command : {std::vector<std::string>{"--json", "list"},
                                                    {"--json", "search", "example"},
                                                    {"--json", "show", "Crypto wallet", "--reveal"}})
    {
        ProgramResult online = Online("demo@example.com", command);
        ProgramResult file = FromFile(path, "demo@example.com", command);
        EXPECT_EQ(online.exit, 0);
        EXPECT_EQ(file.exit, 0) << file.errors;
        // Byte for byte the same: neither the export nor reading it back may change anything these
        // commands show.
        EXPECT_EQ(file.output, online.output);
    }
    EXPECT_EQ(FromFile(path, "demo@example.com", {"groups"}, "Wrong-password\n").exit, 4);
}

TEST_F(CliProcess, ShowRevealRefusesEntriesSharedInButShowsTheUsersOwn)
{
    Vault vault;
    ASSERT_TRUE(LoginAndParse(s_base, "demo@example.com", 500, vault));
    // Both will point into vault.m_accounts, so the vault must not change while they are used.
    const Account* shared = nullptr;
    const Account* own = nullptr;
    for (const Account& account : vault.m_accounts)
    {
        // An entry without a password is of no use here: an empty text is found in every output,
        // so the checks below could not hold.
        if (IsGroupPlaceholder(account) || GetAccountPassword(account).empty())
            continue;
        if (IsSharedIn(account) && shared == nullptr)
            shared = &account;
        // The first entry of the user's own that is not protected either, so that nothing but
        // --reveal decides whether its password is shown.
        if (!IsSharedIn(account) && !IsProtected(account) && own == nullptr)
            own = &account;
    }
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(own, nullptr);

    // Asked for by id, since a name need not be unique.
    const std::string sharedId = EntryId(*shared).utf8_string();
    ProgramResult refused = Online("demo@example.com", {"show", sharedId, "--reveal"});
    EXPECT_EQ(refused.exit, 7);
    EXPECT_EQ(refused.output, "");
    EXPECT_EQ(refused.errors.find(std::string(GetAccountPassword(*shared))), std::string::npos);
    // Without --reveal the entry may be shown, only its password may not.
    ProgramResult masked = Online("demo@example.com", {"show", sharedId});
    EXPECT_EQ(masked.exit, 0);
    EXPECT_EQ(masked.output.find(std::string(GetAccountPassword(*shared))), std::string::npos);

    ProgramResult revealed =
        Online("demo@example.com", {"--json", "show", EntryId(*own).utf8_string(), "--reveal"});
    EXPECT_EQ(revealed.exit, 0);
    // The password is put into JSON form first, because quotes and backslashes in it are escaped
    // in the output.
    EXPECT_NE(revealed.output.find("\"password\":" +
                                   JsonString(TextFromUtf8(GetAccountPassword(*own))).utf8_string()),
              std::string::npos)
        << revealed.output;
}

namespace
{
// Points brimel-cli at `peer` for the life of the object.
struct UsePeer
{
    explicit UsePeer(const HostilePeer& peer, const std::string& restore) : m_restore(restore)
    {
        setenv("KORVATIN_URLPREFIX2", peer.LoopbackBaseUrl().c_str(), 1);
    }
    // Runs on each way out of the test, also when a failed ASSERT leaves it early.
    ~UsePeer() { setenv("KORVATIN_URLPREFIX2", m_restore.c_str(), 1); }
    std::string m_restore;
};
} // namespace

TEST_F(CliProcess, AServiceAskingForCredentialsGetsNoneFromAScript)
{
    HostilePeer peer(HostilePeer::DemandCredentials());
    // Declared after `peer` and so destroyed before it: the variable names the real service again
    // by the time the peer goes away.
    UsePeer use(peer, s_cliBase);
    // The lines after the password are what a script feeds its next prompts; none may go to the peer.
    ProgramResult result = Online("demo@example.com", {"groups"}, Password + "\nuser\nsecret\n");
    EXPECT_EQ(result.exit, 5) << result.errors;
    // A single request means that the demand was not answered by a second try. Fatal, as the next
    // line reads the first request.
    ASSERT_EQ(peer.RequestCount(), 1u);
    EXPECT_EQ(peer.Requests()[0].authorization, "");
}

TEST_F(CliProcess, IterationDemandsEndAfterThreeAnswersOrAboveTheCeiling)
{
    struct IterationCase
    {
        long first, second;
        std::size_t requests;
    };
    // Values that alternate never settle: the replies 600, 700 and 600 are each followed by a new
    // request, and the reply to the fourth ends the run. That makes 4 requests; a first demand
    // above the ceiling makes 1.
    const IterationCase cases[] = {
        {600, 700, 4},               // alternating: three answers followed, the fourth refused
        {2147483647, 2147483647, 1}, // far above the ceiling: refused at once
    };
    for (const IterationCase& c : cases)
    {
        // A new peer for each case, so that its request count starts at zero.
        HostilePeer peer(HostilePeer::AlternateIterations(c.first, c.second));
        UsePeer use(peer, s_cliBase);
        ProgramResult result = Online("demo@example.com", {"groups"});
        EXPECT_NE(result.exit, 0);
        EXPECT_NE(result.errors.find("Unknown Error"), std::string::npos) << result.errors;
        EXPECT_EQ(peer.RequestCount(), c.requests) << c.first;
    }
}

TEST_F(CliProcess, GenerateNeedsNoVaultAndPrintsOnePasswordALine)
{
    // Run directly, with no address, no password and no input.
    const ProgramResult made = RunCapture(
        CliCommand({"generate", "--length", "16", "--no-symbols", "--avoid-lookalikes", "--count", "3"}), {},
        CliOptions);
    EXPECT_EQ(made.exit, 0) << made.errors;
    EXPECT_EQ(made.errors, "");
    std::istringstream lines(made.output);
    std::vector<std::string> passwords;
    for (std::string line; std::getline(lines, line);)
        passwords.push_back(line);
    // Counts whole lines, so any heading or remark among the passwords would show up here.
    ASSERT_EQ(passwords.size(), 3u) << made.output;
    for (const std::string& password : passwords)
    {
        EXPECT_EQ(password.size(), 16u);
        EXPECT_EQ(password.find_first_not_of("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789"),
                  std::string::npos)
            << password;
    }

    // Too short a length is refused as a usage error, and no password is printed.
    const ProgramResult refused = RunCapture(CliCommand({"generate", "--length", "4"}), {}, CliOptions);
    EXPECT_EQ(refused.exit, 2);
    EXPECT_EQ(refused.output, "");
}

TEST_F(CliProcess, AuditListsTheFindingsWithoutAPassword)
{
    const ProgramResult text = Online("demo@example.com", {"audit"});
    EXPECT_EQ(text.exit, 0) << text.errors;
    EXPECT_NE(text.output.find("Weak password"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("News site"), std::string::npos);
    EXPECT_NE(text.output.find("Sent over plain http"), std::string::npos);
    EXPECT_NE(text.output.find("shared with you with a hidden password, not analysed"), std::string::npos);
    // Cli looks for the master password only, so a password of an entry has to be searched for
    // here.
    EXPECT_EQ(text.output.find("headline!!"), std::string::npos) << "no password is printed";

    const ProgramResult json = Online("demo@example.com", {"--json", "audit"});
    EXPECT_EQ(json.exit, 0) << json.errors;
    EXPECT_NE(json.output.find("\"reason\":\"weak\""), std::string::npos) << json.output;
    EXPECT_NE(json.output.find("\"complete\":true"), std::string::npos);
    EXPECT_EQ(json.output.find("headline!!"), std::string::npos);

    // The audit needs the vault and therefore a log-in; a wrong password ends it like any other
    // online command.
    EXPECT_EQ(Online("demo@example.com", {"audit"}, "wrong-password\n").exit, 3);
}

namespace
{
// An environment variable set for the scope of a test, and given back its earlier value.
class EnvironmentScope
{
  public:
    EnvironmentScope(const char* name, const std::string& value) : m_name(name)
    {
        // Copied into a string before setenv, which may make the pointer from getenv invalid.
        if (const char* earlier = std::getenv(name))
            m_earlier = earlier;
        setenv(name, value.c_str(), 1);
    }
    ~EnvironmentScope()
    {
        if (m_earlier)
            setenv(m_name, m_earlier->c_str(), 1);
        else
            unsetenv(m_name);
    }
    // A copy would put the earlier value back a second time, perhaps in the middle of another
    // scope.
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* m_name;
    // Empty means that the variable was not set, which is different from set to an empty text: the
    // first is removed again, the second restored.
    std::optional<std::string> m_earlier;
};

// 0 stands for a file that cannot be found; the test below counts zeros to find missing copies.
ino_t Inode(const wxString& path)
{
    struct stat info;
    return stat(FileSystemPath(path).c_str(), &info) == 0 ? info.st_ino : 0;
}

// 0 for a missing file, which matches none of the modes expected below.
unsigned Mode(const wxString& path)
{
    struct stat info;
    return stat(FileSystemPath(path).c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// Each online log-in keeps the vault as an offline copy; --offline opens the newest with the service
// out of reach, and shows the same entries. Five copies are kept: a sixth log-in removes the oldest
// (told by the files' identities, as every copy of the same vault holds the same bytes).
TEST_F(CliProcess, OnlineLogInsKeepFiveOfflineCopiesAndOfflineOpensTheNewest)
{
    // A data folder of its own: the online runs of other tests keep copies as well, and these
    // would upset the count.
    const wxString home = TestHome::NewFolder("offline-home");
    EnvironmentScope dataHome("XDG_DATA_HOME", home.utf8_string());
    const wxString folder = OfflineCopy::Folder();
    // Folder() has to follow the variable set above, or the test would look at other copies than
    // brimel-cli writes.
    ASSERT_EQ(folder, home + "/brimel/offline");
    const wxString email = "demo@example.com";

    const ProgramResult absent =
        Cli({"--offline", "--email", "demo@example.com", "--password-stdin", "list"}, Password + "\n");
    EXPECT_EQ(absent.exit, 1);
    EXPECT_NE(absent.errors.find("no offline copy of demo@example.com is kept"), std::string::npos)
        << absent.errors;

    const ProgramResult online = Online("demo@example.com", {"--json", "list"});
    ASSERT_EQ(online.exit, 0) << online.errors;
    // The last argument is the age: 0 is the newest copy, and larger numbers are older ones.
    const wxString newest = OfflineCopy::PathFor(folder, email, 0);
    // Folder and file are open to their owner only.
    EXPECT_EQ(Mode(folder), 0700u);
    EXPECT_EQ(Mode(newest), 0600u);
    EXPECT_EQ(ReadFile(FileSystemPath(newest)).rfind("iterations=", 0), 0u);
    EXPECT_EQ(OfflineCopy::Copies(folder, email).size(), 1u);

    {
        // Ends with this block, so the log-ins after it reach the service again.
        EnvironmentScope unreachable("KORVATIN_URLPREFIX2", "http://localhost:1");
        const ProgramResult offline =
            Cli({"--offline", "--email", "demo@example.com", "--password-stdin", "--json", "list"},
                Password + "\n");
        ASSERT_EQ(offline.exit, 0) << offline.errors;
        // The offline run prints what the online one did; that it is a copy is said on standard
        // error.
        EXPECT_EQ(offline.output, online.output);
        EXPECT_NE(offline.errors.find("Offline copy of "), std::string::npos) << offline.errors;
        // 4 as for any file that does not decrypt; the 3 of a refused log-in needs a service to
        // refuse it.
        EXPECT_EQ(
            Cli({"--offline", "--email", "demo@example.com", "--password-stdin", "list"}, "Wrong-one\n").exit,
            4);
        // A kept copy does not stand in by itself: without --offline an unreachable service
        // remains a failure.
        EXPECT_EQ(Online("demo@example.com", {"list"}).exit, 5) << "the service is out of reach";
    }

    // Starts at 2 because the first log-in above has made a copy, while the offline and the failed
    // runs have made none.
    for (int login = 2; login <= 5; ++login)
        ASSERT_EQ(Online("demo@example.com", {"groups"}).exit, 0);
    std::vector<ino_t> before;
    for (std::size_t age = 0; age < OfflineCopy::KeptCopies; ++age)
        before.push_back(Inode(OfflineCopy::PathFor(folder, email, age)));
    // A zero would be an age with no file, so none may occur.
    EXPECT_EQ(std::count(before.begin(), before.end(), ino_t(0)), 0) << "five log-ins, five copies";

    ASSERT_EQ(Online("demo@example.com", {"groups"}).exit, 0);
    ASSERT_EQ(OfflineCopy::Copies(folder, email).size(), OfflineCopy::KeptCopies);
    // Each copy has moved on by one place: what was at age 0 is now at 1, and so on up to 3, now
    // at 4. The one formerly at 4 is gone. The inodes stay the same only if the files are renamed,
    // not written anew.
    for (std::size_t age = 1; age < OfflineCopy::KeptCopies; ++age)
        EXPECT_EQ(Inode(OfflineCopy::PathFor(folder, email, age)), before[age - 1]) << age;
    const ino_t fresh = Inode(newest);
    // The oldest inode is in `before` as well. A freed number may be given out again, so this
    // relies on the new file being made while the oldest still exists.
    EXPECT_EQ(std::find(before.begin(), before.end(), fresh), before.end());

    // Turned off in the window's Preferences: a log-in keeps nothing new.
    SettingsStore settings(SettingsStore::DefaultPath());
    settings.Load();
    Setting::KeepOfflineCopy.Set(false, settings);
    // Saved to disk, because brimel-cli is another process and sees only the file.
    ASSERT_TRUE(settings.Save());
    ASSERT_EQ(Online("demo@example.com", {"groups"}).exit, 0);
    // The same file is still the newest, so the log-in has neither added a copy nor moved the
    // others.
    EXPECT_EQ(Inode(newest), fresh);
    // The settings file outlasts this test, so keeping copies is turned on again for those that
    // follow.
    Setting::KeepOfflineCopy.Set(true, settings);
    ASSERT_TRUE(settings.Save());
}
} // namespace
