#pragma once

#include <wx/app.h>

// The program's application object.
class App : public wxApp
{
public:
    bool OnInit() override;
};

wxDECLARE_APP(App);
