#include "vault/Attributes.h"

#include "crypto/Codings.h"
#include "platform/SecureBytes.h"
#include "vault/SecretText.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace
{
// Ids below this number are positions in KnownTexts; ids from it upwards belong to the NameTable.
constexpr std::size_t KnownCount = static_cast<std::size_t>(KnownAttribute::Count);

constexpr std::array<std::string_view, KnownCount> KnownTexts = {
#define BRIMEL_ATTRIBUTE(enumerator, text) text,
#include "vault/AttributeNames.def"
};

// Each text must be strictly less than the next, so duplicates fail too. The binary search for a
// name and the comparison of known names by id both rest on this order.
constexpr bool KnownTextsAreSorted()
{
    for (std::size_t i = 1; i < KnownTexts.size(); ++i)
        if (!(KnownTexts[i - 1] < KnownTexts[i]))
            return false;
    return true;
}
static_assert(KnownTextsAreSorted(), "known attribute names must be listed in byte order");

// Names met in vaults that the program does not know. Names are no secrets; they are kept for the
// run, so that an id always means the same name.
class NameTable
{
  public:
    // Gives the id of `text`, entering it if it is new: the first new name gets KnownCount, the
    // next KnownCount + 1.
    std::uint32_t Enter(std::string_view text)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_ids.find(text);
        if (found != m_ids.end())
            return found->second;
        // Keeps the sum below within 32 bits, so that ids cannot wrap round into those of the
        // known names.
        if (m_texts.size() >= std::numeric_limits<std::uint32_t>::max() - KnownCount)
            throw std::length_error("too many attribute names");
        const std::uint32_t id = static_cast<std::uint32_t>(KnownCount + m_texts.size());
        m_texts.emplace_back(text);
        // The key views the stored string, not the caller's text, which may be gone after the
        // call. That is why the string is stored first and must never move.
        m_ids.emplace(std::string_view(m_texts.back()), id);
        return id;
    }

    std::string_view Text(std::uint32_t id)
    {
        // The lock covers the lookup only. The returned view stays valid after it, because names
        // are neither changed nor removed.
        std::lock_guard<std::mutex> guard(m_lock);
        return m_texts.at(id - KnownCount);
    }

  private:
    std::mutex m_lock;
    std::deque<std::string> m_texts; // never moves an element
    std::unordered_map<std::string_view, std::uint32_t> m_ids;
};

NameTable& Names()
{
    // Made at first use; the language has this happen once, even when several threads arrive
    // together.
    static NameTable table;
    return table;
}

std::atomic<Attributes::ReleaseObserver> releaseObserver{nullptr};

// Whether `pointer` lies in the `size` bytes from `begin`; a null `begin` contains nothing.
// std::less orders pointers into different buffers too, for which a plain < gives no specified
// result.
bool Inside(const char* pointer, const char* begin, std::size_t size)
{
    return begin && std::less_equal<const char*>()(begin, pointer) &&
           std::less<const char*>()(pointer, begin + size);
}
} // namespace

AttributeName::AttributeName(std::string_view text)
{
    // Known texts are looked up first and never enter the side table. Every text therefore has a
    // single id, and names can be compared for equality by id alone.
    auto found = std::lower_bound(KnownTexts.begin(), KnownTexts.end(), text);
    if (found != KnownTexts.end() && *found == text)
        m_id = static_cast<std::uint32_t>(found - KnownTexts.begin());
    else
        m_id = Names().Enter(text);
}

AttributeName::AttributeName(const wxString& text) : AttributeName(std::string_view(text.utf8_string())) {}

std::string_view AttributeName::Text() const
{
    return IsKnown() ? KnownTexts[m_id] : Names().Text(m_id);
}

bool operator<(AttributeName a, AttributeName b)
{
    // Ids of known names follow the text order. Those of the side table follow the order of
    // meeting: if "zeta" was met before "beta", it has the smaller id, so the texts must decide.
    if (a.IsKnown() && b.IsKnown())
        return a.m_id < b.m_id;
    return a.Text() < b.Text();
}

