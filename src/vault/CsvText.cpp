/*
 * Turns a vault into CSV text, one line per account below a fixed header. FormatCsv asks CsvFields
 * for an account's values and appends them with AppendField, which quotes only where a separator,
 * line break or quote requires it. The text is built in a SecureString, while the values are views
 * into the account.
 */
#include "vault/CsvText.h"

#include "crypto/Codings.h"
#include "vault/ListModel.h"
#include "vault/SecretText.h"

namespace
{
void AppendField(SecureString& out, std::string_view utf8)
{
    // A value that needs no quotes is appended straight from its view, without a temporary string.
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
        // The value a"b becomes "a""b", so a reader can tell an inner quote from the closing one.
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

const std::array<std::string_view, 7> CsvColumns = {"url",  "username", "password", "extra",
                                                    "name", "grouping", "fav"};

// The order must match CsvColumns, since FirstCsvDifference pairs values and column names by
// index.
std::array<std::string_view, 7> CsvFields(const Account& account)
{
    const Attributes& attributes = account.m_attributes;
    return {attributes.Get(account.m_application ? KnownAttribute::Appname : KnownAttribute::Url),
            GetAccountUsername(account),
            // A password shared in hidden is not ours to hand out, here no more than by copying it.
            IsSharedIn(account) ? std::string_view() : GetAccountPassword(account),
            attributes.Get(KnownAttribute::Extra), attributes.Get(KnownAttribute::Name),
            attributes.Get(KnownAttribute::Group), attributes.Get(KnownAttribute::Fav)};
}

SecureString FormatCsv(const Vault& vault)
{
    // The same names in the same order as CsvColumns, against which the header is checked when
    // read back; change both together.
    SecureString csv = "url,username,password,extra,name,grouping,fav";
    for (const Account& account : vault.m_accounts)
    {
        csv.push_back('\n');
        bool first = true;
        for (const std::string_view field : CsvFields(account))
        {
            if (!first)
                csv.push_back(',');
            first = false;
            AppendField(csv, field);
        }
    }
    return csv;
}
