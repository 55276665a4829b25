#pragma once

#include "vault/Vault.h"

#include <map>
#include <vector>

#include <wx/string.h>

// Saving one entry to the service: where it may go (shared-folder rules), how the editor's input lands
// in the record, the parameters of the "update" and "uploadaccounts" requests, and how a confirmed
// change is applied to the record list.

using RequestParams = std::map<wxString, wxString>;

// What the editor's input holds when OK is pressed.
struct EditInput
{
    wxString m_name;
    wxString m_url; // the application name for applications
    wxString m_group;
    wxString m_username;
    wxString m_password;
    wxString m_notes;
    bool m_favorite = false;
    bool m_neverAutofill = false;
    bool m_autologin = false;
    bool m_pwprotect = false;

    bool operator==(const EditInput&) const = default;
};

enum class SaveKind
{
    Refused, // m_message says why
    Update,  // "update"
    Upload,  // "uploadaccounts": an existing entry moves into a shared folder
};

struct SaveDecision
{
    SaveKind m_kind = SaveKind::Refused;
    wxString m_message;                // the refusal
    std::vector<wxString> m_questions; // asked in order before an upload; all must be confirmed
    wxString m_key;                    // K: the vault key or the target folder's key
    wxString m_group;                  // P: the group value sent
    wxString m_folder;                 // S: the target folder id, or empty
};

// Decides where the entry `record` goes when saved under `name` and group text `group`.
SaveDecision DecideSave(const Account& record, const wxString& name, const wxString& group,
                        const std::vector<Share>& shares, const wxString& vaultKey);

// Copies the editor's input into the record (forms that held the old user name or password follow); an
// empty group becomes NoGroupName, as the parsers read it.
// `folder` is the target folder id or empty.
void CopyInputToRecord(Account& record, const EditInput& input, const wxString& folder);

// "update" for a site, a note or an application.
RequestParams BuildUpdateRequest(const Account& record, const wxString& key, const wxString& group,
                                 const wxString& folder);

// "uploadaccounts" moving (or copying) an existing entry into the folder `folder` with its key `key`.
// `serverUsername` is the log-in name, or "unknown" when the session has none.
RequestParams BuildUploadRequest(const Account& record, const wxString& key, const wxString& group,
                                 const wxString& folder, const wxString& serverUsername);

// The confirmed "update": the record (with "newsharefolderid" made its "sharefolderid") replaces the
// records of the same id, or joins the list as a new entry with the id `rowAid`. Returns the record as
// it now stands in the list, modified at `confirmedAt` (seconds since 1970, the confirmation's time).
Account ApplyUpdateAck(Vault& records, Account record, const wxString& rowAid, long long confirmedAt);

// The confirmed "uploadaccounts": the moved entry leaves the list (a copy keeps it) and the record
// joins with the id `rowAid`, modified at `confirmedAt`.
Account ApplyUploadAck(Vault& records, Account record, const wxString& rowAid, long long confirmedAt);

// The sorted distinct non-empty groups of the records, for the editor's group list.
std::vector<wxString> CollectGroups(const Vault& records);
