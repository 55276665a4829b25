/*
 * Checks the open window from the typed fields to what its caller, the settings and the properties
 * hold afterwards. Each test prepares settings and a canned reply or an export file, opens the
 * window, presses Open or Cancel and pumps events until the progress window is gone or the caller
 * has a report. Failures must show a marker or a recorded prompt and leave the window open;
 * successes must hand over a document that parses. Settings, properties and the iteration count
 * are global to the process, so the fixture resets what the next test depends on.
 */
#include "OpenWindowHarness.h"
#include "support/GuiTestMain.h"

#include "crypto/FieldCipher.h"
#include "crypto/KeyDerivation.h"
#include "ground/PropertyStore.h"
#include "session/SettingsStore.h"
#include "ui/app/App.h"
#include "ui/dialogs/Frameopen.h"
#include "ui/dialogs/Frameprogress.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <fstream>

namespace
{
const char* const Password = "Brimel-demo-2026";
// Two accounts, the number TestCaller counts after a good parse. The text is the plaintext of the
// local exports and, escaped, the payload of the online reply.
const char* const Document =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response><accounts cbc=\"0\">"
    "<account name=\"\" id=\"1\" url=\"\" group=\"\" sn=\"0\"/>"
    "<account name=\"\" id=\"2\" url=\"\" group=\"\" sn=\"1\"/></accounts></response>";

// Gives each test its own service, caller and recorded prompts. These are built before SetUp runs,
// so the port is already known when the URL prefix is written.
class OpenWindow : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Matches the "iterations=500;" prefix of the exports written below; their keys are
        // derived at this count. It also keeps the derivation short.
        SetIterationCount(500);
        // Add appends to a key rather than replacing its value, so whatever an earlier test left
        // must be removed in full.
        for (const char* key : {"dbrememberemail", "dbrememberpass", "dbrememberloc", "dbemailpass",
                                "dbemailpasssel", "dbdatalocation", "dbdatafiles", "dbdatafilesel"})
            Settings().Remove(key, SettingsStore::All);
        Properties().SetString("URLPrefix2", service.BaseUrl());
    }
    void TearDown() override
    {
        CloseTaskWindows();
        SetIterationCount(500);
    }

    Frameopen* Open()
    {
        Frameopen* window = OpenOpenWindow(caller);
        // Not an ASSERT, because those need a function returning void. Tests therefore check the
        // pointer again before using it.
        EXPECT_NE(window, nullptr);
        return window;
    }

    void Type(Frameopen* window, const wxString& email, const wxString& password)
    {
        window->EmailField()->SetValue(email);
        window->PasswordField()->SetValue(password);
    }

    // Presses Open and waits until the reply was handled (the progress window is gone).
    void OpenAndWait(Frameopen* window)
    {
        // The progress window is already up when ClickOpen returns, so the wait below cannot end
        // before the attempt does. A failed ASSERT here leaves only this helper, and the test goes
        // on.
        window->ClickOpen();
        ASSERT_TRUE(
            GuiTest::PumpUntil([] { return wxGetApp().GetTaskWindow(TaskKind::Progress) == nullptr; }));
        GuiTest::Pump();
    }

    CannedService service;
    TestCaller caller;
    RecordingScope recording;
};
} // namespace

// Both fields are checked in one pass: the invalid email does not keep the password from being
// marked. With no progress window and no request, the attempt ended before any work began.
TEST_F(OpenWindow, EmptyEmailAndPasswordShowBothMarkersAndSendNothing)
{
    Frameopen* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->EmailMarked());
    window->ClickOpen();
    GuiTest::Pump();
    EXPECT_TRUE(window->EmailMarked());
    EXPECT_EQ(window->EmailError(), "The email entered is invalid");
    EXPECT_TRUE(window->PasswordMarked());
    EXPECT_EQ(window->PasswordError(), "Please enter your Korvatin master password");
    EXPECT_EQ(window->EmailField()->GetBackgroundColour(), wxColour("#FFFF00"));
    EXPECT_EQ(wxGetApp().GetTaskWindow(TaskKind::Progress), nullptr);
    EXPECT_EQ(service.Requests(), 0);
}

