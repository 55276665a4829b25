#pragma once

#include <functional>

#include <wx/frame.h>

class wxButton;
class wxSpinCtrl;

// The Preferences window (Edit > Preferences): when the vault locks itself for want of input. OK saves
// the setting; OK, Cancel and closing the window each call `done` once, with whether the setting changed.
class Preferences : public wxFrame
{
  public:
    explicit Preferences(std::function<void(bool changed)> done);

  private:
    void Finish(bool save);

    wxSpinCtrl* m_lockMinutes;
    wxButton* m_ok;
    wxButton* m_cancel;
    std::function<void(bool)> m_done;
};
