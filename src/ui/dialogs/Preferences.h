#pragma once

#include <functional>

#include <wx/frame.h>

class wxButton;
class wxCheckBox;
class wxSpinCtrl;

// The Preferences window (Edit > Preferences): when the vault locks itself for want of input, and
// whether an offline copy is kept at each log-in. OK saves the settings; OK, Cancel and closing the
// window each call `done` once, with whether a setting changed.
class Preferences : public wxFrame
{
  public:
    explicit Preferences(std::function<void(bool changed)> done);

  private:
    void Finish(bool save);

    wxSpinCtrl* m_lockMinutes;
    wxCheckBox* m_keepOfflineCopy;
    wxButton* m_ok;
    wxButton* m_cancel;
    std::function<void(bool)> m_done;
};