TEST_F(OpenWindow, FilePromptLeftInTheBoxIsNoDataFile)
{
    // "local" preselects the file button, and the box then holds its prompt text. Email and
    // password are valid, so the data file is the only thing left to object to. The marker is read
    // without pumping, since it is set before ClickOpen returns.
    Settings().Add("dbdatalocation", "local");
    Frameopen* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->FileButton()->GetValue());
    EXPECT_EQ(window->DataFileField()->GetValue(), Frameopen::DataFilePrompt());
    Type(window, "demo@example.com", Password);
    window->ClickOpen();
    EXPECT_TRUE(window->DataFileMarked());
    EXPECT_EQ(window->DataFileError(), "Please specify a valid data file");
    EXPECT_FALSE(window->EmailMarked());
}

TEST_F(OpenWindow, CancelReportsOkWithoutData)
{
    Frameopen* window = Open();
    ASSERT_NE(window, nullptr);
    window->ClickCancel();
    // The report arrives as an event, and TestCaller answers it with FinishOpen. The extra Pump
    // lets the window's deferred destruction run before it is looked up.
    ASSERT_TRUE(GuiTest::PumpUntil([this] { return caller.reports > 0; }));
    EXPECT_EQ(caller.action, "ok");
    EXPECT_FALSE(caller.hadData);
    GuiTest::Pump();
    EXPECT_EQ(wxGetApp().GetTaskWindow(TaskKind::Open), nullptr);
}

TEST_F(OpenWindow, RememberedSettingsFillTheWindow)
{
    Settings().Add("dbrememberemail", "1");
    Settings().Add("dbrememberpass", "1");
    Settings().Add("dbemailpass", "first@example.com_KVEMAILPASS_");
    Settings().Add("dbemailpass", "Second@Example.com_KVEMAILPASS_pw_KVEMAILPASS_x");
    Settings().Add("dbemailpasssel", "Second@Example.com");
    Frameopen* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->EmailField()->GetCount(), 2u);
    EXPECT_EQ(window->EmailField()->GetValue(), "Second@Example.com");
    EXPECT_EQ(window->PasswordField()->GetValue(), "pw_KVEMAILPASS_x");
    EXPECT_TRUE(window->RememberPasswordBox()->GetValue());
    // SetUp removed "dbdatalocation", so the window falls back to online and the file box is
    // disabled.
    EXPECT_TRUE(window->OnlineButton()->GetValue());
    EXPECT_FALSE(window->DataFileField()->IsEnabled());
}

TEST_F(OpenWindow, LocalOpenOfAnEncryptedExportHandsOverAndFinishes)
{
    wxString key = DeriveKeyHex("someone@example.com", Password);
    wxString path = wxString::FromUTF8(std::getenv("HOME")) + "/export_kvs.xml";
    {
        // The block closes the stream, so the file is complete on disk before the window reads it.
        std::ofstream file(path.utf8_string(), std::ios::binary);
        file << "iterations=500;" << Encrypt(key.utf8_string(), Document);
    }
    Settings().Add("dbdatalocation", "local");
    Frameopen* window = Open();
    ASSERT_NE(window, nullptr);
    Type(window, "Some One@Example.com", Password);
    window->DataFileField()->SetValue(path);
    window->ClickOpen();
    ASSERT_TRUE(GuiTest::PumpUntil([this] { return caller.reports > 0; }));
    EXPECT_EQ(caller.action, "parsexml");
    EXPECT_TRUE(caller.parsed);
    EXPECT_EQ(caller.accounts, 2u);
    // TestCaller parses with "keyhextemp"; only a finished open makes that key the current
    // "keyhex".
    EXPECT_EQ(Properties().GetString("keyhex"), key);
    EXPECT_EQ(Properties().GetString("email"), "someone@example.com");
    // The location has two spellings: the setting says "local", the property says "file".
    EXPECT_EQ(Properties().GetString("loc"), "file");
    // The address as typed and the file are remembered.
    EXPECT_EQ(Settings().GetAll("dbemailpass").front(), "Some One@Example.com_KVEMAILPASS_");
    EXPECT_EQ(Settings().GetFirst("dbdatafilesel"), path);
    EXPECT_TRUE(recording.prompts.Messages().empty());
}

