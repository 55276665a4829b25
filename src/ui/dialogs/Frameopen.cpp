#include "ui/dialogs/Frameopen.h"

#include "crypto/KeyDerivation.h"
#include "ground/AppProperties.h"
#include "ground/Diagnostics.h"
#include "ground/PropertyStore.h"
#include "ground/UserPrompts.h"
#include "messaging/Replies.h"
#include "messaging/ThreadSend.h"
#include "messaging/XmlReply.h"
#include "platform/DataProtection.h"
#include "session/LaunchBrowser.h"
#include "session/PendingOpen.h"
#include "session/RememberPassword.h"
#include "session/SettingsStore.h"
#include "ui/FormLayout.h"
#include "ui/app/App.h"
#include "ui/dialogs/Dialogs.h"
#include "vault/ExtensionData.h"
#include "vault/LocalData.h"
#include "vault/TypedCopy.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/filepicker.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

namespace
{
// Shows a code prompt; false when it was cancelled.
template <class Dialog> bool AskCode(Dialog& dialog, wxString& code)
{
    // On cancel `code` keeps its old content, so callers must look at the result first.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    code = dialog.GetCode();
    return true;
}

// Shows a second-factor prompt; `usable` tells whether the confirmed prompt holds an answer, `answer`
// gives it.
template <class Dialog>
FactorAnswer AskAnswer(Dialog& dialog, bool (Dialog::*usable)() const, wxString (Dialog::*answer)() const,
                       wxString& value)
{
    // The member pointers let dialogs with differently named checks share these steps. A confirmed
    // prompt without a usable answer is Incomplete, not Cancelled, so the two can be told apart;
    // `value` is written only for Entered.
    if (dialog.ShowModal() != wxID_OK)
        return FactorAnswer::Cancelled;
    if (!(dialog.*usable)())
        return FactorAnswer::Incomplete;
    value = (dialog.*answer)();
    return FactorAnswer::Entered;
}
} // namespace

Frameopen::Frameopen(const wxEVENT& request) : FBframeopen(TaskWindowParent()), m_request(request)
{
    Bind(wxEVT_BRIMEL, &Frameopen::OnLoginReply, this, ReceiverOpen);
    // The e-mail field takes the focus when the window comes up (stacking it modally disables and
    // enables the window, which drops a focus placed earlier).
    Bind(wxEVT_SHOW,
         [this](wxShowEvent& event)
         {
             event.Skip();
             // The same event is sent when the window is hidden, hence the test.
             if (event.IsShown())
                 m_email->SetFocus();
         });
    // Loading comes first so that GrowToFit measures the filled controls with their markers
    // hidden.
    LoadRememberedSettings();
    GrowToFit();
}

// The markers add lines under their fields; the window grows rather than squeezing its controls.
void Frameopen::GrowToFit()
{
    // The panel is laid out first so that the best size counts the markers now shown. Each
    // direction grows separately and never shrinks: a best size of 420 by 500 in a window of 600
    // by 460 gives 600 by 500.
    m_panel->Layout();
    wxSize best = GetBestSize();
    wxSize size = GetSize();
    if (best.x > size.x || best.y > size.y)
        SetSize(std::max(best.x, size.x), std::max(best.y, size.y));
    Layout();
}

Frameopen::~Frameopen()
{
    Unbind(wxEVT_BRIMEL, &Frameopen::OnLoginReply, this, ReceiverOpen);
}

// This wording is put into the field as ordinary text, so reading the field with nothing chosen
// returns it in place of a path.
wxString Frameopen::DataFilePrompt()
{
    return _("Select, enter, or browse for your data file");
}

