#include "BenchSupport.h"
#include "BenchWindow.h"

#include "session/EntryRules.h"
#include "ui/main/SiteList.h"
#include "vault/ListModel.h"
#include "vault/Search.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/srchctrl.h>

#include <memory>

// Search in the window: typing a query into the main window's search field over the generated vault,
// one keystroke at a time. The subject is the window's whole handling of each keystroke (the search
// through its folded index, then the site-list refill); the reference is the search alone
// (SearchIndex::Find on an index already folded for the window's vault, the same keys). The search
// against its floor is measured without a window (core/SearchBench.cpp). The group figure does the same
// for selecting a group row. Both sides read the window's own copy of the vault.
namespace
{
const wxString Query = "entry 04217";
const std::vector<wxString> Selection = {"Group 07"};

// The window showing the generated vault; closed with the other windows when wx shuts down.
BenchWindow& Window()
{
    static BenchWindow* window = []
    {
        BenchWindow* made = new BenchWindow();
        made->ShowVault(GenerateVault(Scale().m_entries, BenchKey(50), true));
        SettleWindows();
        return made;
    }();
    return *window;
}

void Search(benchmark::State& state)
{
    const Vault& vault = Window().m_vault;
    SearchIndex index;
    index.Build(vault);
    for (auto _ : state)
        for (std::size_t typed = 1; typed <= Query.length(); ++typed)
            benchmark::DoNotOptimize(index.Find(vault, Query.Left(typed), false));
}

void Keystrokes(benchmark::State& state)
{
    BenchWindow& window = Window();
    wxCommandEvent event(wxEVT_TEXT);
    // The window folds its index at the first search after the vault changed: not part of a keystroke.
    window.m_searchctrl->ChangeValue(Query.Left(1));
    window.OnSearchUpdated(event);
    for (auto _ : state)
    {
        for (std::size_t typed = 1; typed <= Query.length(); ++typed)
        {
            window.m_searchctrl->ChangeValue(Query.Left(typed));
            window.OnSearchUpdated(event);
        }
    }
    const std::size_t expected = SearchAccounts(window.m_vault, Query, false).size();
    if (static_cast<std::size_t>(window.m_listsites->GetItemCount()) != expected)
        state.SkipWithError("the site list does not show the search's matches");
}

void GroupFilter(benchmark::State& state)
{
    const Vault& vault = Window().m_vault;
    for (auto _ : state)
        benchmark::DoNotOptimize(AccountsForGroups(vault, Selection));
}

void GroupRefill(benchmark::State& state)
{
    BenchWindow& window = Window();
    for (auto _ : state)
        window.ShowSitesForGroups(Selection);
    if (window.m_listsites->GetItemCount() == 0)
        state.SkipWithError("the site list was not filled");
}
} // namespace

void SettleWindows()
{
    wxTheApp->ProcessPendingEvents();
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_ALL);
    else
        wxTheApp->Yield(true);
}

BRIMEL_BENCHMARKS(RegisterSearch)
{
    RegisterTimed({{"search_window/reference/SearchIndex::Find, a query typed key by key", Search},
                   {"search_window/subject/search field handling, the same keys", Keystrokes},
                   {"group_refill/reference/group filter", GroupFilter},
                   {"group_refill/subject/site-list refill for a group", GroupRefill}});
}
