#include "session/PendingOpen.h"

#include "ground/AppProperties.h"

PendingOpenResult TakePendingOpen(PropertyStore& properties)
{
    PendingOpenResult result;
    if (AppProperty::PendingEmail.Exists(properties))
    {
        wxString email = AppProperty::PendingEmail.Get(properties);
        if (!email.empty())
        {
            AppProperty::PendingEmail.Set(wxString(), properties);
            AppProperty::Email.Set(email, properties);
        }
        result.showEmail = !email.empty();
        result.email = email;
    }
    if (AppProperty::PendingVaultKey.Exists(properties))
    {
        wxString key = AppProperty::PendingVaultKey.Get(properties);
        if (!key.empty())
        {
            AppProperty::PendingVaultKey.Set(wxString(), properties);
            AppProperty::VaultKey.Set(key, properties);
            result.dataLoaded = true;
            result.editing = AppProperty::DataLocation.Get(properties) == "korvatin";
            // The log-in's hash stays with a vault from the service, to read it again after a lost reply.
            if (result.editing && AppProperty::LoginPasswordHash.Exists(properties))
                AppProperty::VaultPasswordHash.Set(AppProperty::LoginPasswordHash.Get(properties),
                                                   properties);
            else
                AppProperty::VaultPasswordHash.Wipe(properties);
        }
    }
    if (AppProperty::PendingNotice.Exists(properties))
    {
        result.notice = AppProperty::PendingNotice.Get(properties);
        AppProperty::PendingNotice.Set(wxString(), properties);
    }
    return result;
}

void DropPendingOpen(PropertyStore& properties)
{
    // The values are emptied, which TakePendingOpen reads as nothing to move.
    for (const TextProperty& pending :
         {AppProperty::PendingVaultKey, AppProperty::PendingEmail, AppProperty::PendingNotice})
        if (pending.Exists(properties))
            pending.Set(wxString(), properties);
}
