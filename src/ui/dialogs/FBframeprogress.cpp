/*
 * Lays out a small borderless window, with a banner above a gauge, that a derived class can drive
 * through m_gauge. It shows no taskbar button and floats only when it has a parent.
 */
#include "ui/dialogs/FBframeprogress.h"

#include "ui/FormLayout.h"

#include "BANNER_PROGRESS.xpm"

#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>

FBframeprogress::FBframeprogress(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
              wxFRAME_NO_TASKBAR | wxBORDER_NONE | wxTAB_TRAVERSAL | wxCLIP_CHILDREN |
                  (parent != nullptr ? wxFRAME_FLOAT_ON_PARENT : 0))
{
    m_panel = new wxPanel(this, wxID_ANY);
    m_panel->SetBackgroundColour(wxColour(255, 255, 255));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticBitmap(m_panel, wxID_ANY, wxBitmap(BANNER_PROGRESS_xpm)), 0,
                wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, m_panel, wxEmptyString);
    // The range is 100, so values run from 0 to 100. The gauge is a child of the static box, as
    // wxWidgets recommends for controls inside one.
    m_gauge =
        new wxGauge(box->GetStaticBox(), wxID_ANY, 100, wxDefaultPosition, wxSize(-1, 20), wxGA_HORIZONTAL);
    m_gauge->SetValue(0);
    m_gauge->SetToolTip(_("Please wait..."));
    box->Add(m_gauge, 0, wxEXPAND | wxALL, 5);
    column->Add(box, 1, wxEXPAND | wxALL, 5);
    m_panel->SetSizer(column);
    // Fit shrinks the frame to its content first, because centring depends on the final size.
    FormLayout::FillWindow(this, m_panel)->Fit(this);
    Centre(wxBOTH);
}
