/*
 * Checks the path of an edited entry from the dialog's input to the stored records.
 * CopyInputToRecord puts the input into an Account, DecideSave picks the folder, group, key and
 * kind of request or refuses, BuildUpdateRequest or BuildUploadRequest turns the entry into
 * parameters, and ApplyUpdateAck or ApplyUploadAck changes the Vault once an id has come back. The
 * tests call these steps singly or in short chains, with no service involved. Encrypted parameters
 * are decrypted and compared as text, so their expected values need not know the cipher's output.
 */
#include "vault/Upload.h"
#include "crypto/FieldCipher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Two different keys let the tests tell whether a value was encrypted for the vault or for a
// shared folder.
const wxString VaultKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const wxString FolderKey = "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";

// The key comes first here but second in DecryptField. Both are wxString, so the compiler would
// not notice if they were swapped.
wxString Plain(const wxString& key, const wxString& cipherText)
{
    return DecryptField(cipherText, key);
}

// Returns a fresh entry that already exists on the service, since it has an "aid". Tests that need
// a new entry erase that attribute; the others change their own copy.
Account Site(const wxString& aid = "11")
{
    Account a;
    a.m_attributes = {
        {"aid", aid},          {"url", "https://example.com/"}, {"name", "Example"}, {"group", "Work"},
        {"username", "alice"}, {"password", "old-pass"},        {"extra", "n"},      {"fav", "0"}};
    return a;
}

// The attribute `name` of the entry at `index` of `records`.
wxString Attribute(const Vault& records, std::size_t index, const char* name)
{
    return records.m_accounts.at(index).m_attributes.GetText(name);
}

// The attribute `name` of every entry of `records`, in order.
std::vector<wxString> Column(const Vault& records, const char* name)
{
    std::vector<wxString> values;
    for (const Account& account : records.m_accounts)
        values.push_back(account.m_attributes.GetText(name));
    return values;
}

// Folder 502 uses the vault's own key and 503 the same key as 501, so a key alone does not
// identify a folder; the id must be compared too. Only 503 is marked read-only.
std::vector<Share> Folders()
{
    Share a;
    a.m_id = "501";
    a.m_name = "Shared-A";
    a.m_key = FolderKey;
    Share b;
    b.m_id = "502";
    b.m_name = "Shared-B";
    b.m_key = VaultKey;
    Share readOnly;
    readOnly.m_id = "503";
    readOnly.m_name = "Shared-RO";
    readOnly.m_key = FolderKey;
    readOnly.m_readOnly = true;
    return {a, b, readOnly};
}

TEST(Update, NewSecureNoteSendsTheNoteUrlAndAidZero)
{
    Account note;
    note.m_attributes = {{"sn", "1"}};
    EditInput input;
    input.m_name = "Note";
    input.m_notes = "secret text";
    CopyInputToRecord(note, input, "");
    // The record has no "aid", which is what makes it new, and that is sent as "0" rather than
    // left out. An empty folder argument, by contrast, leaves "sharedfolderid" out altogether.
    const RequestParams p = BuildUpdateRequest(note, VaultKey, "", "");
    EXPECT_EQ(p.at("url"), "687474703a2f2f736e");
    EXPECT_EQ(p.at("aid"), "0");
    EXPECT_EQ(Plain(VaultKey, p.at("extra")), "secret text");
    EXPECT_EQ(Plain(VaultKey, p.at("name")), "Note");
    EXPECT_EQ(p.count("sharedfolderid"), 0u);
}

// A flag is told by its presence: "fav" stored as "0" sends no parameter, and stored as "1" sends
// "on". Other values are sent even when the entry lacks them, here "isbookmark" as "0" and
// "openid_url" as an empty text.
TEST(Update, OnFlagsArePresentOnlyWhenSet)
{
    Account site = Site();
    RequestParams p = BuildUpdateRequest(site, VaultKey, "Work", "");
    EXPECT_EQ(p.count("fav"), 0u);
    EXPECT_EQ(p.count("never_autofill"), 0u);
    site.m_attributes.Set("fav", "1");
    p = BuildUpdateRequest(site, VaultKey, "Work", "");
    EXPECT_EQ(p.at("fav"), "on");
    EXPECT_EQ(p.at("isbookmark"), "0");
    EXPECT_EQ(p.at("openid_url"), "");
    EXPECT_EQ(Plain(VaultKey, p.at("grouping")), "Work");
}