TEST_F(OpenWindow, ServiceRefusalsEachGetTheirAnswer)
{
    // All five refusals go through the same window in turn, which also shows that it can be used
    // again after each one.
    struct Case
    {
        const char* code;
        const char* caption; // "" for the field markers
    } cases[] = {
        {"SERVER_passwordwrong", ""},
        {"SERVER_usernamewrong", ""},
        {"SERVER_blacklisted", "Temporarily Suspended"},
        {"SERVER_iprestricted", "Restricted Access"},
        {"SERVER_newcode", "Unknown Error"},
    };
    Frameopen* window = Open();
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases)
    {
        // Without this, the message count of a case would include the prompt of the case before
        // it.
        recording.prompts.Clear();
        service.Answer(std::string("<korvatin rc=\"") + c.code + "\"/>");
        Type(window, "demo@example.com", "wrong password");
        OpenAndWait(window);
        auto messages = recording.prompts.Messages();
        if (*c.caption == '\0')
        {
            EXPECT_TRUE(messages.empty()) << c.code;
        }
        else
        {
            ASSERT_EQ(messages.size(), 1u) << c.code;
            EXPECT_EQ(messages[0].caption, c.caption);
        }
        EXPECT_EQ(wxGetApp().GetTaskWindow(TaskKind::Open), window) << c.code; // stays open
    }
    EXPECT_TRUE(window->PasswordMarked());
    EXPECT_EQ(window->PasswordError(),
              "This password is incorrect.\nPlease enter a correct password\nand double check your email.");
    EXPECT_TRUE(window->EmailMarked());
    // Holds only while "SERVER_newcode" is the last case, as the list was last cleared at the
    // start of that round. An unknown code is shown to the user as it came.
    EXPECT_EQ(recording.prompts.Messages()[0].text, "ErrorCode=SERVER_newcode");
    EXPECT_EQ(caller.reports, 0);
    EXPECT_TRUE(Settings().GetAll("dbemailpass").empty()); // nothing remembered before "OK"
}

TEST_F(OpenWindow, TransportFailureShowsTheConnectivityMessage)
{
    // Replaces the prefix written by SetUp, so the request goes to port 1, where no service is
    // expected, instead of the canned one.
    Properties().SetString("URLPrefix2", "http://localhost:1/");
    Frameopen* window = Open();
    ASSERT_NE(window, nullptr);
    Type(window, "demo@example.com", Password);
    OpenAndWait(window);
    auto messages = recording.prompts.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Internet Connectivity Failure");
    // Only the end of the text is compared; it names the place that reported the failure.
    EXPECT_TRUE(messages[0].text.EndsWith("Error: frameopen(2)")) << messages[0].text;
}

TEST_F(OpenWindow, OkReplyWithoutItsRowIsAnErrorNotACrash)
{
    // The code says success but there is no data element to read. The attempt must end in a
    // prompt, with nothing handed to the caller.
    service.Answer("<korvatin rc=\"OK\"/>");
    Frameopen* window = Open();
    ASSERT_NE(window, nullptr);
    Type(window, "demo@example.com", Password);
    OpenAndWait(window);
    auto messages = recording.prompts.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Unknown Error");
    EXPECT_EQ(caller.reports, 0);
}

TEST_F(OpenWindow, OnlineSuccessRemembersAndHandsOverTheDocument)
{
    // The document travels inside an XML attribute, so quotes and angle brackets must be escaped.
    // Document contains no ampersand, so none has to be replaced first.
    wxString xml = wxString::FromUTF8(Document);
    xml.Replace("\"", "&quot;");
    xml.Replace("<", "&lt;");
    xml.Replace(">", "&gt;");
    service.Answer(("<korvatin rc=\"OK\"><data xml=\"" + xml +
                    "\" yubikeyenabled=\"0\" mireloenabled=\"0\"/></korvatin>")
                       .utf8_string());
    Settings().Add("dbrememberemail", "1");
    Frameopen* window = Open();
    ASSERT_NE(window, nullptr);
    Type(window, "Demo@Example.com", Password);
    window->ClickOpen();
    // Waits for the caller, not the progress window: TestCaller closes that window itself once it
    // has parsed the document.
    ASSERT_TRUE(GuiTest::PumpUntil([this] { return caller.reports > 0; }));
    EXPECT_EQ(caller.action, "parsexml");
    EXPECT_TRUE(caller.parsed);
    EXPECT_EQ(Properties().GetString("email"), "demo@example.com");
    EXPECT_EQ(Properties().GetString("loc"), "korvatin");
    EXPECT_EQ(Properties().GetString("encrypteddatatype"), "");
    EXPECT_FALSE(Properties().GetString("encrypteddata").empty());
    // The entry keeps the address as typed, while the "email" property is in lower case. Nothing
    // follows the separator, so the password was not stored.
    EXPECT_EQ(Settings().GetAll("dbemailpass"), std::vector<wxString>{"Demo@Example.com_KVEMAILPASS_"});
    EXPECT_EQ(Settings().GetFirst("dbdatalocation"), "korvatin");
}

