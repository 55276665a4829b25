#include "session/PendingOpen.h"

PendingOpenResult TakePendingOpen(PropertyStore& properties)
{
    PendingOpenResult result;
    if (properties.Has("emailtemp"))
    {
        wxString email = properties.GetString("emailtemp", PropertyStore::NoDefault);
        if (!email.empty())
        {
            properties.SetString("emailtemp", wxString());
            properties.SetString("email", email);
        }
        result.showEmail = !email.empty();
        result.email = email;
    }
    if (properties.Has("keyhextemp"))
    {
        wxString key = properties.GetString("keyhextemp", PropertyStore::NoDefault);
        if (!key.empty())
        {
            properties.SetString("keyhextemp", wxString());
            properties.SetString("keyhex", key);
            result.dataLoaded = true;
            result.editing = properties.GetString("loc", PropertyStore::NoDefault) == "korvatin";
        }
    }
    return result;
}

void DropPendingOpen(PropertyStore& properties)
{
    for (const char* key : {"keyhextemp", "emailtemp"})
        if (properties.Has(key))
            properties.SetString(key, wxString());
}
