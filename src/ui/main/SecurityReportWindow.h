#pragma once

#include "vault/SecurityReport.h"
#include "vault/Vault.h"

#include <functional>
#include <memory>

#include <wx/frame.h>

class wxButton;
class wxGauge;
class wxListCtrl;
class wxListEvent;
class wxStaticText;

// View > Security Report: the entries of the open vault whose passwords deserve attention, with the
// reason. The analysis runs on a worker thread over a copy of the vault, with a progress bar; the
// window stays usable meanwhile. Double-clicking a row opens that entry in the editor.
class SecurityReportWindow : public wxFrame
{
  public:
    // `openEntry` is called with the id (its EntryIdName value) of a double-clicked entry; `close`
    // when the window is to go.
    SecurityReportWindow(const Vault& vault, std::function<void(const wxString& id)> openEntry,
                         std::function<void()> close);
    ~SecurityReportWindow() override;

    // Whether the analysis has ended (its rows are shown).
    bool Finished() const { return m_finished; }

  private:
    struct Work;
    void Start(const Vault& vault);
    void ShowProgress(std::size_t done, std::size_t total);
    void ShowReport(const SecurityReport& report, const Vault& analysed);
    void OnRowActivated(wxListEvent& event);

    wxStaticText* m_summary;
    wxGauge* m_progress;
    wxListCtrl* m_rows;
    wxButton* m_close;
    std::vector<wxString> m_ids; // per row, the entry's id
    std::shared_ptr<Work> m_work;
    std::function<void(const wxString&)> m_openEntry;
    bool m_finished = false;
};
