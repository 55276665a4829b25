#include "app/App.h"
#include "ui/main/Frame.h"
#include "vault/ListModel.h"
#include "ui/main/Listsites.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <map>

// The windows reach the application object through wxGetApp(); the benchmark runs a plain wxApp and
// never takes those paths.
wxIMPLEMENT_APP_NO_MAIN(App);

// Refilling the site list with 10,000 entries against computing which entries the selection shows.
// The refill must cost no more than twice the filter: the virtual list does no per-row work.
namespace
{
constexpr int Entries = 10000;

Vault LargeVault()
{
    Vault vault;
    for (int index = 0; index < Entries; ++index)
    {
        Account account;
        account.m_attributes = {{"group", "Everything"},
                                {"name", wxString::Format("Site %05d", (index * 7919) % Entries)},
                                {"url", wxString::Format("https://site%d.example", index)},
                                {"username", wxString::Format("user%d", index)},
                                {"password", "secret"},
                                {"extra", "notes"},
                                {"last_touch", wxString::Format("%d", 1600000000 + index)},
                                {"sn", "0"}};
        vault.m_accounts.push_back(std::move(account));
    }
    return vault;
}

class Benchframe : public Frame
{
  public:
    using Frame::m_listsites;
    using Frame::ShowSitesForGroups;
};

Benchframe* TheFrame = nullptr;
const std::vector<wxString> Selection = {"Everything"};

void Filter(benchmark::State& state)
{
    const Vault vault = LargeVault();
    for (auto _ : state)
        benchmark::DoNotOptimize(AccountsForGroups(vault, Selection));
}

void Refill(benchmark::State& state)
{
    for (auto _ : state)
        TheFrame->ShowSitesForGroups(Selection);
    if (TheFrame->m_listsites->GetItemCount() != Entries)
        state.SkipWithError("the site list was not filled");
}

BENCHMARK(Filter)->Unit(benchmark::kMillisecond);
BENCHMARK(Refill)->Unit(benchmark::kMillisecond);

// Collects the mean time of each benchmark to print the ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> m_times;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new wxApp());
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit())
        return 1;
    TheFrame = new Benchframe();
    TheFrame->SetSize(1400, 900);
    TheFrame->Show();
    TheFrame->ShowVault(LargeVault());

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double filter = reporter.m_times["Filter"];
    double refill = reporter.m_times["Refill"];
    if (filter > 0)
        std::printf("refill / filter = %.2f (limit 2.00)\n", refill / filter);

    TheFrame->Destroy();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
