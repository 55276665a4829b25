#include "vault/ListModel.h"

#include "vault/SecretText.h"

#include <wx/datetime.h>
#include <wx/intl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <set>

namespace
{
constexpr std::string_view SecureNoteUrl = "http://sn";
// The mask has one fixed length, so it does not show how long the password is.
const wxString Masked = "********";
} // namespace

namespace Groupview
{
wxString All()
{
    return _("All");
}
wxString Favorites()
{
    return _("Favorites");
}
// The blank at the end belongs to the name: ResolveGroup compares the whole text, and the
// translation is looked up with it.
wxString Applications()
{
    return _("Applications ");
}
wxString SecureNotes()
{
    return _("Secure Notes ");
}
wxString GeneratedPasswords()
{
    return _("Generated Passwords");
}
wxString AlwaysAutologin()
{
    return _("Always Autologin");
}
wxString NeverAutofill()
{
    return _("Never Autofill");
}
wxString SearchResults()
{
    return _("Search Results");
}
} // namespace Groupview

// Only the exact text "1" sets a flag; "0", "true" or an empty value leaves it off.
bool IsFlagSet(const Account& account, AttributeName key)
{
    return account.m_attributes.Get(key) == "1";
}

bool IsSharedIn(const Account& account)
{
    const std::string_view from = account.m_attributes.Get(KnownAttribute::Sharedfromaid);
    return !from.empty() && from != "0";
}

bool IsProtected(const Account& account)
{
    return account.m_attributes.Has(KnownAttribute::Pwprotect) &&
           account.m_attributes.Get(KnownAttribute::Pwprotect) != "0";
}

bool IsGroupPlaceholder(const Account& account)
{
    return account.m_attributes.Get(KnownAttribute::Url) == FolderMarkerUrl;
}

std::vector<GroupLine> GroupLines(const Vault& vault)
{
    long favorites = 0, notes = 0, applications = 0, generated = 0, neverAutofill = 0;
    std::map<std::string_view, long> groups;
    for (const Account& account : vault.m_accounts)
    {
        favorites += IsFlagSet(account, KnownAttribute::Fav);
        notes += IsFlagSet(account, KnownAttribute::Sn);
        applications += account.m_application;
        generated += IsFlagSet(account, KnownAttribute::Genpw);
        neverAutofill += IsFlagSet(account, KnownAttribute::NeverAutofill);
        ++groups[account.m_attributes.Get(KnownAttribute::Group)];
    }
    const long all = static_cast<long>(vault.m_accounts.size());

    std::vector<GroupLine> lines;
    for (const auto& [name, count] : groups)
        lines.push_back({TextFromUtf8(name), count, wxString(), false});
    // Appended in reverse of their shown order: the later a built-in row is appended, the higher
    // it sorts.
    lines.push_back({Groupview::SearchResults(), all, "ser", true});
    lines.push_back({Groupview::NeverAutofill(), neverAutofill, "nev", true});
    lines.push_back({Groupview::GeneratedPasswords(), generated, "gen", true});
    lines.push_back({Groupview::SecureNotes(), notes, "sec", true});
    if (applications > 0)
        lines.push_back({Groupview::Applications(), applications, "app", true});
    lines.push_back({Groupview::Favorites(), favorites, "fav", true});
    lines.push_back({Groupview::All(), all, "all", true});
    return lines;
}

std::size_t CountGroupNames(const Vault& vault)
{
    std::set<std::string_view> names;
    for (const Account& account : vault.m_accounts)
        names.insert(account.m_attributes.Get(KnownAttribute::Group));
    return names.size();
}

std::size_t CountEntries(const Vault& vault)
{
    return static_cast<std::size_t>(std::count_if(vault.m_accounts.begin(), vault.m_accounts.end(),
                                                  [](const Account& account)
                                                  { return !IsGroupPlaceholder(account); }));
}

wxString CountsText(std::size_t groups, std::size_t items)
{
    // The format takes plain ints, so the sizes must be cast; passing a size_t for %d would not
    // match.
    return wxString::Format(_("%d groups / %d items"), static_cast<int>(groups), static_cast<int>(items));
}

