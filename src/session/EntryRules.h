#pragma once

#include "vault/ListModel.h"
#include "vault/Search.h"
#include "vault/Vault.h"

#include <vector>

#include <wx/string.h>

// Decisions of the main window's search history, copy and delete commands (the search itself is in
// vault/Search.h), kept free of windows so that they run headless. wxBase only.

// ---- search history (top first, at most HistoryLimit entries, no duplicates)

constexpr std::size_t HistoryLimit = 10;

// Puts `text` at the top: an equal entry moves up, a full history drops its oldest entry.
void HistoryEnter(std::vector<wxString>& history, const wxString& text);
// Removes the entry equal to `text`, if there is one.
void HistoryRemove(std::vector<wxString>& history, const wxString& text);
// The menu label that shows `text` as typed: "&" would mark a mnemonic and a tab would start an
// accelerator, so "&" is doubled and a tab shown as a space.
wxString MenuLabelFor(const wxString& text);

// ---- reprompts and copying

// The reprompt rule of Edit and Delete: a protected entry, or a secure note / web site while the
// vault asks for a reprompt before editing or deleting any of them.
bool NeedsEntryReprompt(const Account& account, const Vault& vault);

// Whether copying `field` ("password" or "extra") of the account asks for the master password while
// passwords are masked.
bool NeedsCopyReprompt(const Account& account, AttributeName field, const Vault& vault);

// The value of `field` that a copy takes: "username" and "password" through the account functions,
// "url" the application name or url, anything else the attribute of that name.
wxString CopyFieldValue(const Account& account, AttributeName field);

// The copied text of several rows: values joined by line feeds, but a line feed is only added once
// text has been collected (an empty first value adds nothing).
wxString JoinCopyText(const std::vector<wxString>& values);

// The confirmation text of a copy: passwords are never shown; other text is cut after 400
// characters. It ends with when the clipboard is cleared: in `clearSeconds`, said in whole minutes
// where they are whole.
wxString CopyConfirmation(const wxString& text, bool password, long clearSeconds);

// ---- delete

struct DeletePlan
{
    enum class Outcome
    {
        Ready,
        NothingSelected,
        ReadOnlyFolder, // an entry lies in a read-only shared folder
        Mixed,          // shared and non-shared entries, or two shared folders
    };
    Outcome m_outcome = Outcome::NothingSelected;
    wxString m_ids;            // "aid" or "app"+"appaid", joined by ","
    wxString m_sharedFolderId; // empty when the entries are not in a shared folder
    bool m_reprompt = false;
};

// The delete request for the selected accounts, in row order.
DeletePlan PlanDelete(const Vault& vault, const std::vector<const Account*>& accounts);

// Removes from `vault` the first account for each comma-separated id of a confirmed delete ("app"
// and an application id, else an account id); ids that match nothing are passed over. Returns the
// number removed.
std::size_t RemoveDeletedAccounts(Vault& vault, const wxString& ids);

// ---- clipboard

// Whether the clear timer may clear the clipboard: the clear delay has passed since the copy and the
// clipboard still holds exactly the text copied last.
bool ClipboardClearDue(long long copySeconds, long long nowSeconds, long long delaySeconds);
bool ClipboardHoldsOurText(bool hasText, const wxString& clipboardText, const wxString& lastCopied);

// ---- master password reprompt

// Asks for the master password and checks it against the logged-in key ("email", "keyhex"). A wrong
// password shows an error; false for that and for Cancel.
bool PromptMasterPassword();
