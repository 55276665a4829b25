// The log-in end to end against the real development service, started from the main window.
#include "OpenWindowHarness.h"
#include "support/GuiTestMain.h"

#include "crypto/KeyDerivation.h"
#include "ground/PropertyStore.h"
#include "session/SettingsStore.h"
#include "ui/app/App.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/dialogs/Frameopen.h"
#include "ui/main/Frame.h"

#include <cryptopp/hmac.h>
#include <cryptopp/sha.h>
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <csignal>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const char* const Password = "Brimel-demo-2026";
const std::string DevServer = std::string(BRIMEL_BINARY_DIR) + "/tools/devserver/korvatin-devserver";

// Each character adds five bits and a byte is taken out as soon as eight are there. "JBSW" is 9,
// 1, 18, 22, or 01001 00001 10010 10110, which gives 0x48 and 0x65 and leaves four bits over; such
// a rest is dropped. Characters outside the alphabet, such as "=" or a space, are skipped.
std::string Base32Decode(const std::string& text)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string bytes;
    unsigned buffer = 0;
    int bits = 0;
    for (char ch : text)
    {
        std::size_t value = alphabet.find(ch);
        if (value == std::string::npos)
            continue;
        // Used bits are never cleared: they move up and out of the unsigned value, and the 0xff
        // mask below keeps them out of the next byte.
        buffer = (buffer << 5) | static_cast<unsigned>(value);
        bits += 5;
        if (bits >= 8)
        {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xff));
        }
    }
    return bytes;
}

// RFC 6238: HMAC-SHA-1 over the 30-second step, 6 digits.
std::string Totp(const std::string& base32Secret)
{
    std::string key = Base32Decode(base32Secret);
    std::uint64_t step = static_cast<std::uint64_t>(std::time(nullptr)) / 30;
    unsigned char counter[8];
    // The step goes in as eight bytes, highest first, so the loop fills from the end. At 59
    // seconds the step is 1 and just counter[7] is set.
    for (int i = 7; i >= 0; --i, step >>= 8)
        counter[i] = static_cast<unsigned char>(step & 0xff);
    CryptoPP::HMAC<CryptoPP::SHA1> hmac(reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size());
    CryptoPP::byte digest[CryptoPP::SHA1::DIGESTSIZE];
    hmac.CalculateDigest(digest, counter, sizeof counter);
    // The low four bits of the last byte give an offset of 0 to 15, so the four bytes read from
    // there end at index 18 at most, within the 20 of the digest. The 0x7f drops the top bit.
    // Bytes 00 0f 42 47 make 1000007, and the code becomes "000007" with its leading zeros.
    int offset = digest[19] & 0x0f;
    std::uint32_t value = ((digest[offset] & 0x7fu) << 24) | (digest[offset + 1] << 16) |
                          (digest[offset + 2] << 8) | digest[offset + 3];
    char code[8];
    std::snprintf(code, sizeof code, "%06u", value % 1000000);
    return code;
}

// Answers every code dialog of type Prompt with `code` (a text, or a function giving it at the time).
template <typename Prompt> std::function<int(wxDialog*)> TypeCode(std::function<wxString()> code)
{
    // The function is called when the dialog appears, not when the answerer is made, so that a
    // time-based code is still current.
    return [code](wxDialog* dialog)
    {
        auto* prompt = dynamic_cast<Prompt*>(dialog);
        // A dialog of another type is cancelled, so an unexpected question makes the log-in fail
        // instead of getting a code.
        if (prompt == nullptr)
            return static_cast<int>(wxID_CANCEL);
        prompt->CodeField()->ChangeValue(code());
        return static_cast<int>(wxID_OK);
    };
}

class LoginService : public testing::Test
{
  protected:
    // One server runs for the whole suite, so changes to its data carry over from test to test. If
    // its first line is not the expected one, s_base stays empty and SetUp fails each test.
    static void SetUpTestSuite()
    {
        s_data = std::string(std::getenv("HOME")) + "/devserver.db";
        RunningProgram server =
            StartProgram({DevServer, "serve", "--port", "0", "--data", s_data, "--seed", "demo"});
        s_pid = server.pid;
        std::string line;
        char ch;
        // Reads byte by byte up to the first newline, which waits until the server has announced
        // its port; the end of the output stops the loop too.
        while (read(server.output, &ch, 1) == 1 && ch != '\n')
            line.push_back(ch);
        std::size_t port = line.rfind(':');
        if (line.rfind("listening on http://127.0.0.1:", 0) == 0 && port != std::string::npos)
            s_base = "http://localhost:" + line.substr(port + 1);
    }
    static void TearDownTestSuite()
    {
        if (s_pid > 0)
        {
            // Waiting after the signal reaps the server, so that it has ended before the suite is
            // over.
            kill(s_pid, SIGTERM);
            waitpid(s_pid, nullptr, 0);
        }
    }

