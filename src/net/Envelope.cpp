/*
 * Builds the address and the form fields of a service request by merging the caller's parameters
 * with values from the application properties.
 */
#include "net/Envelope.h"

#include "ground/AppProperties.h"

wxString ServiceEndpoint()
{
    return AppProperty::BaseUrl.Get() + "korvatin/api.php";
}

wxString BuildDate()
{
    // Fixed when this source file is compiled, not when the program is linked.
    return __DATE__;
}

wxString BuildTime()
{
    return __TIME__;
}

std::map<wxString, wxString> EnvelopeFields(const std::map<wxString, wxString>& strings,
                                            const std::map<wxString, long>& longs)
{
    std::map<wxString, wxString> fields;
    for (const auto& [key, value] : strings)
        if (!key.StartsWith("_"))
            fields[key] = value;
    for (const auto& [key, value] : longs)
        if (!key.StartsWith("_"))
            fields[key] = wxString::Format("%ld", value);

    // Written after the payload so that these values overwrite it. A property that does not exist
    // adds no field at all, rather than an empty one.
    fields["kvcompiledate"] = BuildDate();
    fields["kvcompiletime"] = BuildTime();
    if (AppProperty::AppName.Exists())
        fields["korvatinappname"] = AppProperty::AppName.GetOr(wxString());
    if (AppProperty::AppVersion.Exists())
        fields["korvatinversion"] = AppProperty::AppVersion.GetOr(wxString());
    if (AppProperty::SessionId.Exists())
    {
        wxString session = AppProperty::SessionId.GetOr(wxString());
        // An id of 25 characters is left out, one of 26 is sent.
        if (session.length() > MaxUnsentSessionLength)
            fields["wxsessid"] = session;
    }
    return fields;
}
