#include "ui/dialogs/Frameexport.h"

#include "crypto/KeyDerivation.h"
#include "ground/AppProperties.h"
#include "ground/FileHelpers.h"
#include "ground/PropertyStore.h"
#include "ground/UserPrompts.h"
#include "messaging/Replies.h"
#include "platform/DataProtection.h"
#include "platform/UserDirs.h"
#include "session/ExportRules.h"
#include "session/ExportVerification.h"
#include "session/RememberPassword.h"
#include "session/SettingsRegistry.h"
#include "ui/FormLayout.h"
#include "ui/app/App.h"
#include "vault/Vault.h"

#include <wx/filename.h>
#include <wx/msgdlg.h>

namespace
{
// The radio buttons' default files, in the documents folder (there are no drive letters here).
wxString DefaultExportPath(const char* name)
{
    return UserDirs::DocumentsDir() + wxFileName::GetPathSeparator() + name;
}
} // namespace

Frameexport::Frameexport(const wxEVENT& request, const Vault* vault)
    : FBframeexport(TaskWindowParent()), m_request(request), m_vault(vault), m_receiver(this)
{
    SetId(ReceiverExport);
    Bind(wxEVT_BRIMEL, &Frameexport::OnReply, this, ReceiverExport);

    const bool rememberPass = Setting::RememberExportPassword.Get();
    const bool rememberLocation = Setting::RememberExportLocation.Get();
    const wxString exportType = Setting::ExportType.Get();

    ClearPasswordMarker();
    ClearLocationMarker();
    if (rememberPass)
        m_textPassword->SetValue(Setting::ExportPassword.Get());
    if (exportType == "enc")
        m_radioEncrypted->SetValue(true);
    else if (exportType == "csv")
        m_radioCsv->SetValue(true);

    const ExportLocations locations =
        InitialExportLocations(Setting::ExportFiles.GetAll(), Setting::ExportFileSelection.Get(),
                               rememberLocation ? "1" : "0", exportType, UserDirs::DocumentsDir());
    for (const wxString& candidate : locations.m_candidates)
        m_comboLocation->Append(candidate);
    if (!locations.m_candidates.empty())
        m_pickerLocation->SetPath(locations.m_candidates.front());
    if (!locations.m_selected.empty())
    {
        m_pickerLocation->SetPath(locations.m_selected);
        m_comboLocation->SetValue(locations.m_selected);
    }
    m_checkRememberPassword->SetValue(rememberPass);
    m_checkRememberLocation->SetValue(rememberLocation);
    m_panelCapsLock->Hide();
    m_panel->Layout();
}

Frameexport::~Frameexport()
{
    Unbind(wxEVT_BRIMEL, &Frameexport::OnReply, this, ReceiverExport);
}

void Frameexport::OnReply(wxEVENT& event)
{
    // Nothing is ever answered to this window; the command is read and dropped.
    event.GetString("cmd");
}

void Frameexport::ClearPasswordMarker()
{
    FormLayout::HideMarker(m_textPassword, m_iconPasswordError, m_textPasswordError);
}

void Frameexport::ClearLocationMarker()
{
    FormLayout::HideMarker(m_comboLocation, m_iconLocationError, m_textLocationError);
}

void Frameexport::OnExport(wxCommandEvent&)
{
    const wxString password = m_textPassword->GetValue();
    const bool encrypted = m_radioEncrypted->GetValue();
    const ExportCheck check = CheckExport(password, AppProperty::Email.Get(), AppProperty::VaultKey.Get(),
                                          m_comboLocation->GetValue(), encrypted);
    bool success = true;
    if (!check.m_passwordMessage.empty())
    {
        FormLayout::ShowMarker(m_textPassword, m_iconPasswordError, m_textPasswordError,
                               check.m_passwordMessage);
        success = false;
    }
    if (!check.m_locationMessage.empty())
    {
        FormLayout::ShowMarker(m_comboLocation, m_iconLocationError, m_textLocationError,
                               check.m_locationMessage);
        success = false;
    }
    const wxString path = check.m_path;
    if (path != m_comboLocation->GetValue())
        m_comboLocation->SetValue(path);
    if (wxFileName::FileExists(path))
    {
        const wxString message =
            wxString::Format(_("The file %s already exists.\nAre you sure you would like to replace it?"),
                             wxFileName(path).GetFullName());
        if (Prompts().MessageBox(message, _("Replace Existing File?"), wxOK | wxCANCEL | wxICON_WARNING) !=
            wxOK)
            success = false;
    }
    if (!success)
    {
        for (wxWindow* w :
             std::initializer_list<wxWindow*>{m_radioEncrypted, m_radioCsv, m_textEncrypted, m_textCsv})
            w->Refresh();
        m_panel->Layout();
        return;
    }

    wxGetApp().OpenProgressWindow();
    if (!encrypted)
    {
        RememberLocation(path);
        RewriteExportDB();
        NotifyCaller("exportcsv", path);
        return;
    }
    static const Vault empty;
    // The file is opened again and compared with the vault before it counts as written.
    const CheckedWrite write = WriteVerifiedExport(path, m_vault != nullptr ? *m_vault : empty,
                                                   AppProperty::VaultKey.Get(), IterationCount(), true);
    if (!write.m_written)
    {
        wxGetApp().CloseProgressWindow();
        const ExportFailure failure = ExportFailureMessage(path, write);
        Prompts().MessageBox(failure.m_text, failure.m_caption, wxOK | wxICON_ERROR);
        return;
    }
    RememberLocation(path);
    RewriteExportDB();
    NotifyCaller("exportsuccess");
}

