// The main window's lock: wiping what was decrypted, the lock screen, and unlocking from the kept data.

#include "ui/main/Frame.h"

#include "crypto/KeyDerivation.h"
#include "crypto/KeySchedules.h"
#include "ground/AppProperties.h"
#include "ground/Diagnostics.h"
#include "platform/SecureBytes.h"
#include "session/Login.h"
#include "ui/app/App.h"
#include "ui/main/ClipboardGuard.h"
#include "ui/main/LockPanel.h"
#include "ui/main/SiteList.h"
#include "vault/SecretText.h"
#include "vault/VaultExport.h"
#include "vault/VaultParser.h"

#include <wx/intl.h>
#include <wx/srchctrl.h>

void Frame::OnMenuLockVault(wxCommandEvent&)
{
    RequestLock();
}

void Frame::OnMenuPreferences(wxCommandEvent&)
{
    if (App* app = RunningApp())
        app->OpenPreferencesWindow();
}

// Marks a lock as wanted and tries it at once. If something must finish first, the request stays
// pending with the dialogs held, and a later LockIfPending carries it out.
void Frame::RequestLock()
{
    if (!m_vaultLock.CanLock())
        return;
    m_lockPending = true;
    if (App* app = RunningApp())
        app->HoldDialogsForLock(true);
    LockIfPending();
}

void Frame::LockIfPending()
{
    App* app = RunningApp();
    if (!m_lockPending || (app != nullptr && app->LockMustWait()))
        return;
    // Cleared before locking, so a call that comes in while LockNow is closing windows does not
    // lock a second time.
    m_lockPending = false;
    LockNow();
    if (app != nullptr)
        app->HoldDialogsForLock(false);
}

void Frame::LockNow()
{
    // Asked again because the vault may have changed while the lock was pending.
    if (!m_vaultLock.CanLock())
        return;
    App* app = RunningApp();
    // The edit and export windows hold a pointer to m_vault, so they are closed before it is
    // emptied.
    const bool discarded = app != nullptr && app->CloseTaskWindowsForLock();

    wxString key = AppProperty::VaultKey.GetOr(wxString());
    // Entries saved since the open are not in the kept data: the lock keeps them as they stand now.
    const bool locked =
        m_vaultLock.Lock(key, m_vaultLock.Stale() ? WriteVaultBody(m_vault, key) : SecureString());
    WipeText(key);
    // The shown vault is wiped only after the lock has its data, since unlocking has nothing else
    // to read the vault from.
    if (!locked)
    {
        Error(false, "The vault could not be locked");
        return;
    }

    if (app != nullptr && app->Clipboard() != nullptr)
        app->Clipboard()->ClearAndForget();
    WipeShownVault();
    EnableCommands(false, false);
    ShowLockScreen(discarded);
}

void Frame::WipeShownVault()
{
    m_toolbar->ToggleTool(IdToolShowPasswords, false);
    m_listsites->Conceal();
    ClearGroups();
    // The rows go before m_vault is replaced below, as they point into its accounts.
    DeleteAllItems();
    ClearDetails();
    m_textnotes->Clear();
    m_panelreprompt->Hide();
    ForgetKeySchedules();
    m_vault = Vault();
    VaultChanged();
    SetStatusText(wxEmptyString, 1);
}

void Frame::ShowLockScreen(bool discarded)
{
    m_panellock->Prepare(m_vaultLock.Email(), discarded);
    // Nothing to reveal while locked.
    m_menubar->Enable(IdMenuRevealPasswords, false);
    m_toolbar->EnableTool(IdToolShowPasswords, false);
    m_splittermain->Hide();
    m_panellock->Show();
    Layout();
    SetStatusText(_("Locked"), 1);
    m_panellock->FocusPassword();
    // Sets the focus once more after the pending events, which may still move it elsewhere.
    CallAfter([this] { m_panellock->FocusPassword(); });
}

void Frame::HideLockScreen()
{
    if (!m_panellock->IsShown())
        return;
    m_panellock->Hide();
    m_menubar->Enable(IdMenuRevealPasswords, true);
    m_toolbar->EnableTool(IdToolShowPasswords, true);
    m_splittermain->Show();
    Layout();
}

void Frame::UnlockWith(const wxString& password)
{
    if (!m_vaultLock.Locked())
        return;
    m_panellock->SetBusy(true);
    // The key is derived as it was for the locked vault, whatever another open has set since.
    SetIterationCount(m_vaultLock.Iterations());
    // A vault from the service gets its login hash back too: a lost reply is settled by reading it again.
    DeriveKeys(this, m_vaultLock.Email(), password, m_vaultLock.Editing(),
               [this](DerivedKeys& keys) { FinishUnlock(keys.keyText, keys.hash); });
}

void Frame::FinishUnlock(const wxString& keyText, const wxString& passwordHash)
{
    // Another vault may have been opened meanwhile ("Log in as someone else").
    if (!m_vaultLock.Locked())
        return;
    if (keyText.empty() || !m_vaultLock.KeyMatches(keyText))
    {
        m_panellock->ShowError(WrongPasswordText());
        return;
    }
    Vault vault;
    if (!ParseXml(m_vaultLock.Data(), keyText, vault))
    {
        m_panellock->ShowError(_("Your vault could not be read again.\nPlease log in again."));
        return;
    }
    m_vaultLock.Unlocked(keyText, passwordHash);
    const bool editing = m_vaultLock.Editing();
    ShowVault(std::move(vault));
    EnableCommands(true, editing);
    ShowOpenedAs(m_vaultLock.Email(), m_openNotice);
}