Attributes::Initial::Initial(AttributeName name, const wxString& value)
    : m_name(name), m_value(value.utf8_string())
{
}

Attributes::Attributes(std::initializer_list<Initial> values)
{
    // The sizes are added up first, so that Reserve makes the buffer in one go and the Set calls
    // do not have to grow it.
    std::size_t bytes = 0;
    for (const Initial& value : values)
        bytes += value.m_value.size();
    Reserve(values.size(), bytes);
    for (const Initial& value : values)
        Set(value.m_name, std::string_view(value.m_value));
}

// Copies only the live bytes and so packs the values: a source with 30 bytes used, 10 of them
// stale, gives a buffer of 20.
Attributes::Attributes(const Attributes& other) : m_slots(other.m_slots)
{
    const std::size_t live = other.m_used - other.m_stale;
    // Only empty values, or none: no buffer is made, and the offsets must not keep pointing into
    // that of `other`.
    if (live == 0)
    {
        for (Slot& slot : m_slots)
            slot.m_offset = 0;
        return;
    }
    m_bytes = new char[live];
    m_capacity = static_cast<std::uint32_t>(live);
    for (Slot& slot : m_slots)
    {
        // The slots were copied as they are, so the offset still refers to the buffer of `other`
        // until the next line replaces it.
        std::memcpy(m_bytes + m_used, other.m_bytes + slot.m_offset, slot.m_length);
        slot.m_offset = m_used;
        m_used += slot.m_length;
    }
}

Attributes::Attributes(Attributes&& other) noexcept
    : m_slots(std::move(other.m_slots)), m_bytes(other.m_bytes), m_used(other.m_used),
      m_capacity(other.m_capacity), m_stale(other.m_stale)
{
    // The source is left as an empty set without a buffer, so its destructor does not free the one
    // taken over here.
    other.m_slots.clear();
    other.m_bytes = nullptr;
    other.m_used = other.m_capacity = other.m_stale = 0;
}