TEST(Update, EveryFlagSetIsSentAsOnUnderItsOwnName)
{
    Account site = Site();
    for (const char* flag : {"fav", "pwprotect", "autologin", "never_autofill"})
        site.m_attributes.Set(flag, "1");
    const RequestParams p = BuildUpdateRequest(site, VaultKey, "Work", "");
    // Looking before at() turns an absent flag into the text "(missing)", so the failure names the
    // flag and the remaining ones are still checked.
    for (const char* flag : {"fav", "pwprotect", "autologin", "never_autofill"})
        EXPECT_EQ(p.count(flag) ? p.at(flag) : wxString("(missing)"), "on") << flag;
}

TEST(Upload, AnApplicationsDetailsGoUnderTheirNamesWithTheEntryIndex)
{
    Account app;
    app.m_application = true;
    app.m_attributes = {{"appaid", "77"},      {"appname", "tool.exe"}, {"name", "Tool"},
                        {"script", "s"},       {"wininfo", "wi"},       {"wintitle", "wt"},
                        {"exeversion", "1.2"}, {"exehash", "ab12"},     {"fiid", "9"}};
    const RequestParams p = BuildUploadRequest(app, FolderKey, "Sub", "501", "unknown");
    std::vector<wxString> names;
    for (const auto& [name, value] : p)
        names.push_back(name);
    // The whole list is compared, so an extra parameter fails as well as an absent one. The
    // expected names stand in sorted order, the order in which the parameters are iterated. An
    // application's group goes as "group0", where a site's goes as "grouping0".
    EXPECT_EQ(names, (std::vector<wxString>{"appname0", "exehash0", "exeversion0", "extra0", "fiid0",
                                            "group0", "name0", "script0", "sharedfolderid", "todelete",
                                            "type0", "username", "wininfo0", "wintitle0"}));
    EXPECT_EQ(p.at("script0"), "s");
    EXPECT_EQ(p.at("wininfo0"), "wi");
    EXPECT_EQ(p.at("wintitle0"), "wt");
    EXPECT_EQ(p.at("exeversion0"), "1.2");
    EXPECT_EQ(p.at("exehash0"), "ab12");
    EXPECT_EQ(p.at("fiid0"), "9");
    // The prefix "app" sets an application's id apart from a site's, which is written bare: 77
    // becomes "app77," here, and site 11 becomes "11," in the next upload test.
    EXPECT_EQ(p.at("todelete"), "app77,");
}

TEST(Update, ApplicationWithTwoFieldsSendsSixFieldParameters)
{
    Account app;
    app.m_application = true;
    app.m_attributes = {{"appaid", "77"}, {"appname", "tool.exe"}, {"name", "Tool"}};
    FieldGroup form;
    form.m_fields = {{{"id", "f1"}, {"type", "edit"}, {"value", "bob"}},
                     {{"id", "f2"}, {"type", "password"}, {"value", "pw"}}};
    app.m_fieldGroups.push_back(form);
    const RequestParams p = BuildUpdateRequest(app, VaultKey, "", "");
    int fieldParams = 0;
    for (const auto& [name, value] : p)
        if (name.StartsWith("field"))
            ++fieldParams;
    // Two fields with three parameters each make six. Numbering starts at zero, so "fieldid1" and
    // "fieldvalue1" belong to the second field, the password.
    EXPECT_EQ(fieldParams, 6);
    EXPECT_EQ(p.at("fieldid1"), "f2");
    EXPECT_EQ(Plain(VaultKey, p.at("fieldvalue1")), "pw");
    EXPECT_EQ(p.at("appaid"), "77");
    EXPECT_EQ(p.at("appname"), "tool.exe");
    EXPECT_EQ(p.count("url"), 0u);
}

TEST(Upload, SiteFieldsCarryTheirValueForms)
{
    Account site = Site();
    FieldGroup form;
    // The form of the value depends on the type. A checkbox or radio button sends its value, a
    // hyphen and its checked state, so "yes" with "1" gives "yes-1"; the e-mail text is encrypted
    // under the folder's key; the submit button's text goes as it is. In "fields0value2" the 0 is
    // the entry and the 2 the field's position.
    form.m_fields = {{{"name", "remember"}, {"type", "checkbox"}, {"value", "yes"}, {"checked", "1"}},
                     {{"name", "opt"}, {"type", "radio"}, {"value", "a"}, {"checked", "0"}},
                     {{"name", "user"}, {"type", "email"}, {"value", "alice@x"}, {"formname", "login"}},
                     {{"name", "go"}, {"type", "submit"}, {"value", "Go"}}};
    site.m_fieldGroups.push_back(form);
    const RequestParams p = BuildUploadRequest(site, FolderKey, "Sub", "501", "unknown");
    EXPECT_EQ(p.at("fields0value0"), "yes-1");
    EXPECT_EQ(p.at("fields0value1"), "a-0");
    EXPECT_EQ(Plain(FolderKey, p.at("fields0value2")), "alice@x");
    EXPECT_EQ(p.at("fields0formname2"), "login");
    EXPECT_EQ(p.at("fields0value3"), "Go");
    // This is the last argument of BuildUploadRequest, not the site's own user name, which is
    // "alice".
    EXPECT_EQ(p.at("username"), "unknown");
    EXPECT_EQ(p.at("todelete"), "11,");
    EXPECT_EQ(p.at("sharedfolderid"), "501");
    EXPECT_EQ(Plain(FolderKey, p.at("grouping0")), "Sub");
    EXPECT_EQ(p.at("type0"), "brimel");
}

