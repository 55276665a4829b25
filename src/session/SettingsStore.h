#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <wx/string.h>

// The user's remembered choices (e-mail addresses, data locations, export choices, search history):
// a map from key to a list of strings, kept in one file protected for the current user. Owners change
// a key with Add / Remove and call Save right after; nothing saves the store at exit. Main thread only.
class SettingsStore
{
  public:
    using Map = std::map<wxString, std::vector<wxString>>;

    // As the value of Has and Remove: the key as a whole.
    static const wxString All;

    // The store's file: "kvbrimelsettings.txt" in the user's temporary directory.
    static wxString DefaultPath();

    explicit SettingsStore(const wxString& path = wxString());

    // Clears the store and reads the file. A missing file, or one that cannot be unprotected for this
    // user on this machine, leaves the store empty and the file untouched.
    void Load();

    // Writes the whole store to the file. When that fails the file is unchanged, and the outcome says
    // why (the path and the system's cause) and is false.
    struct Saved
    {
        bool m_saved = false;
        wxString m_problem;
        explicit operator bool() const { return m_saved; }
    };
    Saved Save() const;

    bool Has(const wxString& key, const wxString& value = All) const;

    // Appends the value, creating the key. A key or value holding a record marker ("_KVSEP_", or
    // "_KVNL_" and a line feed) cannot be stored in the file: it is refused and reported.
    void Add(const wxString& key, const wxString& value);

    // Value All removes the key; any other value is removed wherever it stands in the list (the key
    // stays, even with an empty list).
    void Remove(const wxString& key, const wxString& value);

    // The key holds `value` alone afterwards (Remove of the whole key, then Add).
    void Replace(const wxString& key, const wxString& value);

    std::vector<wxString> GetAll(const wxString& key) const;
    wxString GetFirst(const wxString& key) const;

    const wxString& Path() const { return m_path; }
    void SetPath(const wxString& path) { m_path = path; }

  private:
    struct Listeners;

  public:
    // A listener's hold on a key: the calls stop when it is destroyed (it may outlive the store).
    class Subscription
    {
      public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription();

      private:
        friend class SettingsStore;
        Subscription(std::weak_ptr<Listeners> listeners, int id) : m_listeners(std::move(listeners)), m_id(id)
        {
        }
        void End();

        std::weak_ptr<Listeners> m_listeners;
        int m_id = 0;
    };

    // `listener` is called at each Changed(key), on the main thread, while the subscription lives.
    [[nodiscard]] Subscription Subscribe(const wxString& key, std::function<void()> listener);
    // Tells the key's listeners that its value changed.
    void Changed(const wxString& key) const;

  private:
    wxString m_path;
    Map m_settings;
    std::shared_ptr<Listeners> m_listeners;
};

// The plain text of the file, before protection: per key in ascending order the key, then for each
// value "_KVSEP_" and the value, then "_KVNL_" and a line feed.
wxString FormatSettings(const SettingsStore::Map& settings);

// Reads records from the plain text. A key that stands in two records gets the values of both; a
// record without separators gives its key an empty list; text after the last record end is ignored.
SettingsStore::Map ParseSettings(const wxString& text);

// The settings store of the process.
SettingsStore& Settings();
