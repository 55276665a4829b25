/*
 * Builds the prompt from two instruction lines and one masked code field, keeping pointers to them
 * so that a subclass can change the texts and read the code.
 */
#include "ui/dialogs/FBdialogmirelo.h"

#include "PICTURE_MIRELO.xpm"
#include "SMALL_MIRELO.xpm"

#include <wx/intl.h>
#include <wx/textctrl.h>

FBdialogmirelo::FBdialogmirelo(wxWindow* parent)
    : FactorDialogLayout(parent, _("Mirelo Multifactor Authentication"), wxBitmap(PICTURE_MIRELO_xpm),
                         wxBitmap(SMALL_MIRELO_xpm))
{
    m_text1 = AddInstruction(_("1. Run the Korvatin Mirelo application to generate a one time password"));
    m_text2 =
        AddInstruction(_("2. Paste the one time password in the input box below and click 'Authenticate'"));

    // wxTE_PROCESS_ENTER is what makes the field send the wxEVT_TEXT_ENTER bound below; without it
    // OnCodeEnter would not run.
    m_code = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(400, -1),
                            wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    m_code->SetToolTip(_("Enter your one time password here"));
    AddToEntryRow(m_code);
    FinishLayout(_("If you lost your Mirelo device, click here to disable Mirelo\n authentication"));

    m_code->Bind(wxEVT_TEXT_ENTER, &FBdialogmirelo::OnCodeEnter, this);
}
