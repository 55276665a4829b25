/*
 * Takes an edited entry from the editor's input to the service and back into the vault. DecideSave
 * settles the key, folder, group and kind of save; CopyInputToRecord writes the input into the
 * record and notes the target folder in Newsharefolderid. The two Build functions read that
 * record, so the input must be copied first. The matching Apply function, called once the service
 * has confirmed, turns Newsharefolderid into Sharefolderid and changes the vault. CollectGroups
 * lists the group names in use.
 */
#include "vault/Upload.h"

#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "vault/SecretText.h"

#include <algorithm>

#include <wx/intl.h>

namespace
{
// Key and text both go in as UTF-8, so a name outside ASCII encrypts to the same bytes on each
// platform.
wxString Enc(const wxString& key, const wxString& text)
{
    const std::string bytes = text.utf8_string();
    return wxString::FromUTF8(Encrypt(key.utf8_string(), bytes));
}

// Codes the UTF-8 bytes, not the characters: "http" becomes "68747470".
wxString Hex(const wxString& text)
{
    return wxString::FromUTF8(bin2hex(text.utf8_string()));
}

// Returns a copy, so the result stays good when the record's attribute is set afterwards.
wxString Attr(const Account& record, AttributeName name)
{
    return record.m_attributes.GetText(name);
}

// The request parameter that carries the attribute `name` under its own name.
wxString ParamName(AttributeName name)
{
    return TextFromUtf8(name.Text());
}

// Works like a checkbox in a web form: a flag that is not "1" leaves the parameter out altogether,
// and no "off" or "0" is sent.
void SetOn(RequestParams& params, const Account& record, KnownAttribute name)
{
    if (Attr(record, name) == "1")
        params[ParamName(name)] = "on";
}

// A record without the attribute, such as a new entry that has no id yet, sends "0".
wxString IdOrZero(const Account& record, AttributeName name)
{
    return record.m_attributes.Has(name) ? Attr(record, name) : wxString("0");
}

// The empty list is static because a reference is returned; a local one would be gone by the time
// the caller reads it.
const std::vector<Attributes>& FirstFormFields(const Account& record)
{
    static const std::vector<Attributes> none;
    return record.m_fieldGroups.empty() ? none : record.m_fieldGroups.front().m_fields;
}

// Typed-in values are encrypted. A checkbox or radio button sends its value with its state behind
// it: "yes" becomes "yes-1" when checked and "yes-0" when not. Other types go out as they are.
wxString SiteFieldValue(const wxString& key, const Attributes& field)
{
    const wxString& type = field.GetText(KnownAttribute::Type);
    const wxString& value = field.GetText(KnownAttribute::Value);
    if (type == "text" || type == "email" || type == "password" || type == "textarea" || type == "hidden")
        return Enc(key, value);
    if (type == "checkbox" || type == "radio")
        return value + (field.GetText(KnownAttribute::Checked) == "1" ? "-1" : "-0");
    return value;
}

// Fills in nothing but the message; key, folder, group, questions and kind keep their initial
// values.
SaveDecision Refuse(const wxString& message)
{
    SaveDecision decision;
    decision.m_message = message;
    return decision;
}

} // namespace

