/*
 * Posts a diagnostic report as one form request and registers that sender with Diagnostics, whose
 * callback fetches the system description at each flush.
 */
#include "net/ReportSend.h"

#include "ground/AppProperties.h"
#include "ground/Diagnostics.h"
#include "net/Envelope.h"
#include "net/Http.h"

bool SendInfoReport(const wxString& data, long requestId, const wxString& osVersion)
{
    Http http;
    if (!http.SetOption(HTTP_OPTION_PROCESS, HTTP_OPTION_SEND_TIMEOUT, ReportSendTimeoutMs))
        return false;
    if (!http.Connect(ServiceEndpoint(), false))
        return false;
    http.AddQueryParam("reqid", wxString::Format("%ld", requestId));

    http.AddParam("cmd", "info");
    http.AddParam("data", data);
    http.AddParam("kvcompiledate", BuildDate());
    http.AddParam("kvcompiletime", BuildTime());
    http.AddParam("kvversion", AppProperty::AppVersion.GetOr(wxString()));
    http.AddParam("kvpreversion", wxString());
    http.AddParam("kvappname", AppProperty::AppName.GetOr(wxString()));
    http.AddParam("cookie", "unknown");
    http.AddParam("numruns", "0");
    http.AddParam("username", wxString());
    http.AddParam("osversion", osVersion);
    http.AddParam("ffversion", wxString());
    http.AddParam("ieversion", wxString());
    // True means status 200; a redirect comes back as false and is not followed here.
    return http.Request("FORMPOST", "");
}

void InstallReportSender(std::function<wxString()> osVersion)
{
    // The lambda keeps its own copy of osVersion, since it outlives this call; an empty function
    // gives empty text, because calling it would throw.
    Diagnostics::SetReportSender(
        [osVersion](const wxString& data, long requestId)
        { return SendInfoReport(data, requestId, osVersion ? osVersion() : wxString()); });
}
