#include "vault/CsvText.h"

#include "crypto/Codings.h"
#include "vault/ListModel.h"
#include "vault/SecretText.h"

namespace
{
void AppendField(SecureString& out, const wxString& value)
{
    const SecureString utf8 = Utf8Secret(value);
    out.append(QuoteCsvField(std::string_view(utf8.data(), utf8.size())));
}
} // namespace

SecureString QuoteCsvField(std::string_view utf8)
{
    if (utf8.find_first_of(",\r\n\"") == std::string_view::npos)
        return SecureString(utf8);
    SecureString quoted;
    quoted.reserve(utf8.size() + 2);
    quoted.push_back('"');
    for (char c : utf8)
    {
        if (c == '"')
            quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

SecureString FormatCsv(const Vault& vault)
{
    SecureString csv = "url,username,password,extra,name,grouping,fav";
    for (const Account& account : vault.m_accounts)
    {
        const AttributeMap& attributes = account.m_attributes;
        csv.push_back('\n');
        AppendField(csv, GetAttribute(attributes, account.m_application ? "appname" : "url"));
        csv.push_back(',');
        wxString username = GetAccountUsername(account);
        AppendField(csv, username);
        WipeText(username);
        csv.push_back(',');
        // A password shared in hidden is not ours to hand out, here no more than by copying it.
        wxString password = IsSharedIn(account) ? wxString() : GetAccountPassword(account);
        AppendField(csv, password);
        WipeText(password);
        for (const char* name : {"extra", "name", "group", "fav"})
        {
            csv.push_back(',');
            AppendField(csv, GetAttribute(attributes, name));
        }
    }
    return csv;
}
