#pragma once

#include <wx/dialog.h>

class wxButton;
class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxPanel;
class wxStaticText;
class wxTextCtrl;

// Layout of the Mirelo prompt.
class FBdialogmirelo : public wxDialog
{
  public:
    explicit FBdialogmirelo(wxWindow* parent = nullptr);

  protected:
    virtual void OnCodeEnter(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAuthenticate(wxCommandEvent& event) { event.Skip(); }
    virtual void OnLostDevice(wxHyperlinkEvent& event);

    wxPanel* m_textPanel = nullptr;
    wxStaticText* m_text1 = nullptr;
    wxStaticText* m_text2 = nullptr;
    wxTextCtrl* m_code = nullptr;
    wxButton* m_authenticate = nullptr;
    wxHyperlinkCtrl* m_lostDevice = nullptr;
};
