#include "BenchSupport.h"

#include "vault/Search.h"
#include "vault/VaultParser.h"

#include <memory>

// Search: one keystroke of the search box over the generated vault as an open gives it, through an
// index already folded for that vault (SearchIndex::Find, as the main window searches), against the
// floor: a plain substring scan of the same folded UTF-8 texts (SearchIndex::Fields of every entry)
// for the same folded query. The query is typed key by key: each iteration is one keystroke, the next
// prefix of the query, so a time is the mean of one keystroke. search_index: folding the vault once
// (SearchIndex::Build, paid at the first keystroke after each change of the vault) against the same
// floor.
namespace
{
const wxString Query = "entry 04217";

struct SearchSet
{
    Vault m_vault;
    SearchIndex m_index;
    std::vector<wxString> m_typed;      // the query after each keystroke
    std::vector<SecureString> m_folded; // the same, folded as the index folds
    bool m_ready = false;               // the vault was read and the index built
};

std::string_view View(const SecureString& text)
{
    return std::string_view(text.data(), text.size());
}

SearchSet& Search()
{
    static SearchSet set;
    static const bool ready = []
    {
        const std::string key = BenchKey(60);
        if (!ParseXml(BlobText(GenerateVault(Scale().m_entries, key, true), key), wxString(key), set.m_vault))
            return false;
        set.m_index.Build(set.m_vault);
        for (std::size_t typed = 1; typed <= Query.length(); ++typed)
        {
            set.m_typed.push_back(Query.Left(typed));
            SecureString folded;
            FoldCase(set.m_typed.back().utf8_string(), folded);
            set.m_folded.push_back(std::move(folded));
        }
        set.m_ready = true;
        return true;
    }();
    (void)ready;
    return set;
}

// False (and the benchmark skipped) when the generated vault did not open.
bool Ready(benchmark::State& state, const SearchSet& set)
{
    if (!set.m_ready)
        state.SkipWithError("the generated blob did not parse");
    return set.m_ready;
}

// The entries whose folded fields hold `wanted`, by a plain scan.
std::size_t ScanCount(const SearchSet& set, std::string_view wanted)
{
    std::size_t found = 0;
    for (std::size_t index = 0; index < set.m_vault.m_accounts.size(); ++index)
        if (set.m_index.Fields(index).find(wanted) != std::string_view::npos)
            ++found;
    return found;
}

void Keystroke(benchmark::State& state)
{
    SearchSet& set = Search();
    if (!Ready(state, set))
        return;
    std::size_t key = 0;
    for (auto _ : state)
    {
        const std::vector<std::size_t> found =
            set.m_index.Find(set.m_vault, set.m_typed[key++ % set.m_typed.size()], false);
        benchmark::DoNotOptimize(found.data());
    }
    for (std::size_t typed = 0; typed < set.m_typed.size(); ++typed)
        if (set.m_index.Find(set.m_vault, set.m_typed[typed], false).size() !=
            ScanCount(set, View(set.m_folded[typed])))
            state.SkipWithError("the search and the plain scan disagree");
    state.counters["entries"] = double(set.m_vault.m_accounts.size());
}

void Floor(benchmark::State& state)
{
    const SearchSet& set = Search();
    if (!Ready(state, set))
        return;
    std::size_t key = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanCount(set, View(set.m_folded[key++ % set.m_folded.size()])));
}

void Build(benchmark::State& state)
{
    const SearchSet& set = Search();
    if (!Ready(state, set))
        return;
    for (auto _ : state)
    {
        auto index = std::make_unique<SearchIndex>();
        index->Build(set.m_vault);
        benchmark::DoNotOptimize(index->Fields(0).data());
        state.PauseTiming();
        index.reset();
        state.ResumeTiming();
    }
}
} // namespace

BRIMEL_BENCHMARKS(RegisterSearch)
{
    RegisterTimed({{"search/subject/SearchIndex::Find, one keystroke", Keystroke},
                   {"search/reference/plain scan of the folded texts, the same keystroke", Floor},
                   {"search_index/subject/SearchIndex::Build", Build},
                   {"search_index/reference/plain scan of the folded texts, one keystroke", Floor}});
}
