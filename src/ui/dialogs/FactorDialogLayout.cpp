/*
 * Builds the shared frame of the second-factor prompts in three stages. The constructor creates
 * the pictures and two open-ended sizers, the derived class fills these with instructions and
 * fields, and FinishLayout joins everything and binds the events.
 */
#include "ui/dialogs/FactorDialogLayout.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

// Kept out of the header, where wxHyperlinkEvent is incomplete.
void FactorDialogLayout::OnLostDevice(wxHyperlinkEvent& event)
{
    event.Skip();
}

FactorDialogLayout::FactorDialogLayout(wxWindow* parent, const wxString& title, const wxBitmap& picture,
                                       const wxBitmap& smallPicture)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxSize(730, 300),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER)
{
    m_picture = new wxStaticBitmap(this, wxID_ANY, picture);
    m_textPanel = new wxPanel(this, wxID_ANY);
    m_textPanel->SetBackgroundColour(wxColour(240, 240, 240));
    m_texts = new wxBoxSizer(wxVERTICAL);
    m_entryRow = new wxBoxSizer(wxHORIZONTAL);
    m_smallPicture = new wxStaticBitmap(this, wxID_ANY, smallPicture);
    AddToEntryRow(m_smallPicture);
}

// Lines appear in the order of the calls. The returned control lets the caller change the text
// later; the panel owns it.
wxStaticText* FactorDialogLayout::AddInstruction(const wxString& text)
{
    auto* line = new wxStaticText(m_textPanel, wxID_ANY, text);
    m_texts->Add(line, 0, wxALL, 5);
    return line;
}

void FactorDialogLayout::AddToEntryRow(wxWindow* control)
{
    m_entryRow->Add(control, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
}

void FactorDialogLayout::FinishLayout(const wxString& lostDeviceText)
{
    // Created after the prompt's own fields, so the button comes last in the row and after them in
    // Tab order.
    m_authenticate = new wxButton(this, wxID_ANY, _("Authenticate"));
    m_authenticate->SetToolTip(_("Authenticate your one time password"));
    AddToEntryRow(m_authenticate);
    // The address is a blank page, so anything useful has to come from an OnLostDevice override
    // that does not skip.
    m_lostDevice = new wxHyperlinkCtrl(this, wxID_ANY, lostDeviceText, "about:blank");

    // Until here the two sizers belong to no window. Once attached they are owned by the panel and
    // the dialog, so this method runs once per dialog.
    m_textPanel->SetSizer(m_texts);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_textPanel, 0, wxEXPAND | wxALL, 5);
    column->Add(m_entryRow, 0, wxEXPAND | wxALL, 5);
    column->Add(m_lostDevice, 0, wxALL, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_picture, 0, wxALL | wxALIGN_CENTER_VERTICAL, 10);
    row->Add(column, 1, wxEXPAND);
    SetSizer(row);
    Layout();

    m_authenticate->Bind(wxEVT_BUTTON, &FactorDialogLayout::OnAuthenticate, this);
    m_lostDevice->Bind(wxEVT_HYPERLINK, &FactorDialogLayout::OnLostDevice, this);
}
