/*
 * Declares the entry editor's controls and the handlers its constructor binds to them. A subclass
 * fills and reads the controls through the protected pointers and overrides the handlers it needs.
 * An override replaces the plain Skip, so it must decide itself whether the event goes on to the
 * default handling.
 */
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Layout of the entry editor: the fields of a site, note or application in a two-column grid, the
// four check boxes and OK/Cancel. Every handler passes its event on; Frameedit overrides them.
class FBframeedit : public wxFrame
{
  public:
    // wxFRAME_FLOAT_ON_PARENT keeps the editor above its parent, and wx requires a non-null parent
    // for that style.
    explicit FBframeedit(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                         const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(548, 453),
                         long style = wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT | wxTAB_TRAVERSAL);
    ~FBframeedit() override;

  protected:
    // These pointers have no initial values and are valid only once the constructor body has set
    // them. The windows belong to wx, so they must not be deleted here.
    wxPanel* m_panel;
    wxFlexGridSizer* m_grid;
    wxStaticText* m_labelUrl;
    wxTextCtrl* m_textUrl;
    wxStaticText* m_labelName;
    wxTextCtrl* m_textName;
    wxStaticText* m_labelGroup;
    wxComboBox* m_comboGroup;
    wxStaticText* m_labelUsername;
    wxTextCtrl* m_textUsername;
    wxStaticText* m_labelPassword;
    wxTextCtrl* m_textPassword;
    wxButton* m_buttonGenerate;
    wxGauge* m_gaugeStrength;
    wxStaticText* m_textStrength;
    wxStaticText* m_labelNotes;
    wxTextCtrl* m_textNotes;
    wxCheckBox* m_checkFavorite;
    wxCheckBox* m_checkNeverAutofill;
    wxCheckBox* m_checkReprompt;
    wxCheckBox* m_checkAutologin;
    wxButton* m_buttonOk;
    wxButton* m_buttonCancel;

    // Skipping lets the frame's default handler destroy the window; an override that neither skips
    // nor vetoes has to end the frame itself.
    virtual void OnCloseWindow(wxCloseEvent& event) { event.Skip(); }
    // Without Skip the typed character would not reach the field.
    virtual void OnFieldChar(wxKeyEvent& event) { event.Skip(); }
    virtual void OnFieldFocus(wxFocusEvent& event) { event.Skip(); }
    virtual void OnGroupSelected(wxCommandEvent& event) { event.Skip(); }
    virtual void OnGroupFocus(wxFocusEvent& event) { event.Skip(); }
    virtual void OnFavoriteClicked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnNeverAutofillClicked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPasswordChanged(wxCommandEvent& event) { event.Skip(); }
    virtual void OnGenerate(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSave(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCancel(wxCommandEvent& event) { event.Skip(); }
};
