/*
 * Goes through a vault once, collects a list of rows for each reason, and joins the lists at the
 * end. Weak, empty, plain http and old entries are recognised one at a time; reused passwords show
 * only after the pass, when entries with equal keyed digests are grouped. One entry can have
 * several rows: a weak password used twice on an old http site gives that site four. WeaknessText
 * and WeaknessKey turn a row's reason into words for people and for scripts.
 */
#include "vault/SecurityReport.h"

#include "platform/SecureBytes.h"
#include "platform/SecureRandom.h"
#include "vault/Idn.h"
#include "vault/ListModel.h"
#include "vault/PasswordStrength.h"
#include "vault/SecretText.h"

#include <wx/intl.h>

#include <cryptopp/hmac.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <array>
#include <map>

namespace
{
using Digest = std::array<unsigned char, 32>;

// How often progress is told.
constexpr std::size_t ProgressStep = 64;

// Read as the editor reads an address, so " http://..." pasted with a blank counts as well.
bool IsPlainHttp(std::string_view url)
{
    return GetUrlScheme(TextFromUtf8(url)).Lower() == "http";
}
} // namespace

// The switch has no default, so a compiler can warn when a new reason is not handled; the line
// after it serves values outside the enumeration.
wxString WeaknessText(Weakness reason)
{
    switch (reason)
    {
    case Weakness::Weak:
        return _("Weak password");
    case Weakness::Reused:
        return _("Reused password");
    case Weakness::Empty:
        return _("No password");
    case Weakness::PlainHttp:
        return _("Sent over plain http");
    case Weakness::Old:
        return _("Older than a year");
    }
    return wxString();
}

// Not translated, so a script reads the same key in whatever language the program runs.
const char* WeaknessKey(Weakness reason)
{
    switch (reason)
    {
    case Weakness::Weak:
        return "weak";
    case Weakness::Reused:
        return "reused";
    case Weakness::Empty:
        return "empty";
    case Weakness::PlainHttp:
        return "http";
    case Weakness::Old:
        return "old";
    }
    return "";
}

SecurityReport AnalyseVault(const Vault& vault, std::time_t now,
                            const std::function<bool(std::size_t, std::size_t)>& progress)
{
    SecurityReport report;
    SecureBytes reportKey(32);
    if (!FillSecureRandom(reportKey.data(), reportKey.size()))
    {
        // Without a key of its own the report compares nothing: it is said to be incomplete.
        report.m_complete = false;
        return report;
    }
    CryptoPP::HMAC<CryptoPP::SHA256> mac(reportKey.data(), reportKey.size());

    std::vector<ReportRow> weak, empty, plainHttp, old;
    std::map<Digest, std::vector<std::size_t>> byPassword;
    const std::size_t total = vault.m_accounts.size();
    for (std::size_t index = 0; index < total; ++index)
    {
        // Asked at entries 0, 64, 128 and so on. After a stop the rows found so far are still
        // grouped and returned, with m_complete false.
        if (progress && index % ProgressStep == 0 && !progress(index, total))
        {
            report.m_complete = false;
            break;
        }
        const Account& account = vault.m_accounts[index];
        const EntryKind kind = GetEntryKind(account);
        if (kind != EntryKind::Site && kind != EntryKind::Application)
            continue;
        // Tested before the password is fetched, so a hidden password reaches neither the
        // estimator nor the digest.
        if (IsSharedIn(account))
        {
            ++report.m_hidden;
            continue;
        }
        ++report.m_analysed;
        const std::string_view password = GetAccountPassword(account);
        if (password.empty())
        {
            // An application without a password, or a site without a user name, gives no row here.
            if (kind == EntryKind::Site && !GetAccountUsername(account).empty())
                empty.push_back({index, Weakness::Empty});
        }
        else
        {
            if (IsWeak(EstimateStrength(password)))
                weak.push_back({index, Weakness::Weak});
            Digest digest{};
            mac.Update(reinterpret_cast<const CryptoPP::byte*>(password.data()), password.size());
            // Final also resets the HMAC, so the next password starts afresh under the same key.
            mac.Final(digest.data());
            byPassword[digest].push_back(index);
            if (kind == EntryKind::Site && IsPlainHttp(AccountUrl(account)))
                plainHttp.push_back({index, Weakness::PlainHttp});
        }
        const long long modified = ModifiedSeconds(account.m_attributes.Get(KnownAttribute::LastTouch));
        // A time of zero or less is not counted as old. With now at 1700000000 the limit is
        // 1668464000, and an entry changed exactly then is not old yet.
        if (modified > 0 && modified < static_cast<long long>(now) - OldPasswordSeconds)
            old.push_back({index, Weakness::Old});
    }
    if (report.m_complete && progress)
        progress(total, total);

    // Reused passwords as groups, in the order of their first entry.
    std::vector<std::vector<std::size_t>> groups;
    for (auto& [digest, entries] : byPassword)
        if (entries.size() > 1)
            groups.push_back(entries);
    // The map is ordered by digests under a random key, so its order differs from run to run.
    // Sorting by first entry makes the group numbers repeatable: {5, 9} and {2, 7} become group 1
    // and group 0.
    std::sort(groups.begin(), groups.end());
    std::vector<ReportRow> reused;
    for (const std::vector<std::size_t>& entries : groups)
    {
        for (std::size_t index : entries)
            reused.push_back({index, Weakness::Reused, report.m_reuseGroups});
        ++report.m_reuseGroups;
    }
    // This order makes the report's order of reasons.
    for (std::vector<ReportRow>* part : {&weak, &reused, &empty, &plainHttp, &old})
        report.m_rows.insert(report.m_rows.end(), part->begin(), part->end());
    return report;
}
