#pragma once

#include <wx/dialog.h>

class wxButton;
class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxPanel;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

// Layout of the YubiKey / Google Authenticator prompt.
class FBdialogyubikey : public wxDialog
{
  public:
    explicit FBdialogyubikey(wxWindow* parent = nullptr);

  protected:
    virtual void OnCodeEnter(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAuthenticate(wxCommandEvent& event) { event.Skip(); }
    virtual void OnLostDevice(wxHyperlinkEvent& event);

    wxStaticBitmap* m_picture = nullptr;
    wxPanel* m_textPanel = nullptr;
    wxStaticText* m_text1 = nullptr;
    wxStaticText* m_text2 = nullptr;
    wxStaticText* m_text3 = nullptr;
    wxStaticBitmap* m_smallPicture = nullptr;
    wxTextCtrl* m_yubikeyCode = nullptr;
    wxTextCtrl* m_googleCode = nullptr;
    wxButton* m_authenticate = nullptr;
    wxHyperlinkCtrl* m_lostDevice = nullptr;
};
