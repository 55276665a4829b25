#pragma once

#include <initializer_list>

#include <wx/colour.h>
#include <wx/defs.h>
#include <wx/string.h>

class wxBitmap;
class wxBoxSizer;
class wxButton;
class wxFlexGridSizer;
class wxSizer;
class wxStaticBitmap;
class wxStaticText;
class wxWindow;

// The shapes the layout classes are built from: a form of labelled rows, the line of a field and the
// controls beside it, the marker under a field, a row of buttons. Each layout class then lists its
// controls in the order a person tabs through them, and the sizer steps between them live here once.
namespace FormLayout
{
// Where a label stands in its cell: the alignment flags and, for a field that is taller than one line,
// how far down from the top of the row.
struct LabelPlace
{
    int align = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL;
    int top = 0;
};

// A two-column form on `parent`: the labels, and the fields in the column that takes the extra width.
class Form
{
  public:
    explicit Form(wxWindow* parent);

    wxFlexGridSizer* Sizer() const { return m_grid; }

    // Starts a row with its label. The label is created here, so it comes before the row's field in
    // the window's order when the field is created afterwards.
    wxStaticText* Label(const wxString& text, LabelPlace place = {});
    // Ends the row with its field: a control or a column of them.
    void Field(wxWindow* field, int flags = wxEXPAND);
    void Field(wxSizer* field, int flags = wxEXPAND);
    // A whole row for a field created before its label.
    wxStaticText* Row(const wxString& label, wxWindow* field, LabelPlace place = {});
    // A row without a label: the control stands under the fields above.
    void Indented(wxWindow* control);

  private:
    wxWindow* m_parent;
    wxFlexGridSizer* m_grid;
};

// The line of a field: the controls side by side, centred on the line, each after the first `gap`
// pixels from the one before. A null control is a stretching space that pushes the rest to the end.
struct LineItem
{
    wxWindow* control;
    int proportion = 0;
};
wxBoxSizer* Line(std::initializer_list<LineItem> items, int gap);

// How a window shows the marker under a field: the icon, how icon and text align with each other,
// and the text's colour (none: the usual one).
struct MarkerLook
{
    const wxBitmap& icon;
    int align;
    wxColour colour = wxColour();
};

// Adds a marker (icon and text in one row, `text` standing for the message) to the bottom of a field's
// column, 2 pixels under the field.
void AddMarker(wxBoxSizer* column, wxWindow* parent, const MarkerLook& look, const wxString& text,
               wxStaticBitmap*& icon, wxStaticText*& label);

// Shows the marker of `field` with `message`, and the field in the marked colour.
void ShowMarker(wxWindow* field, wxStaticBitmap* icon, wxStaticText* label, const wxString& message);
// Hides the marker of `field` and gives the field its usual colour back.
void HideMarker(wxWindow* field, wxStaticBitmap* icon, wxStaticText* label);

// A row of buttons, each but the last followed by `gap` pixels.
wxBoxSizer* ButtonRow(std::initializer_list<wxButton*> buttons, int gap);

// The shape of a form window: the form on `panel` with a 15-pixel margin, the buttons at the bottom
// right, the panel filling `window`; then lays the window out.
void FormWindow(wxWindow* window, wxWindow* panel, wxSizer* form, std::initializer_list<wxButton*> buttons);

// Lets `content` fill `window` whole; returns the window's new sizer.
wxBoxSizer* FillWindow(wxWindow* window, wxWindow* content, int orientation = wxVERTICAL);
} // namespace FormLayout
