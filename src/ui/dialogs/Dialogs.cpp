/*
 * Fits three second-factor prompts to one user and turns what was typed into strings for the
 * caller. Each constructor sets its labels first and then calls PrepareDialog, which measures the
 * final texts, sizes and centres the dialog and shows the link only for a known user. Enter and
 * Authenticate end the dialog with wxID_OK whatever the fields hold, so the caller has to ask
 * IsCodeValid, HasCode or IsComplete before using the answer. The lost-device address is built
 * again for each use from BaseUrl and the stored user name.
 */
#include "ui/dialogs/Dialogs.h"

#include "ground/Diagnostics.h"
#include "ground/PropertyStore.h"
#include "session/LaunchBrowser.h"
#include "session/Login.h"
#include "ui/app/AppIcon.h"

#include "PICTURE_GOOGLEAUTH.xpm"
#include "SMALL_GOOGLEAUTH.xpm"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
// Read on each call and not cached, so the link set at construction and a later click each use the
// property's value at that moment.
wxString BaseUrl()
{
    return Properties().GetString("URLPrefix2", PropertyStore::NoDefault);
}

// Common to the three prompts: icon, the restore that some log-on setups need, the hidden link.
void PrepareDialog(wxDialog* dialog, wxHyperlinkCtrl* link, const wxString& username, const wxString& target)
{
    dialog->SetIcon(IconFrame());
    link->SetURL(target);
    link->Show(!username.empty());
    // A label changed after construction needs its new size in the sizer.
    link->InvalidateBestSize();
    link->SetMinSize(link->GetBestSize());
    // The longest link text is wider than the usual size: the dialog grows to show it whole.
    wxSize best = dialog->GetBestSize();
    // Only the width may grow; the height stays. With a best width of 620 and a size of 548 by
    // 300, the dialog becomes 620 by 300.
    wxSize size = dialog->GetSize();
    if (best.x > size.x)
        dialog->SetSize(best.x, size.y);
    // Follows the resize so that the sizers spread the controls over the new width; centring comes
    // after that because it depends on the final size.
    dialog->Layout();
    dialog->CentreOnScreen(wxBOTH);
    if (Properties().Has("DOMAIN_FROM_WINLOGIN"))
        dialog->Restore();
}

void Open(const wxString& url)
{
    if (!LaunchBrowser(url))
        Error(false, "LaunchDefaultBrowser failed");
}
} // namespace

// The user name and type must be stored before the body runs, because LostDeviceTarget reads both
// while the dialog is still being constructed.
Dialogyubikey::Dialogyubikey(const wxString& username, const wxString& type, wxWindow* parent)
    : FBdialogyubikey(parent), m_username(username), m_type(type)
{
    // The layout starts out as the YubiKey prompt; any type other than exactly "googleauth" leaves
    // it that way.
    if (m_type == "googleauth")
    {
        m_picture->SetBitmap(wxBitmap(PICTURE_GOOGLEAUTH_xpm));
        m_smallPicture->SetBitmap(wxBitmap(SMALL_GOOGLEAUTH_xpm));
        SetTitle(_("Google Authenticator Multifactor Authentication"));
        m_text1->SetLabel(_("1. Run the Google Authenticator application on your mobile device"));
        m_text2->SetLabel(_("2. Enter your current verification code in the box below"));
        m_text3->SetLabel(_("3. Click Authenticate"));
        m_lostDevice->SetLabel(_("If you lost your Google Authenticator device, click here to disable Google "
                                 "Authenticator authentication"));
        // Both fields share the entry row, so one is hidden as the other appears; the Layout call
        // in PrepareDialog then closes the gap.
        m_yubikeyCode->Hide();
        m_googleCode->Show();
        m_googleCode->SetFocus();
    }
    PrepareDialog(this, m_lostDevice, m_username, LostDeviceTarget());
}

wxString Dialogyubikey::GetCode() const
{
    return CodeField()->GetValue();
}

bool Dialogyubikey::IsCodeValid() const
{
    return IsYubikeyCodeValid(m_type, GetCode());
}

// Makes the same comparison as the constructor, so the code is read from the field that is
// visible.
wxTextCtrl* Dialogyubikey::CodeField() const
{
    return m_type == "googleauth" ? m_googleCode : m_yubikeyCode;
}