void Frameopen::LoadRememberedSettings()
{
    RememberedSettings remembered = ReadRememberedSettings(Settings());
    FormLayout::HideMarker(m_email, m_emailErrorIcon, m_emailErrorText);
    FormLayout::HideMarker(m_password, m_passwordErrorIcon, m_passwordErrorText);
    FormLayout::HideMarker(m_dataFile, m_fileErrorIcon, m_fileErrorText);

    // The map is keyed by the exact text of the list entry, because OnEmailSelected looks the
    // password up by the field's text.
    for (const auto& [address, password] : remembered.emails)
    {
        m_passwords[address] = password;
        m_email->Append(address);
    }
    if (remembered.emailSelected)
    {
        m_email->SetValue(remembered.emailSelection);
        // Setting the text from code sends no selection event, so the handler is called by hand to
        // fill in the password.
        wxCommandEvent selected(wxEVT_COMBOBOX);
        OnEmailSelected(selected);
    }

    // An empty location counts as online. A value other than these two leaves the controls as the
    // form built them.
    if (remembered.dataLocation == "korvatin" || remembered.dataLocation.empty())
    {
        m_online->SetValue(true);
        m_dataFile->Enable(false);
        m_filePicker->Enable(false);
        m_removeDataFile->Enable(false);
    }
    else if (remembered.dataLocation == "local")
    {
        m_file->SetValue(true);
        m_dataFile->Enable(true);
        m_filePicker->Enable(true);
    }

    // The local account files are offered only when no stored files are reported and remembering
    // the location is on.
    std::vector<wxString> candidates = remembered.dataFiles;
    if (!remembered.hasDataFiles && remembered.rememberLocation)
        candidates = GetLocalAccountFiles();
    bool selectedKept = false;
    std::vector<wxString> kept;
    for (const wxString& file : candidates)
    {
        // A file that is gone is not offered and cannot be the selection. As RewriteDB collects
        // the entries from the combo box, the next rewrite leaves it out as well.
        if (!wxFileName::FileExists(file))
            continue;
        kept.push_back(file);
        selectedKept = selectedKept || file == remembered.dataFileSelection;
    }
    for (const wxString& file : kept)
        m_dataFile->Append(file);
    if (!kept.empty())
        m_filePicker->SetPath(kept.front());
    // The prompt goes in first and stays unless the remembered selection still exists.
    m_dataFile->SetValue(DataFilePrompt());
    if (selectedKept)
    {
        m_filePicker->SetPath(remembered.dataFileSelection);
        m_dataFile->SetValue(remembered.dataFileSelection);
    }

    m_rememberEmail->SetValue(remembered.rememberEmail);
    m_rememberPassword->SetValue(remembered.rememberPassword);
    m_rememberLocation->SetValue(remembered.rememberLocation);
    // A password can be remembered only together with its address; OnRememberEmail and RewriteDB
    // keep the same rule.
    m_rememberPassword->Enable(remembered.rememberEmail);
    ShowCapsLockNotice(false);
}

void Frameopen::ShowCapsLockNotice(bool on)
{
    // OnPasswordChar calls this for each key, so an unchanged state must not cause a new layout.
    if (m_capsLockPanel->IsShown() == on)
        return;
    m_capsLockPanel->Show(on);
    m_panel->Layout();
}

// The copy keeps the list order, so an index found in it also fits the combo box until an entry is
// added or removed.
std::vector<wxString> Frameopen::Items(const wxComboBox* box) const
{
    std::vector<wxString> items;
    for (unsigned int i = 0; i < box->GetCount(); ++i)
        items.push_back(box->GetString(i));
    return items;
}

// The address is kept as typed, not normalised, to match the list entry. A known address still
// gets the new password.
void Frameopen::AddEmail(const wxString& typed, const wxString& password)
{
    if (FindItem(Items(m_email), typed, true) < 0)
        m_email->Append(typed);
    m_passwords[typed] = password;
}

void Frameopen::RewriteDB()
{
    // Unticking the address also unticks the password visibly, before both boxes are read below.
    if (!m_rememberEmail->GetValue())
        m_rememberPassword->SetValue(false);
    OpenWindowState state;
    state.rememberEmail = m_rememberEmail->GetValue();
    // The box may stay ticked while false is stored, because the protection state has the last
    // word.
    state.rememberPassword =
        m_rememberPassword->GetValue() && PasswordsCanBeRemembered(DataProtection().State());
    state.rememberLocation = m_rememberLocation->GetValue();
    state.emails = Items(m_email);
    state.passwords = m_passwords;
    state.emailText = m_email->GetValue();
    state.online = m_online->GetValue();
    state.local = m_file->GetValue();
    state.dataFiles = Items(m_dataFile);
    state.dataFileText = m_dataFile->GetValue();
    WriteRememberedSettings(Settings(), state);
    Settings().Save();
}

