#pragma once

#include <wx/icon.h>

// The application icon, resource "ICON_FRAME": the main window's and every task window's icon.
wxIcon IconFrame();
