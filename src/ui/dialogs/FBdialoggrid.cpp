/*
 * Builds the grid prompt as one row of label and cell pairs, then routes text changes in every
 * cell to OnCellChanged, which a subclass overrides to react to typing.
 */
#include "ui/dialogs/FBdialoggrid.h"

#include "PICTURE_GRID.xpm"
#include "SMALL_GRID.xpm"

#include <wx/intl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

FBdialoggrid::FBdialoggrid(wxWindow* parent)
    : FactorDialogLayout(parent, _("Grid Multifactor Authentication"), wxBitmap(PICTURE_GRID_xpm),
                         wxBitmap(SMALL_GRID_xpm))
{
    AddInstruction(_("For each coordinate listed below, find the value on your grid and enter the value."));

    const char* const defaults[] = {"A0", "B0", "C0", "D0"};
    for (std::size_t i = 0; i < m_cells.size(); ++i)
    {
        m_labels[i] = new wxStaticText(this, wxID_ANY, defaults[i]);
        AddToEntryRow(m_labels[i]);
        // Only the first cell asks for wxTE_PROCESS_ENTER; without that style a text control sends
        // no wxEVT_TEXT_ENTER, so the Enter binding below covers this cell alone.
        m_cells[i] = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(30, -1),
                                    wxTE_PASSWORD | (i == 0 ? wxTE_PROCESS_ENTER : 0));
        // One character per cell; further typing is refused.
        m_cells[i]->SetMaxLength(1);
        AddToEntryRow(m_cells[i]);
    }
    m_cells[0]->SetToolTip(_("Enter your one time password here"));
    FinishLayout(_("If you lost your grid, click here to disable grid authentication"));

    for (wxTextCtrl* cell : m_cells)
        cell->Bind(wxEVT_TEXT, &FBdialoggrid::OnCellChanged, this);
    m_cells[0]->Bind(wxEVT_TEXT_ENTER, &FBdialoggrid::OnAuthenticate, this);
}
