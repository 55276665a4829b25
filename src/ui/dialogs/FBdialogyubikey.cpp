/*
 * Builds one prompt that can serve two kinds of code: both entry fields are created in the same
 * row, with the YubiKey field visible and the other hidden until a subclass swaps them.
 */
#include "ui/dialogs/FBdialogyubikey.h"

#include "PICTURE_YUBIKEY.xpm"
#include "SMALL_YUBIKEY.xpm"

#include <wx/intl.h>
#include <wx/textctrl.h>

FBdialogyubikey::FBdialogyubikey(wxWindow* parent)
    : FactorDialogLayout(parent, _("YubiKey Multifactor Authentication"), wxBitmap(PICTURE_YUBIKEY_xpm),
                         wxBitmap(SMALL_YUBIKEY_xpm))
{
    m_text1 = AddInstruction(_("1. Insert your YubiKey in the USB-port with the USB-contact facing upward"));
    m_text2 = AddInstruction(_("2. Wait until your YubiKey touch-button shines with a steady light"));
    m_text3 = AddInstruction(_("3. Hold your fingertip on the touch-button for 2 seconds"));

    m_yubikeyCode = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(400, -1),
                                   wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    m_yubikeyCode->SetMaxLength(44);
    AddToEntryRow(m_yubikeyCode);
    // Unlike the YubiKey field, this one lacks wxTE_PASSWORD, so the typed code can be read on the
    // screen.
    m_googleCode =
        new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(400, -1), wxTE_PROCESS_ENTER);
    m_googleCode->SetMaxLength(44);
    m_googleCode->Hide();
    AddToEntryRow(m_googleCode);
    FinishLayout(_("If you lost your YubiKey device, click here to disable YubiKey authentication"));

    // Both fields are bound, so Enter works in whichever one is shown.
    m_yubikeyCode->Bind(wxEVT_TEXT_ENTER, &FBdialogyubikey::OnCodeEnter, this);
    m_googleCode->Bind(wxEVT_TEXT_ENTER, &FBdialogyubikey::OnCodeEnter, this);
}
