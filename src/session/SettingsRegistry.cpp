#include "session/SettingsRegistry.h"

#include <algorithm>

bool SettingKey::Exists(const SettingsStore& store) const
{
    return store.Has(m_key);
}

void SettingKey::Clear(SettingsStore& store) const
{
    store.Remove(m_key, SettingsStore::All);
}

SettingsStore::Subscription SettingKey::Subscribe(std::function<void()> changed, SettingsStore& store) const
{
    return store.Subscribe(m_key, std::move(changed));
}

wxString TextSetting::Get(const SettingsStore& store) const
{
    const wxString value = store.GetFirst(Key());
    return value.empty() ? wxString(m_default) : value;
}

void TextSetting::Set(const wxString& value, SettingsStore& store) const
{
    Replace(
        value, [this](const SettingsStore& from) { return Get(from); }, store);
}

bool FlagSetting::Get(const SettingsStore& store) const
{
    const wxString value = store.GetFirst(Key());
    return value.empty() ? m_default : value == "1";
}

void FlagSetting::Set(bool value, SettingsStore& store) const
{
    Replace(
        value ? "1" : "0", [this](const SettingsStore& from) { return Get(from); }, store);
}

long NumberSetting::Get(const SettingsStore& store) const
{
    long value = 0;
    if (!store.GetFirst(Key()).ToLong(&value) || value < m_min || value > m_max)
        return m_default;
    return value;
}

void NumberSetting::Set(long value, SettingsStore& store) const
{
    value = std::clamp(value, m_min, m_max);
    Replace(
        wxString::Format("%ld", value), [this](const SettingsStore& from) { return Get(from); }, store);
}

std::vector<wxString> ListSetting::GetAll(const SettingsStore& store) const
{
    return store.GetAll(Key());
}

void ListSetting::Add(const wxString& value, SettingsStore& store) const
{
    store.Add(Key(), value);
}

void ClearSettings(std::span<const SettingKey* const> keys, SettingsStore& store)
{
    for (const SettingKey* key : keys)
        key->Clear(store);
}
