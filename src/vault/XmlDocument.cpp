/*
 * Turns a decrypted XML vault document into a Vault by way of TinyXML. ParseXmlDocument refuses
 * too deep nesting before TinyXML sees the text, parses it, and hands each "accounts" child of the
 * root to one XmlReader, which goes down from entries through logins to form fields and appends to
 * the caller's vault. Decrypted and hex-decoded values pass through one shared buffer, so each
 * must be stored before the next is read. Odd names and missing attributes are reported and
 * reading goes on; the failures that give false are all found before the vault is touched.
 */
#include "vault/VaultParser.h"

#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "crypto/FieldKey.h"
#include "ground/Diagnostics.h"
#include "ground/FailureReports.h"
#include "vault/SecretText.h"
#include "vault/XmlNesting.h"

#include <array>
#include <deque>

#include <tinyxml.h>

namespace
{
// Checked once an entry's attributes are read: an absent one is reported and the entry is kept
// without it.
const std::array<KnownAttribute, 18> expectedAccountAttributes = {
    KnownAttribute::Name,          KnownAttribute::Urid,      KnownAttribute::Id,
    KnownAttribute::Url,           KnownAttribute::M,         KnownAttribute::Http,
    KnownAttribute::Fav,           KnownAttribute::Favico,    KnownAttribute::Autologin,
    KnownAttribute::BasicAuth,     KnownAttribute::Group,     KnownAttribute::Fiid,
    KnownAttribute::Genpw,         KnownAttribute::Extra,     KnownAttribute::Isbookmark,
    KnownAttribute::NeverAutofill, KnownAttribute::LastTouch, KnownAttribute::Sharedfromaid};
const std::array<KnownAttribute, 8> expectedLoginAttributes = {
    KnownAttribute::U,        KnownAttribute::P,         KnownAttribute::Url,      KnownAttribute::Urid,
    KnownAttribute::SubmitId, KnownAttribute::CaptchaId, KnownAttribute::CustomJs, KnownAttribute::O};
const std::array<KnownAttribute, 2> expectedFieldAttributes = {KnownAttribute::Name, KnownAttribute::Type};

void ReportParseFailure()
{
    ReportFailure({FailureKind::Parse, {}, {}});
}

// For reports and the root's name. Bytes that are not valid UTF-8 give an empty wxString, so a
// malformed name shows as nothing in the message.
wxString Utf8Text(std::string_view text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

// Reads the children of `parent` in order. `wanted` sees each child's name first, as its bytes (and may
// report it): false passes the child over. A wanted child that is no element is reported with
// `notElement`.
template <typename Wanted, typename Read>
void ReadChildren(const TiXmlNode& parent, const char* notElement, Wanted wanted, Read read)
{
    for (const TiXmlNode* child = parent.FirstChild(); child; child = child->NextSibling())
    {
        // For a text or comment node Value() is its content, not a tag name. A comment among the
        // entries is therefore reported by `wanted` as a strange row name and then again as no
        // element.
        const char* name = child->Value();
        if (!wanted(std::string_view(name ? name : "")))
            continue;
        if (const TiXmlElement* element = child->ToElement())
            read(*element);
        else
            Error(false, notElement);
    }
}

// Used for the children of "accounts", "account" and "login" alike, so the text alone does not
// tell at which level the stray node stood.
const char* const AccountNotElement = "ParseXml() failed to get root element for account";

template <std::size_t Count>
void ReportMissing(const Attributes& attributes, const std::array<KnownAttribute, Count>& expected,
                   const char* what)
{
    for (const KnownAttribute name : expected)
    {
        if (!attributes.Has(name))
            Error(false, wxString::Format("ParseXml() missing %s attribute attr=%s", what,
                                          Utf8Text(AttributeName(name).Text())));
    }
}

// One reader serves all "accounts" elements of a document, so the key is set up once. It holds a
// reference to the caller's vault, which must outlive it.
class XmlReader
{
  public:
    XmlReader(const wxString& keyText, Vault& vault)
        : m_key(View(Utf8Secret(keyText))), m_noGroupName(NoGroupName().utf8_string()), m_vault(vault)
    {
    }

    void ReadAccounts(const TiXmlElement& accounts);

  private:
    // Copies nothing: the view is good only while `text` is neither changed nor destroyed.
    static std::string_view View(const SecureString& text)
    {
        return std::string_view(text.data(), text.size());
    }

    // A TinyXML text as UTF-8, read by ReadToolkitUtf8; anything else (or no text) gives the empty
    // value. A text with an overlong form shortened is kept in m_read for the rest of the parse.
    std::string_view Utf8Value(const char* text)
    {
        const std::string_view bytes = text ? std::string_view(text) : std::string_view();
        // The usual case: the view points into TinyXML's own text and lasts as long as the
        // document does.
        if (IsValidUtf8(bytes))
            return bytes;
        SecureString read;
        if (!ReadToolkitUtf8(bytes, read))
            return std::string_view();
        // Two of these views can be in use at once, as in Set(Utf8Value(name), Utf8Value(value)),
        // so a single reused buffer like m_plain would let the second text overwrite the first.
        m_read.push_back(std::move(read));
        return View(m_read.back());
    }

    // The decrypted value of a field's cipher text, in `m_plain`.
    std::string_view DecryptValue(const char* cipherText)
    {
        // Cleared first, so that a null or empty cipher text gives an empty value and not the
        // plain text of the attribute read before.
        m_plain.clear();
        if (cipherText && *cipherText)
        {
            const SecureBytes plain = m_key.Decrypt(cipherText, true, false);
            m_plain.assign(plain.begin(), plain.end());
            KeepToolkitUtf8(m_plain);
        }
        return View(m_plain);
    }

    std::string_view HexValue(const char* digits)
    {
        HexToUtf8(digits ? std::string_view(digits) : std::string_view(), m_plain);
        return View(m_plain);
    }

    Account ReadAccount(const TiXmlElement& element);
    FieldGroup ReadLogin(const TiXmlElement& element);
    Attributes ReadFormField(const TiXmlElement& element);

    const FieldKey m_key;
    // A member, because ReadAccount keeps a view of it until the value is stored.
    const std::string m_noGroupName;
    Vault& m_vault;
    // Overwritten by every DecryptValue and HexValue. Their callers pass the view to
    // Attributes::Set before calling either again.
    SecureString m_plain;
    // The rare texts that had an overlong form shortened (a deque keeps their views valid).
    std::deque<SecureString> m_read;
};

void XmlReader::ReadAccounts(const TiXmlElement& accounts)
{
    // With several "accounts" elements the attributes gather in the same set and the entries in
    // the same list.
    for (const TiXmlAttribute* attribute = accounts.FirstAttribute(); attribute;
         attribute = attribute->Next())
        m_vault.m_attributes.Set(Utf8Value(attribute->Name()), Utf8Value(attribute->Value()));
    if (!m_vault.m_attributes.Has(KnownAttribute::AcctsVersion))
        Error(false, "ParseXml() failed to find accts_version");

    ReadChildren(
        accounts, AccountNotElement,
        [](std::string_view rowName)
        {
            // Read as an entry all the same.
            if (rowName != "account")
                Error(false,
                      wxString::Format("ParseXml() rowname is not 'account' rowname=%s", Utf8Text(rowName)));
            return true;
        },
        [this](const TiXmlElement& row) { m_vault.m_accounts.push_back(ReadAccount(row)); });
}

Account XmlReader::ReadAccount(const TiXmlElement& element)
{
    Account account;
    Attributes& attributes = account.m_attributes;
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next())
    {
        const AttributeName name(Utf8Value(attribute->Name()));
        std::string_view value;
        if (name == KnownAttribute::Url)
            value = HexValue(attribute->Value());
        else if (name == KnownAttribute::Name || name == KnownAttribute::Group ||
                 name == KnownAttribute::Extra)
            value = DecryptValue(attribute->Value());
        else
            value = Utf8Value(attribute->Value());
        // Covers a group that was empty and one whose decryption gave nothing; an entry without
        // the attribute gets no group here. The export does the reverse and writes this name as an
        // empty encrypted item.
        if (name == KnownAttribute::Group && value.empty())
            value = m_noGroupName;
        attributes.Set(name, value);
    }
    ReportMissing(attributes, expectedAccountAttributes, "account");

    // Done after the loop because attributes come in any order: were the URL emptied while
    // reading, a "url" standing later in the element would put it back.
    if (!attributes.Has(KnownAttribute::Sn))
        attributes.Set(KnownAttribute::Sn, "0");
    else if (attributes.Get(KnownAttribute::Sn) == "1" && attributes.Has(KnownAttribute::Url))
        attributes.Set(KnownAttribute::Url, std::string_view());

    // Children with another name are passed over without a report, unlike at the other levels.
    // Each login becomes a field group in document order; the export writes only the first.
    ReadChildren(
        element, AccountNotElement, [](std::string_view name) { return name == "login"; },
        [this, &account](const TiXmlElement& login) { account.m_fieldGroups.push_back(ReadLogin(login)); });
    return account;
}

FieldGroup XmlReader::ReadLogin(const TiXmlElement& element)
{
    FieldGroup group;
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next())
    {
        const AttributeName name(Utf8Value(attribute->Name()));
        if (name == KnownAttribute::Url)
            group.m_attributes.Set(name, HexValue(attribute->Value()));
        else if (name == KnownAttribute::U || name == KnownAttribute::P)
            group.m_attributes.Set(name, DecryptValue(attribute->Value()));
        else
            group.m_attributes.Set(name, Utf8Value(attribute->Value()));
    }
    ReportMissing(group.m_attributes, expectedLoginAttributes, "login");

