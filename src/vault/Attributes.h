#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <wx/string.h>

// The named values of one entry, field group or form field, held compactly: each name is a small id
// (the names the program knows as an enumeration, any other name read from a vault in a process-wide
// side table, so that nothing read is lost), and the values are UTF-8 bytes in one buffer per set,
// wiped whenever the buffer is freed or grows. A missing name reads as the empty value.

// The names the program knows (listed once, with their texts, in vault/AttributeNames.def), in byte
// order of their texts, so that comparing two known ids compares their texts.
enum class KnownAttribute : std::uint32_t
{
#define BRIMEL_ATTRIBUTE(enumerator, text) enumerator,
#include "vault/AttributeNames.def"
    Count
};

// An attribute name: a known one, or one entered in the side table on first use.
class AttributeName
{
  public:
    constexpr AttributeName(KnownAttribute known) : m_id(static_cast<std::uint32_t>(known)) {}
    AttributeName(std::string_view text);
    AttributeName(const char* text) : AttributeName(std::string_view(text)) {}
    explicit AttributeName(const wxString& text);

    // The name of an id taken from Id().
    static constexpr AttributeName FromId(std::uint32_t id)
    {
        AttributeName name(KnownAttribute::Count);
        name.m_id = id;
        return name;
    }

    std::string_view Text() const;
    std::uint32_t Id() const { return m_id; }
    bool IsKnown() const { return m_id < static_cast<std::uint32_t>(KnownAttribute::Count); }

    friend bool operator==(AttributeName a, AttributeName b) { return a.m_id == b.m_id; }
    // Byte order of the texts.
    friend bool operator<(AttributeName a, AttributeName b);

  private:
    std::uint32_t m_id;
};

class Attributes
{
  public:
    // One name and its value, as iteration gives them (in byte order of the names).
    using Entry = std::pair<std::string_view, std::string_view>;

    // One name and value of a set written out in the code.
    struct Initial
    {
        Initial(AttributeName name, std::string_view value) : m_name(name), m_value(value) {}
        Initial(AttributeName name, const char* value) : m_name(name), m_value(value) {}
        Initial(AttributeName name, const std::string& value) : m_name(name), m_value(value) {}
        Initial(AttributeName name, const wxString& value);
        AttributeName m_name;
        std::string m_value;
    };

    Attributes() = default;
    Attributes(std::initializer_list<Initial> values);
    Attributes(const Attributes& other);
    Attributes(Attributes&& other) noexcept;
    Attributes& operator=(const Attributes& other);
    Attributes& operator=(Attributes&& other) noexcept;
    // Wipes the values.
    ~Attributes();

    // The UTF-8 value of `name`, or the empty value. The view lasts until the set is next changed.
    std::string_view Get(AttributeName name) const;
    // The same value as the toolkit's text, for windows.
    wxString GetText(AttributeName name) const;
    bool Has(AttributeName name) const;
    // The values of `names` (in ascending order) into `values` (as many), in one pass over the set:
    // for reading many names of one set, which Get would search one by one.
    void GetSorted(std::span<const KnownAttribute> names, std::span<std::string_view> values) const;

    void Set(AttributeName name, std::string_view value);
    void Set(AttributeName name, const char* value) { Set(name, std::string_view(value)); }
    void Set(AttributeName name, const std::string& value) { Set(name, std::string_view(value)); }
    void Set(AttributeName name, const wxString& value);
    // False when there was no such name.
    bool Erase(AttributeName name);

    std::size_t Size() const { return m_slots.size(); }
    bool Empty() const { return m_slots.empty(); }
    // Wipes every value and forgets every name.
    void Clear();
    // One value of a set being made in one step.
    struct NamedValue
    {
        AttributeName m_name;
        std::string_view m_value;
    };
    // Replaces the contents with `values` (a later value of a name wins), in one allocation: how the
    // parsers make their sets. The values may not point into this set.
    void Assign(std::span<const NamedValue> values);

    // Room for `names` names and `bytes` bytes of values, so that a parse grows the set once.
    void Reserve(std::size_t names, std::size_t bytes);
    // The bytes of all values together.
    std::size_t ValueBytes() const { return m_used; }

    class Iterator
    {
      public:
        Iterator(const Attributes& owner, std::size_t index) : m_owner(&owner), m_index(index) {}
        Entry operator*() const { return m_owner->EntryAt(m_index); }
        Iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_index != other.m_index; }
        bool operator==(const Iterator& other) const { return m_index == other.m_index; }

      private:
        const Attributes* m_owner;
        std::size_t m_index;
    };
    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, m_slots.size()); }

    // The same names with the same values.
    friend bool operator==(const Attributes& a, const Attributes& b);

    // Tests watch the value buffers as they are handed back to the allocator: `observer` sees every
    // freed buffer (after it was wiped); null stops watching.
    using ReleaseObserver = void (*)(const char* bytes, std::size_t size);
    static void ObserveReleases(ReleaseObserver observer);

  private:
    struct Slot
    {
        std::uint32_t m_name;
        std::uint32_t m_offset;
        std::uint32_t m_length;
    };

    Entry EntryAt(std::size_t index) const;
    // The slot of `name`, or the position where it would go.
    std::size_t Find(AttributeName name, bool& found) const;
    // Makes room for `more` bytes at the end of the buffer, compacting or growing it.
    void MakeRoom(std::size_t more);
    void Release();

    std::vector<Slot> m_slots; // by name
    char* m_bytes = nullptr;
    std::uint32_t m_used = 0;     // bytes at the end of the last value written
    std::uint32_t m_capacity = 0; // bytes allocated
    std::uint32_t m_stale = 0;    // bytes of values since replaced (wiped)
};
