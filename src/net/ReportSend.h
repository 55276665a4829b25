#pragma once

#include <functional>

#include <wx/string.h>

// The diagnostic report's "info" request: the buffered entries sent directly through Http (not
// through the worker pools) with a 30000 ms send time-out; the reply is not read.

// Sends `data` with `requestId` as "reqid"; `osVersion` is the system description (may be empty).
// True when the service accepted the request.
bool SendInfoReport(const wxString& data, long requestId, const wxString& osVersion);

// Makes SendInfoReport the diagnostics' flush. `osVersion`, when given, supplies the system
// description at the time of the flush. Called once by the application at start-up.
void InstallReportSender(std::function<wxString()> osVersion = nullptr);

// The send time-out of the report.
constexpr long ReportSendTimeoutMs = 30000;
