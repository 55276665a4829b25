/*
 * Builds a fixed vault for the window tests. Site() fills the attributes common to all entries,
 * and Make() adds or changes what a special kind needs before appending the entry to one list. The
 * entries are 5 banks, 8 mailboxes, 7 shops, 6 friends, 5 work tools, 4 notes, 2 applications and
 * 3 single ones, 40 in all. Adding or removing one means changing the constants in the header too.
 */
#include "SampleVault.h"
#include "vault/SecretText.h"

namespace SampleVault
{
Account Site(const wxString& group, const wxString& name, const wxString& url, const wxString& user,
             const wxString& password, const wxString& lastTouch)
{
    Account account;
    account.m_attributes = {{"group", group},   {"name", name},         {"url", url},
                            {"username", user}, {"password", password}, {"last_touch", lastTouch},
                            {"sn", "0"}};
    return account;
}

Vault Make()
{
    Vault vault;
    // The account is taken by value, so a named entry is copied in and a temporary is moved.
    auto add = [&vault](Account account) { vault.m_accounts.push_back(std::move(account)); };
    const wxString banks[] = {"apple bank", "Banana Credit", "APPLE PIE savings", "city bank", "zeta bank"};
    long seconds = 1600000000;
    // The date is advanced before it is formatted, so the banks are one day apart, from 1600086400
    // for the first to 1600432000 for the last.
    for (const wxString& name : banks)
        add(Site("Banking", name, "https://" + name.Lower().BeforeFirst(' ') + ".example",
                 name.Lower() + "@bank", "pw-" + name.Left(3), wxString::Format("%ld", seconds += 86400)));
    for (int index = 1; index <= 8; ++index)
        add(Site("Email", wxString::Format("Mailbox %02d", index),
                 wxString::Format("https://mail%d.example", index), wxString::Format("user%d", index),
                 wxString::Format("mail-secret-%d", index)));
    // Shop A to Shop G have no password. Odd indexes get the date "0" and even ones the text
    // "nonsense", two forms of a missing date.
    for (int index = 1; index <= 7; ++index)
        add(Site("Shopping", wxString::Format("Shop %c", 'A' + index - 1),
                 wxString::Format("https://shop%d.example", index), "shopper", "",
                 index % 2 ? "0" : "nonsense"));
    for (int index = 1; index <= 6; ++index)
    {
        Account account = Site("Social", wxString::Format("Friends %d", index),
                               wxString::Format("https://social%d.example", index), "me", "social-pw");
        // Friends 1 to 3 are favourites and 1, 3 and 5 have generated passwords, so 1 and 3 are
        // both and 6 is neither.
        account.m_attributes.Set("fav", index <= 3 ? "1" : "0");
        account.m_attributes.Set("genpw", index % 2 ? "1" : "0");
        add(account);
    }
    for (int index = 1; index <= 5; ++index)
    {
        Account account = Site("Work", wxString::Format("Work tool %d", index),
                               wxString::Format("https://work%d.example", index), "employee", "work-pw");
        account.m_attributes.Set("never_autofill", index <= 2 ? "1" : "0");
        add(account);
    }
    for (int index = 1; index <= 4; ++index)
    {
        Account note = Site("(none)", wxString::Format("Note %d", index), "http://sn", "", "");
        note.m_attributes.Set("sn", "1");
        note.m_attributes.Set("extra", wxString::Format("note text %d", index));
        add(note);
    }
    for (int index = 1; index <= 2; ++index)
    {
        // An application leaves the URL, user name and password attributes empty; its login is in
        // a field group instead.
        Account application = Site("Work", wxString::Format("Desktop app %d", index), "", "", "");
        application.m_application = true;
        application.m_attributes.Set("appname", wxString::Format("app%d.exe", index));
        FieldGroup login;
        login.m_fields.push_back({{"type", "text"}, {"value", wxString::Format("appuser%d", index)}});
        login.m_fields.push_back({{"type", "password"}, {"value", "app-pw"}});
        application.m_fieldGroups.push_back(login);
        add(application);
    }
    Account shared = Site("Social", "Shared with me", "https://shared.example", "friend", "not-mine");
    shared.m_attributes.Set("sharedfromaid", "77");
    add(shared);
    // This is the sole entry of the group "Empty", yet it counts towards both constants.
    Account placeholder = Site("Empty", "Empty", TextFromUtf8(FolderMarkerUrl), "", "");
    add(placeholder);
    Account protectedNote = Site("(none)", "Protected note", "http://sn", "", "");
    protectedNote.m_attributes.Set("sn", "1");
    protectedNote.m_attributes.Set("pwprotect", "1");
    protectedNote.m_attributes.Set("extra", "the vault code is 1234");
    add(protectedNote);
    return vault;
}
} // namespace SampleVault
