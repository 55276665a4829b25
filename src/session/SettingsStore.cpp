#include "session/SettingsStore.h"

#include "ground/Diagnostics.h"
#include "ground/FileHelpers.h"
#include "ground/Utf8.h"
#include "platform/DataProtection.h"
#include "platform/UserDirs.h"

#include <algorithm>
#include <utility>

#include <wx/filename.h>
#include <wx/intl.h>

namespace
{
// Both markers belong to the file format: with either one changed, existing files no longer parse
// into the same keys and values.
const wxString Separator = "_KVSEP_";
const wxString RecordEnd = "_KVNL_\n";

bool HoldsMarker(const wxString& text)
{
    return text.Contains(Separator) || text.Contains(RecordEnd);
}
} // namespace

const wxString SettingsStore::All = "_kvall_";

wxString SettingsStore::DefaultPath()
{
    return UserDirs::TempDir() + "/kvbrimelsettings.txt";
}

struct SettingsStore::Listeners
{
    int m_lastId = 0;
    std::map<int, std::pair<wxString, std::function<void()>>> m_byId;
};

SettingsStore::SettingsStore(const wxString& path) : m_path(path), m_listeners(std::make_shared<Listeners>())
{
}

SettingsStore::Subscription SettingsStore::Subscribe(const wxString& key, std::function<void()> listener)
{
    const int id = ++m_listeners->m_lastId;
    m_listeners->m_byId.emplace(id, std::make_pair(key, std::move(listener)));
    return Subscription(m_listeners, id);
}

void SettingsStore::Changed(const wxString& key) const
{
    // Taken first: a listener may end its own or another subscription while it runs.
    std::vector<std::function<void()>> called;
    for (const auto& [id, entry] : m_listeners->m_byId)
        if (entry.first == key)
            called.push_back(entry.second);
    for (const auto& listener : called)
        listener();
}

SettingsStore::Subscription::Subscription(Subscription&& other) noexcept
    : m_listeners(std::move(other.m_listeners)), m_id(std::exchange(other.m_id, 0))
{
}

SettingsStore::Subscription& SettingsStore::Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other)
    {
        End();
        m_listeners = std::move(other.m_listeners);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

SettingsStore::Subscription::~Subscription()
{
    End();
}

void SettingsStore::Subscription::End()
{
    if (auto listeners = m_listeners.lock())
        listeners->m_byId.erase(m_id);
    m_listeners.reset();
    m_id = 0;
}

void SettingsStore::Load()
{
    m_settings.clear();
    // An empty m_path stands for the default file, which is worked out at every Load and Save and
    // not stored, so Path() stays empty.
    const wxString path = m_path.empty() ? DefaultPath() : m_path;
    if (!wxFileName::FileExists(path))
        return;
    SecureBytes blob;
    if (!ReadFileToBuffer(path, blob))
        return;
    SecureBytes plain;
    // A file protected for another user or machine is ignored and left where it is.
    if (!DataProtection().Unprotect(blob.data(), blob.size(), plain))
        return;
    m_settings =
        ParseSettings(FromUtf8(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size())));
}

SettingsStore::Saved SettingsStore::Save() const
{
    Saved outcome;
    const wxString path = m_path.empty() ? DefaultPath() : m_path;
    wxString text = FormatSettings(m_settings);
    SecureString bytes(text.utf8_str());
    std::vector<unsigned char> blob;
    if (!DataProtection().Protect(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), blob))
    {
        Error(false,
              wxString::Format("SettingsStore::Save() : could not protect the settings path=%s", path));
        outcome.m_problem = wxString::Format(_("The settings could not be protected for %s."), path);
        return outcome;
    }
    const CheckedWrite written = WriteCheckedFile(path, blob.data(), blob.size(), WrittenFileCheck());
    outcome.m_saved = written.m_written;
    if (!outcome.m_saved)
    {
        outcome.m_problem = wxString::Format(_("The settings could not be saved to %s: %s."), path,
                                             SystemErrorText(written.m_error));
        Error(false, "SettingsStore::Save() : " + outcome.m_problem);
    }
    return outcome;
}

bool SettingsStore::Has(const wxString& key, const wxString& value) const
{
    auto found = m_settings.find(key);
    if (found == m_settings.end())
        return false;
    // A key whose list is empty still counts as present here.
    if (value == All)
        return true;
    return std::find(found->second.begin(), found->second.end(), value) != found->second.end();
}

void SettingsStore::Add(const wxString& key, const wxString& value)
{
    // Without this test a value "a_KVSEP_b" would come back from the file as the two values "a"
    // and "b".
    if (HoldsMarker(key) || HoldsMarker(value))
    {
        // The value itself stays out of the report: it may be a remembered password.
        Error(false, wxString::Format("SettingsStore::Add() : value holds a record marker key=%s", key));
        return;
    }
    m_settings[key].push_back(value);
}

void SettingsStore::Remove(const wxString& key, const wxString& value)
{
    auto found = m_settings.find(key);
    if (found == m_settings.end())
        return;
    if (value == All)
    {
        m_settings.erase(found);
        return;
    }
    std::vector<wxString>& values = found->second;
    values.erase(std::remove(values.begin(), values.end(), value), values.end());
}

void SettingsStore::Replace(const wxString& key, const wxString& value)
{
    // The old list goes first, so a value that Add refuses leaves the key absent.
    Remove(key, All);
    Add(key, value);
}

std::vector<wxString> SettingsStore::GetAll(const wxString& key) const
{
    auto found = m_settings.find(key);
    return found == m_settings.end() ? std::vector<wxString>() : found->second;
}

wxString SettingsStore::GetFirst(const wxString& key) const
{
    auto found = m_settings.find(key);
    // Remove of a single value can leave a key with an empty list, on which front() would be
    // undefined.
    if (found == m_settings.end() || found->second.empty())
        return wxString();
    return found->second.front();
}

wxString FormatSettings(const SettingsStore::Map& settings)
{
    wxString text;
    for (const auto& [key, values] : settings)
    {
        // Key "k" with values "a" and "b" becomes "k_KVSEP_a_KVSEP_b_KVNL_" and a line feed.
        text += key;
        for (const wxString& value : values)
            text += Separator + value;
        text += RecordEnd;
    }
    return text;
}

SettingsStore::Map ParseSettings(const wxString& text)
{
    SettingsStore::Map settings;
    size_t start = 0;
    for (size_t end = text.find(RecordEnd); end != wxString::npos; end = text.find(RecordEnd, start))
    {
        // The record with one separator appended: every piece before a separator counts.
        wxString record = text.substr(start, end - start) + Separator;
        start = end + RecordEnd.length();
        size_t cut = record.find(Separator);
        std::vector<wxString>& values = settings[record.substr(0, cut)];
        // For "k_KVSEP_a_KVSEP_b" the first cut is 1 and from is 8; "a" ends at 9, from moves to
        // 16, "b" ends at 17, and from reaches the length, 24. A separator with nothing after it
        // yields one empty value.
        for (size_t from = cut + Separator.length(); from < record.length(); from = cut + Separator.length())
        {
            // A record ending in part of a separator ("..._KVSEP") has text after its last whole one.
            cut = record.find(Separator, from);
            if (cut == wxString::npos)
                break;
            values.push_back(record.substr(from, cut - from));
        }
    }
    return settings;
}

SettingsStore& Settings()
{
    // Built at the first call and empty until Load is called, since the constructor reads no file.
    static SettingsStore store;
    return store;
}
