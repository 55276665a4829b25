#pragma once

#include "ui/dialogs/FactorDialogLayout.h"

#include <array>

class wxTextCtrl;

// Layout of the grid prompt: four labelled one-character cells.
class FBdialoggrid : public FactorDialogLayout
{
  public:
    explicit FBdialoggrid(wxWindow* parent = nullptr);

  protected:
    // A cell's text changed; the event's object is the cell.
    virtual void OnCellChanged(wxCommandEvent& event) { event.Skip(); }

    std::array<wxStaticText*, 4> m_labels{};
    std::array<wxTextCtrl*, 4> m_cells{};
};
