#pragma once

#include "crypto/PasswordGenerator.h"

#include <functional>

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxSpinCtrl;
class wxSpinEvent;
class wxTextCtrl;

// The editor's password generator: length, the kinds of characters, "avoid look-alikes", a preview
// that follows every change, and "Use", which hands the shown password over and remembers the
// choices. Shown beside the editor without blocking it; it goes when used, cancelled or closed.
class GeneratorPopup : public wxDialog
{
  public:
    GeneratorPopup(wxWindow* parent, std::function<void(const wxString& password)> use);
    ~GeneratorPopup() override;

    const PasswordRules& Rules() const { return m_rules; }

  private:
    void ReadControls();
    void Regenerate();
    void Use();

    wxSpinCtrl* m_length;
    wxCheckBox* m_upper;
    wxCheckBox* m_lower;
    wxCheckBox* m_digits;
    wxCheckBox* m_symbols;
    wxCheckBox* m_avoid;
    wxTextCtrl* m_preview;
    wxButton* m_again;
    wxButton* m_use;
    wxButton* m_cancel;
    PasswordRules m_rules;
    std::function<void(const wxString&)> m_useCallback;
};