// Returns true when something was marked, and the callers then stop. Fields without an error are
// left alone, and the window grows only if a marker appeared.
bool Frameopen::MarkInputErrors(const OpenInputErrors& errors)
{
    if (!errors.email.empty())
        FormLayout::ShowMarker(m_email, m_emailErrorIcon, m_emailErrorText, errors.email);
    if (!errors.password.empty())
        FormLayout::ShowMarker(m_password, m_passwordErrorIcon, m_passwordErrorText, errors.password);
    if (!errors.dataFile.empty())
        FormLayout::ShowMarker(m_dataFile, m_fileErrorIcon, m_fileErrorText, errors.dataFile);
    if (!errors.Any())
        return false;
    GrowToFit();
    return true;
}

void Frameopen::Open()
{
    // OpenAgain repeats the kind of attempt this flag names, so an ordinary open has to clear it.
    m_openingOfflineCopy = false;
    HideOfflineOffer();
    wxString typed = m_email->GetValue();
    // Both forms are needed: the typed address goes to the list and the online log-in, the
    // normalised one into the key derivation for a file.
    wxString email = NormaliseEmail(typed);
    wxString password = m_password->GetValue();
    bool fromFile = m_file->GetValue();
    wxString path = m_dataFile->GetValue();

    if (MarkInputErrors(CheckOpenInput(typed, password, fromFile, path)))
        return;

    if (!fromFile)
    {
        // The online way returns without storing the login; RememberLogin is the separate step for
        // that.
        StartOnlineLogin(*this, typed, password);
        return;
    }
    // Address and path are added to their lists before RewriteDB, which collects both from the
    // controls.
    AddEmail(typed, password);
    if (FindItem(Items(m_dataFile), path, true) < 0)
        m_dataFile->Append(path);
    RewriteDB();
    ReadDataFile(email, password, path, wxString());
}

void Frameopen::ReadDataFile(const wxString& email, const wxString& password, const wxString& path,
                             const wxString& notice)
{
    // A file's data is read, never edited: the editing commands stay off.
    AppProperty::DataLocation.Set("file");
    OpenProgressWindow();
    // The callback holds its own copies of path and notice, so it does not depend on the caller's
    // arguments still existing when the keys are ready.
    DeriveKeys(this, email, password, false,
               [this, path, notice](DerivedKeys& keys)
               {
                   CloseProgressWindow();
                   // The new key and address are parked as pending and do not replace those of the
                   // vault already open, so an attempt that fails can be dropped. They are set
                   // before the data is loaded.
                   AppProperty::PendingVaultKey.Set(keys.keyText);
                   AppProperty::PendingEmail.Set(keys.email);
                   AppProperty::PendingNotice.Set(notice);
                   OpenLocalData(keys.keyText, keys.email, *this, path, Properties());
               });
}

void Frameopen::OnLoginReply(wxEVENT& event)
{
    HandleReply(event);
}

// Reports only if the request names a caller, an event id and a callback. The data is not put into
// the event: GiveOpenData takes it and returns a number, which travels as "xmldata".
void Frameopen::NotifyCaller(const wxString& action, const SecureString* data)
{
    if (!m_request.Has("_caller") || !m_request.Has("_eventid") || !m_request.Has("_callbackdone"))
        return;
    wxEVENT report = NewReply(m_request);
    report.SetString("action", action);
    if (data != nullptr)
        report.SetLong("xmldata", GiveOpenData(*data));
    SendReply(m_request, report, "_callbackdone");
}

// Repeats the last kind of attempt with what the fields hold now, relying on the flag set by
// OpenOfflineCopy and cleared by Open.
void Frameopen::OpenAgain()
{
    if (m_openingOfflineCopy)
        OpenOfflineCopy();
    else
        Open();
}