// Works out the target from the group's first part: when it is the name of a shared folder, the
// entry goes there under that folder's key, otherwise it stays personal under the vault key. A
// refusal comes back as a message, and nothing is changed or asked here.
SaveDecision DecideSave(const Account& record, const wxString& name, const wxString& group,
                        const std::vector<Share>& shares, const wxString& vaultKey)
{
    if (name.empty())
        return Refuse(_("You must enter a name."));
    const wxString current = Attr(record, KnownAttribute::Sharefolderid);
    // A group without a backslash gives the whole text, so the bare name of a folder selects that
    // folder too.
    const wxString top = group.BeforeFirst('\\');
    SaveDecision decision;
    decision.m_key = vaultKey;
    decision.m_group = group;
    for (const Share& share : shares)
    {
        // Stands before the test for a missing key, so an entry in a read-only folder is refused
        // even when that folder's key could not be obtained.
        if (share.m_id == current && share.m_readOnly)
            return Refuse(_("Sorry, this shared folder is read-only."));
        // A folder whose key could not be obtained (the placeholder has no name either) takes nothing.
        if (share.m_key.empty())
            continue;
        if (share.m_name == top)
        {
            if (share.m_readOnly)
                return Refuse(_("Sorry, this shared folder is read-only."));
            decision.m_folder = share.m_id;
            decision.m_key = share.m_key;
            // Drops the folder name and the backslash: "Team\Mail\Old" in the folder "Team" leaves
            // "Mail\Old". For plain "Team" the start lies past the end, and Mid gives an empty
            // group.
            decision.m_group = group.Mid(share.m_name.length() + 1);
            // Leaving early may skip the read-only test of the entry's current folder, but the
            // target then differs from that folder and the move is refused below.
            break;
        }
    }
    // Done after the folder name is cut off, so "(none)" inside a shared folder becomes the empty
    // group as well.
    if (decision.m_group == _("(none)"))
        decision.m_group.clear();
    // An entry already in a shared folder can be saved only into the same one. Past this block, a
    // target that differs from the current folder means the entry was personal.
    if (!current.empty())
    {
        if (decision.m_folder.empty())
            return Refuse(
                _("ERROR: You are not allowed to move sites out of shared folders. Delete is the only "
                  "supported operation."));
        if (decision.m_folder != current)
            return Refuse(_("ERROR: Moving sites between shared folders is currently not supported."));
    }
    // The loop passes over folders without a key, so this catches a personal entry whose vault key
    // is empty.
    if (decision.m_key.empty())
        return Refuse(_("Sorry, this entry cannot be saved: its encryption key is not available."));
    const bool existing = HasEntryId(record);
    const bool individual = Attr(record, KnownAttribute::Individualshare) == "1";
    // Only an existing personal entry that goes into a shared folder is uploaded. A new entry made
    // directly in a folder is an update, as is an edit within one.
    if (existing && !decision.m_folder.empty() && decision.m_folder != current)
    {
        // An id other than "0" in Sharedfromaid refuses the move; an empty one or "0" lets it go
        // on to the questions.
        const wxString& from = Attr(record, KnownAttribute::Sharedfromaid);
        if (individual && from != "0" && !from.empty())
            return Refuse(_("You cannot move individually shared sites into a shared folder."));
        // Questions are collected for the caller to put. An individually shared entry gets both,
        // the second because its original stays: BuildUploadRequest then sends no "todelete".
        decision.m_questions.push_back(
            _("You are moving sites to a shared folder. This will potentially make them "
              "available to others.\n\nAre you sure you would like to continue?"));
        if (individual)
            decision.m_questions.push_back(
                _("A site that has been previously shared cannot be moved to a shared "
                  "folder.\n\nWould you like to make a copy?"));
        decision.m_kind = SaveKind::Upload;
        return decision;
    }
    decision.m_kind = SaveKind::Update;
    return decision;
}

// Changes only the record it is given; the vault's own entry is replaced by the Apply functions.
void CopyInputToRecord(Account& record, const EditInput& input, const wxString& folder)
{
    Attributes& a = record.m_attributes;
    // Read before the address is overwritten, so the kind is that of the entry as it was.
    const EntryKind kind = GetEntryKind(record);
    a.Set(KnownAttribute::Name, input.m_name);
    if (record.m_application)
        a.Set(KnownAttribute::Appname, input.m_url);
    else
        a.Set(KnownAttribute::Url, kind == EntryKind::SecureNote ? wxString("http://sn") : input.m_url);
    // An empty group reads back from the service as "(none)", and is shown so at once.
    a.Set(KnownAttribute::Group, input.m_group.empty() ? NoGroupName() : input.m_group);

    // Copied before the new values are set, because the form fields below are recognised by the
    // old ones.
    const wxString oldUsername = Attr(record, KnownAttribute::Username);
    const wxString oldPassword = Attr(record, KnownAttribute::Password);
    if (!record.m_fieldGroups.empty())
    {
        // With the old user name "ann" and the new one "bob", a text field holding "ann" becomes
        // "bob", while one holding "London" stays. Password fields are compared with the old
        // password alone, so a user name equal to the password does not mix them up.
        for (Attributes& field : record.m_fieldGroups.front().m_fields)
        {
            const bool password = field.GetText(KnownAttribute::Type) == "password";
            const wxString& value = field.GetText(KnownAttribute::Value);
            if (password && value == oldPassword)
                field.Set(KnownAttribute::Value, input.m_password);
            else if (!password && value == oldUsername)
                field.Set(KnownAttribute::Value, input.m_username);
        }
        record.m_fieldGroups.front().m_attributes.Set(KnownAttribute::U, input.m_username);
        record.m_fieldGroups.front().m_attributes.Set(KnownAttribute::P, input.m_password);
    }
    a.Set(KnownAttribute::Username, input.m_username);
    a.Set(KnownAttribute::Password, input.m_password);
    a.Set(KnownAttribute::Extra, input.m_notes);
    a.Set(KnownAttribute::Fav, input.m_favorite ? "1" : "0");
    a.Set(KnownAttribute::NeverAutofill, input.m_neverAutofill ? "1" : "0");
    a.Set(KnownAttribute::Autologin, input.m_autologin ? "1" : "0");
    // Erased, not set empty: ApplyUpdateAck goes by whether the attribute is there, and a leftover
    // from an earlier save would move the entry.
    if (folder.empty())
        a.Erase(KnownAttribute::Newsharefolderid);
    else
        a.Set(KnownAttribute::Newsharefolderid, folder);
    a.Set(KnownAttribute::Pwprotect, input.m_pwprotect ? "1" : "0");
}

