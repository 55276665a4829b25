/*
 * Decides what the history, copy, delete and clipboard commands may do, from values passed in and
 * without keeping state between calls. A delete runs in two halves that share one id format:
 * PlanDelete turns the selected accounts into a comma-separated list or a refusal, and
 * RemoveDeletedAccounts takes such a list apart and erases the matching accounts from the vault.
 * The reprompt rules answer yes or no without asking anything; the asking and checking is done by
 * PromptMasterPassword.
 */
#include "session/EntryRules.h"

#include "crypto/KeyDerivation.h"
#include "ground/AppProperties.h"
#include "ground/UserPrompts.h"
#include "vault/ListModel.h"
#include "vault/SecretText.h"

#include <algorithm>

#include <wx/intl.h>

namespace
{
constexpr AttributeName KeyAppaid = KnownAttribute::Appaid;
constexpr AttributeName KeySharefolderid = KnownAttribute::Sharefolderid;

// Clears the attributes at three levels: the account, its field groups and the fields in each
// group, which themselves stay in their containers.
void WipeAccountTexts(Account& account)
{
    account.m_attributes.Clear();
    for (FieldGroup& group : account.m_fieldGroups)
    {
        group.m_attributes.Clear();
        for (Attributes& field : group.m_fields)
            field.Clear();
    }
}

// Compares every character, so the time taken does not tell how much of the key matched.
bool SameText(const wxString& a, const wxString& b)
{
    if (a.length() != b.length())
        return false;
    // OR keeps each differing bit: "ab" against "ac" leaves 0x62 ^ 0x63 = 1. An early exit from
    // the loop would make the time depend on the match.
    unsigned difference = 0;
    for (std::size_t i = 0; i < a.length(); ++i)
        difference |= static_cast<unsigned>(a[i].GetValue() ^ b[i].GetValue());
    return difference == 0;
}
} // namespace

void HistoryEnter(std::vector<wxString>& history, const wxString& text)
{
    if (text.empty())
        return;
    // Removing first means that re-entering a known text costs no other entry: a full list of 10
    // is already down to 9. A new text cuts it to 9 before the insert. `text` must not refer to an
    // element of `history`, since the removal shifts the elements.
    HistoryRemove(history, text);
    if (history.size() >= HistoryLimit)
        history.resize(HistoryLimit - 1);
    history.insert(history.begin(), text);
}

void HistoryRemove(std::vector<wxString>& history, const wxString& text)
{
    auto found = std::find(history.begin(), history.end(), text);
    if (found != history.end())
        history.erase(found);
}

bool NeedsEntryReprompt(const Account& account, const Vault& vault)
{
    if (IsProtected(account))
        return true;
    // An unprotected entry whose sn is neither "1" nor "0" needs no reprompt.
    const wxString& sn = account.m_attributes.GetText(KnownAttribute::Sn);
    if (sn == wxString("1"))
        return vault.SecurityPrompt(3);
    if (sn == wxString("0"))
        return vault.SecurityPrompt(2);
    return false;
}

bool NeedsCopyReprompt(const Account& account, AttributeName field, const Vault& vault)
{
    if (field == KnownAttribute::Password && vault.SecurityPrompt(4))
        return true;
    if (field == KnownAttribute::Password || field == KnownAttribute::Extra)
        return IsProtected(account);
    return false;
}

wxString CopyFieldValue(const Account& account, AttributeName field)
{
    if (field == KnownAttribute::Username)
        return TextFromUtf8(GetAccountUsername(account));
    if (field == KnownAttribute::Password)
        return TextFromUtf8(GetAccountPassword(account));
    if (field == KnownAttribute::Url)
        return TextFromUtf8(AccountUrl(account));
    return account.m_attributes.GetText(field);
}

wxString JoinCopyText(const std::vector<wxString>& values)
{
    wxString text;
    for (const wxString& value : values)
    {
        // Tests the collected text, not the position: "", "a", "", "b" gives "a\n\nb", so later
        // empty values still take a line.
        if (!text.empty())
            text += "\n";
        text += value;
    }
    return text;
}

wxString CopyConfirmation(const wxString& text, bool password, long clearSeconds)
{
    wxString message;
    if (password)
        message = _("The selected Passwords were copied to the clipboard.");
    else
    {
        wxString shown = text;
        if (shown.length() > 400)
            shown = shown.Left(400) + _("\n\n...not all text is shown");
        message =
            wxString::Format(_("The following selected values were copied to the clipboard:\n\n%s"), shown);
    }
    // 120 reads as 2 minutes, 90 as 90 seconds. The number is passed twice, to choose the plural
    // form and to be printed.
    const wxString when =
        clearSeconds % 60 == 0
            ? wxString::Format(
                  wxPLURAL("Your data will be automatically cleared from the clipboard in %ld minute.",
                           "Your data will be automatically cleared from the clipboard in %ld minutes.",
                           clearSeconds / 60),
                  clearSeconds / 60)
            : wxString::Format(
                  wxPLURAL("Your data will be automatically cleared from the clipboard in %ld second.",
                           "Your data will be automatically cleared from the clipboard in %ld seconds.",
                           clearSeconds),
                  clearSeconds);
    return message + "\n\n" + when;
}