wxString Dialogyubikey::LostDeviceTarget() const
{
    return LostDeviceUrl(BaseUrl(), "lostkey.php", m_username, m_type);
}

void Dialogyubikey::OnCodeEnter(wxCommandEvent&)
{
    EndModal(wxID_OK);
}

void Dialogyubikey::OnAuthenticate(wxCommandEvent&)
{
    EndModal(wxID_OK);
}

// The event is not skipped, which keeps the link control from also opening its URL by itself.
void Dialogyubikey::OnLostDevice(wxHyperlinkEvent&)
{
    Open(LostDeviceTarget());
}

Dialogmirelo::Dialogmirelo(const wxString& username, bool offline, wxWindow* parent)
    : FBdialogmirelo(parent), m_username(username)
{
    if (offline)
    {
        m_text1->SetLabel(
            _("This data file has been protected by Korvatin Mirelo.\n\nRun the Korvatin Mirelo "
              "application and press the 'Copy Offline Password'.\nPaste the result in the below "
              "text box and click 'Authenticate'"));
        // Emptied because the offline text above already holds all the steps; the code field and
        // the buttons serve both modes.
        m_text2->SetLabel(wxEmptyString);
    }
    PrepareDialog(this, m_lostDevice, m_username, LostDeviceTarget());
}

wxString Dialogmirelo::GetCode() const
{
    return m_code->GetValue();
}

// Tests only for emptiness: a single space counts as a code.
bool Dialogmirelo::HasCode() const
{
    return !m_code->IsEmpty();
}

wxString Dialogmirelo::LostDeviceTarget() const
{
    return LostDeviceUrl(BaseUrl(), "mirelodisable.php", m_username);
}

void Dialogmirelo::OnCodeEnter(wxCommandEvent&)
{
    EndModal(wxID_OK);
}

void Dialogmirelo::OnAuthenticate(wxCommandEvent&)
{
    EndModal(wxID_OK);
}

void Dialogmirelo::OnLostDevice(wxHyperlinkEvent&)
{
    Open(LostDeviceTarget());
}

Dialoggrid::Dialoggrid(const wxString& username, const wxString& challenge, wxWindow* parent)
    : FBdialoggrid(parent), m_username(username)
{
    std::vector<wxString> tokens = GridChallengeTokens(challenge);
    // Labels without a token keep the layout's default: two tokens leave the third and fourth
    // cells at C0 and D0.
    for (std::size_t i = 0; i < tokens.size(); ++i)
        m_labels[i]->SetLabel(tokens[i]);
    PrepareDialog(this, m_lostDevice, m_username, LostDeviceTarget());
}

// Gives one string per cell in label order, with an empty string for an empty cell, so positions
// still match the coordinates.
std::vector<wxString> Dialoggrid::Cells() const
{
    std::vector<wxString> cells;
    for (wxTextCtrl* cell : m_cells)
        cells.push_back(cell->GetValue());
    return cells;
}

bool Dialoggrid::IsComplete() const
{
    return IsGridComplete(Cells());
}

wxString Dialoggrid::GetResponse() const
{
    return GridResponse(Cells());
}

wxString Dialoggrid::Label(int index) const
{
    return m_labels[static_cast<std::size_t>(index)]->GetLabel();
}

wxString Dialoggrid::LostDeviceTarget() const
{
    return LostDeviceUrl(BaseUrl(), "griddisable.php", m_username);
}

wxWindow* Dialoggrid::AuthenticateButton() const
{
    return m_authenticate;
}

void Dialoggrid::MoveOn(int cell)
{
    // A cell that was just cleared keeps the focus, so the user can type a new value there.
    if (m_cells[static_cast<std::size_t>(cell)]->IsEmpty())
        return;
    // Index 3 is the last cell: filling cell 1 moves to cell 2, filling cell 3 moves to the
    // button.
    if (cell < 3)
        m_cells[static_cast<std::size_t>(cell) + 1]->SetFocus();
    else
        m_authenticate->SetFocus();
}

void Dialoggrid::OnAuthenticate(wxCommandEvent&)
{
    EndModal(wxID_OK);
}

void Dialoggrid::OnLostDevice(wxHyperlinkEvent&)
{
    Open(LostDeviceTarget());
}