    // The element's name is not handed on, so a "field" and an "otherfield" are read alike and
    // differ afterwards only by their attributes.
    ReadChildren(
        element, AccountNotElement,
        [](std::string_view childName)
        {
            if (childName != "field" && childName != "otherfield")
                Error(false, wxString::Format("ParseXml() rowname is not 'field' or 'otherfield' rowname=%s",
                                              Utf8Text(childName)));
            return true;
        },
        [this, &group](const TiXmlElement& field) { group.m_fields.push_back(ReadFormField(field)); });
    return group;
}

Attributes XmlReader::ReadFormField(const TiXmlElement& element)
{
    Attributes field;
    // Stores the value as it stands at first, cipher text included, since the type that decides
    // about it may come later in the element.
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next())
        field.Set(Utf8Value(attribute->Name()), Utf8Value(attribute->Value()));

    if (field.Has(KnownAttribute::Type) && field.Has(KnownAttribute::Value))
    {
        const std::string_view type = field.Get(KnownAttribute::Type);
        // Other types keep the value as written: type="password" is decrypted, type="checkbox" is
        // not. The cipher text is taken from the element again because DecryptValue needs a
        // zero-terminated text.
        if (type == "text" || type == "password")
            field.Set(KnownAttribute::Value, DecryptValue(element.Attribute("value")));
    }
    ReportMissing(field, expectedFieldAttributes, "field");
    return field;
}
} // namespace

