#include "ui/main/SecurityReportWindow.h"

#include "ground/Diagnostics.h"
#include "ui/ControlNames.h"
#include "ui/FormLayout.h"
#include "vault/ListModel.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <atomic>
#include <ctime>
#include <thread>

// What the worker shares with the window. `window` is set and cleared on the main thread only, and
// only read there (in the calls the worker queues), so a window that went first is never reached.
struct SecurityReportWindow::Work
{
    // Filled before the thread starts and only read after that, by the worker and then by
    // ShowReport, so it needs no lock.
    Vault copy;
    // Atomic because the main thread sets it while the worker reads it.
    std::atomic<bool> stop{false};
    SecurityReportWindow* window = nullptr;
};

SecurityReportWindow::SecurityReportWindow(const Vault& vault, std::function<void(const wxString&)> openEntry,
                                           std::function<void()> close)
    : wxFrame(wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr, wxID_ANY, _("Security Report"),
              wxDefaultPosition, wxSize(760, 480),
              wxFRAME_FLOAT_ON_PARENT | wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL, "securityReport"),
      m_openEntry(std::move(openEntry))
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    auto* panel = new wxPanel(this, wxID_ANY);
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_summary = new wxStaticText(panel, wxID_ANY, _("Analysing the passwords of your vault..."));
    column->Add(m_summary, 0, wxEXPAND | wxBOTTOM, 6);
    m_progress = new wxGauge(panel, wxID_ANY, 100, wxDefaultPosition, wxSize(-1, 12));
    column->Add(m_progress, 0, wxEXPAND | wxBOTTOM, 6);
    m_rows = new wxListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    // The order of the headings fixes the column numbers 0 to 3 that ShowReport fills.
    for (const wxString& heading : {_("Group"), _("Name"), _("User Name"), _("Reason")})
        m_rows->AppendColumn(heading, wxLIST_FORMAT_LEFT, 170);
    column->Add(m_rows, 1, wxEXPAND);
    m_close = new wxButton(panel, wxID_CLOSE, _("Close"));
    FormLayout::FormWindow(this, panel, column, {m_close});
    NameControls({{m_summary, "reportSummary"},
                  {m_progress, "reportProgress"},
                  {m_rows, "reportRows"},
                  {m_close, "close"}});

    m_rows->Bind(wxEVT_LIST_ITEM_ACTIVATED, &SecurityReportWindow::OnRowActivated, this);
    m_close->Bind(wxEVT_BUTTON, [close](wxCommandEvent&) { close(); });
    // The event is not skipped and nothing here destroys the window: it goes only when `close`
    // sees to that.
    Bind(wxEVT_CLOSE_WINDOW, [close](wxCloseEvent&) { close(); });
    Start(vault);
}

SecurityReportWindow::~SecurityReportWindow()
{
    // Null once the report has been shown. The worker is not joined: it reads `stop` at its next
    // progress call, and calls still queued find a null window and do nothing.
    if (m_work)
    {
        m_work->stop = true;
        m_work->window = nullptr;
    }
}

void SecurityReportWindow::Start(const Vault& vault)
{
    m_work = std::make_shared<Work>();
    m_work->copy = vault;
    m_work->window = this;
    // The thread gets its own share, so the vault copy stays alive for it even if the window is
    // destroyed meanwhile.
    std::shared_ptr<Work> work = m_work;
    const std::time_t now = std::time(nullptr);
    std::thread(
        [work, now]
        {
            // An exception leaving a thread function would end the whole program, so it is caught
            // and reported here.
            try
            {
                // Shared, so that the queued call can still own the report after this thread has
                // ended.
                auto report = std::make_shared<SecurityReport>(
                    AnalyseVault(work->copy, now,
                                 [work](std::size_t done, std::size_t total)
                                 {
                                     if (wxTheApp != nullptr)
                                         wxTheApp->CallAfter(
                                             [work, done, total]
                                             {
                                                 if (work->window != nullptr)
                                                     work->window->ShowProgress(done, total);
                                             });
                                     // Carries the stop request into the analysis: true lets it go
                                     // on, false asks it to end.
                                     return !work->stop.load();
                                 }));
                if (wxTheApp != nullptr)
                    wxTheApp->CallAfter(
                        [work, report]
                        {
                            if (work->window != nullptr)
                                work->window->ShowReport(*report, work->copy);
                        });
            }
            catch (...)
            {
                Error(false, "The security report could not be made");
            }
        })
        .detach();
}

void SecurityReportWindow::ShowProgress(std::size_t done, std::size_t total)
{
    // Guards the division for an empty total. The percentage is cut to a whole number: 1 of 3
    // gives 33.
    if (total > 0)
        m_progress->SetValue(static_cast<int>(done * 100 / total));
}

void SecurityReportWindow::ShowReport(const SecurityReport& report, const Vault& analysed)
{
    m_rows->DeleteAllItems();
    m_ids.clear();
    for (const ReportRow& row : report.m_rows)
    {
        const Account& account = analysed.m_accounts[row.m_account];
        const std::string_view user = GetAccountUsername(account);
        wxString reason = WeaknessText(row.m_reason);
        if (row.m_reason == Weakness::Reused)
            reason += wxString::Format(_(" (group %d)"), row.m_reuseGroup + 1);
        const long item =
            m_rows->InsertItem(m_rows->GetItemCount(), account.m_attributes.GetText(KnownAttribute::Group));
        m_rows->SetItem(item, 1, account.m_attributes.GetText(KnownAttribute::Name));
        m_rows->SetItem(item, 2, wxString::FromUTF8(user.data(), user.size()));
        m_rows->SetItem(item, 3, reason);
        m_ids.push_back(account.m_attributes.GetText(EntryIdName(account)));
    }
    wxString summary =
        wxString::Format(_("%zu entries analysed, %zu findings."), report.m_analysed, report.m_rows.size());
    if (report.m_hidden > 0)
        summary += " " + wxString::Format(_("%zu entries shared with you have a hidden password: they are "
                                            "counted here, never analysed."),
                                          report.m_hidden);
    if (!report.m_complete)
        summary += " " + _("The analysis did not finish: this report is partial.");
    m_summary->SetLabel(summary);
    m_summary->Wrap(GetClientSize().x - 30);
    m_progress->SetValue(100);
    m_finished = true;
    // What the worker analysed goes now; the rows keep only what they show.
    m_work.reset();
    Layout();
}

void SecurityReportWindow::OnRowActivated(wxListEvent& event)
{
    const long row = event.GetIndex();
    if (row >= 0 && static_cast<std::size_t>(row) < m_ids.size() && m_openEntry)
        m_openEntry(m_ids[static_cast<std::size_t>(row)]);
}