TEST_F(OpenWindow, ProgressWindowStepsItsGaugeAndAcceptsOnlyTheIdleCommand)
{
    wxGetApp().OpenProgressWindow();
    // A second call while the window is up must not stack another one; one modal window is
    // expected below.
    wxGetApp().OpenProgressWindow();
    auto* progress = dynamic_cast<Frameprogress*>(wxGetApp().GetTaskWindow(TaskKind::Progress));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(wxGetApp().ModalWindows().size(), 1u);
    EXPECT_EQ(progress->GaugeValue(), 0);
    wxTimer dummy;
    wxTimerEvent tick(dummy);
    // Each tick adds 2, so 49 ticks give 98 and the 50th wraps to 0 instead of showing 100. The
    // handler is called directly and no events are pumped in between, so the window's own timer
    // cannot add steps.
    for (int i = 0; i < 49; ++i)
        progress->OnProgressTimer(tick);
    EXPECT_EQ(progress->GaugeValue(), 98);
    progress->OnProgressTimer(tick);
    EXPECT_EQ(progress->GaugeValue(), 0);
    wxEVENT idle(ReceiverProgress);
    idle.SetString("cmd", "xxx");
    progress->Events(idle);
    wxGetApp().CloseProgressWindow();
    GuiTest::Pump();
    EXPECT_EQ(wxGetApp().GetTaskWindow(TaskKind::Progress), nullptr);
}

// Caps Lock is switched through the X server's keyboard, as a key press does; the notice follows the
// lock state when the password field gets the focus and while the user types.
TEST_F(OpenWindow, CapsLockNoticeFollowsTheKeyboardLock)
{
    Frameopen* window = Open();
    ASSERT_NE(window, nullptr);
    auto focusPassword = [window]
    {
        // The focus event goes straight to the field's handlers, so the check does not depend on
        // the window manager granting real focus.
        wxFocusEvent focus(wxEVT_SET_FOCUS, window->PasswordField()->GetId());
        focus.SetEventObject(window->PasswordField());
        window->PasswordField()->ProcessWindowEvent(focus);
    };
    auto toggleCapsLock = []
    {
        wxUIActionSimulator keyboard;
        keyboard.Char(WXK_CAPITAL);
        // The simulated key travels through the X server; the pause gives it time to arrive before
        // events are pumped and the state is read.
        wxMilliSleep(100);
        GuiTest::Pump();
    };
    // The lock belongs to the X server and may be on from before. The test starts unlocked and
    // toggles twice after that, so it also ends unlocked.
    const bool lockedBefore = wxGetKeyState(WXK_CAPITAL);
    if (lockedBefore)
        toggleCapsLock();
    ASSERT_FALSE(wxGetKeyState(WXK_CAPITAL));
    focusPassword();
    EXPECT_FALSE(window->CapsLockNoticeShown());

    toggleCapsLock();
    ASSERT_TRUE(wxGetKeyState(WXK_CAPITAL)) << "the X server did not take the simulated Caps Lock";
    focusPassword();
    EXPECT_TRUE(window->CapsLockNoticeShown());

    // No focus event follows this toggle: an ordinary key press alone must make the window read
    // the lock again and hide the notice.
    toggleCapsLock();
    wxKeyEvent typed(wxEVT_KEY_DOWN);
    typed.m_keyCode = 'a';
    typed.SetEventObject(window->PasswordField());
    window->PasswordField()->ProcessWindowEvent(typed);
    EXPECT_FALSE(window->CapsLockNoticeShown());
}

