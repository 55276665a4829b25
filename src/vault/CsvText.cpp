#include "vault/CsvText.h"

#include "crypto/Codings.h"
#include "vault/ListModel.h"
#include "vault/SecretText.h"

namespace
{
void AppendField(SecureString& out, std::string_view utf8)
{
    if (utf8.find_first_of(",\r\n\"") == std::string_view::npos)
        out.append(utf8);
    else
        out.append(QuoteCsvField(utf8));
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
        const Attributes& attributes = account.m_attributes;
        csv.push_back('\n');
        AppendField(csv,
                    attributes.Get(account.m_application ? KnownAttribute::Appname : KnownAttribute::Url));
        csv.push_back(',');
        AppendField(csv, GetAccountUsername(account));
        csv.push_back(',');
        // A password shared in hidden is not ours to hand out, here no more than by copying it.
        AppendField(csv, IsSharedIn(account) ? std::string_view() : GetAccountPassword(account));
        for (const KnownAttribute name :
             {KnownAttribute::Extra, KnownAttribute::Name, KnownAttribute::Group, KnownAttribute::Fav})
        {
            csv.push_back(',');
            AppendField(csv, attributes.Get(name));
        }
    }
    return csv;
}
