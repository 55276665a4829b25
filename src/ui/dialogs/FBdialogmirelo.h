/*
 * Gives subclasses access to the texts and the code field, which the constructor creates and the
 * dialog owns.
 */
#pragma once

#include "ui/dialogs/FactorDialogLayout.h"

class wxTextCtrl;

// Layout of the Mirelo prompt.
class FBdialogmirelo : public FactorDialogLayout
{
  public:
    explicit FBdialogmirelo(wxWindow* parent = nullptr);

  protected:
    wxStaticText* m_text1 = nullptr;
    wxStaticText* m_text2 = nullptr;
    wxTextCtrl* m_code = nullptr;
};
