/*
 * Folds text to lower case and answers substring searches over a vault. Build writes the folded
 * fields of the accounts into one wiped buffer, m_text, and notes in m_starts where they begin;
 * Fields and Password cut their views out of it by those offsets. Find folds the search text the
 * same way, so the scan is a plain byte comparison. Find rebuilds on its own when the number of
 * accounts has changed, but an entry edited in place goes unnoticed until Clear is called.
 */
#include "vault/Search.h"

#include "crypto/Codings.h"
#include "vault/ListModel.h"

#include <cwctype>
#include <stdexcept>

#include <utf8.h>

void FoldCase(std::string_view utf8, SecureString& folded)
{
    auto position = utf8.begin();
    while (position != utf8.end())
    {
        // The unsigned value matters: where char is signed, a lead byte would be negative and pass
        // for ASCII below.
        const auto byte = static_cast<unsigned char>(*position);
        if (byte < 0x80)
        {
            folded.push_back(static_cast<char>(std::towlower(byte)));
            ++position;
            continue;
        }
        try
        {
            // When this throws, position still stands on the offending byte, which the handler
            // then copies and steps over, so the loop moves on.
            const std::uint32_t character = utf8::next(position, utf8.end());
            char encoded[4];
            char* end =
                utf8::append(static_cast<char32_t>(std::towlower(static_cast<wint_t>(character))), encoded);
            folded.append(encoded, static_cast<std::size_t>(end - encoded));
        }
        catch (const std::exception&)
        {
            // Not UTF-8 (values are checked when read, so only from elsewhere): the byte as it is.
            folded.push_back(*position);
            ++position;
        }
    }
}

namespace
{
// The fields a search looks at, apart from the password.
template <typename Visit> void VisitSearchedFields(const Account& account, Visit visit)
{
    const Attributes& attributes = account.m_attributes;
    visit(attributes.Get(KnownAttribute::Group));
    visit(attributes.Get(KnownAttribute::Name));
    visit(AccountUrl(account));
    visit(attributes.Get(KnownAttribute::Extra));
    visit(GetAccountUsername(account));
}

// The view borrows the buffer, so it must not outlive the text or a change to it.
std::string_view View(const SecureString& text)
{
    return std::string_view(text.data(), text.size());
}
} // namespace

// Two passes: the first measures, so that the buffer seldom has to grow while passwords are copied
// into it. Two accounts give five offsets: fields 0, password 0, fields 1, password 1, end.
void SearchIndex::Build(const Vault& vault)
{
    Clear();
    std::size_t bytes = 0;
    for (const Account& account : vault.m_accounts)
    {
        VisitSearchedFields(account, [&bytes](std::string_view value) { bytes += value.size() + 1; });
        bytes += GetAccountPassword(account).size();
    }
    // Folding rarely changes a length; the reserve is a hint.
    m_text.reserve(bytes + bytes / 8);
    m_starts.reserve(2 * vault.m_accounts.size() + 1);
    for (const Account& account : vault.m_accounts)
    {
        m_starts.push_back(static_cast<std::uint32_t>(m_text.size()));
        VisitSearchedFields(account,
                            [this](std::string_view value)
                            {
                                FoldCase(value, m_text);
                                m_text.push_back('\0');
                            });
        // Written for a shared-in account too: its password then starts where the next entry
        // starts, and Password gives an empty view.
        m_starts.push_back(static_cast<std::uint32_t>(m_text.size()));
        if (!IsSharedIn(account))
            FoldCase(GetAccountPassword(account), m_text);
    }
    m_starts.push_back(static_cast<std::uint32_t>(m_text.size()));
    // The offsets are 32 bits wide. The check stands before m_built is set, so an index with
    // cut-off offsets is not taken for a built one.
    if (m_text.size() > UINT32_MAX)
        throw std::length_error("vault too large to search");
    m_built = true;
}

void SearchIndex::Clear()
{
    // Growing the text already wiped what it left behind; the zeroing allocator wipes the rest.
    WipeBytes(m_text.data(), m_text.size());
    // The swap gives the memory back, where clear() could keep the capacity.
    SecureString().swap(m_text);
    m_starts.clear();
    m_built = false;
}

std::string_view SearchIndex::Fields(std::size_t index) const
{
    return View(m_text).substr(m_starts[2 * index], m_starts[2 * index + 1] - m_starts[2 * index]);
}

// The end is the next account's start or, for the last account, the closing offset. The index is
// not checked against the number of accounts.
std::string_view SearchIndex::Password(std::size_t index) const
{
    return View(m_text).substr(m_starts[2 * index + 1], m_starts[2 * index + 2] - m_starts[2 * index + 1]);
}

std::vector<std::size_t> SearchIndex::Find(const Vault& vault, const wxString& searchText, bool revealed)
{
    std::vector<std::size_t> found;
    const std::size_t count = vault.m_accounts.size();
    // Answered without the index, so an empty search box copies no passwords.
    if (searchText.empty())
    {
        found.resize(count);
        for (std::size_t index = 0; index < count; ++index)
            found[index] = index;
        return found;
    }
    if (!m_built || m_starts.size() != 2 * count + 1)
        Build(vault);
    SecureString query;
    FoldCase(View(Utf8Secret(searchText)), query);
    // A zero byte separates the fields: a query holding one could match across two of them.
    if (query.find('\0') != SecureString::npos)
        return found;
    const std::string_view wanted = View(query);
    for (std::size_t index = 0; index < count; ++index)
    {
        if (Fields(index).find(wanted) != std::string_view::npos ||
            (revealed && Password(index).find(wanted) != std::string_view::npos))
            found.push_back(index);
    }
    return found;
}

std::vector<std::size_t> SearchAccounts(const Vault& vault, const wxString& searchText, bool revealed)
{
    SearchIndex index;
    return index.Find(vault, searchText, revealed);
}
