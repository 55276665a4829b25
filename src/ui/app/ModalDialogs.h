#pragma once

#include <functional>
#include <vector>

#include <wx/modalhook.h>

// Keeps track of the modal dialogs that stand open (message boxes, password prompts, file choosers),
// so that a lock can end them first: the code that opened a dialog may hold entries of the vault and
// go on with them once the dialog returns, so the vault is wiped only after every dialog has closed.
// While held, a dialog about to be shown is answered with Cancel instead. Main thread only.
class ModalDialogs : public wxModalDialogHook
{
  public:
    // `allClosed` runs (after the event that closed it) when the last open dialog has closed.
    explicit ModalDialogs(std::function<void()> allClosed);

    bool AnyOpen() const { return !m_open.empty(); }

    // Ends every open dialog as Cancel would, the innermost first.
    void EndAll();

    // While held, dialogs are not shown and answer Cancel.
    void Hold(bool held) { m_held = held; }

  protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

  private:
    std::vector<wxDialog*> m_open;
    std::function<void()> m_allClosed;
    bool m_held = false;
};
