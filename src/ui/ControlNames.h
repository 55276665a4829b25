#pragma once

#include <initializer_list>
#include <utility>

#include <wx/window.h>

// Gives the controls that a person works with stable names, so that accessibility tools and the
// end-to-end tests find them (wxWindow::FindWindowByName) without knowing the layout classes.
inline void NameControls(std::initializer_list<std::pair<wxWindow*, const char*>> controls)
{
    for (const auto& [control, name] : controls)
        control->SetName(name);
}
