#pragma once

#include <cstddef>

#include <wx/string.h>

// Text that came from outside (a reply, a file) shown in a message or a report: one line, control
// characters as "?", and cut after `limit` characters with "..." so that a huge value cannot flood
// a window or the log.
wxString OutsideTextLine(const wxString& text, std::size_t limit = 80);
