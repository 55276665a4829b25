#include "net/Envelope.h"

#include "ground/PropertyStore.h"

wxString ServiceEndpoint()
{
    return Properties().GetString("URLPrefix2", PropertyStore::NoDefault) + "korvatin/api.php";
}

wxString BuildDate()
{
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

    PropertyStore& properties = Properties();
    fields["kvcompiledate"] = BuildDate();
    fields["kvcompiletime"] = BuildTime();
    if (properties.Has("KorvatinAppName"))
        fields["korvatinappname"] = properties.GetString("KorvatinAppName", wxString());
    if (properties.Has("KorvatinVersion"))
        fields["korvatinversion"] = properties.GetString("KorvatinVersion", wxString());
    if (properties.Has("server_sessionid"))
    {
        wxString session = properties.GetString("server_sessionid", wxString());
        if (session.length() > MaxUnsentSessionLength)
            fields["wxsessid"] = session;
    }
    return fields;
}