// Entries are compared without regard to case: with "Backup.xml" in the list, "backup.xml" adds
// nothing and the first spelling stays.
void Frameexport::RememberLocation(const wxString& path)
{
    for (unsigned i = 0; i < m_comboLocation->GetCount(); ++i)
        if (m_comboLocation->GetString(i).IsSameAs(path, false))
            return;
    m_comboLocation->Append(path);
}

void Frameexport::DiscardInput()
{
    m_textPassword->Clear();
}

void Frameexport::RewriteExportDB()
{
    ClearSettings(Setting::ExportWindowKeys);
    const bool rememberPassword =
        m_checkRememberPassword->GetValue() && PasswordsCanBeRemembered(DataProtection().State());
    const bool rememberLocation = m_checkRememberLocation->GetValue();
    Setting::RememberExportPassword.Set(rememberPassword);
    Setting::RememberExportLocation.Set(rememberLocation);
    if (rememberPassword)
        Setting::ExportPassword.Set(m_textPassword->GetValue());
    if (rememberLocation)
    {
        if (m_radioEncrypted->GetValue())
            Setting::ExportType.Set("enc");
        else if (m_radioCsv->GetValue())
            Setting::ExportType.Set("csv");
        const wxString current = m_comboLocation->GetValue();
        bool shown = false;
        for (unsigned i = 0; i < m_comboLocation->GetCount(); ++i)
        {
            Setting::ExportFiles.Add(m_comboLocation->GetString(i));
            shown = shown || m_comboLocation->GetString(i) == current;
        }
        if (shown)
            Setting::ExportFileSelection.Set(current);
    }
    Settings().Save();
}

// The event is neither skipped nor answered with Destroy, so the window does not go away by itself
// here; the caller is only told "ok".
void Frameexport::OnCloseWindow(wxCloseEvent&)
{
    NotifyCaller("ok");
}

void Frameexport::OnCancel(wxCommandEvent&)
{
    NotifyCaller("ok");
}

void Frameexport::OnEncryptedSelected(wxCommandEvent& event)
{
    // A path with the right ending is kept, so "out.xml" survives. For "out.csv" the whole path,
    // folder included, is replaced by the default.
    if (!m_comboLocation->GetValue().EndsWith("xml"))
        m_comboLocation->SetValue(DefaultExportPath("korvatin_backup_kvs.xml"));
    event.Skip();
}

void Frameexport::OnCsvSelected(wxCommandEvent& event)
{
    if (!m_comboLocation->GetValue().EndsWith("csv"))
        m_comboLocation->SetValue(DefaultExportPath("korvatin_backup_kvs.csv"));
    event.Skip();
}

void Frameexport::OnPasswordFocus(wxFocusEvent& event)
{
    ClearPasswordMarker();
    // Focus events are passed on because the native control needs them for its own focus handling.
    event.Skip();
}

void Frameexport::OnLocationFocus(wxFocusEvent& event)
{
    ClearLocationMarker();
    event.Skip();
}

void Frameexport::OnPickerFocus(wxFocusEvent& event)
{
    ClearLocationMarker();
    event.Skip();
}

void Frameexport::OnRemoveLocation(wxCommandEvent&)
{
    const int found = m_comboLocation->FindString(m_comboLocation->GetValue(), true);
    // With entries a and b, removing a selects b, stores b as list and selection, and then blanks
    // the field. Text that is not in the list is only cleared, and the settings stay untouched.
    if (found != wxNOT_FOUND)
    {
        m_comboLocation->Delete(static_cast<unsigned>(found));
        // The item selected now is the choice remembered; the field is emptied only afterwards.
        if (m_comboLocation->GetCount() > 0)
            m_comboLocation->SetSelection(0);
        RewriteExportDB();
    }
    m_comboLocation->SetValue(wxEmptyString);
}

void Frameexport::OnLocationPicked(wxFileDirPickerEvent& event)
{
    ClearLocationMarker();
    // Only the folder has to exist, since the export creates the file. Otherwise the field keeps
    // its text.
    if (ExportFolderExists(event.GetPath()))
        m_comboLocation->SetValue(event.GetPath());
}

void Frameexport::OnRememberPassword(wxCommandEvent& event)
{
    // Only ticking needs the question; its answer becomes the new state of the box. Unticking
    // passes straight through.
    if (m_checkRememberPassword->GetValue())
        m_checkRememberPassword->SetValue(ConfirmRememberPassword(DataProtection().State()));
    event.Skip();
}

// Without a callback to answer, this does nothing. The path is attached only when given, which
// here is the CSV case.
void Frameexport::NotifyCaller(const wxString& action, const wxString& path)
{
    if (!CanReply(m_request, "_callbackdone"))
        return;
    wxEVENT reply = NewReply(m_request);
    reply.SetString("action", action);
    if (!path.empty())
        reply.SetString("filepath", path);
    SendReply(m_request, reply, "_callbackdone");
}
