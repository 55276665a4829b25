#include "vault/VaultParser.h"

#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "ground/Diagnostics.h"
#include "ground/UserPrompts.h"
#include "vault/SecretText.h"
#include "vault/XmlNesting.h"

#include <array>

#include <tinyxml.h>
#include <wx/intl.h>

namespace
{
const std::array<const char*, 18> expectedAccountAttributes = {
    "name",       "urid",           "id",         "url",          "m",    "http",  "fav",
    "favico",     "autologin",      "basic_auth", "group",        "fiid", "genpw", "extra",
    "isbookmark", "never_autofill", "last_touch", "sharedfromaid"};
const std::array<const char*, 8> expectedLoginAttributes = {"u",         "p",          "url",       "urid",
                                                            "submit_id", "captcha_id", "custom_js", "o"};
const std::array<const char*, 2> expectedFieldAttributes = {"name", "type"};

void ShowParseFailure()
{
    Prompts().MessageBox(_("Your data could not be successfully parsed."), _("An error occurred"),
                         wxOK | wxICON_INFORMATION);
}

wxString Utf8Text(const char* text)
{
    return wxString::FromUTF8(text ? text : "");
}

template <std::size_t Count>
void ReportMissing(const AttributeMap& attributes, const std::array<const char*, Count>& expected,
                   const char* what)
{
    for (const char* name : expected)
    {
        if (!HasAttribute(attributes, name))
            Error(false, wxString::Format("ParseXml() missing %s attribute attr=%s", what, name));
    }
}

class XmlReader
{
  public:
    XmlReader(const wxString& keyText, Vault& vault) : m_key(Utf8Secret(keyText)), m_vault(vault) {}

    void ReadAccounts(const TiXmlElement& accounts);

  private:
    wxString DecryptValue(const char* cipherText) const
    {
        if (!cipherText || !*cipherText)
            return wxString();
        return TextFromUtf8(Decrypt(std::string_view(m_key.data(), m_key.size()), cipherText, true, false));
    }

    Account ReadAccount(const TiXmlElement& element) const;
    FieldGroup ReadLogin(const TiXmlElement& element) const;
    AttributeMap ReadFormField(const TiXmlElement& element) const;

    const SecureString m_key;
    Vault& m_vault;
};

void XmlReader::ReadAccounts(const TiXmlElement& accounts)
{
    for (const TiXmlAttribute* attribute = accounts.FirstAttribute(); attribute;
         attribute = attribute->Next())
        m_vault.m_attributes[Utf8Text(attribute->Name())] = Utf8Text(attribute->Value());
    if (!HasAttribute(m_vault.m_attributes, "accts_version"))
        Error(false, "ParseXml() failed to find accts_version");

    for (const TiXmlNode* row = accounts.FirstChild(); row; row = row->NextSibling())
    {
        const wxString rowName = Utf8Text(row->Value());
        // Read as an entry all the same.
        if (rowName != "account")
            Error(false, wxString::Format("ParseXml() rowname is not 'account' rowname=%s", rowName));
        const TiXmlElement* element = row->ToElement();
        if (!element)
        {
            Error(false, "ParseXml() failed to get root element for account");
            continue;
        }
        m_vault.m_accounts.push_back(ReadAccount(*element));
    }
}

Account XmlReader::ReadAccount(const TiXmlElement& element) const
{
    Account account;
    AttributeMap& attributes = account.m_attributes;
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next())
    {
        const wxString name = Utf8Text(attribute->Name());
        wxString value;
        if (name == "url")
            value = HexToText(attribute->Value());
        else if (name == "name" || name == "group" || name == "extra")
            value = DecryptValue(attribute->Value());
        else
            value = Utf8Text(attribute->Value());
        if (name == "group" && value.empty())
            value = NoGroupName();
        attributes[name] = value;
    }
    ReportMissing(attributes, expectedAccountAttributes, "account");

