/*
 * Builds the sizer trees of form windows and switches the markers under fields on and off. A Form
 * fills a two-column grid cell by cell, so labels and fields must be added in turn. FormWindow
 * takes the finished grid, puts the button row below it and hands both to the panel. A sizer
 * belongs to the window or outer sizer it is given to, which frees it.
 */
#include "ui/FormLayout.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace FormLayout
{
// Zero rows lets the grid grow as cells are added.
Form::Form(wxWindow* parent) : m_parent(parent), m_grid(new wxFlexGridSizer(0, 2, 10, 10))
{
    m_grid->AddGrowableCol(1);
}

wxStaticText* Form::Label(const wxString& text, LabelPlace place)
{
    auto* label = new wxStaticText(m_parent, wxID_ANY, text);
    m_grid->Add(label, 0, place.align | (place.top > 0 ? wxTOP : 0), place.top);
    return label;
}

void Form::Field(wxWindow* field, int flags)
{
    m_grid->Add(field, 0, flags);
}

void Form::Field(wxSizer* field, int flags)
{
    m_grid->Add(field, 0, flags);
}

wxStaticText* Form::Row(const wxString& label, wxWindow* field, LabelPlace place)
{
    wxStaticText* text = Label(label, place);
    Field(field);
    return text;
}

void Form::Indented(wxWindow* control)
{
    // The empty cell takes the label column; without it the control would land there and shift the
    // later cells by one.
    m_grid->AddSpacer(0);
    m_grid->Add(control);
}

wxBoxSizer* Line(std::initializer_list<LineItem> items, int gap)
{
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    bool first = true;
    for (const LineItem& item : items)
    {
        if (item.control == nullptr)
        {
            // `first` stays as it is, so a control after a leading space still gets no gap. With
            // gap 5, the items A, null, B give A no border and B 5 pixels on its left.
            line->AddStretchSpacer();
            continue;
        }
        line->Add(item.control, item.proportion, (first ? 0 : wxLEFT) | wxALIGN_CENTER_VERTICAL,
                  first ? 0 : gap);
        first = false;
    }
    return line;
}

void AddMarker(wxBoxSizer* column, wxWindow* parent, const MarkerLook& look, const wxString& text,
               wxStaticBitmap*& icon, wxStaticText*& label)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    icon = new wxStaticBitmap(parent, wxID_ANY, look.icon);
    label = new wxStaticText(parent, wxID_ANY, text);
    if (look.colour.IsOk())
        label->SetForegroundColour(look.colour);
    row->Add(icon, 0, wxRIGHT | look.align, 4);
    row->Add(label, 0, look.align);
    column->Add(row, 0, wxTOP, 2);
}

// Neither this nor HideMarker runs a layout, so the marker's space comes or goes with the next
// one.
void ShowMarker(wxWindow* field, wxStaticBitmap* icon, wxStaticText* label, const wxString& message)
{
    label->SetLabel(message);
    icon->Show();
    label->Show();
    field->SetBackgroundColour(wxColour("#FFFF00"));
    field->Refresh();
}

void HideMarker(wxWindow* field, wxStaticBitmap* icon, wxStaticText* label)
{
    icon->Hide();
    label->Hide();
    field->SetBackgroundColour(wxColour("#FFFFFF"));
    field->Refresh();
}

wxBoxSizer* ButtonRow(std::initializer_list<wxButton*> buttons, int gap)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    std::size_t left = buttons.size();
    for (wxButton* button : buttons)
    {
        // With three buttons `left` falls to 2, 1 and 0, so the third goes without the gap.
        const bool last = --left == 0;
        row->Add(button, 0, last ? 0 : wxRIGHT, last ? 0 : gap);
    }
    return row;
}

void FormWindow(wxWindow* window, wxWindow* panel, wxSizer* form, std::initializer_list<wxButton*> buttons)
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(form, 1, wxALL | wxEXPAND, 15);
    outer->Add(ButtonRow(buttons, 10), 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 15);
    panel->SetSizer(outer);
    FillWindow(window, panel);
    // Needs both sizers in place, since it sizes the panel through the window's new sizer.
    window->Layout();
}

wxBoxSizer* FillWindow(wxWindow* window, wxWindow* content, int orientation)
{
    auto* sizer = new wxBoxSizer(orientation);
    sizer->Add(content, 1, wxEXPAND);
    window->SetSizer(sizer);
    return sizer;
}
} // namespace FormLayout
