/*
 * Times two passes over one generated vault: the full analysis, and a strength estimate of each
 * non-empty password. Both benchmarks share the vault, which is generated and parsed when the
 * first of them asks for it. If that parse fails, each is skipped with an error instead of timing
 * an incomplete vault.
 */
#include "BenchSupport.h"

#include "vault/PasswordStrength.h"
#include "vault/SecurityReport.h"
#include "vault/VaultParser.h"

#include <ctime>

// The security report over the generated vault (AnalyseVault: strength, reuse by HMAC, addresses,
// dates) against its floor: zxcvbn's estimate of the same passwords alone.
namespace
{
struct ReportSet
{
    Vault m_vault;
    bool m_ready = false;
};

ReportSet& Report()
{
    static ReportSet set;
    // The initialiser of this second static runs once and fills the set in place; its own value is
    // not needed.
    static const bool ready = []
    {
        const std::string key = BenchKey(61);
        set.m_ready =
            ParseXml(BlobText(GenerateVault(Scale().m_entries, key, true), key), wxString(key), set.m_vault);
        return set.m_ready;
    }();
    (void)ready;
    return set;
}

void Analyse(benchmark::State& state)
{
    const ReportSet& set = Report();
    if (!set.m_ready)
    {
        state.SkipWithError("the generated blob did not parse");
        return;
    }
    // Read once before the loop, so every iteration analyses the vault as of the same moment.
    const std::time_t now = std::time(nullptr);
    for (auto _ : state)
    {
        const SecurityReport report = AnalyseVault(set.m_vault, now);
        benchmark::DoNotOptimize(report.m_rows.data());
    }
    state.counters["entries"] = double(set.m_vault.m_accounts.size());
}

void Floor(benchmark::State& state)
{
    const ReportSet& set = Report();
    if (!set.m_ready)
    {
        state.SkipWithError("the generated blob did not parse");
        return;
    }
    for (auto _ : state)
    {
        int weak = 0;
        for (const Account& account : set.m_vault.m_accounts)
        {
            const std::string_view password = GetAccountPassword(account);
            // Entries without a password cost no estimate here.
            if (!password.empty() && IsWeak(EstimateStrength(password)))
                ++weak;
        }
        // Using the count keeps the compiler from dropping the estimates as dead work.
        benchmark::DoNotOptimize(weak);
    }
}
} // namespace

BRIMEL_BENCHMARKS(RegisterReport)
{
    RegisterTimed({{"report/subject/AnalyseVault over the vault", Analyse},
                   {"report/reference/zxcvbn over the same passwords alone", Floor}});
}