bool ParseXmlDocument(std::string_view data, const wxString& keyText, Vault& vault)
{
    // Only reported; the parse goes on with the empty key.
    if (keyText.empty())
        Error(false, "ParseXml() keyhextemp not defined");

    // TinyXML reads a zero-terminated text.
    const std::string_view body = data.substr(0, data.find('\0'));
    // Has to come before Parse, whose recursion is what the limit guards. It looks at `body`, cut
    // at the zero byte where TinyXML would stop too.
    if (XmlNestsTooDeep(body))
    {
        Error(false, "ParseXml() document nested too deeply");
        ReportParseFailure();
        return false;
    }
    const SecureString text = TinyXmlText(body);
    TiXmlDocument document;
    // With the encoding given here, TinyXML does not take it from the document's declaration.
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);

    // A document that is not XML, or breaks off, is not shown in part: the open fails and the vault on
    // screen stays.
    const TiXmlElement* root = document.RootElement();
    // TinyXML keeps what it built before an error, so a root can exist in a broken document; both
    // have to be asked.
    if (!root || document.Error())
    {
        if (!root)
            Error(false, "ParseXml() failed to get root element");
        else
            Error(false,
                  wxString::Format("ParseXml() invalid document error=%s row=%d col=%d",
                                   Utf8Text(document.ErrorDesc()), document.ErrorRow(), document.ErrorCol()));
        ReportParseFailure();
        return false;
    }

    const wxString rootName = Utf8Text(root->Value());
    if (rootName != "response")
        Error(false, wxString::Format("ParseXml() invalid root=%s", rootName));

    XmlReader reader(keyText, vault);
    ReadChildren(
        *root, "ParseXml() failed to get root 2nd element",
        [](std::string_view name) { return name == "accounts"; },
        [&reader](const TiXmlElement& accounts) { reader.ReadAccounts(accounts); });
    // Also reached when the root has no "accounts" child; the vault is then as the caller passed
    // it.
    return true;
}