    void SetUp() override
    {
        ASSERT_FALSE(s_base.empty()) << "the development service did not start";
        // The count outlives a test, and a log-in can change it, as the slow account does with
        // 5000. Each test therefore starts from 500.
        SetIterationCount(500);
        Properties().SetString("URLPrefix2", wxString::FromUTF8(s_base));
        // Removed so that values stored under these keys by one test do not reach the next one's
        // log-in window.
        for (const char* key :
             {"dbemailpass", "dbemailpasssel", "dbdatalocation", "dbdatafiles", "dbdatafilesel"})
            Settings().Remove(key, SettingsStore::All);
    }
    void TearDown() override
    {
        CloseTaskWindows();
        SetIterationCount(500);
    }

    // Opens the log-in window from the main window's Open command, as the user does.
    static Frameopen* OpenFromMainWindow()
    {
        wxCommandEvent open(wxEVT_MENU, IdMenuOpen);
        Main()->ProcessWindowEvent(open);
        GuiTest::Pump();
        // Null when no such window is open; LogIn and OpenSavedCopy both check for it.
        return dynamic_cast<Frameopen*>(wxGetApp().GetTaskWindow(TaskKind::Open));
    }

    static Frame* Main() { return wxGetApp().MainFrame(); }

    // Presses Open and waits until the main window shows the vault (the log-in window has gone) or
    // a message came; returns the number of entries the main window shows.
    long OpenAndWait(Frameopen* window, const wxString& email)
    {
        window->ClickOpen();
        // Waiting for a message as well ends a failed log-in at once instead of at the time limit.
        EXPECT_TRUE(GuiTest::PumpUntil(
            [this] {
                return wxGetApp().GetTaskWindow(TaskKind::Open) == nullptr ||
                       !recording.prompts.Messages().empty();
            }));
        GuiTest::Pump();
        // The streamed text is evaluated only when the check fails, so Messages()[0] is not
        // touched while the list is empty.
        EXPECT_TRUE(recording.prompts.Messages().empty()) << recording.prompts.Messages()[0].text;
        EXPECT_EQ(wxGetApp().GetTaskWindow(TaskKind::Progress), nullptr);
        EXPECT_TRUE(Main()->DataCommandsEnabled());
        EXPECT_EQ(Main()->GetStatusBar()->GetStatusText(0), email);
        auto* sites = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowByName("sites", Main()));
        // Without the list the result is -1, which fails the callers' checks for more than 0
        // entries.
        return sites != nullptr ? sites->GetItemCount() : -1;
    }

    // Logs in online with `email` through the windows; returns the entries shown.
    long LogIn(const wxString& email)
    {
        Frameopen* window = OpenFromMainWindow();
        EXPECT_NE(window, nullptr);
        if (window == nullptr)
            return -1;
        window->OnlineButton()->SetValue(true);
        window->EmailField()->SetValue(email);
        window->PasswordField()->SetValue(Password);
        return OpenAndWait(window, email);
    }

    // Writes the local copy of the last log-in as a data file and opens it from disk.
    long OpenSavedCopy(const wxString& email)
    {
        // Needs a log-in before it in the same test, since the data and the iteration count are
        // taken from what that left behind. The file starts with the count, as in
        // "iterations=500;", followed directly by the data.
        wxString path = wxString::FromUTF8(std::getenv("HOME")) + "/saved_kvs.act.xml";
        {
            // The inner block closes the stream, so the file is completely written before the
            // window opens it.
            std::ofstream file(path.utf8_string(), std::ios::binary);
            file << "iterations=" << IterationCount() << ";"
                 << Properties().GetString("encrypteddata").utf8_string();
        }
        Frameopen* window = OpenFromMainWindow();
        EXPECT_NE(window, nullptr);
        if (window == nullptr)
            return -1;
        window->FileButton()->SetValue(true);
        window->EmailField()->SetValue(email);
        window->PasswordField()->SetValue(Password);
        window->DataFileField()->SetValue(path);
        return OpenAndWait(window, email);
    }

    static std::string Tool(const char* command, const char* email)
    {
        // Runs the server program a second time, as a one-off command on the same data file that
        // the running server uses.
        return RunCapture({DevServer, command, "--email", email, "--data", s_data});
    }

    static inline std::string s_data;
    static inline std::string s_base;
    static inline pid_t s_pid = -1;
    RecordingScope recording;
};
} // namespace

TEST_F(LoginService, FiveThousandRoundAccountNeedsOneIterationsRoundTrip)
{
    EXPECT_GT(LogIn("slow@example.com"), 0);
    // SetUp set 500, so 5000 can only have come from the log-in.
    EXPECT_EQ(IterationCount(), 5000);
    EXPECT_EQ(Properties().GetString("keyhex"), DeriveKeyHex("slow@example.com", Password));
}

