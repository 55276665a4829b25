/*
 * Gives the open / log-in window its controls and a virtual hook for each event, with no logic of
 * its own. The constructor creates the controls and binds them to the hooks; a derived class
 * overrides the hooks it needs and works on the controls through the protected pointers. Hooks
 * left alone skip their event, so default handling goes on.
 */
#pragma once

#include <wx/frame.h>

// Pointers and references need no more than these names, which spares the files that include this
// header the control headers. A file that calls a control's methods must include its header
// itself.
class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxFileDirPickerEvent;
class wxFilePickerCtrl;
class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxPanel;
class wxRadioButton;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

// Layout of the open / log-in window: account, data location, remember choices, Open and Cancel.
class FBframeopen : public wxFrame
{
  public:
    // `parent`: the window it stands over (it floats on it); none in tests of the window alone.
    explicit FBframeopen(wxWindow* parent = nullptr);

  protected:
    // Skipping lets wxFrame destroy the window on close; an override that does not skip takes over
    // that duty.
    virtual void OnCloseWindow(wxCloseEvent& event) { event.Skip(); }
    virtual void OnEmailSelected(wxCommandEvent& event) { event.Skip(); }
    virtual void OnEmailFocus(wxFocusEvent& event) { event.Skip(); }
    virtual void OnCharHook(wxKeyEvent& event) { event.Skip(); }
    virtual void OnRemoveEmail(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPasswordChar(wxKeyEvent& event) { event.Skip(); }
    virtual void OnPasswordFocus(wxFocusEvent& event) { event.Skip(); }
    // Has no inline body because wxHyperlinkEvent is incomplete here, and calling Skip needs its
    // definition. OnFilePicked is split in the same way.
    virtual void OnForgotPassword(wxHyperlinkEvent& event);
    virtual void OnOnlineSelected(wxCommandEvent& event) { event.Skip(); }
    virtual void OnFileSelected(wxCommandEvent& event) { event.Skip(); }
    virtual void OnFilePicked(wxFileDirPickerEvent& event);
    virtual void OnPickerFocus(wxFocusEvent& event) { event.Skip(); }
    virtual void OnDataFileFocus(wxFocusEvent& event) { event.Skip(); }
    virtual void OnRemoveDataFile(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRememberEmail(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRememberPassword(wxCommandEvent& event) { event.Skip(); }
    virtual void OnOpen(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCancel(wxCommandEvent& event) { event.Skip(); }
    virtual void OnOpenOfflineCopy(wxCommandEvent& event) { event.Skip(); }

    // The pointers are null until the constructor creates the controls. The windows belong to
    // their parents, which destroy them, so a derived class must not delete them.
    wxPanel* m_panel = nullptr;
    wxHyperlinkCtrl* m_createAccount = nullptr;
    wxComboBox* m_email = nullptr;
    wxBitmapButton* m_removeEmail = nullptr;
    wxStaticBitmap* m_emailErrorIcon = nullptr;
    wxStaticText* m_emailErrorText = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxPanel* m_capsLockPanel = nullptr;
    wxStaticText* m_capsLockText = nullptr;
    wxHyperlinkCtrl* m_forgotPassword = nullptr;
    wxStaticBitmap* m_passwordErrorIcon = nullptr;
    wxStaticText* m_passwordErrorText = nullptr;
    wxRadioButton* m_online = nullptr;
    wxRadioButton* m_file = nullptr;
    wxFilePickerCtrl* m_filePicker = nullptr;
    wxComboBox* m_dataFile = nullptr;
    wxBitmapButton* m_removeDataFile = nullptr;
    wxStaticBitmap* m_fileErrorIcon = nullptr;
    wxStaticText* m_fileErrorText = nullptr;
    wxCheckBox* m_rememberEmail = nullptr;
    wxCheckBox* m_rememberPassword = nullptr;
    wxCheckBox* m_rememberLocation = nullptr;
    // Shown when the service cannot be reached and an offline copy is kept: the connectivity message
    // and the button that opens the copy.
    wxPanel* m_offlinePanel = nullptr;
    // Both the message and the button's label start empty and need a text before the panel is
    // shown.
    wxStaticText* m_offlineMessage = nullptr;
    wxButton* m_openOfflineCopy = nullptr;
    wxButton* m_open = nullptr;
    wxButton* m_cancel = nullptr;
};