// The group comes as an argument because the record may hold the shown name for "no group"; the
// service gets the group as DecideSave left it, without the folder name. The key must be the one
// chosen with the folder.
RequestParams BuildUpdateRequest(const Account& r, const wxString& key, const wxString& group,
                                 const wxString& folder)
{
    RequestParams p;
    p["ajax"] = "1";
    p["extjs"] = "1";
    p["name"] = Enc(key, Attr(r, KnownAttribute::Name));
    p["grouping"] = Enc(key, group);
    p["extra"] = Enc(key, Attr(r, KnownAttribute::Extra));
    SetOn(p, r, KnownAttribute::Fav);
    SetOn(p, r, KnownAttribute::Pwprotect);
    SetOn(p, r, KnownAttribute::Autologin);
    if (!folder.empty())
        p["sharedfolderid"] = folder;
    // An application has its own parameter names and returns early, so the site parameters below
    // are not sent for it.
    if (r.m_application)
    {
        p["appname"] = Attr(r, KnownAttribute::Appname);
        p["appaid"] = IdOrZero(r, KnownAttribute::Appaid);
        const auto& fields = FirstFormFields(r);
        // Fields are numbered from 0: the first gives "fieldid0", "fieldtype0" and "fieldvalue0".
        // Their values are encrypted whatever the type, unlike a site's fields in an upload.
        for (std::size_t n = 0; n < fields.size(); ++n)
        {
            const wxString index = wxString::Format("%d", static_cast<int>(n));
            p["fieldid" + index] = fields[n].GetText(KnownAttribute::Id);
            p["fieldtype" + index] = fields[n].GetText(KnownAttribute::Type);
            p["fieldvalue" + index] = Enc(key, fields[n].GetText(KnownAttribute::Value));
        }
        return p;
    }
    p["url"] = Hex(Attr(r, KnownAttribute::Url));
    p["username"] = Enc(key, Attr(r, KnownAttribute::Username));
    p["password"] = Enc(key, Attr(r, KnownAttribute::Password));
    // "0" for a site that has no id yet; ApplyUpdateAck later gives it the id from the reply.
    p["aid"] = IdOrZero(r, EntryIdName(r));
    p["openid_url"] = "";
    p["basic_auth"] = Attr(r, KnownAttribute::BasicAuth);
    SetOn(p, r, KnownAttribute::NeverAutofill);
    p["isbookmark"] = "0";
    return p;
}

// Sends the entry as a new one under the folder's key. The "0" at the end of the names is the
// entry's number in the request, and a field's own number follows it: "fields0value2" is the third
// field of entry 0.
RequestParams BuildUploadRequest(const Account& r, const wxString& key, const wxString& group,
                                 const wxString& folder, const wxString& serverUsername)
{
    RequestParams p;
    // The name of the account at the service; the entry's own user name goes into "username0".
    p["username"] = serverUsername;
    p["name0"] = Enc(key, Attr(r, KnownAttribute::Name));
    p["type0"] = "brimel";
    p["extra0"] = Enc(key, Attr(r, KnownAttribute::Extra));
    p["sharedfolderid"] = folder;
    const bool individual = Attr(r, KnownAttribute::Individualshare) == "1";
    const auto& fields = FirstFormFields(r);
    if (r.m_application)
    {
        p["appname0"] = Attr(r, KnownAttribute::Appname);
        p["group0"] = Enc(key, group);
        for (const KnownAttribute name :
             {KnownAttribute::Script, KnownAttribute::Wininfo, KnownAttribute::Wintitle,
              KnownAttribute::Exeversion, KnownAttribute::Exehash, KnownAttribute::Fiid})
            p[ParamName(name) + "0"] = Attr(r, name);
        for (std::size_t n = 0; n < fields.size(); ++n)
        {
            const wxString index = wxString::Format("%i", static_cast<int>(n));
            p["fields0id" + index] = fields[n].GetText(KnownAttribute::Id);
            p["fields0type" + index] = fields[n].GetText(KnownAttribute::Type);
            p["fields0value" + index] = Enc(key, fields[n].GetText(KnownAttribute::Value));
        }
        // Names the personal original that the upload replaces, "app17," for an application with
        // id 17 and "17," for a site. An individually shared entry leaves it out, so the original
        // stays and the upload is a copy.
        if (!individual)
            p["todelete"] = "app" + Attr(r, KnownAttribute::Appaid) + ",";
        return p;
    }
    p["url0"] = Hex(Attr(r, KnownAttribute::Url));
    p["username0"] = Enc(key, Attr(r, KnownAttribute::Username));
    p["password0"] = Enc(key, Attr(r, KnownAttribute::Password));
    p["grouping0"] = Enc(key, group);
    p["realm0"] = Enc(key, Attr(r, KnownAttribute::Realm));
    if (Attr(r, KnownAttribute::SaveAll) == "1")
        p["save_all0"] = "1";
    // Site fields carry a name and a form name where an application's carry an id.
    for (std::size_t n = 0; n < fields.size(); ++n)
    {
        const wxString index = wxString::Format("%i", static_cast<int>(n));
        p["fields0name" + index] = fields[n].GetText(KnownAttribute::Name);
        p["fields0type" + index] = fields[n].GetText(KnownAttribute::Type);
        p["fields0value" + index] = SiteFieldValue(key, fields[n]);
        p["fields0formname" + index] = fields[n].GetText(KnownAttribute::Formname);
    }
    if (!individual)
        p["todelete"] = r.m_attributes.GetText(EntryIdName(r)) + ",";
    return p;
}

