// The open window derives the key on a worker thread: the window stays responsive, the progress
// window is up meanwhile, and a window closed in the meantime is never touched.
#include "OpenWindowHarness.h"
#include "support/GuiTestMain.h"

#include "crypto/KeyDerivation.h"
#include "ground/PropertyStore.h"
#include "session/SettingsStore.h"
#include "ui/app/App.h"
#include "ui/dialogs/Frameopen.h"

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include <chrono>
#include <thread>

namespace
{
class OpenWindowDerivation : public testing::Test
{
  protected:
    void SetUp() override
    {
        service.Answer("<korvatin rc=\"SERVER_passwordwrong\"/>");
        Properties().SetString("URLPrefix2", service.BaseUrl());
        Properties().SetString("passwordhashtemp", "");
    }
    void TearDown() override
    {
        CloseTaskWindows();
        SetIterationCount(500);
    }

    Frameopen* OpenAndType()
    {
        Frameopen* window = OpenOpenWindow(caller);
        if (window)
        {
            window->EmailField()->SetValue("demo@example.com");
            window->PasswordField()->SetValue("Brimel-demo-2026");
        }
        return window;
    }

    CannedService service;
    TestCaller caller;
    RecordingScope recording;
};
} // namespace

TEST_F(OpenWindowDerivation, OpenReturnsAtOnceWithTheProgressWindowUpAndTheLogInFollows)
{
    SetIterationCount(1'000'000); // long enough to be seen under way
    Frameopen* window = OpenAndType();
    ASSERT_NE(window, nullptr);
    window->ClickOpen();
    EXPECT_NE(wxGetApp().GetTaskWindow(TaskKind::Progress), nullptr);
    EXPECT_EQ(Properties().GetString("passwordhashtemp"), ""); // the hash is still being derived
    ASSERT_TRUE(GuiTest::PumpUntil([this] { return service.Requests() == 1; }));
    ASSERT_TRUE(GuiTest::PumpUntil([] { return wxGetApp().GetTaskWindow(TaskKind::Progress) == nullptr; }));
    GuiTest::Pump();
    EXPECT_TRUE(window->PasswordMarked());
}

TEST_F(OpenWindowDerivation, AWindowClosedWhileTheKeyIsDerivedIsLeftAlone)
{
    // Closed while the key is derived, and closed with the derived key already queued for it.
    const struct
    {
        long iterations;
        int waitBeforeClose;
    } cases[] = {{100'000, 0}, {1, 300}};
    for (const auto& c : cases)
    {
        SetIterationCount(c.iterations);
        Frameopen* window = OpenAndType();
        ASSERT_NE(window, nullptr);
        window->ClickOpen();
        std::this_thread::sleep_for(std::chrono::milliseconds(c.waitBeforeClose));
        CloseTaskWindows();
        // Long after the derivation has ended: its result was dropped, nothing was sent.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < until)
        {
            GuiTest::Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(service.Requests(), 0) << c.iterations;
        EXPECT_EQ(Properties().GetString("passwordhashtemp"), "") << c.iterations;
    }
}
