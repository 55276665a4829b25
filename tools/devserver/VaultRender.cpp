/*
 * Turns an account and its stored entries into the vault a client downloads, either as a base64
 * blob of tagged chunks or as an XML document. RenderVault picks the form; both renderers read
 * from the Store and copy cipher texts without decrypting anything. In the blob, meaning depends
 * on order: items have no names, field chunks follow their entry, and a folder's entries follow
 * its SHAR chunk. The XML form covers less, namely the account's own entries that are not
 * applications.
 */
#include "VaultRender.h"

#include "Reply.h"
#include "crypto/Codings.h"
#include "vault/BlobWriter.h"

#include <array>

namespace
{
// How a stored attribute goes into the blob: as it is, converted to hexadecimal first, or through
// the writer's cipher item.
enum class Coding
{
    Text,
    Hex,
    Cipher,
};

// The name is the key into the entry's attributes and is not itself written.
struct ItemSpec
{
    const char* m_name;
    Coding m_coding;
};

// The stored "url" is already hexadecimal; "appname" is kept plain and written as hexadecimal.
const std::array<ItemSpec, 29> accountItems = {{
    {"aid", Coding::Text},
    {"name", Coding::Cipher},
    {"group", Coding::Cipher},
    {"url", Coding::Text},
    {"extra", Coding::Cipher},
    {"fav", Coding::Text},
    {"sharedfromaid", Coding::Text},
    {"username", Coding::Cipher},
    {"password", Coding::Cipher},
    {"pwprotect", Coding::Text},
    {"genpw", Coding::Text},
    {"sn", Coding::Text},
    {"last_touch", Coding::Text},
    {"autologin", Coding::Text},
    {"never_autofill", Coding::Text},
    {"realm", Coding::Cipher},
    {"fiid", Coding::Text},
    {"custom_js", Coding::Text},
    {"submit_id", Coding::Text},
    {"captcha_id", Coding::Text},
    {"urid", Coding::Text},
    {"basic_auth", Coding::Text},
    {"method", Coding::Text},
    {"action", Coding::Text},
    {"groupid", Coding::Text},
    {"deleted", Coding::Text},
    {"attachid", Coding::Text},
    {"attachname", Coding::Text},
    {"individualshare", Coding::Text},
}};

// The sequence is the layout of the AACT chunk. Inserting, removing or moving a line shifts the
// items after it for whoever reads the blob by position.
const std::array<ItemSpec, 15> applicationItems = {{
    {"appaid", Coding::Text},
    {"appname", Coding::Hex},
    {"extra", Coding::Cipher},
    {"name", Coding::Cipher},
    {"group", Coding::Cipher},
    {"last_touch", Coding::Text},
    {"fiid", Coding::Text},
    {"pwprotect", Coding::Text},
    {"fav", Coding::Text},
    {"wintitle", Coding::Text},
    {"wininfo", Coding::Text},
    {"exeversion", Coding::Text},
    {"autologin", Coding::Text},
    {"warnversion", Coding::Text},
    {"exehash", Coding::Text},
}};

// Count is deduced, so one function serves both tables despite their different lengths.
template <std::size_t Count>
void WriteItems(BlobWriter& items, const EntryRecord& entry, const std::array<ItemSpec, Count>& specs)
{
    for (const ItemSpec& item : specs)
    {
        const std::string name = item.m_name;
        // The id comes from the database row, which is assigned on insert, and not from the
        // attributes.
        const std::string value = (name == "aid" || name == "appaid") ? std::to_string(entry.m_id)
                                                                      : FormValue(entry.m_attributes, name);
        switch (item.m_coding)
        {
        case Coding::Text:
            items.ByteItem(value);
            break;
        case Coding::Hex:
            items.ByteItem(bin2hex(value));
            break;
        case Coding::Cipher:
            items.CipherItem(value);
            break;
        }
    }
}

// Writes the entry's own chunk first and then one chunk per field. Field chunks carry no entry id,
// so they belong to the entry before them and nothing may be written in between.
void WriteEntry(BlobWriter& blob, const EntryRecord& entry)
{
    BlobWriter items;
    if (entry.m_application)
    {
        WriteItems(items, entry, applicationItems);
        blob.Chunk("AACT", items);
        for (const Form& field : entry.m_fields)
        {
            // An application field has three items and its value is a cipher item whatever its
            // type, unlike the fields of a site below.
            BlobWriter fieldItems;
            fieldItems.ByteItem(FormValue(field, "id"));
            fieldItems.CipherItem(FormValue(field, "value"));
            fieldItems.ByteItem(FormValue(field, "type"));
            blob.Chunk("AACF", fieldItems);
        }
        return;
    }
    WriteItems(items, entry, accountItems);
    blob.Chunk("ACCT", items);
    for (const Form& field : entry.m_fields)
    {
        BlobWriter fieldItems;
        const std::string& type = FormValue(field, "type");
        fieldItems.ByteItem(FormValue(field, "name"));
        fieldItems.ByteItem(type);
        // The type decides the coding of the value, so a field typed "password" is a cipher item
        // while one typed "checkbox" is written as stored. The type itself goes out before the
        // value.
        if (IsEncryptedFieldType(type))
            fieldItems.CipherItem(FormValue(field, "value"));
        else
            fieldItems.ByteItem(FormValue(field, "value"));
        fieldItems.ByteItem(FormValue(field, "checked"));
        fieldItems.ByteItem(FormValue(field, "formname"));
        // The tag alone separates the two kinds of field; the five items inside are the same.
        blob.Chunk(FormValue(field, "otherfield") == "1" ? "ACOF" : "ACFL", fieldItems);
    }
}

// The leading space lets results be strung together directly after a tag name. Only the value is
// escaped, so the name has to be a plain literal.
std::string Attribute(const std::string& name, const std::string& value)
{
    return " " + name + "=\"" + EscapeAttribute(value) + "\"";
}
} // namespace