// Works on its own copy of the record and returns it as stored, so the caller can go on with the
// new id and time.
Account ApplyUpdateAck(Vault& records, Account record, const wxString& rowAid, long long confirmedAt)
{
    Attributes& a = record.m_attributes;
    a.Set(KnownAttribute::LastTouch, wxString::Format("%lld", confirmedAt));
    // Without the attribute the entry keeps the folder it had.
    if (a.Has(KnownAttribute::Newsharefolderid))
    {
        a.Set(KnownAttribute::Sharefolderid, a.Get(KnownAttribute::Newsharefolderid));
        a.Erase(KnownAttribute::Newsharefolderid);
    }
    const AttributeName idName = EntryIdName(record);
    // An entry known to the vault is replaced in place and keeps its position. rowAid serves only
    // a site that had no id, which is added at the end.
    if (record.m_application || HasEntryId(record))
    {
        const wxString id = Attr(record, idName);
        // The application flag is compared along with the id, so a site and an application with
        // the same number are not taken for each other.
        for (Account& existing : records.m_accounts)
            if (existing.m_application == record.m_application && existing.m_attributes.Has(idName) &&
                existing.m_attributes.GetText(idName) == id)
                existing = record;
        return record;
    }
    a.Set(KnownAttribute::Aid, rowAid);
    records.m_accounts.push_back(record);
    return record;
}

// An upload gives the entry a new id: when entry 17 comes back as 52, 17 is removed and 52 is
// added at the end. Account indices taken before the call no longer fit.
Account ApplyUploadAck(Vault& records, Account record, const wxString& rowAid, long long confirmedAt)
{
    Attributes& a = record.m_attributes;
    a.Set(KnownAttribute::LastTouch, wxString::Format("%lld", confirmedAt));
    a.Set(KnownAttribute::Sharefolderid, Attr(record, KnownAttribute::Newsharefolderid));
    a.Erase(KnownAttribute::Newsharefolderid);
    const AttributeName idName = EntryIdName(record);
    if (Attr(record, KnownAttribute::Individualshare) != "1")
    {
        // The old id is read and used before rowAid overwrites it; afterwards the original could
        // not be found.
        const wxString id = Attr(record, idName);
        auto& list = records.m_accounts;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const Account& existing)
                                  {
                                      return existing.m_application == record.m_application &&
                                             existing.m_attributes.Has(idName) &&
                                             existing.m_attributes.GetText(idName) == id;
                                  }),
                   list.end());
    }
    else
    {
        // The original stays in the vault as it is, and the copy in the folder no longer counts as
        // individually shared.
        a.Erase(KnownAttribute::Individualshare);
    }
    a.Set(idName, rowAid);
    records.m_accounts.push_back(record);
    return record;
}

// Names are compared exactly, so "Mail" and "mail" are two groups. The sort goes by character
// code, which puts "Zoo" before "apple"; the empty group is left out.
std::vector<wxString> CollectGroups(const Vault& records)
{
    std::vector<wxString> groups;
    for (const Account& account : records.m_accounts)
    {
        const wxString& group = account.m_attributes.GetText(KnownAttribute::Group);
        if (!group.empty() && std::find(groups.begin(), groups.end(), group) == groups.end())
            groups.push_back(group);
    }
    std::sort(groups.begin(), groups.end(),
              [](const wxString& x, const wxString& y) { return x.compare(y) < 0; });
    return groups;
}
