#pragma once

#include <wx/dialog.h>

class wxBitmap;
class wxBoxSizer;
class wxButton;
class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxPanel;
class wxStaticBitmap;
class wxStaticText;

// The layout the second-factor prompts share: a large picture at the left and, at the right, the
// numbered instructions on a grey panel, the entry row (a small picture, the prompt's fields,
// Authenticate) and the link for a lost device. A prompt's layout class adds its instructions and
// fields in the order a person tabs through them, then calls FinishLayout.
class FactorDialogLayout : public wxDialog
{
  protected:
    FactorDialogLayout(wxWindow* parent, const wxString& title, const wxBitmap& picture,
                       const wxBitmap& smallPicture);

    wxStaticText* AddInstruction(const wxString& text);
    // Adds a control to the entry row, after the ones added before.
    void AddToEntryRow(wxWindow* control);
    // Ends the entry row with Authenticate, adds the link for a lost device and lays the prompt out.
    void FinishLayout(const wxString& lostDeviceText);

    virtual void OnCodeEnter(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAuthenticate(wxCommandEvent& event) { event.Skip(); }
    virtual void OnLostDevice(wxHyperlinkEvent& event);

    wxStaticBitmap* m_picture = nullptr;
    wxPanel* m_textPanel = nullptr;
    wxStaticBitmap* m_smallPicture = nullptr;
    wxButton* m_authenticate = nullptr;
    wxHyperlinkCtrl* m_lostDevice = nullptr;

  private:
    wxBoxSizer* m_texts = nullptr;
    wxBoxSizer* m_entryRow = nullptr;
};