bool Frameopen::OfferOfflineCopy(const wxString& message)
{
    // Copies are looked up by the normalised address. With none, false is returned before anything
    // changes, and showing the message is left to the caller; true means the panel shows it.
    const std::vector<OfflineCopy::Kept> copies =
        OfflineCopy::Copies(OfflineCopy::Folder(), NormaliseEmail(m_email->GetValue()));
    if (copies.empty())
        return false;
    // The attempt ends here as it does with the message box alone.
    DropPendingOpen(Properties());
    // Kept as a member because OpenOfflineCopy later takes the path and the date from it.
    m_offeredCopy = copies.front();
    m_offlineMessage->SetLabel(message);
    m_openOfflineCopy->SetLabel(
        wxString::Format(_("Open my offline copy from %s"), OfflineCopy::DateText(m_offeredCopy.m_written)));
    m_offlinePanel->Show();
    GrowToFit();
    m_openOfflineCopy->SetFocus();
    return true;
}

void Frameopen::HideOfflineOffer()
{
    if (!m_offlinePanel->IsShown())
        return;
    m_offlinePanel->Hide();
    m_panel->Layout();
}

void Frameopen::OnOpenOfflineCopy(wxCommandEvent&)
{
    OpenOfflineCopy();
}

void Frameopen::OpenOfflineCopy()
{
    const wxString typed = m_email->GetValue();
    const wxString password = m_password->GetValue();
    // The path is checked as for an online open, with none given, since it comes from the offered
    // copy and not from the data file field.
    if (MarkInputErrors(CheckOpenInput(typed, password, false, wxString())))
        return;
    // Set only once the input has passed, so that OpenAgain comes back here and not to Open.
    m_openingOfflineCopy = true;
    // The remembered data location is kept: the person still works online.
    ReadDataFile(NormaliseEmail(typed), password, m_offeredCopy.m_path,
                 wxString::Format(_("Offline copy of %s"), OfflineCopy::DateText(m_offeredCopy.m_written)));
}

void Frameopen::HandOverData(SecureString data)
{
    // Lending the address of the parameter is enough, because NotifyCaller uses it only during the
    // call.
    NotifyCaller("parsexml", &data);
}

void Frameopen::OpenProgressWindow()
{
    wxGetApp().OpenProgressWindow();
}

void Frameopen::CloseProgressWindow()
{
    wxGetApp().CloseProgressWindow();
}

bool Frameopen::AskYubikeyCode(wxString& code)
{
    Dialogyubikey dialog(wxEmptyString, "yubikey", this);
    // No check for a usable answer is made here: whatever the confirmed prompt holds is returned.
    return AskCode(dialog, code);
}

bool Frameopen::AskMireloCode(bool offline, wxString& code)
{
    Dialogmirelo dialog(wxEmptyString, offline, this);
    return AskCode(dialog, code);
}

FactorAnswer Frameopen::AskSecondFactor(SecondFactor factor, const wxString& username,
                                        const wxString& challenge, wxString& value)
{
    switch (factor)
    {
    // Both kinds share one dialog and differ only in the word passed to it.
    case SecondFactor::Yubikey:
    case SecondFactor::GoogleAuth:
    {
        Dialogyubikey dialog(username, factor == SecondFactor::Yubikey ? "yubikey" : "googleauth", this);
        return AskAnswer(dialog, &Dialogyubikey::IsCodeValid, &Dialogyubikey::GetCode, value);
    }
    case SecondFactor::Mirelo:
    {
        Dialogmirelo dialog(username, false, this);
        return AskAnswer(dialog, &Dialogmirelo::HasCode, &Dialogmirelo::GetCode, value);
    }
    case SecondFactor::Grid:
    {
        // The grid is the only prompt that uses the challenge.
        Dialoggrid dialog(username, challenge, this);
        return AskAnswer(dialog, &Dialoggrid::IsComplete, &Dialoggrid::GetResponse, value);
    }
    }
    // Reached only for a factor without a case above, which then counts as cancelled.
    return FactorAnswer::Cancelled;
}

void Frameopen::Send(wxEVENT& request, const wxString& command)
{
    ThreadSend* pool = wxGetApp().RequestPool();
    // After a successful post the progress window stays open, as the reply is still to come. A
    // missing pool and a refused post both fall through to the failure below.
    if (pool != nullptr && pool->Post(request, command))
        return;
    // A request that never reached the queue gets no reply: end the wait here.
    Error(pool != nullptr, "Frameopen no request pool");
    CloseProgressWindow();
    ShowConnectivityFailure(*this, 2);
}

