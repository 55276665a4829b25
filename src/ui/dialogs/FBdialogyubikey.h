/*
 * Declares controls for both kinds of code side by side; a subclass picks the visible field and
 * rewords the three instruction lines to match.
 */
#pragma once

#include "ui/dialogs/FactorDialogLayout.h"

class wxTextCtrl;

// Layout of the YubiKey / Google Authenticator prompt.
class FBdialogyubikey : public FactorDialogLayout
{
  public:
    explicit FBdialogyubikey(wxWindow* parent = nullptr);

  protected:
    wxStaticText* m_text1 = nullptr;
    wxStaticText* m_text2 = nullptr;
    wxStaticText* m_text3 = nullptr;
    wxTextCtrl* m_yubikeyCode = nullptr;
    wxTextCtrl* m_googleCode = nullptr;
};