// The comparison is exact and case-sensitive; a type not listed, the empty one included, counts as
// plain.
bool IsEncryptedFieldType(const std::string& type)
{
    return type == "text" || type == "password" || type == "email" || type == "textarea" || type == "hidden";
}

// The store is read in several separate queries, so hold a Transaction around the call if the
// parts must agree with each other. A failed query merely shortens the result, which makes
// store.Failed() worth checking before the vault is sent.
std::string RenderBlob(Store& store, const AccountRecord& account)
{
    BlobWriter blob;
    blob.Chunk("KVAV", account.m_version);
    blob.Chunk("CBCU", account.m_cbc ? "1" : "0");
    BlobWriter prompts;
    // Writes nine flags whatever the length of the setting: "101" gives 1, 0, 1 and then six
    // zeros.
    for (std::size_t i = 0; i < 9; ++i)
        prompts.FlagItem(i < account.m_securityPrompts.size() && account.m_securityPrompts[i] == '1');
    blob.Chunk("SPMT", prompts);

    // The account's own entries must precede the first SHAR chunk, or they would appear to belong
    // to a folder.
    for (const EntryRecord& entry : store.Entries(account.m_id, {}))
        WriteEntry(blob, entry);

    const std::vector<Membership> memberships = store.Memberships(account.m_id);
    // The private key is what opens the folder keys, so it is sent ahead of the folders and left
    // out when there are none.
    if (!memberships.empty() && !account.m_prik.empty())
        blob.Chunk("PRIK", account.m_prik);
    for (const Membership& folder : memberships)
    {
        BlobWriter items;
        items.ByteItem(folder.m_folder);
        items.ByteItem(folder.m_encryptedKey);
        items.ByteItem(folder.m_nameCipher);
        items.FlagItem(folder.m_readOnly);
        items.FlagItem(folder.m_fullAccess);
        blob.Chunk("SHAR", items);
        // For a folder, Entries returns the rows of all owners. They follow directly on the SHAR
        // chunk, which is their only link to the folder.
        for (const EntryRecord& entry : store.Entries(account.m_id, folder.m_folder))
            WriteEntry(blob, entry);
    }
    // The marker stays outside the base64 text, so a reader has to strip it before decoding.
    return "KVB64" + Base64Encode(blob.View());
}

// Shared folders, the private key and the security prompts have no place in this form and are not
// written.
std::string RenderXmlDocument(Store& store, const AccountRecord& account)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response><accounts";
    out += Attribute("accts_version", account.m_version);
    out += '>';
    for (const EntryRecord& entry : store.Entries(account.m_id, {}))
    {
        // The document has no element for applications, so they are passed over.
        if (entry.m_application)
            continue;
        const Form& a = entry.m_attributes;
        const std::string aid = std::to_string(entry.m_id);
        out += "<account";
        // The same row id is given under both names.
        out += Attribute("aid", aid) + Attribute("id", aid);
        for (const char* name : {"name", "urid", "url", "m", "http", "fav", "favico", "autologin",
                                 "basic_auth", "group", "fiid", "genpw", "extra", "isbookmark",
                                 "never_autofill", "last_touch", "sharedfromaid", "sn", "pwprotect"})
        {
            const std::string& value = FormValue(a, name);
            // These five get "0" when empty, so a missing "urid" becomes urid="0", while a missing
            // "fav" stays fav="".
            const bool zeroDefault = std::string_view(name) == "urid" || std::string_view(name) == "m" ||
                                     std::string_view(name) == "http" || std::string_view(name) == "favico" ||
                                     std::string_view(name) == "isbookmark";
            out += Attribute(name, value.empty() && zeroDefault ? "0" : value);
        }
        out += "><login";
        // User name and password sit on the login element under short names. The attributes from
        // urid onwards are constants here, whatever the entry has stored.
        out += Attribute("u", FormValue(a, "username")) + Attribute("p", FormValue(a, "password")) +
               Attribute("url", FormValue(a, "url")) + Attribute("urid", "0") + Attribute("submit_id", "") +
               Attribute("captcha_id", "") + Attribute("custom_js", "") + Attribute("o", "");
        out += '>';
        for (const Form& field : entry.m_fields)
        {
            out += FormValue(field, "otherfield") == "1" ? "<otherfield" : "<field";
            // Values are written as stored for each type; the type attribute tells the reader
            // which ones are cipher texts.
            for (const char* name : {"name", "type", "value", "checked", "formname"})
                out += Attribute(name, FormValue(field, name));
            out += "/>";
        }
        out += "</login></account>";
    }
    out += "</accounts></response>";
    return out;
}

std::string RenderVault(Store& store, const AccountRecord& account)
{
    // Only the exact value "xml" selects the document; anything else gets the blob.
    return account.m_form == "xml" ? RenderXmlDocument(store, account) : RenderBlob(store, account);
}
