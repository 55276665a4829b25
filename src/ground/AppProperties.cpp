/*
 * Ties each property's key text to the property store: the accessors hold nothing but the key and
 * forward to the store, whose lock covers each single call.
 */
#include "ground/AppProperties.h"

wxString TextProperty::Get(const PropertyStore& store) const
{
    return store.GetString(m_key, PropertyStore::NoDefault);
}

wxString TextProperty::GetOr(const wxString& fallback, const PropertyStore& store) const
{
    return store.GetString(m_key, fallback);
}

void TextProperty::Set(const wxString& value, PropertyStore& store) const
{
    store.SetString(m_key, value);
}

void TextProperty::Wipe(PropertyStore& store) const
{
    store.Wipe(m_key);
}

bool TextProperty::Exists(const PropertyStore& store) const
{
    return store.Has(m_key);
}

long NumberProperty::Get(const PropertyStore& store) const
{
    return store.GetLong(m_key);
}

void NumberProperty::Set(long value, PropertyStore& store) const
{
    store.SetLong(m_key, value);
}

wxString VaultKeyText(const PropertyStore& store)
{
    // Exists comes first because Get would report a missing PendingVaultKey as an error; an empty
    // pending text still wins over VaultKey.
    if (AppProperty::PendingVaultKey.Exists(store))
        return AppProperty::PendingVaultKey.Get(store);
    return AppProperty::VaultKey.Get(store);
}