TEST(Upload, IndividuallySharedCopyDeletesNothingAndKeepsTheEarlierRecord)
{
    Vault records;
    Account site = Site();
    site.m_attributes.Set("individualshare", "1");
    records.m_accounts.push_back(site);
    // Set after the record was stored, so only the uploaded copy carries the target folder; the
    // stored entry stays as it was before the move.
    site.m_attributes.Set("newsharefolderid", "501");
    EXPECT_EQ(BuildUploadRequest(site, FolderKey, "", "501", "me").count("todelete"), 0u);

    // A shared copy is added beside the original: entry 11 stays and 900 joins it. The pending
    // "newsharefolderid" becomes "sharefolderid", and both it and the "individualshare" mark are
    // gone from the new entry, which would otherwise look like an unfinished move.
    const Account added = ApplyUploadAck(records, site, "900", 1700000000);
    ASSERT_EQ(records.m_accounts.size(), 2u);
    EXPECT_EQ(Attribute(records, 0, "aid"), "11");
    EXPECT_EQ(added.m_attributes.GetText("aid"), "900");
    EXPECT_EQ(added.m_attributes.GetText("sharefolderid"), "501");
    EXPECT_FALSE(added.m_attributes.Has("individualshare"));
    EXPECT_FALSE(added.m_attributes.Has("newsharefolderid"));
}

TEST(Upload, MovedSiteReplacesItsEarlierRecord)
{
    Vault records;
    records.m_accounts = {Site("10"), Site("11")};
    Account moved = Site("11");
    moved.m_attributes.Set("newsharefolderid", "501");
    ApplyUploadAck(records, moved, "901", 1700000000);
    // Unlike the individually shared copy above, a plain move drops the old record: 11 gives way
    // to 901 and the count stays at two.
    EXPECT_EQ(Column(records, "aid"), (std::vector<wxString>{"10", "901"}));
}

TEST(UpdateAck, NewEntryJoinsWithTheRowIdAndAnEditReplaces)
{
    Vault records;
    records.m_accounts = {Site("10")};
    Account note;
    note.m_attributes = {{"sn", "1"}, {"name", "N"}};
    // With no "aid" on the entry there is nothing to replace, so it is appended and takes the
    // returned id 55.
    ApplyUpdateAck(records, note, "55", 1700000000);
    ASSERT_EQ(records.m_accounts.size(), 2u);
    EXPECT_EQ(Attribute(records, 1, "aid"), "55");

    Account edited = Site("10");
    edited.m_attributes.Set("name", "Renamed");
    edited.m_attributes.Set("newsharefolderid", "501");
    // The edit is matched by its own "aid" 10, so an empty returned id does no harm. The record is
    // replaced where it stands, and its pending folder becomes the current one.
    ApplyUpdateAck(records, edited, "", 1700000000);
    ASSERT_EQ(records.m_accounts.size(), 2u);
    EXPECT_EQ(Attribute(records, 0, "name"), "Renamed");
    EXPECT_EQ(Attribute(records, 0, "sharefolderid"), "501");
}

// Saved form values are matched by content against the old user name and password, which only the
// record still holds. They therefore have to be compared before the record's own values are
// overwritten. The third field is also a password, but its value "other" matches neither, so it
// stays.
TEST(CopyInput, FormFieldsHoldingTheOldCredentialsFollow)
{
    Account site = Site();
    FieldGroup form;
    form.m_attributes = {{"u", "alice"}, {"p", "old-pass"}};
    form.m_fields = {{{"type", "text"}, {"value", "alice"}},
                     {{"type", "password"}, {"value", "old-pass"}},
                     {{"type", "password"}, {"value", "other"}}};
    site.m_fieldGroups.push_back(form);
    EditInput input;
    input.m_name = "Example";
    input.m_url = "https://example.com/";
    input.m_username = "alice2";
    input.m_password = "new-pass";
    CopyInputToRecord(site, input, "");
    const FieldGroup& after = site.m_fieldGroups[0];
    EXPECT_EQ(after.m_fields[0].GetText("value"), "alice2");
    EXPECT_EQ(after.m_fields[1].GetText("value"), "new-pass");
    EXPECT_EQ(after.m_fields[2].GetText("value"), "other");
    EXPECT_EQ(after.m_attributes.GetText("p"), "new-pass");
    EXPECT_EQ(after.m_attributes.GetText("u"), "alice2");
    EXPECT_EQ(site.m_attributes.GetText("password"), "new-pass");
}

