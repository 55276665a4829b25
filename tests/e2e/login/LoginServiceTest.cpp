// The log-in end to end against the real development service, started from the main window.
#include "OpenWindowHarness.h"
#include "support/GuiTestMain.h"
#include "support/ProgramRunner.h"

#include "crypto/Base32.h"
#include "crypto/KeyDerivation.h"
#include "crypto/Totp.h"
#include "ground/AppProperties.h"
#include "ground/PropertyStore.h"
#include "session/SettingsStore.h"
#include "ui/app/App.h"
#include "ui/dialogs/Dialogs.h"
#include "ui/dialogs/Frameopen.h"
#include "ui/main/Frame.h"

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <csignal>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace
{
const char* const Password = "Brimel-demo-2026";
const std::string DevServer = std::string(BRIMEL_BINARY_DIR) + "/tools/devserver/korvatin-devserver";

// The code an authenticator application shows now for the secret it was given.
std::string Totp(const std::string& base32Secret)
{
    std::string secret;
    EXPECT_TRUE(Base32Decode(base32Secret, secret));
    return TotpCode(secret, std::time(nullptr));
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
    static void SetUpTestSuite()
    {
        s_data = std::string(std::getenv("HOME")) + "/devserver.db";
        s_server = std::make_unique<ProgramRunner>(
            std::vector<std::string>{DevServer, "serve", "--port", "0", "--data", s_data, "--seed", "demo"},
            ProgramOptions().WithErrors(ProgramOptions::Errors::Inherited));
        const std::string line = s_server->FirstLine();
        std::size_t port = line.rfind(':');
        if (line.rfind("listening on http://127.0.0.1:", 0) == 0 && port != std::string::npos)
            s_base = "http://localhost:" + line.substr(port + 1);
    }
    static void TearDownTestSuite()
    {
        if (s_server)
            s_server->Stop(SIGTERM);
        s_server.reset();
    }

    void SetUp() override
    {
        ASSERT_FALSE(s_base.empty()) << "the development service did not start";
        SetIterationCount(500);
        AppProperty::BaseUrl.Set(wxString::FromUTF8(s_base));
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
        GuiTest::Choose(Main(), IdMenuOpen);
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
        Frameopen* window = Filled(email, true);
        return window == nullptr ? -1 : OpenAndWait(window, email);
    }

    // The log-in window opened from the main window, reading online (or from a file when not
    // `online`), with `email` and the password typed.
    static Frameopen* Filled(const wxString& email, bool online)
    {
        Frameopen* window = OpenFromMainWindow();
        EXPECT_NE(window, nullptr);
        if (window == nullptr)
            return nullptr;
        (online ? window->OnlineButton() : window->FileButton())->SetValue(true);
        window->EmailField()->SetValue(email);
        window->PasswordField()->SetValue(Password);
        return window;
    }

    // Writes the local copy of the last log-in as a data file and opens it from disk.
    long OpenSavedCopy(const wxString& email)
    {
        wxString path = wxString::FromUTF8(std::getenv("HOME")) + "/saved_kvs.act.xml";
        {
            std::ofstream file(path.utf8_string(), std::ios::binary);
            file << "iterations=" << IterationCount() << ";" << AppProperty::CopyData.Get().utf8_string();
        }
        Frameopen* window = Filled(email, false);
        if (window == nullptr)
            return -1;
        window->DataFileField()->SetValue(path);
        return OpenAndWait(window, email);
    }

    struct KeyedOpen
    {
        wxString copyType; // the type of the local copy the log-in left
        std::size_t codePrompts = 0;
    };

    // Logs in as `email` with the YubiKey whose identity is `identity` (every code prompt answered
    // with it), then opens the saved copy offline.
    KeyedOpen LogInAndReopenWithKey(const char* email, const char* identity)
    {
        const wxString code = identity + wxString(32, 'c');
        DialogAnswerer answer(TypeCode<Dialogyubikey>([=] { return wxString(code); }));
        KeyedOpen opened;
        EXPECT_GT(LogIn(email), 0);
        opened.copyType = AppProperty::CopyType.Get();
        EXPECT_GT(OpenSavedCopy(email), 0);
        opened.codePrompts = answer.titles.size();
        return opened;
    }

    static std::string Tool(const char* command, const char* email)
    {
        return RunCapture({DevServer, command, "--email", email, "--data", s_data}, {},
                          ProgramOptions().WithErrors(ProgramOptions::Errors::Inherited))
            .output;
    }

    static inline std::string s_data;
    static inline std::string s_base;
    static inline std::unique_ptr<ProgramRunner> s_server;
    RecordingScope recording;
};
} // namespace

TEST_F(LoginService, FiveThousandRoundAccountNeedsOneIterationsRoundTrip)
{
    EXPECT_GT(LogIn("slow@example.com"), 0);
    EXPECT_EQ(IterationCount(), 5000);
    EXPECT_EQ(AppProperty::VaultKey.Get(), DeriveKeyHex("slow@example.com", Password));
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
    const KeyedOpen opened = LogInAndReopenWithKey("yubikey@example.com", "cccccchkvtrl");
    EXPECT_EQ(opened.copyType, "yubikeyoffline");
    EXPECT_EQ(opened.codePrompts, 2u);
}

TEST_F(LoginService, YubikeyOnlineCopyIsVerifiedByTheService)
{
    EXPECT_EQ(LogInAndReopenWithKey("yubikey-online@example.com", "ccccccbnlrgd").copyType, "yubikeyonline");
    EXPECT_EQ(AppProperty::WaitingCopyData.Get(), "");
}

TEST_F(LoginService, MireloWithARealCodeAndTheOnlineCopy)
{
    DialogAnswerer answer(TypeCode<Dialogmirelo>([] { return wxString(Totp("KRUGS4ZANFZSA3LJOJSWY3ZA")); }));
    EXPECT_GT(LogIn("mirelo@example.com"), 0);
    EXPECT_EQ(AppProperty::CopyType.Get(), "mireloonline");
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