DeletePlan PlanDelete(const Vault& vault, const std::vector<const Account*>& accounts)
{
    DeletePlan plan;
    // Needed beside the plan's folder id, because an empty id cannot tell "no account yet" from "a
    // non-shared account came before". With both, a mix is found in either order.
    bool nonSharedSeen = false;
    bool any = false;
    for (const Account* account : accounts)
    {
        if (account == nullptr)
            continue;
        any = true;
        const Attributes& attributes = account->m_attributes;
        if (attributes.Has(KeySharefolderid))
        {
            const wxString& folder = attributes.GetText(KeySharefolderid);
            auto share = std::find_if(vault.m_shares.begin(), vault.m_shares.end(),
                                      [&folder](const Share& s) { return s.m_id == folder; });
            // A refusal returns a fresh plan, so the ids gathered so far are dropped. A folder id
            // that matches no share does not count as read-only.
            if (share != vault.m_shares.end() && share->m_readOnly)
                return DeletePlan{DeletePlan::Outcome::ReadOnlyFolder, {}, {}, false};
            if (nonSharedSeen || (!plan.m_sharedFolderId.empty() && plan.m_sharedFolderId != folder))
                return DeletePlan{DeletePlan::Outcome::Mixed, {}, {}, false};
            plan.m_sharedFolderId = folder;
        }
        else
        {
            if (!plan.m_sharedFolderId.empty())
                return DeletePlan{DeletePlan::Outcome::Mixed, {}, {}, false};
            nonSharedSeen = true;
        }
        if (NeedsEntryReprompt(*account, vault))
            plan.m_reprompt = true;
        if (!plan.m_ids.empty())
            plan.m_ids += ",";
        plan.m_ids += account->m_application ? "app" + attributes.GetText(KeyAppaid)
                                             : attributes.GetText(EntryIdName(*account));
    }
    plan.m_outcome = any ? DeletePlan::Outcome::Ready : DeletePlan::Outcome::NothingSelected;
    return plan;
}

std::size_t RemoveDeletedAccounts(Vault& vault, const wxString& ids)
{
    std::size_t removed = 0;
    wxString rest = ids;
    // "12,app7" is taken as account "12", then application "7". The loop ends after the piece that
    // has no comma behind it; empty pieces are skipped, so an empty list removes nothing.
    while (true)
    {
        wxString piece = rest.BeforeFirst(',');
        bool application = piece.StartsWith("app");
        wxString id = application ? piece.Mid(3) : piece;
        if (!piece.empty())
        {
            auto found = std::find_if(vault.m_accounts.begin(), vault.m_accounts.end(),
                                      [&](const Account& a) {
                                          // The kind must match as well as the id, so "app7" does
                                          // not remove an account whose id is 7.
                                          return a.m_application == application && HasEntryId(a) &&
                                                 a.m_attributes.GetText(EntryIdName(a)) == id;
                                      });
            if (found != vault.m_accounts.end())
            {
                WipeAccountTexts(*found);
                vault.m_accounts.erase(found);
                ++removed;
            }
        }
        if (rest.Find(',') == wxNOT_FOUND)
            break;
        rest = rest.AfterFirst(',');
    }
    return removed;
}

bool ClipboardClearDue(long long copySeconds, long long nowSeconds, long long delaySeconds)
{
    // With a copy at 100 and a delay of 60, 159 is too early and 160 is due.
    return nowSeconds - copySeconds >= delaySeconds;
}

bool ClipboardHoldsOurText(bool hasText, const wxString& clipboardText, const wxString& lastCopied)
{
    // Without the empty check, an empty clipboard text would match when nothing has been copied.
    return hasText && !lastCopied.empty() && clipboardText == lastCopied;
}

bool PromptMasterPassword()
{
    wxString password;
    if (!Prompts().AskPassword(_("Please Enter Your Korvatin Master Password"),
                               _("This Action Requires a Password Reprompt"), password))
        return false;
    wxString key = DeriveKeyHex(AppProperty::Email.Get(), password);
    WipeText(password);
    wxString expected = AppProperty::VaultKey.Get();
    // SameText finds two empty texts equal, so an empty derived key has to be refused first. Both
    // keys are wiped before the message box opens and waits for the user.
    bool same = !key.empty() && SameText(key, expected);
    WipeText(key);
    WipeText(expected);
    if (same)
        return true;
    Prompts().MessageBox(_("The Entered Korvatin Master Password Is Incorrect.\n\nPlease try again."),
                         _("The Korvatin Master Password you entered is not correct."), wxOK | wxICON_ERROR);
    return false;
}

wxString MenuLabelFor(const wxString& text)
{
    wxString label;
    for (wxUniChar c : text)
    {
        if (c == '&')
            label += "&&";
        else if (c == '\t')
            label += ' ';
        else
            label += c;
    }
    return label;
}
