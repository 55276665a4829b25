#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <wx/frame.h>

class FlagSetting;
class NumberSetting;
class wxButton;
class wxCheckBox;
class wxSpinCtrl;

// The Preferences window (Edit > Preferences): when the vault locks itself for want of input, when
// a copy leaves the clipboard, and whether an offline copy is kept at each log-in. OK saves the
// settings; OK, Cancel and closing the window each call `done` once, with whether a setting changed.
// Whoever depends on a setting follows it through its change notification.
class Preferences : public wxFrame
{
  public:
    explicit Preferences(std::function<void(bool changed)> done);

  private:
    void Finish(bool save);

    std::vector<std::pair<const NumberSetting*, wxSpinCtrl*>> m_numbers;
    std::vector<std::pair<const FlagSetting*, wxCheckBox*>> m_flags;
    wxButton* m_ok;
    wxButton* m_cancel;
    std::function<void(bool)> m_done;
};