void Frameopen::ShowMessage(const wxString& message, const wxString& caption, long style)
{
    // Every message here ends the attempt unopened; what it left waiting must not be taken later.
    DropPendingOpen(Properties());
    // Comes after the drop, so nothing is pending while the box waits for an answer.
    Prompts().MessageBox(message, caption, style);
}

void Frameopen::MarkEmailError(const wxString& message)
{
    FormLayout::ShowMarker(m_email, m_emailErrorIcon, m_emailErrorText, message);
    GrowToFit();
}

void Frameopen::MarkPasswordError(const wxString& message)
{
    FormLayout::ShowMarker(m_password, m_passwordErrorIcon, m_passwordErrorText, message);
    GrowToFit();
}

void Frameopen::RememberLogin()
{
    // Reads the fields as they are now, not as they were when the attempt began.
    AddEmail(m_email->GetValue(), m_password->GetValue());
    RewriteDB();
}

bool Frameopen::CapsLockNoticeShown() const
{
    return m_capsLockPanel->IsShown();
}

// Calls the handler directly, without going through the button, so a disabled button would not
// stop it; OnCharHook tests that itself.
void Frameopen::ClickOpen()
{
    wxCommandEvent click(wxEVT_BUTTON, m_open->GetId());
    OnOpen(click);
}

void Frameopen::ClickCancel()
{
    wxCommandEvent click(wxEVT_BUTTON, m_cancel->GetId());
    OnCancel(click);
}

void Frameopen::OnCloseWindow(wxCloseEvent&)
{
    DropPendingOpen(Properties());
    // The event is not skipped, so wx does not destroy the window here; the caller learns of the
    // close through this report.
    NotifyCaller("ok");
}

void Frameopen::OnCancel(wxCommandEvent&)
{
    // Whatever an unfinished attempt left waiting stays out: the previous open remains in place.
    DropPendingOpen(Properties());
    NotifyCaller("ok");
}

void Frameopen::OnOpen(wxCommandEvent&)
{
    Open();
}

// An address without an entry leaves the password field alone, so a typed password survives. The
// event is not used, which lets other methods call this by hand.
void Frameopen::OnEmailSelected(wxCommandEvent&)
{
    auto found = m_passwords.find(m_email->GetValue());
    if (found != m_passwords.end())
        m_password->SetValue(found->second);
}

void Frameopen::OnEmailFocus(wxFocusEvent& event)
{
    FormLayout::HideMarker(m_email, m_emailErrorIcon, m_emailErrorText);
    m_panel->Layout();
    event.Skip();
}

// Keyboard log-in: Tab in the e-mail field goes on to the password (not into the parts of the combo
// box); Enter in either field opens.
void Frameopen::OnCharHook(wxKeyEvent& event)
{
    const wxWindow* focus = wxWindow::FindFocus();
    // On some platforms the focus sits in a text control inside the combo box, so the parent is
    // compared too.
    const bool inEmail = focus != nullptr && (focus == m_email || focus->GetParent() == m_email);
    const bool inPassword = focus == m_password;
    const int key = event.GetKeyCode();
    // Returning without Skip consumes the key. Shift+Tab has a modifier, so it reaches the Skip at
    // the end and moves backwards as usual.
    if (key == WXK_TAB && event.GetModifiers() == wxMOD_NONE && inEmail)
    {
        m_password->SetFocus();
        return;
    }
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && event.GetModifiers() == wxMOD_NONE &&
        (inEmail || inPassword) && m_open->IsEnabled())
    {
        ClickOpen();
        return;
    }
    event.Skip();
}

void Frameopen::OnPasswordFocus(wxFocusEvent& event)
{
    FormLayout::HideMarker(m_password, m_passwordErrorIcon, m_passwordErrorText);
    // The state is read on entry as well, since Caps Lock may have been switched on before any key
    // is pressed here.
    ShowCapsLockNotice(wxGetKeyState(WXK_CAPITAL));
    m_panel->Layout();
    event.Skip();
}