    if (!HasAttribute(attributes, "sn"))
        attributes["sn"] = "0";
    else if (attributes["sn"] == "1" && HasAttribute(attributes, "url"))
        attributes["url"] = wxString();

    for (const TiXmlNode* child = element.FirstChild(); child; child = child->NextSibling())
    {
        if (Utf8Text(child->Value()) != "login")
            continue;
        const TiXmlElement* login = child->ToElement();
        if (!login)
        {
            Error(false, "ParseXml() failed to get root element for account");
            continue;
        }
        account.m_fieldGroups.push_back(ReadLogin(*login));
    }
    return account;
}

FieldGroup XmlReader::ReadLogin(const TiXmlElement& element) const
{
    FieldGroup group;
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next())
    {
        const wxString name = Utf8Text(attribute->Name());
        if (name == "url")
            group.m_attributes[name] = HexToText(attribute->Value());
        else if (name == "u" || name == "p")
            group.m_attributes[name] = DecryptValue(attribute->Value());
        else
            group.m_attributes[name] = Utf8Text(attribute->Value());
    }
    ReportMissing(group.m_attributes, expectedLoginAttributes, "login");

    for (const TiXmlNode* child = element.FirstChild(); child; child = child->NextSibling())
    {
        const wxString childName = Utf8Text(child->Value());
        if (childName != "field" && childName != "otherfield")
            Error(false, wxString::Format("ParseXml() rowname is not 'field' or 'otherfield' rowname=%s",
                                          childName));
        const TiXmlElement* field = child->ToElement();
        if (!field)
        {
            Error(false, "ParseXml() failed to get root element for account");
            continue;
        }
        group.m_fields.push_back(ReadFormField(*field));
    }
    return group;
}

AttributeMap XmlReader::ReadFormField(const TiXmlElement& element) const
{
    AttributeMap field;
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next())
        field[Utf8Text(attribute->Name())] = Utf8Text(attribute->Value());

    if (HasAttribute(field, "type") && HasAttribute(field, "value"))
    {
        const wxString& type = field["type"];
        if (type == "text" || type == "password")
            field["value"] = DecryptValue(element.Attribute("value"));
    }
    ReportMissing(field, expectedFieldAttributes, "field");
    return field;
}
} // namespace

bool ParseXmlDocument(std::string_view data, const wxString& keyText, Vault& vault)
{
    if (keyText.empty())
        Error(false, "ParseXml() keyhextemp not defined");

    // TinyXML reads a zero-terminated text.
    const std::string_view body = data.substr(0, data.find('\0'));
    if (XmlNestsTooDeep(body))
    {
        Error(false, "ParseXml() document nested too deeply");
        ShowParseFailure();
        return false;
    }
    const SecureString text = TinyXmlText(body);
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);

    // A document that is not XML, or breaks off, is not shown in part: the open fails and the vault on
    // screen stays.
    const TiXmlElement* root = document.RootElement();
    if (!root || document.Error())
    {
        if (!root)
            Error(false, "ParseXml() failed to get root element");
        else
            Error(false,
                  wxString::Format("ParseXml() invalid document error=%s row=%d col=%d",
                                   Utf8Text(document.ErrorDesc()), document.ErrorRow(), document.ErrorCol()));
        ShowParseFailure();
        return false;
    }

    const wxString rootName = Utf8Text(root->Value());
    if (rootName != "response")
        Error(false, wxString::Format("ParseXml() invalid root=%s", rootName));

    XmlReader reader(keyText, vault);
    for (const TiXmlNode* child = root->FirstChild(); child; child = child->NextSibling())
    {
        if (Utf8Text(child->Value()) != "accounts")
            continue;
        const TiXmlElement* accounts = child->ToElement();
        if (!accounts)
        {
            Error(false, "ParseXml() failed to get root 2nd element");
            continue;
        }
        reader.ReadAccounts(*accounts);
    }
    return true;
}
