#pragma once

#include "crypto/PasswordGenerator.h"
#include "session/SettingsStore.h"

#include <functional>
#include <span>
#include <vector>

// The settings the program keeps in the settings store, each named once here with its kind, its
// default and, for a number, its range. Code reads and writes them through these accessors, never
// through the key texts. Every accessor works on the process's store unless another store is given
// (the tests build their own); the caller saves the store.

// What every setting has: its key, and hearing of its changes.
class SettingKey
{
  public:
    constexpr explicit SettingKey(const char* key) : m_key(key) {}

    // The key text in the store.
    const char* Key() const { return m_key; }

    // Whether the store holds the key (an empty list counts).
    bool Exists(const SettingsStore& store = Settings()) const;

    // Removes the key with all its values.
    void Clear(SettingsStore& store = Settings()) const;

    // `changed` is called, on the main thread, each time Set gives the setting another value in
    // `store`, while the subscription lives.
    [[nodiscard]] SettingsStore::Subscription Subscribe(std::function<void()> changed,
                                                        SettingsStore& store = Settings()) const;

  protected:
    // Stores `value` alone under the key, then tells the listeners when the typed value that `read`
    // gives differs from the one before.
    template <typename Read> void Replace(const wxString& value, const Read& read, SettingsStore& store) const
    {
        const auto before = read(store);
        store.Replace(m_key, value);
        if (read(store) != before)
            store.Changed(m_key);
    }

  private:
    const char* m_key;
};

// A text; missing or empty, it reads as its default.
class TextSetting : public SettingKey
{
  public:
    constexpr explicit TextSetting(const char* key, const char* fallback = "")
        : SettingKey(key), m_default(fallback)
    {
    }

    wxString Get(const SettingsStore& store = Settings()) const;
    void Set(const wxString& value, SettingsStore& store = Settings()) const;

  private:
    const char* m_default;
};

// A yes or no, stored as "1" or "0"; missing or empty, it reads as its default, and any other text
// as no.
class FlagSetting : public SettingKey
{
  public:
    constexpr FlagSetting(const char* key, bool fallback) : SettingKey(key), m_default(fallback) {}

    bool Default() const { return m_default; }
    bool Get(const SettingsStore& store = Settings()) const;
    void Set(bool value, SettingsStore& store = Settings()) const;

  private:
    bool m_default;
};

// A whole number from Min() to Max(); missing, not a number or out of that range, it reads as its
// default. Set takes the nearest number in the range.
class NumberSetting : public SettingKey
{
  public:
    constexpr NumberSetting(const char* key, long fallback, long min, long max)
        : SettingKey(key), m_default(fallback), m_min(min), m_max(max)
    {
    }

    constexpr long Default() const { return m_default; }
    constexpr long Min() const { return m_min; }
    constexpr long Max() const { return m_max; }
    long Get(const SettingsStore& store = Settings()) const;
    void Set(long value, SettingsStore& store = Settings()) const;

  private:
    long m_default;
    long m_min;
    long m_max;
};

// A list of texts in the order they were added (duplicates kept).
class ListSetting : public SettingKey
{
  public:
    using SettingKey::SettingKey;

    std::vector<wxString> GetAll(const SettingsStore& store = Settings()) const;
    // Appends `value`, creating the key.
    void Add(const wxString& value, SettingsStore& store = Settings()) const;
};

namespace Setting
{
// The main window's searches, newest first.
inline constexpr ListSetting SearchHistory{"dbsearchhistory"};

// The open window: whether it remembers the addresses, their passwords and the data location; the
// addresses as "address_KVEMAILPASS_password" (the password empty unless remembered) and the one
// chosen; where the data came from ("korvatin" or "local"); the data files and the one chosen.
inline constexpr FlagSetting RememberEmail{"dbrememberemail", true};
inline constexpr FlagSetting RememberPassword{"dbrememberpass", false};
inline constexpr FlagSetting RememberLocation{"dbrememberloc", true};
inline constexpr ListSetting EmailPasswords{"dbemailpass"};
inline constexpr TextSetting EmailSelection{"dbemailpasssel"};
inline constexpr TextSetting DataLocation{"dbdatalocation"};
inline constexpr ListSetting DataFiles{"dbdatafiles"};
inline constexpr TextSetting DataFileSelection{"dbdatafilesel"};

// The export window: whether it remembers the password and the location, the password, the kind of
// export ("enc" or "csv"), the files offered and the one chosen.
inline constexpr FlagSetting RememberExportPassword{"dbrememberexportpass", false};
inline constexpr FlagSetting RememberExportLocation{"dbrememberexport", true};
inline constexpr TextSetting ExportPassword{"dbexportpass"};
inline constexpr TextSetting ExportType{"dbexporttype", "enc"};
inline constexpr ListSetting ExportFiles{"dbexportfiles"};
inline constexpr TextSetting ExportFileSelection{"dbexportfilessel"};

// Preferences: minutes without input before the vault locks itself (0 never, at most a day); whether
// an offline copy is kept at each log-in; seconds before a copy leaves the clipboard.
inline constexpr NumberSetting LockIdleMinutes{"dblockidleminutes", 10, 0, 24 * 60};
inline constexpr FlagSetting KeepOfflineCopy{"dbkeepofflinecopy", true};
inline constexpr NumberSetting ClipboardSeconds{"dbclipboardseconds", 120, 10, 600};

// The password generator's choices: the length, the kinds of character as the letters u, l, d, s,
// and whether look-alike characters are avoided.
inline constexpr NumberSetting GeneratorLength{"dbgenlength", PasswordRules::DefaultLength,
                                               PasswordRules::MinLength, PasswordRules::MaxLength};
inline constexpr TextSetting GeneratorClasses{"dbgenclasses"};
inline constexpr FlagSetting GeneratorAvoidLookalikes{"dbgenavoid", false};

// The keys each window rewrites at once: every one cleared, then the current values added.
inline constexpr const SettingKey* OpenWindowKeys[] = {&RememberEmail,  &RememberPassword, &RememberLocation,
                                                       &EmailPasswords, &EmailSelection,   &DataLocation,
                                                       &DataFiles,      &DataFileSelection};
inline constexpr const SettingKey* ExportWindowKeys[] = {
    &RememberExportPassword, &RememberExportLocation, &ExportPassword, &ExportType, &ExportFiles,
    &ExportFileSelection};
} // namespace Setting

// Clears every key of `keys`.
void ClearSettings(std::span<const SettingKey* const> keys, SettingsStore& store = Settings());