// One row of the folder rules: where the entry is, the group typed for it, and the decision
// expected. For a refusal only the kind and the start of the message are compared.
struct FolderCase
{
    const char* m_label;
    wxString m_current; // "sharefolderid" of the entry
    bool m_existing;
    wxString m_group;
    SaveKind m_kind;
    wxString m_message; // start of the refusal
    wxString m_folder;  // S
    wxString m_sentGroup;
};

TEST(DecideSave, FolderRules)
{
    // The text before the backslash names the folder and the rest is the group inside it:
    // "Shared-A\Sub" gives folder 501 and group "Sub". Only an existing entry entering a folder
    // from outside needs an Upload, because its old copy must be deleted; a new entry, or one
    // staying in its folder, goes as an Update. Leaving a folder is refused, and so is saving in
    // the read-only one, even without a move.
    const std::vector<FolderCase> cases = {
        {"sub-group in folder", "", true, "Shared-A\\Sub", SaveKind::Upload, "", "501", "Sub"},
        {"folder name alone", "", true, "Shared-A", SaveKind::Upload, "", "501", ""},
        {"(none)", "", true, "(none)", SaveKind::Update, "", "", ""},
        {"A to B", "501", true, "Shared-B\\x", SaveKind::Refused, "ERROR: Moving sites between", "", ""},
        {"A to outside", "501", true, "Work", SaveKind::Refused, "ERROR: You are not allowed", "", ""},
        {"into read-only", "", true, "Shared-RO\\x", SaveKind::Refused,
         "Sorry, this shared folder is read-only.", "", ""},
        {"from read-only", "503", true, "Shared-RO", SaveKind::Refused,
         "Sorry, this shared folder is read-only.", "", ""},
        {"new site into folder", "", false, "Shared-A\\Sub", SaveKind::Update, "", "501", "Sub"},
        {"stays in its folder", "501", true, "Shared-A\\Other", SaveKind::Update, "", "501", "Other"},
    };
    for (const FolderCase& c : cases)
    {
        Account record = Site();
        if (!c.m_existing)
            record.m_attributes.Erase("aid");
        if (!c.m_current.empty())
            record.m_attributes.Set("sharefolderid", c.m_current);
        const SaveDecision d = DecideSave(record, "Example", c.m_group, Folders(), VaultKey);
        EXPECT_EQ(d.m_kind, c.m_kind) << c.m_label;
        // Accepted rows expect an empty start, which matches any text, so this line really tests
        // only the refusals.
        EXPECT_TRUE(d.m_message.StartsWith(c.m_message)) << c.m_label << ": " << d.m_message;
        if (c.m_kind == SaveKind::Refused)
            continue;
        EXPECT_EQ(d.m_folder, c.m_folder) << c.m_label;
        EXPECT_EQ(d.m_group, c.m_sentGroup) << c.m_label;
        // The key has to follow the folder: an entry for 501 is encrypted under that folder's key,
        // and one outside the folders under the vault's.
        EXPECT_EQ(d.m_key, c.m_folder == "501" ? FolderKey : VaultKey) << c.m_label;
        // Only a move into a folder asks the user something first, and for an ordinary site it
        // asks once.
        EXPECT_EQ(d.m_questions.size(), c.m_kind == SaveKind::Upload ? 1u : 0u) << c.m_label;
    }
}

TEST(DecideSave, EmptyNameIsRefusedFirstAndSharedFromOthersCannotMove)
{
    Account record = Site();
    // Being in the read-only folder is a second ground for refusal, so the message shows that the
    // name is checked first.
    record.m_attributes.Set("sharefolderid", "503");
    EXPECT_EQ(DecideSave(record, "", "Shared-RO", Folders(), VaultKey).m_message, "You must enter a name.");

    Account shared = Site();
    shared.m_attributes.Set("individualshare", "1");
    shared.m_attributes.Set("sharedfromaid", "7");
    EXPECT_EQ(DecideSave(shared, "x", "Shared-A", Folders(), VaultKey).m_message,
              "You cannot move individually shared sites into a shared folder.");
    // A "sharedfromaid" of "0" counts as not coming from someone else, so the move is allowed, but
    // an individually shared entry raises two questions where an ordinary one raises one.
    shared.m_attributes.Set("sharedfromaid", "0");
    EXPECT_EQ(DecideSave(shared, "x", "Shared-A", Folders(), VaultKey).m_questions.size(), 2u);
}