TEST_F(LoginService, DemoAccountLogsInAndItsCopyOpensOffline)
{
    const long shown = LogIn("demo@example.com");
    EXPECT_GT(shown, 30);
    // The copy must show as many entries as the online log-in did, not just some.
    EXPECT_EQ(OpenSavedCopy("demo@example.com"), shown);
}

TEST_F(LoginService, GoogleAuthenticatorWithARealCode)
{
    DialogAnswerer answer(TypeCode<Dialogyubikey>([] { return wxString(Totp("JBSWY3DPEHPK3PXP")); }));
    EXPECT_GT(LogIn("googleauth@example.com"), 0);
    ASSERT_EQ(answer.titles.size(), 1u);
    EXPECT_EQ(answer.titles[0], "Google Authenticator Multifactor Authentication");
    // The code is asked for in front of the open window.
    EXPECT_EQ(answer.overOpenWindow, std::vector<bool>{true});
}

TEST_F(LoginService, YubikeyOfflineCopyOpensWithTheKeyAgain)
{
    // Twelve characters and thirty-two more make 44, the length of a Yubikey one-time password,
    // whose first twelve name the key.
    const wxString code = "cccccchkvtrl" + wxString(32, 'c');
    DialogAnswerer answer(TypeCode<Dialogyubikey>([=] { return wxString(code); }));
    EXPECT_GT(LogIn("yubikey@example.com"), 0);
    EXPECT_EQ(Properties().GetString("encrypteddatatype"), "yubikeyoffline");
    EXPECT_GT(OpenSavedCopy("yubikey@example.com"), 0);
    // One question came from the log-in and one from opening the copy, so the saved file still
    // asks for the key.
    EXPECT_EQ(answer.titles.size(), 2u);
}

TEST_F(LoginService, YubikeyOnlineCopyIsVerifiedByTheService)
{
    const wxString code = "ccccccbnlrgd" + wxString(32, 'c');
    DialogAnswerer answer(TypeCode<Dialogyubikey>([=] { return wxString(code); }));
    EXPECT_GT(LogIn("yubikey-online@example.com"), 0);
    EXPECT_EQ(Properties().GetString("encrypteddatatype"), "yubikeyonline");
    EXPECT_GT(OpenSavedCopy("yubikey-online@example.com"), 0);
    EXPECT_EQ(Properties().GetString("encryptedonlinedata"), "");
}

TEST_F(LoginService, MireloWithARealCodeAndTheOnlineCopy)
{
    // The code is worked out anew for each dialog, so the one for the copy is right even if a new
    // 30-second step has begun.
    DialogAnswerer answer(TypeCode<Dialogmirelo>([] { return wxString(Totp("KRUGS4ZANFZSA3LJOJSWY3ZA")); }));
    EXPECT_GT(LogIn("mirelo@example.com"), 0);
    EXPECT_EQ(Properties().GetString("encrypteddatatype"), "mireloonline");
    EXPECT_GT(OpenSavedCopy("mirelo@example.com"), 0);
    EXPECT_EQ(answer.titles.size(), 2u);
}

TEST_F(LoginService, GridAnsweredFromThePrintedGrid)
{
    std::istringstream printed(Tool("grid", "grid@example.com"));
    std::string columns;
    std::getline(printed, columns);
    // Cutting the indent here and three characters from each row below makes both start at index
    // 0. With "   ABC" above "0  xyz", the coordinate B0 is column 1 of row 0, the "y".
    columns = columns.substr(columns.find_first_not_of(' '));
    std::vector<std::string> rows;
    std::string line;
    while (std::getline(printed, line))
        if (line.size() > 3)
            rows.push_back(line.substr(3));
    DialogAnswerer answer(
        [&](wxDialog* dialog)
        {
            auto* grid = dynamic_cast<Dialoggrid*>(dialog);
            if (grid == nullptr)
                return static_cast<int>(wxID_CANCEL);
            for (int i = 0; i < 4; ++i)
            {
                std::string coordinate = grid->Label(i).utf8_string();
                std::size_t column = columns.find(coordinate[0]);
                std::size_t row = static_cast<std::size_t>(coordinate[1] - '0');
                // at() throws for a row or column that is not in the printed grid, so a misread
                // coordinate does not end as a wrong character in the field.
                grid->Cell(i)->ChangeValue(wxString(rows.at(row).at(column)));
            }
            return static_cast<int>(wxID_OK);
        });
    EXPECT_GT(LogIn("grid@example.com"), 0);
    EXPECT_EQ(answer.titles.size(), 1u);
}
