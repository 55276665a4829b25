#pragma once

#include <wx/dialog.h>

#include <array>

class wxButton;
class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxStaticText;
class wxTextCtrl;

// Layout of the grid prompt: four labelled one-character cells.
class FBdialoggrid : public wxDialog
{
  public:
    explicit FBdialoggrid(wxWindow* parent = nullptr);

  protected:
    virtual void OnCellChanged1(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCellChanged2(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCellChanged3(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCellChanged4(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAuthenticate(wxCommandEvent& event) { event.Skip(); }
    virtual void OnLostDevice(wxHyperlinkEvent& event);

    std::array<wxStaticText*, 4> m_labels{};
    std::array<wxTextCtrl*, 4> m_cells{};
    wxButton* m_authenticate = nullptr;
    wxHyperlinkCtrl* m_lostDevice = nullptr;
};
