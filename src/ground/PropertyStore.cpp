#include "ground/PropertyStore.h"

#include "ground/Diagnostics.h"

const wxString PropertyStore::NoDefault = "_NO_DEFAULT_";

wxString PropertyStore::GetString(const wxString& key, const wxString& defaultValue) const
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_strings.find(key);
        if (found != m_strings.end())
            return found->second;
    }
    // NoDefault is recognised by its text, so a caller's fallback with the same characters would
    // also be reported. A stored empty value has already returned above.
    if (defaultValue != NoDefault)
        return defaultValue;
    // Reported outside the lock: the report may itself read properties.
    Error(false, wxString::Format("Missing property GetString(%s)", key));
    return wxString();
}

long PropertyStore::GetLong(const wxString& key, long defaultValue) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_longs.find(key);
    return found != m_longs.end() ? found->second : defaultValue;
}

void PropertyStore::SetString(const wxString& key, const wxString& value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_strings[key] = value;
}

void PropertyStore::SetLong(const wxString& key, long value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_longs[key] = value;
}

bool PropertyStore::Has(const wxString& key) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strings.count(key) != 0;
}

void PropertyStore::Wipe(const wxString& key)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_strings.find(key);
    if (found == m_strings.end())
        return;
    // The characters are overwritten before the erase, which frees the memory but does not clear
    // it.
    for (wxString::iterator it = found->second.begin(); it != found->second.end(); ++it)
        *it = wxUniChar(0);
    m_strings.erase(found);
}

void PropertyStore::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_strings.clear();
    m_longs.clear();
}

PropertyStore& Properties()
{
    // Built at the first call; the language guarantees a single construction even when threads
    // race here.
    static PropertyStore store;
    return store;
}