Attributes& Attributes::operator=(const Attributes& other)
{
    if (this != &other)
    {
        // The copy is made in full before this set is touched: if memory runs out, the old values
        // are still there.
        Attributes copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Attributes& Attributes::operator=(Attributes&& other) noexcept
{
    if (this != &other)
    {
        // The set's own buffer has to be wiped and freed before its pointer is overwritten.
        Release();
        m_slots = std::move(other.m_slots);
        m_bytes = other.m_bytes;
        m_used = other.m_used;
        m_capacity = other.m_capacity;
        m_stale = other.m_stale;
        other.m_slots.clear();
        other.m_bytes = nullptr;
        other.m_used = other.m_capacity = other.m_stale = 0;
    }
    return *this;
}

Attributes::~Attributes()
{
    Release();
}

void Attributes::ObserveReleases(ReleaseObserver observer)
{
    // There is one observer for the whole process; a new one replaces the last, and null turns
    // observing off.
    releaseObserver.store(observer);
}

// Gives up the buffer but leaves m_slots alone, with offsets that no longer lead anywhere. A
// caller that goes on using the set must clear or replace the slots.
void Attributes::Release()
{
    if (m_bytes)
    {
        // The whole capacity is wiped, not just the used part. The observer is called between
        // wiping and freeing, while the memory may still be read.
        WipeBytes(m_bytes, m_capacity);
        if (ReleaseObserver observer = releaseObserver.load())
            observer(m_bytes, m_capacity);
        delete[] m_bytes;
    }
    m_bytes = nullptr;
    m_used = m_capacity = m_stale = 0;
}

void Attributes::Clear()
{
    Release();
    m_slots.clear();
}

// Returns the slot of `name` or, with `found` false, the position where it has to be inserted to
// keep the name order. Set relies on the second meaning.
std::size_t Attributes::Find(AttributeName name, bool& found) const
{
    // Sets are small (at most a few dozen names): a linear scan over ids beats a search of texts.
    found = false;
    // A known name that is absent falls through to the binary search, which finds its insert
    // position. Other names go there directly.
    if (name.IsKnown())
    {
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            if (m_slots[i].m_name == name.Id())
            {
                found = true;
                return i;
            }
    }
    auto position = std::lower_bound(m_slots.begin(), m_slots.end(), name,
                                     [](const Slot& slot, AttributeName wanted)
                                     { return AttributeName::FromId(slot.m_name) < wanted; });
    // The search stops at the first slot not less than `name`, which may be a later name or the
    // end.
    found = position != m_slots.end() && position->m_name == name.Id();
    return static_cast<std::size_t>(position - m_slots.begin());
}

// A missing name and an empty value both give an empty view; Has tells them apart.
std::string_view Attributes::Get(AttributeName name) const
{
    bool found = false;
    const std::size_t index = Find(name, found);
    if (!found)
        return std::string_view();
    const Slot& slot = m_slots[index];
    return std::string_view(m_bytes + slot.m_offset, slot.m_length);
}

// Reads many values in one walk over the slots. `names` must be in ascending order, since the walk
// never turns back, and `values` at least as long as `names`.
void Attributes::GetSorted(std::span<const KnownAttribute> names, std::span<std::string_view> values) const
{
    std::size_t slot = 0;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        const AttributeName wanted(names[i]);
        // Known names order by id; a name of the side table is placed by its text.
        while (slot < m_slots.size() && (AttributeName::FromId(m_slots[slot].m_name).IsKnown()
                                             ? m_slots[slot].m_name < wanted.Id()
                                             : AttributeName::FromId(m_slots[slot].m_name) < wanted))
            ++slot;
        // The position is not advanced on a match or a miss. With slots group and url, asking for
        // group, name, url finds slot 0, stops at slot 1 without a match and leaves a view without
        // content for name, then matches slot 1 for url.
        values[i] = slot < m_slots.size() && m_slots[slot].m_name == wanted.Id()
                        ? std::string_view(m_bytes + m_slots[slot].m_offset, m_slots[slot].m_length)
                        : std::string_view();
    }
}

wxString Attributes::GetText(AttributeName name) const
{
    return TextFromUtf8(Get(name));
}

bool Attributes::Has(AttributeName name) const
{
    bool found = false;
    Find(name, found);
    return found;
}

// Makes sure that `more` bytes are free behind m_used. If they are not, the live values move to a
// new buffer in slot order, without the gaps.
void Attributes::MakeRoom(std::size_t more)
{
    // m_used never exceeds m_capacity, so the subtraction cannot wrap. Asking an empty set for 0
    // bytes ends here without allocating.
    if (more <= m_capacity - m_used)
        return;
    const std::size_t live = m_used - m_stale;
    const std::size_t needed = live + more;
    // Half the 32-bit range, so that offsets, lengths and the capacity with its headroom all fit
    // in 32 bits.
    if (needed > std::numeric_limits<std::uint32_t>::max() / 2)
        throw std::length_error("attribute values too long");
    // Headroom only when values are added one by one after the set was made (editing); a parse
    // reserves the exact size first.
    const std::size_t capacity =
        m_capacity == 0 ? needed : std::max<std::size_t>(needed, live + live / 2 + 16);
    // With 40 live bytes and 10 more wanted, a set that had a buffer gets max(50, 40 + 20 + 16) =
    // 76 bytes; a set without one gets exactly what was asked for.
    char* bytes = new char[capacity];
    std::uint32_t used = 0;
    for (Slot& slot : m_slots)
    {
        if (slot.m_length)
            std::memcpy(bytes + used, m_bytes + slot.m_offset, slot.m_length);
        slot.m_offset = used;
        used += slot.m_length;
    }
    std::vector<Slot> slots = std::move(m_slots);
    // Comes after the values were copied out, because it wipes the old buffer, and before m_bytes
    // is replaced, because it frees what m_bytes points to. It also sets m_stale to 0, which suits
    // the packed buffer.
    Release();
    m_slots = std::move(slots);
    m_bytes = bytes;
    m_capacity = static_cast<std::uint32_t>(capacity);
    m_used = used;
}

void Attributes::Set(AttributeName name, std::string_view value)
{
    // A value taken from this very set is copied first: growing the buffer moves it.
    SecureString copied;
    // The copy is needed even when the buffer does not grow: the old value is wiped or overwritten
    // below, and `value` may be part of it.
    if (Inside(value.data(), m_bytes, m_capacity))
    {
        copied.assign(value.data(), value.size());
        value = std::string_view(copied.data(), copied.size());
    }

    bool found = false;
    std::size_t index = Find(name, found);
    if (found)
    {
        Slot& slot = m_slots[index];
        // An old length of 0 lets only an empty value in here, and then there is nothing to
        // change.
        if (value.size() <= slot.m_length)
        {
            // Fits where the old value was: written in place, the rest of the old value wiped.
            if (slot.m_length == 0)
                return;
            if (!value.empty())
                std::memcpy(m_bytes + slot.m_offset, value.data(), value.size());
            // When 6 bytes replace 10, the last 4 are wiped and counted as stale; the room is not
            // used again until the buffer is packed.
            WipeBytes(m_bytes + slot.m_offset + value.size(), slot.m_length - value.size());
            m_stale += static_cast<std::uint32_t>(slot.m_length - value.size());
            slot.m_length = static_cast<std::uint32_t>(value.size());
            return;
        }
        if (slot.m_length != 0)
            WipeBytes(m_bytes + slot.m_offset, slot.m_length);
        // A longer value goes behind the used part. All of the old one becomes a gap, counted
        // before its length is set to 0.
        m_stale += slot.m_length;
        slot.m_length = 0;
    }
    else
    {
        // Find gave the insert position, so the slots stay in name order.
        m_slots.insert(m_slots.begin() + static_cast<std::ptrdiff_t>(index), Slot{name.Id(), m_used, 0});
    }
    // The slot has length 0 at this point, so if the buffer is rebuilt here, nothing is copied for
    // it. The slots keep their order, and `index` still fits afterwards.
    MakeRoom(value.size());
    Slot& slot = m_slots[index];
    if (!value.empty())
        std::memcpy(m_bytes + m_used, value.data(), value.size());
    // The offset must be taken before m_used moves past the new value.
    slot.m_offset = m_used;
    slot.m_length = static_cast<std::uint32_t>(value.size());
    m_used += slot.m_length;
}

void Attributes::Set(AttributeName name, const wxString& value)
{
    const SecureString utf8 = Utf8Secret(value);
    Set(name, std::string_view(utf8.data(), utf8.size()));
}

// The buffer keeps its size: the value is wiped and its bytes stay behind as a gap. Returns false
// if the name was not in the set.
bool Attributes::Erase(AttributeName name)
{
    bool found = false;
    const std::size_t index = Find(name, found);
    if (!found)
        return false;
    Slot& slot = m_slots[index];
    if (slot.m_length != 0)
        WipeBytes(m_bytes + slot.m_offset, slot.m_length);
    // Counted while the slot still exists; the erase below ends the life of the reference.
    m_stale += slot.m_length;
    m_slots.erase(m_slots.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

// Replaces the whole set in one pass with a buffer of the exact size. Unlike Set, it does not copy
// values that lie in this set's own buffer: Clear wipes that before they are read, so they must
// come from elsewhere.
void Attributes::Assign(std::span<const NamedValue> values)
{
    Clear();
    // The positions in name order, the last of equal names only. Parsed sets name known attributes
    // almost always: they are placed by id without comparing; other names are sorted by text.
    std::array<std::uint32_t, KnownCount> knownOrder;
    // knownOrder is not initialised; only its first knownCount entries may be read.
    std::size_t knownCount = 0;
    std::vector<std::uint32_t> order;
    const bool allKnown = std::all_of(values.begin(), values.end(),
                                      [](const NamedValue& value) { return value.m_name.IsKnown(); });
    if (allKnown)
    {
        // Holds the last position at which each id occurs, -1 for none. Password, group, password
        // at positions 0, 1, 2 leave 1 for group and 2 for password, and walking the ids upwards
        // gives the name order 1, 2.
        std::array<std::int32_t, KnownCount> last;
        last.fill(-1);
        for (std::size_t i = 0; i < values.size(); ++i)
            last[values[i].m_name.Id()] = static_cast<std::int32_t>(i);
        for (const std::int32_t position : last)
            if (position >= 0)
                knownOrder[knownCount++] = static_cast<std::uint32_t>(position);
    }
    else
    {
        for (std::size_t i = 0; i < values.size(); ++i)
            order.push_back(static_cast<std::uint32_t>(i));
        // The sort must be stable: equal names stay in the order given, so the last of each run is
        // the one given last.
        std::stable_sort(order.begin(), order.end(),
                         [&values](std::uint32_t a, std::uint32_t b)
                         { return values[a].m_name < values[b].m_name; });
        // Of equal names the one given last stays.
        std::vector<std::uint32_t> kept;
        kept.reserve(order.size());
        // An entry stays only if the next one has another name. For b, a, b the sorted positions
        // are 1, 0, 2, and 1 and 2 are kept.
        for (std::size_t i = 0; i < order.size(); ++i)
            if (i + 1 == order.size() || !(values[order[i + 1]].m_name == values[order[i]].m_name))
                kept.push_back(order[i]);
        order.swap(kept);
    }
    const std::span<const std::uint32_t> positions =
        allKnown ? std::span<const std::uint32_t>(knownOrder.data(), knownCount)
                 : std::span<const std::uint32_t>(order);

    std::size_t bytes = 0;
    for (const std::uint32_t position : positions)
        bytes += values[position].m_value.size();
    if (bytes > std::numeric_limits<std::uint32_t>::max() / 2)
        throw std::length_error("attribute values too long");
    // When all values are empty, m_bytes stays null as Clear left it, and the slots get offset and
    // length 0.
    if (bytes > 0)
    {
        m_bytes = new char[bytes];
        m_capacity = static_cast<std::uint32_t>(bytes);
    }
    m_slots.reserve(positions.size());
    for (const std::uint32_t position : positions)
    {
        const NamedValue& value = values[position];
        // An empty view may hold a null pointer, which memcpy must not be given even for 0 bytes.
        if (!value.m_value.empty())
            std::memcpy(m_bytes + m_used, value.m_value.data(), value.m_value.size());
        m_slots.push_back(Slot{value.m_name.Id(), m_used, static_cast<std::uint32_t>(value.m_value.size())});
        m_used += static_cast<std::uint32_t>(value.m_value.size());
    }
}

// `bytes` is the room wanted on top of what is already in use, not the total size.
void Attributes::Reserve(std::size_t names, std::size_t bytes)
{
    m_slots.reserve(names);
    MakeRoom(bytes);
}

// The index is not checked and must be below the number of slots. The name's view lasts for the
// run, the value's only until the set changes.
Attributes::Entry Attributes::EntryAt(std::size_t index) const
{
    const Slot& slot = m_slots[index];
    const AttributeName name = AttributeName::FromId(slot.m_name);
    return Entry(name.Text(), std::string_view(m_bytes + slot.m_offset, slot.m_length));
}

// Both sets are in name order, so they can be compared slot by slot whatever order they were
// filled in. Offsets and gaps do not count, only names and values.
bool operator==(const Attributes& a, const Attributes& b)
{
    if (a.m_slots.size() != b.m_slots.size())
        return false;
    for (std::size_t i = 0; i < a.m_slots.size(); ++i)
        if (a.m_slots[i].m_name != b.m_slots[i].m_name || a.EntryAt(i).second != b.EntryAt(i).second)
            return false;
    return true;
}