// The notice follows the Caps Lock state while the user types the password.
void Frameopen::OnPasswordChar(wxKeyEvent& event)
{
    bool on = wxGetKeyState(WXK_CAPITAL);
    // While the Caps Lock key itself is handled, the state read is taken as the one before the
    // press and turned round: off becomes on.
    if (event.GetKeyCode() == WXK_CAPITAL)
        on = !on;
    ShowCapsLockNotice(on);
    event.Skip();
}

void Frameopen::OnPickerFocus(wxFocusEvent& event)
{
    FormLayout::HideMarker(m_dataFile, m_fileErrorIcon, m_fileErrorText);
    m_panel->Layout();
    event.Skip();
}

void Frameopen::OnDataFileFocus(wxFocusEvent& event)
{
    OnPickerFocus(event);
}

void Frameopen::OnRemoveEmail(wxCommandEvent&)
{
    int index = FindItem(Items(m_email), m_email->GetValue(), false);
    if (index >= 0)
    {
        // The entry's own spelling is the map key, and it must be read before the deletion, which
        // shifts the indexes.
        m_passwords.erase(m_email->GetString(static_cast<unsigned int>(index)));
        m_email->Delete(static_cast<unsigned int>(index));
        // With entries a and b, removing a selects b, loads its password and stores b as the
        // current address; both fields are blanked only afterwards. An address not in the list is
        // just cleared.
        if (m_email->GetCount() > 0)
            m_email->SetSelection(0);
        wxCommandEvent selected(wxEVT_COMBOBOX);
        OnEmailSelected(selected);
        RewriteDB();
    }
    m_email->SetValue(wxEmptyString);
    m_password->SetValue(wxEmptyString);
}

void Frameopen::OnRemoveDataFile(wxCommandEvent&)
{
    int index = FindItem(Items(m_dataFile), m_dataFile->GetValue(), false);
    if (index >= 0)
    {
        m_dataFile->Delete(static_cast<unsigned int>(index));
        // The next entry is selected before the rewrite so that it becomes the stored choice; the
        // field is emptied last.
        if (m_dataFile->GetCount() > 0)
            m_dataFile->SetSelection(0);
        RewriteDB();
    }
    m_dataFile->SetValue(wxEmptyString);
}

void Frameopen::OnForgotPassword(wxHyperlinkEvent&)
{
    // As the event is not skipped, the link control does not open the page itself, so it opens
    // only once.
    if (!LaunchBrowser(m_forgotPassword->GetURL()))
        Error(false, "LaunchDefaultBrowser failed");
}

void Frameopen::OnOnlineSelected(wxCommandEvent&)
{
    FormLayout::HideMarker(m_dataFile, m_fileErrorIcon, m_fileErrorText);
    m_filePicker->Enable(false);
    // The path stays in the disabled field and is there again when the file choice returns.
    m_dataFile->Enable(false);
    m_removeDataFile->Enable(false);
    m_panel->Layout();
}

void Frameopen::OnFileSelected(wxCommandEvent&)
{
    m_filePicker->Enable(true);
    m_dataFile->Enable(true);
    m_removeDataFile->Enable(true);
}

void Frameopen::OnFilePicked(wxFileDirPickerEvent& event)
{
    FormLayout::HideMarker(m_dataFile, m_fileErrorIcon, m_fileErrorText);
    // The file is to be read, so it must exist already; otherwise the field keeps its text.
    if (wxFileName::FileExists(event.GetPath()))
        m_dataFile->SetValue(event.GetPath());
    m_panel->Layout();
}

void Frameopen::OnRememberEmail(wxCommandEvent&)
{
    // A tick in the password box stays visible while the box is disabled; RewriteDB removes it
    // when the settings are stored.
    m_rememberPassword->Enable(m_rememberEmail->GetValue());
}

void Frameopen::OnRememberPassword(wxCommandEvent&)
{
    if (!m_rememberPassword->GetValue())
        return;
    // The answer becomes the state of the box, so a refusal takes the tick away again. Setting it
    // from code sends no new event.
    m_rememberPassword->SetValue(ConfirmRememberPassword(DataProtection().State()));
}