namespace
{
// What a selected group row shows, resolved from its name once per selection.
enum class GroupRule
{
    All,
    Flag,
    Application,
    Group,
};

struct GroupMatcher
{
    GroupRule m_rule = GroupRule::Group;
    AttributeName m_flag = KnownAttribute::Fav; // the flag's key
    std::string m_group;                        // the group name as UTF-8
};

GroupMatcher ResolveGroup(const wxString& name)
{
    if (name == Groupview::All())
        return {GroupRule::All, KnownAttribute::Fav, {}};
    if (name == Groupview::Favorites())
        return {GroupRule::Flag, KnownAttribute::Fav, {}};
    if (name == Groupview::SecureNotes())
        return {GroupRule::Flag, KnownAttribute::Sn, {}};
    if (name == Groupview::Applications())
        return {GroupRule::Application, KnownAttribute::Fav, {}};
    if (name == Groupview::GeneratedPasswords())
        return {GroupRule::Flag, KnownAttribute::Genpw, {}};
    if (name == Groupview::AlwaysAutologin())
        return {GroupRule::Flag, KnownAttribute::Autologin, {}};
    if (name == Groupview::NeverAutofill())
        return {GroupRule::Flag, KnownAttribute::NeverAutofill, {}};
    return {GroupRule::Group, KnownAttribute::Fav, name.utf8_string()};
}

bool Matches(const Account& account, const GroupMatcher& matcher)
{
    switch (matcher.m_rule)
    {
    case GroupRule::All:
        return true;
    case GroupRule::Flag:
        return IsFlagSet(account, matcher.m_flag);
    case GroupRule::Application:
        return account.m_application;
    case GroupRule::Group:
        break;
    }
    return account.m_attributes.Get(KnownAttribute::Group) == matcher.m_group;
}
} // namespace

// The indexes come in vault order, and an account that matches several selected groups is listed
// once. With no names the result is empty.
std::vector<std::size_t> AccountsForGroups(const Vault& vault, const std::vector<wxString>& names)
{
    std::vector<GroupMatcher> matchers;
    for (const wxString& name : names)
        matchers.push_back(ResolveGroup(name));
    std::vector<std::size_t> shown;
    for (std::size_t index = 0; index < vault.m_accounts.size(); ++index)
    {
        const Account& account = vault.m_accounts[index];
        if (std::any_of(matchers.begin(), matchers.end(),
                        [&account](const GroupMatcher& matcher) { return Matches(account, matcher); }))
            shown.push_back(index);
    }
    return shown;
}

long long ModifiedSeconds(std::string_view lastTouch)
{
    // Optional blanks and sign, then decimal digits to the end, as strtoll reads them in full.
    std::size_t position = 0;
    while (position < lastTouch.size() && std::isspace(static_cast<unsigned char>(lastTouch[position])))
        ++position;
    // The copy gives strtoll the terminating zero that a view does not promise.
    const std::string text(lastTouch.substr(position));
    if (text.empty())
        return 0;
    // strtoll sets errno on overflow but does not clear it, so an old error would otherwise spoil
    // a good number.
    errno = 0;
    char* end = nullptr;
    const long long seconds = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be used up: "12x" and a lone "+" both give 0, which ModifiedText shows
    // as "Never".
    if (errno != 0 || end != text.c_str() + text.size())
        return 0;
    return seconds;
}

wxString ModifiedText(long long seconds)
{
    if (seconds == 0)
        return _("Never");
    // wxDateTime counts milliseconds from a wxLongLong, hence the factor of 1000.
    wxDateTime when(wxLongLong(seconds) * 1000);
    if (!when.IsValid())
        return _("Never");
    return when.Format("%x %X");
}

std::string_view AccountUrl(const Account& account)
{
    return account.m_attributes.Get(account.m_application ? KnownAttribute::Appname : KnownAttribute::Url);
}

wxString UrlCellText(const Account& account)
{
    const std::string_view url = AccountUrl(account);
    // A secure note carries a fixed address in place of a real one, so its cell stays blank.
    return url == SecureNoteUrl ? wxString() : TextFromUtf8(url);
}

wxString PasswordCellText(const Account& account, bool revealed)
{
    // Tested before anything else, so a shared-in password stays masked even when revealing is on,
    // and an empty one does not show as blank.
    if (IsSharedIn(account))
        return Masked;
    const std::string_view password = GetAccountPassword(account);
    if (revealed || password.empty())
        return TextFromUtf8(password);
    return Masked;
}

SiteRowData MakeSiteRow(const Account& account)
{
    return SiteRowData{ModifiedSeconds(account.m_attributes.Get(KnownAttribute::LastTouch)), &account};
}

std::vector<std::pair<wxString, wxString>> AccountDetails(const Account& account)
{
    std::map<wxString, wxString> details;
    details[_("Favorite")] = IsFlagSet(account, KnownAttribute::Fav) ? _("Yes") : _("No");
    details[_("Autofill")] = IsFlagSet(account, KnownAttribute::NeverAutofill) ? _("Never") : _("Always");
    return {details.begin(), details.end()};
}

