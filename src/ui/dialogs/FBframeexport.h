/*
 * Separates the look of the export window from its behaviour: the base class holds the controls
 * and names an event hook for each action, and a derived class supplies the logic. A hook that is
 * not overridden skips its event, so wxWidgets carries on with its default handling. The protected
 * pointers are how the derived class reads and changes the controls.
 */
#pragma once

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filepicker.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Layout of the export window: the export kind, the master password, the output location and the
// two "remember" boxes. Every handler passes its event on; Frameexport overrides them.
class FBframeexport : public wxFrame
{
  public:
    explicit FBframeexport(wxWindow* parent, wxWindowID id = wxID_ANY,
                           const wxString& title = _("Export Your Data"),
                           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(543, 396),
                           long style = wxFRAME_FLOAT_ON_PARENT | wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX |
                                        wxRESIZE_BORDER | wxTAB_TRAVERSAL | wxCLIP_CHILDREN);
    ~FBframeexport() override;

  protected:
    // None of these pointers has an initial value, so they may be read only once the constructor
    // has set them. In wxWidgets a parent window destroys its children, so a derived class must
    // not delete them.
    wxPanel* m_panel;
    wxRadioButton* m_radioEncrypted;
    wxStaticText* m_textEncrypted;
    wxRadioButton* m_radioCsv;
    wxStaticText* m_textCsv;
    wxTextCtrl* m_textPassword;
    wxPanel* m_panelCapsLock;
    wxStaticText* m_textCapsLock;
    wxStaticBitmap* m_iconPasswordError;
    wxStaticText* m_textPasswordError;
    wxComboBox* m_comboLocation;
    wxStaticBitmap* m_iconLocationError;
    wxStaticText* m_textLocationError;
    wxBitmapButton* m_buttonRemoveLocation;
    wxFilePickerCtrl* m_pickerLocation;
    wxCheckBox* m_checkRememberPassword;
    wxCheckBox* m_checkRememberLocation;
    wxButton* m_buttonExport;
    wxButton* m_buttonCancel;

    // With the event skipped, wxFrame's own close handler destroys the window. An override that
    // does not skip has to see to the window's end itself.
    virtual void OnCloseWindow(wxCloseEvent& event) { event.Skip(); }
    virtual void OnEncryptedSelected(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCsvSelected(wxCommandEvent& event) { event.Skip(); }
    // An override must skip the keys it does not consume, or the typed characters never reach the
    // field.
    virtual void OnPasswordChar(wxKeyEvent& event) { event.Skip(); }
    // Focus overrides should skip too, because the native control needs the event to show its
    // caret.
    virtual void OnPasswordFocus(wxFocusEvent& event) { event.Skip(); }
    virtual void OnLocationFocus(wxFocusEvent& event) { event.Skip(); }
    virtual void OnRemoveLocation(wxCommandEvent& event) { event.Skip(); }
    virtual void OnLocationPicked(wxFileDirPickerEvent& event) { event.Skip(); }
    virtual void OnPickerFocus(wxFocusEvent& event) { event.Skip(); }
    virtual void OnRememberPassword(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRememberLocation(wxCommandEvent& event) { event.Skip(); }
    virtual void OnExport(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCancel(wxCommandEvent& event) { event.Skip(); }
};
