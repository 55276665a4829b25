#pragma once

#include "session/SettingsStore.h"

#include <functional>

class wxFrame;
class wxWindow;

// The GUI tests run inside the real application object, started as the program starts it. Before the
// start the main writes these settings, so that the start-up test can see them loaded.
namespace GuiTest
{
inline const char* const RememberedEmail = "remembered@example.test";

// Whether the start opened the log-in window over the main window, as the program does. The main
// closes it before the tests run, so that each test starts from the bare main window.
extern bool StartOpenedLoginWindow;

// Runs queued events, idle work and deferred destruction until nothing is left.
void Pump();

// With BRIMEL_SCREENSHOT_DIR naming a folder, saves the screen (or only `window`) there as NAME.png
// once the pending drawing is done, so that a person can look at the windows. Without it: nothing.
bool ScreenshotsWanted();
void SaveScreenshot(const char* name, const wxWindow* window = nullptr);

// Pumps events until `done` holds (or a generous limit passes, so a broken test fails, not hangs).
bool PumpUntil(const std::function<bool()>& done);

// Shows `frame` and waits until it is on screen and `part` of it has its size: under a window
// manager a frame is mapped and sized a little after it is shown.
void ShowSized(wxWindow* frame, const wxWindow* part);

// Chooses the menu item or tool bar button `id` of `frame` as a user does. A disabled or missing item
// fails the test, naming it, and nothing is sent: a user could not choose it.
void Choose(wxFrame* frame, int id);

// Whether `id` stands in the menus or the tool bar of `frame` and is disabled.
bool Disabled(const wxFrame* frame, int id);
} // namespace GuiTest