// Entries read from the XML form carry "id" instead of "aid"; they exist on the service all the same.
TEST(XmlFormEntry, EditSendsItsIdAndReplacesItsRecord)
{
    Account record = Site();
    record.m_attributes.Erase("aid");
    record.m_attributes.Set("id", "77");
    Vault records;
    records.m_accounts.push_back(record);

    const SaveDecision moving = DecideSave(record, "Example", "Shared-A", Folders(), VaultKey);
    EXPECT_EQ(moving.m_kind, SaveKind::Upload); // an existing entry is moved, not created
    // The id kept under "id" has to reach the deletion list, or the old copy would remain after
    // the move.
    EXPECT_EQ(BuildUploadRequest(record, FolderKey, "", "501", "u").at("todelete"), "77,");

    const SaveDecision d = DecideSave(record, "Example", "Work", Folders(), VaultKey);
    ASSERT_EQ(d.m_kind, SaveKind::Update);
    EXPECT_EQ(BuildUpdateRequest(record, d.m_key, d.m_group, d.m_folder).at("aid"), "77");
    record.m_attributes.Set("name", "Renamed");
    // The stored record was copied before the rename and also has only "id". It must be found by
    // that, or the edited entry would be added as a second one.
    ApplyUpdateAck(records, record, "77", 1700000000);
    ASSERT_EQ(records.m_accounts.size(), 1u);
    EXPECT_EQ(Attribute(records, 0, "name"), "Renamed");
}

// A folder whose key could not be obtained stands as id "0" with no name and no key.
TEST(DecideSave, AKeylessFolderNeverMatchesAndNothingIsEncryptedUnderAnEmptyKey)
{
    // Its empty name equals an empty group, so matching by name alone would choose this folder and
    // its empty key. The first two cases clear the group to test just that, and expect no folder
    // and the vault's key.
    Share placeholder;
    placeholder.m_id = "0";
    const std::vector<Share> shares = {placeholder};
    struct Case
    {
        const char* m_label;
        bool m_existing;
        wxString m_group;
        wxString m_vaultKey;
        SaveKind m_kind;
    } cases[] = {
        {"new site without a group", false, "", VaultKey, SaveKind::Update},
        {"group cleared", true, "", VaultKey, SaveKind::Update},
        {"no vault key", true, "Work", "", SaveKind::Refused},
        {"no vault key, no group", false, "", "", SaveKind::Refused},
    };
    for (const Case& c : cases)
    {
        Account record = Site();
        if (!c.m_existing)
            record.m_attributes.Erase("aid");
        const SaveDecision d = DecideSave(record, "Example", c.m_group, shares, c.m_vaultKey);
        EXPECT_EQ(d.m_kind, c.m_kind) << c.m_label;
        EXPECT_TRUE(d.m_questions.empty()) << c.m_label;
        EXPECT_EQ(d.m_folder, "") << c.m_label;
        // Without a vault key an entry outside the folders is refused, with or without a group,
        // instead of being encrypted under an empty key.
        if (c.m_kind == SaveKind::Refused)
        {
            EXPECT_EQ(d.m_message, "Sorry, this entry cannot be saved: its encryption key is not available.")
                << c.m_label;
            continue;
        }
        EXPECT_EQ(d.m_key, VaultKey) << c.m_label;
        // The decision is carried through to a real request, so the test also shows that the
        // chosen key is the one the fields are encrypted under.
        const RequestParams p = BuildUpdateRequest(record, d.m_key, d.m_group, d.m_folder);
        EXPECT_EQ(Plain(VaultKey, p.at("name")), "Example") << c.m_label;
        EXPECT_EQ(Plain(VaultKey, p.at("password")), "old-pass") << c.m_label;
    }
}

TEST(Groups, SortedDistinctNonEmpty)
{
    Vault records;
    for (const char* group : {"b", "", "B", "a", "b"})
    {
        Account a;
        a.m_attributes.Set("group", group);
        records.m_accounts.push_back(a);
    }
    // Order and equality go by character code, so "B" comes before "a" and is kept apart from "b".
    // Of the five entries the empty group and the second "b" disappear, which leaves three.
    EXPECT_EQ(CollectGroups(records), (std::vector<wxString>{"B", "a", "b"}));
}
} // namespace
