#pragma once

#include <map>
#include <mutex>

#include <wx/string.h>

// The application's process-wide properties: application name and version, the service base URL,
// log-in results. Request and receive workers read and write it, so every access takes the lock.
class PropertyStore
{
  public:
    // Marker default: a missing key is reported as an error and read as empty.
    static const wxString NoDefault;

    wxString GetString(const wxString& key, const wxString& defaultValue = NoDefault) const;
    long GetLong(const wxString& key, long defaultValue = 0) const;
    void SetString(const wxString& key, const wxString& value);
    void SetLong(const wxString& key, long value);
    bool Has(const wxString& key) const; // the string map only
    // Overwrites a text value's characters with zeroes and removes the key (a secret that must go).
    void Wipe(const wxString& key);
    void Clear();

  private:
    mutable std::mutex m_lock;
    std::map<wxString, wxString> m_strings;
    std::map<wxString, long> m_longs;
};

// The one property store of the process.
PropertyStore& Properties();