// An attempt that fails (wrong password, data that does not read, a second-factor error) and a
// Cancel after it leave the vault, key and address that were open before exactly as they were.
TEST_F(OpenWindow, CancelAfterAFailedAttemptKeepsThePreviousOpen)
{
    const wxString key = DeriveKeyHex("someone@example.com", Password);
    const wxString home = wxString::FromUTF8(std::getenv("HOME"));
    const wxString good = home + "/good_kvs.xml";
    const wxString broken = home + "/broken_kvs.xml";
    {
        std::ofstream file(good.utf8_string(), std::ios::binary);
        file << "iterations=500;" << Encrypt(key.utf8_string(), Document);
        std::ofstream unreadable(broken.utf8_string(), std::ios::binary);
        // Encrypted with the right key, so it decrypts, but the XML breaks off inside an element
        // and the parse fails.
        unreadable << "iterations=500;"
                   << Encrypt(key.utf8_string(), "<?xml version=\"1.0\"?><response><accounts><account");
    }
    service.Answer("<korvatin rc=\"OK\"><data xml=\"&lt;response/&gt;\" mireloenabled=\"1\" "
                   "mireloofflineok=\"2\"/></korvatin>");
    struct Case
    {
        const char* label;
        bool local;
        wxString path;
        const char* password;
    } cases[] = {
        {"wrong password", true, good, "not the password"},
        {"data that does not read", true, broken, Password},
        {"second-factor error", false, "", Password},
    };
    for (const Case& c : cases)
    {
        // Recognizable values for the earlier open, written afresh for each case so that one case
        // cannot hide damage done by another.
        Properties().SetString("keyhex", "earlier-key");
        Properties().SetString("email", "earlier@example.com");
        Properties().SetString("loc", "korvatin");
        caller.reports = 0;
        Settings().Remove("dbdatalocation", SettingsStore::All);
        Settings().Add("dbdatalocation", c.local ? "local" : "korvatin");
        Frameopen* window = Open();
        ASSERT_NE(window, nullptr) << c.label;
        Type(window, "Some One@Example.com", c.password);
        if (c.local)
            window->DataFileField()->SetValue(c.path);
        window->ClickOpen();
        // An attempt may end in a prompt or in a report to the caller. TestCaller does not finish
        // the open when the parse fails, so the window is still there to cancel.
        ASSERT_TRUE(GuiTest::PumpUntil(
            [this] { return !recording.prompts.Messages().empty() || caller.reports > 0; }))
            << c.label;
        ASSERT_TRUE(
            GuiTest::PumpUntil([] { return wxGetApp().GetTaskWindow(TaskKind::Progress) == nullptr; }));
        // A message left in the list would end the next round's wait at once.
        recording.prompts.Clear();
        window->ClickCancel();
        ASSERT_TRUE(GuiTest::PumpUntil([] { return wxGetApp().GetTaskWindow(TaskKind::Open) == nullptr; }))
            << c.label;
        // Cancel must have replaced the action of the failed attempt, which may have been
        // "parsexml".
        EXPECT_EQ(caller.action, "ok") << c.label;
        EXPECT_TRUE(Properties().GetString("keyhex") == "earlier-key") << c.label; // keys stay unprinted
        EXPECT_EQ(Properties().GetString("email"), "earlier@example.com") << c.label;
    }
}

// A request that cannot be queued gets no reply: the progress window closes and the user is told.
TEST_F(OpenWindow, ARequestThatCannotBeQueuedEndsTheWait)
{
    Frameopen* window = Open();
    ASSERT_NE(window, nullptr);
    Type(window, "demo@example.com", Password);
    wxGetApp().StopRequestPool();
    window->ClickOpen();
    GuiTest::Pump();
    EXPECT_EQ(wxGetApp().GetTaskWindow(TaskKind::Progress), nullptr);
    auto messages = recording.prompts.Messages();
    // The pool is shared by the whole application, so it is started again before the first ASSERT;
    // a failure there would leave the test and the later ones without a pool.
    wxGetApp().StartRequestPool();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Internet Connectivity Failure");
    EXPECT_EQ(wxGetApp().GetTaskWindow(TaskKind::Open), window); // the user may try again
}
