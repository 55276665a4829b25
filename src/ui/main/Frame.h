#pragma once

#include <wx/frame.h>

// The main window, for now a plain frame with its status bar: the vault browser with its lists, menus
// and tool bar comes with the main window work, which keeps these operations.
class Frame : public wxFrame
{
  public:
    Frame();

    // The Open command: asks the application object for the open window (which comes with the
    // open-window work).
    virtual void OnMenuOpen(wxCommandEvent& event);

    // Enables the data commands when `enabled`, the editing commands when both are true.
    void EnableCommands(bool enabled, bool editable);

    bool DataCommandsEnabled() const { return m_enabled; }
    bool EditingCommandsEnabled() const { return m_enabled && m_editable; }

  private:
    bool m_enabled = false;
    bool m_editable = false;
};