// Compares without regard to letter case, one code point at a time, and puts a text before any
// longer one that begins with it: "ab" comes before "ABC".
int CompareText(const wxString& a, const wxString& b)
{
    wxString::const_iterator left = a.begin(), right = b.begin();
    for (; left != a.end() && right != b.end(); ++left, ++right)
    {
        wxUniChar x = wxTolower(*left), y = wxTolower(*right);
        if (x != y)
            return x.GetValue() < y.GetValue() ? -1 : 1;
    }
    if (left == a.end())
        return right == b.end() ? 0 : -1;
    return 1;
}

std::vector<std::size_t> NameRanks(const Vault& vault)
{
    const std::size_t count = vault.m_accounts.size();
    std::vector<std::pair<std::wstring, std::size_t>> keys(count);
    for (std::size_t index = 0; index < count; ++index)
    {
        std::wstring key = vault.m_accounts[index].m_attributes.GetText(KnownAttribute::Name).ToStdWstring();
        for (wchar_t& character : key)
            character = static_cast<wchar_t>(wxTolower(character));
        keys[index] = {std::move(key), index};
    }
    std::sort(keys.begin(), keys.end());
    std::vector<std::size_t> ranks(count);
    std::size_t rank = 0;
    for (std::size_t position = 0; position < count; ++position)
    {
        if (position > 0 && keys[position].first != keys[position - 1].first)
            ++rank;
        ranks[keys[position].second] = rank;
    }
    return ranks;
}

// Orders the rows by ranks taken from NameRanks for the same vault. It returns false with the rows
// untouched when the ranks do not fit the vault or a row's account is not in its list; everything
// is checked before the rows are replaced.
bool SortSiteRowsByRank(std::vector<SiteRowData>& rows, const Vault& vault,
                        const std::vector<std::size_t>& ranks, int direction)
{
    const Account* first = vault.m_accounts.data();
    const std::size_t count = vault.m_accounts.size();
    if (ranks.size() != count)
        return false;
    // A stable counting sort: ranks lie below the vault's size.
    std::vector<std::size_t> rowRanks(rows.size());
    std::vector<std::size_t> starts(count + 1, 0);
    // std::less orders pointers even when they belong to different arrays, where a plain "<"
    // promises nothing.
    std::less<const Account*> before;
    for (std::size_t row = 0; row < rows.size(); ++row)
    {
        const Account* account = rows[row].m_account;
        if (count == 0 || before(account, first) || !before(account, first + count))
            return false;
        // The subtraction is valid only because the test above has placed the account inside the
        // vault's array.
        std::size_t rank = ranks[static_cast<std::size_t>(account - first)];
        if (rank >= count)
            return false;
        // Descending order counts the ranks from the top.
        rowRanks[row] = direction > 0 ? rank : count - 1 - rank;
        // Counted one slot higher, so that after the running sum below each slot holds the first
        // position of its rank.
        ++starts[rowRanks[row] + 1];
    }
    for (std::size_t rank = 0; rank < count; ++rank)
        starts[rank + 1] += starts[rank];
    std::vector<SiteRowData> sorted(rows.size());
    // Rows are taken in their present order and each moves its rank's start on by one, so equal
    // ranks keep their order. Ranks 1, 0, 0 give the starts 0 and 2: the first row goes to
    // position 2, the others to 0 and 1.
    for (std::size_t row = 0; row < rows.size(); ++row)
        sorted[starts[rowRanks[row]]++] = rows[row];
    rows.swap(sorted);
    return true;
}

void SortState::Reset(int columns, int defaultColumn)
{
    m_directions.clear();
    // Click negates the stored direction, so a column held at -1 sorts ascending on its first
    // click, while the default column, already at 1, turns descending.
    for (int column = 0; column < columns; ++column)
        m_directions[column] = -1;
    m_directions[defaultColumn] = 1;
    m_defaultColumn = defaultColumn;
}

int SortState::Direction(int column) const
{
    auto found = m_directions.find(column);
    // An unknown column counts as -1 too, so its first click also gives ascending order.
    return found == m_directions.end() ? -1 : found->second;
}

int SortState::Click(int column)
{
    // Read before the loop resets the directions, or a second click on a column could not turn its
    // order round. Clicking column 2 twice and then column 0, all starting at -1, gives 1, -1 and
    // 1.
    int direction = -Direction(column);
    for (auto& entry : m_directions)
        entry.second = -1;
    m_directions[column] = direction;
    return direction;
}
