/*
 * Decides from the keyring's state whether a password can be remembered, and gets the person's
 * consent. The state is tested before the question is put, so a refusing keyring leads to a
 * warning and false without asking about the risk.
 */
#include "session/RememberPassword.h"

#include "ground/UserPrompts.h"

#include <wx/intl.h>

bool PasswordsCanBeRemembered(DataProtection::KeyState keyState)
{
    return keyState != DataProtection::KeyState::Refused;
}

bool ConfirmRememberPassword(DataProtection::KeyState keyState)
{
    if (!PasswordsCanBeRemembered(keyState))
    {
        Prompts().MessageBox(_("Your password cannot be remembered now: the desktop keyring is locked or "
                               "refused access. Unlock the keyring and open Brimel again."),
                             _("Password Not Remembered"), wxOK | wxICON_WARNING);
        return false;
    }
    int answer =
        Prompts().MessageBox(_("Are you sure you would like to have your password remembered?\nDoing so "
                               "will significantly reduce the security of your data."),
                             _("Are You Sure?"), wxOK | wxCANCEL | wxICON_WARNING);
    // Any answer other than wxOK counts as no.
    return answer == wxOK;
}
