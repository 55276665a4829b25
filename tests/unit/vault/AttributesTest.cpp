/*
 * Checks the compact attribute set and the code built on it. The first tests cover Attributes
 * alone: lookup by text or enumerator, iteration order, replacing values inside one shared buffer,
 * bulk assignment, copies and moves. A further test parses a whole vault and uses the release
 * observer to see that value buffers are zeroed before they are freed. The last one compares both
 * search functions with a plain restatement of the matching rule.
 */
#include "VaultTestData.h"

#include "crypto/FieldCipher.h"
#include "vault/Attributes.h"
#include "vault/ListModel.h"
#include "vault/Search.h"
#include "vault/SecretText.h"
#include "vault/VaultExport.h"
#include "vault/VaultParser.h"

#include <gtest/gtest.h>
#include <wx/wxcrt.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace VaultTest;

namespace
{
// Keeps the iteration order of the set, so comparing two results checks order as well as content.
std::vector<std::string> Names(const Attributes& attributes)
{
    std::vector<std::string> names;
    for (const auto& [name, value] : attributes)
        names.emplace_back(name);
    return names;
}

// What the value buffers held when they were handed back to the allocator.
struct Releases
{
    std::size_t m_buffers = 0;
    std::size_t m_bytes = 0;
    std::size_t m_nonZeroBytes = 0;
};
// Global because the observer is a plain function and has no object in which to keep its totals.
Releases releases;

// Must run while the buffer is still allocated, since it reads every byte of it. A wiped buffer
// adds to m_bytes but nothing to m_nonZeroBytes.
void Observe(const char* bytes, std::size_t size)
{
    ++releases.m_buffers;
    releases.m_bytes += size;
    releases.m_nonZeroBytes +=
        static_cast<std::size_t>(std::count_if(bytes, bytes + size, [](char c) { return c != 0; }));
}

// Starts the totals at zero and observes releases for its own lifetime. The destructor removes the
// observer, so later tests are not counted. As the totals are shared, two watches must not
// overlap.
class ReleaseWatch
{
  public:
    ReleaseWatch()
    {
        releases = Releases();
        Attributes::ObserveReleases(Observe);
    }
    ~ReleaseWatch() { Attributes::ObserveReleases(nullptr); }
};

// Attributes sit at three levels of an account: on the account itself, on its field groups and on
// each field of a group. Leaving a level out would make the lower bound in the wipe test too weak.
std::size_t ValueBytes(const Vault& vault)
{
    std::size_t bytes = 0;
    for (const Account& account : vault.m_accounts)
    {
        bytes += account.m_attributes.ValueBytes();
        for (const FieldGroup& group : account.m_fieldGroups)
        {
            bytes += group.m_attributes.ValueBytes();
            for (const Attributes& field : group.m_fields)
                bytes += field.ValueBytes();
        }
    }
    return bytes;
}
} // namespace

TEST(AttributesTest, KnownAndUnknownNamesIterateInByteOrder)
{
    Attributes attributes;
    for (const char* name : {"zeta_custom", "aid", "Zebra", "url", "accts_version", "b_unknown", "urid"})
        attributes.Set(name, std::string("v-") + name);
    // Byte order puts capitals first ("Z" is 0x5A, "a" is 0x61), and "urid" comes before "url"
    // because "i" is less than "l". Unknown names are mixed in among the known ones, not appended.
    EXPECT_EQ(Names(attributes), (std::vector<std::string>{"Zebra", "accts_version", "aid", "b_unknown",
                                                           "urid", "url", "zeta_custom"}));
    EXPECT_EQ(attributes.Get("b_unknown"), "v-b_unknown");
    EXPECT_EQ(attributes.Get(KnownAttribute::Url), "v-url");

    EXPECT_TRUE(AttributeName("url") == KnownAttribute::Url);
    EXPECT_TRUE(AttributeName("b_unknown") == AttributeName(std::string_view("b_unknown")));
    EXPECT_FALSE(AttributeName("b_unknown").IsKnown());
    EXPECT_EQ(AttributeName("b_unknown").Text(), "b_unknown");
    EXPECT_EQ(AttributeName(KnownAttribute::NeverAutofill).Text(), "never_autofill");
}

TEST(AttributesTest, EveryKnownNameHasItsTextAndIsFoundByIt)
{
    struct Known
    {
        KnownAttribute m_enumerator;
        std::string_view m_text;
    };
    // The macro turns each entry of the included list into one row, so the table follows the list
    // without being edited by hand.
    const std::vector<Known> definition = {
#define BRIMEL_ATTRIBUTE(enumerator, text) {KnownAttribute::enumerator, text},
#include "vault/AttributeNames.def"
    };
    // Count equals the number of entries only while the enumerators run from zero without gaps;
    // the loop checks each position too.
    ASSERT_EQ(definition.size(), static_cast<std::size_t>(KnownAttribute::Count));
    Attributes all;
    for (std::size_t i = 0; i < definition.size(); ++i)
    {
        const Known& known = definition[i];
        SCOPED_TRACE(std::string(known.m_text));
        EXPECT_EQ(static_cast<std::size_t>(known.m_enumerator), i);
        const AttributeName name(known.m_enumerator);
        EXPECT_TRUE(name.IsKnown());
        EXPECT_FALSE(name.Text().empty());
        EXPECT_EQ(name.Text(), known.m_text);
        const AttributeName found(known.m_text);
        EXPECT_TRUE(found == name);
        EXPECT_EQ(found.Text(), known.m_text);
        EXPECT_TRUE(AttributeName(wxString::FromUTF8(std::string(known.m_text))) == name);
        if (i > 0)
        {
            // Strictly ascending, so a duplicate text fails as well as a misplaced one.
            EXPECT_LT(definition[i - 1].m_text, known.m_text);
        }
        all.Set(known.m_text, known.m_text);
    }
    // A set of every known name gives them back by text, in the order of the definition.
    std::vector<std::string> texts;
    for (const Known& known : definition)
        texts.emplace_back(known.m_text);
    EXPECT_EQ(Names(all), texts);
    for (const Known& known : definition)
        EXPECT_EQ(all.Get(known.m_enumerator), known.m_text);
}

TEST(AttributesTest, ManyNamesReadInOnePassGiveWhatGetGives)
{
    // Unknown names sort among the known ones by their texts.
    const Attributes set = {{"url", "u"},     {"aardvark", "first"}, {"group", "g"}, {"hx", "unknown"},
                            {"zeta", "last"}, {"name", "n"},         {"aid", ""}};
    // Has to be in ascending order, as GetSorted expects. Extra, Http and Value are not in the
    // set, while Aid is there with an empty value.
    const std::vector<KnownAttribute> names = {
        KnownAttribute::Aid,  KnownAttribute::Extra, KnownAttribute::Group, KnownAttribute::Http,
        KnownAttribute::Name, KnownAttribute::Url,   KnownAttribute::Value};
    // Filled with "stale" so that a name missing from the set must be overwritten with the empty
    // text; a slot that is merely skipped would show.
    std::vector<std::string_view> values(names.size(), "stale");
    set.GetSorted(names, values);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(values[i], set.Get(names[i])) << AttributeName(names[i]).Text();
    EXPECT_EQ(values[5], "u");
}

TEST(AttributesTest, ValuesAreReplacedGrownShrunkAndErased)
{
    Attributes attributes;
    EXPECT_TRUE(attributes.Empty());
    EXPECT_EQ(attributes.Get("name"), "");
    EXPECT_FALSE(attributes.Has("name"));

    attributes.Set("name", "");
    EXPECT_TRUE(attributes.Has("name")); // present with an empty value
    // The lengths go up and down, reach zero and end with multi-byte characters, so a value is
    // both rewritten in less room and moved to more.
    const struct
    {
        const char* value;
    } steps[] = {{"short"}, {"a much longer value than before"}, {"tiny"}, {""}, {"Zoë 日本 ünï"}};
    for (const auto& step : steps)
    {
        attributes.Set("name", step.value);
        // A second value changes along with the first, which would reveal a replacement that
        // overwrites its neighbour or shifts its offset.
        attributes.Set("group", std::string(step.value) + "/g");
        EXPECT_EQ(attributes.Get("name"), step.value);
        EXPECT_EQ(attributes.Get("group"), std::string(step.value) + "/g");
        EXPECT_EQ(attributes.Size(), 2u);
    }
    EXPECT_EQ(attributes.GetText("name"), wxString::FromUTF8("Zoë 日本 ünï"));
    attributes.Set("name", wxString::FromUTF8("Ärzte"));
    EXPECT_EQ(attributes.Get("name"), "Ärzte");

    EXPECT_TRUE(attributes.Erase("name"));
    // Erase tells whether the name was there, so the second call gives false.
    EXPECT_FALSE(attributes.Erase("name"));
    EXPECT_FALSE(attributes.Has("name"));
    EXPECT_EQ(attributes.Get("group"), "Zoë 日本 ünï/g");
    attributes.Clear();
    EXPECT_TRUE(attributes.Empty());
}

TEST(AttributesTest, AValueTakenFromTheSameSetSurvivesTheBufferGrowing)
{
    Attributes attributes{{"name", "seed value"}};
    std::string expected = "seed value";
    // Each round doubles the name: 10 bytes become 20, then 40, and after 12 rounds 40960, so the
    // buffer has to grow repeatedly.
    for (int i = 0; i < 12; ++i)
    {
        attributes.Set("extra", std::string(attributes.Get("extra")) + "+");
        attributes.Set("name", attributes.Get("name"));  // the same value, in place
        // The argument is a view into the buffer that Set may replace. Set has to take the bytes
        // over before it lets the old buffer go.
        attributes.Set("group", attributes.Get("name")); // another name, from this buffer
        attributes.Set("name", std::string(attributes.Get("group")) + std::string(attributes.Get("group")));
        expected += expected;
        ASSERT_EQ(attributes.Get("name"), expected) << i;
    }
    EXPECT_EQ(attributes.Get("extra"), std::string(12, '+'));
}

TEST(AttributesTest, AssignGivesWhatSettingOneByOneGives)
{
    using Values = std::vector<Attributes::NamedValue>;
    const Values cases[] = {
        {},
        {{"name", "a"}, {"aid", "1"}, {"url", ""}, {"group", "g"}},
        {{"name", "first"}, {"aid", "1"}, {"name", "second"}, {"name", ""}},      // the last one wins
        {{"zz_custom", "z"}, {"name", "n"}, {"Upper", "u"}, {"zz_custom", "z2"}}, // names not known
    };
    for (const Values& values : cases)
    {
        // Starts with a value that is in none of the cases, so Assign must replace the content and
        // not merge into it.
        Attributes assigned{{"stale", "gone"}};
        assigned.Assign(values);
        Attributes set;
        // The reference result: a repeated name overwrites the earlier value. In the third case
        // "name" ends up present but empty, after "first" and "second".
        for (const Attributes::NamedValue& value : values)
            set.Set(value.m_name, value.m_value);
        EXPECT_TRUE(assigned == set) << values.size();
        EXPECT_EQ(Names(assigned), Names(set));
    }
}

TEST(AttributesTest, CopiesAndMovesKeepEveryValue)
{
    Attributes original{{"aid", "1"}, {"name", "Bank"}, {"custom_thing", "x"}};
    original.Set("name", "Bank of the example"); // leaves a stale stretch behind
    original.Erase("aid");

    Attributes copy(original);
    // Equality goes by names and values, since the original's buffer still has the stale stretch
    // that the copy lacks.
    EXPECT_TRUE(copy == original);
    // 19 bytes for the new name and 1 for "x"; neither the replaced "Bank" nor the erased "1" is
    // carried over.
    EXPECT_EQ(copy.ValueBytes(), std::string("Bank of the example").size() + 1); // compacted
    copy.Set("name", "changed");
    EXPECT_FALSE(copy == original);
    EXPECT_EQ(original.Get("name"), "Bank of the example");

    Attributes moved(std::move(copy));
    EXPECT_EQ(moved.Get("name"), "changed");
    EXPECT_EQ(moved.Get("custom_thing"), "x");
    copy = moved; // a moved-from set can be assigned again
    EXPECT_TRUE(copy == moved);
}

TEST_F(VaultFixture, TheValuesOfAClearedVaultAreWipedBeforeTheirMemoryIsFreed)
{
    UseCbc(false);
    // The sample is written, decrypted and parsed again, so the buffers under test are those the
    // parser filled.
    const std::string body = SerialiseVault(SampleVault(false), VaultKey);
    const SecureBytes plain = DecryptWrapped(VaultKey, body, false);
    Vault vault;
    ASSERT_TRUE(ParseXml(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()),
                         wxString(VaultKey), vault));
    // Measured before Clear, when the values can still be counted.
    const std::size_t held = ValueBytes(vault);
    // Keeps the test from passing on a vault with hardly any values in it.
    ASSERT_GT(held, 200u);
    ASSERT_NE(std::string(GetAccountPassword(vault.m_accounts.front())), "");

    // Installed after parsing, so buffers released while the vault was being built do not count.
    ReleaseWatch watch;
    vault.Clear();
    EXPECT_TRUE(vault.m_accounts.empty());
    // A lower bound, because a buffer may be larger than the values in it.
    EXPECT_GE(releases.m_bytes, held);
    EXPECT_EQ(releases.m_nonZeroBytes, 0u);

    // Growing a set hands its old buffer back wiped as well.
    Attributes growing{{"password", "first secret"}};
    // The watch is still active, so the totals of the cleared vault, and of anything released
    // while `growing` was built, must go first.
    releases = Releases();
    growing.Set("password", "a second, longer secret that does not fit");
    EXPECT_EQ(releases.m_buffers, 1u);
    EXPECT_EQ(releases.m_nonZeroBytes, 0u);
}

namespace
{
// The search's rule told with the toolkit's texts: a field matches when its text, lower-cased
// character by character, holds the lower-cased query.
wxString Lower(const wxString& text)
{
    wxString lower;
    for (wxUniChar c : text)
        lower += wxTolower(c);
    return lower;
}

// The password counts only when `revealed` is set and the account is not in a shared folder. An
// empty query is contained in every text, so it matches every account.
bool MatchesByTheRule(const Account& account, const wxString& query, bool revealed)
{
    const wxString wanted = Lower(query);
    // Decodes before lower-casing, because "Ë" takes two bytes in UTF-8 and cannot be folded byte
    // by byte.
    auto hit = [&wanted](std::string_view value) { return Lower(TextFromUtf8(value)).Contains(wanted); };
    const Attributes& attributes = account.m_attributes;
    return hit(attributes.Get("group")) || hit(attributes.Get("name")) || hit(AccountUrl(account)) ||
           hit(attributes.Get("extra")) || hit(GetAccountUsername(account)) ||
           (revealed && !IsSharedIn(account) && hit(GetAccountPassword(account)));
}
} // namespace

TEST_F(VaultFixture, TheSearchIndexFindsWhatTheEntryRuleFinds)
{
    Vault vault = SampleVault(false);
    // One index serves all 22 searches, revealed or not, so it must not keep anything that depends
    // on an earlier query.
    SearchIndex index;
    for (const char* query :
         {"", "bank", "BANK", "zoë", "ZOË", "s3cr", "€", "alice", "finance", "ü", "nothing at all"})
    {
        for (bool revealed : {false, true})
        {
            std::vector<std::size_t> expected;
            for (std::size_t i = 0; i < vault.m_accounts.size(); ++i)
                if (MatchesByTheRule(vault.m_accounts[i], wxString::FromUTF8(query), revealed))
                    expected.push_back(i);
            // The positions are compared in vault order, so a result with the right entries in
            // another order fails.
            EXPECT_EQ(index.Find(vault, wxString::FromUTF8(query), revealed), expected) << query << revealed;
            EXPECT_EQ(SearchAccounts(vault, wxString::FromUTF8(query), revealed), expected) << query;
        }
    }
    EXPECT_TRUE(index.Built());

    // The owner of the vault clears the index when it changes; the next search folds again.
    vault.m_accounts.front().m_attributes.Set("name", "Renamed Entry");
    index.Clear();
    EXPECT_FALSE(index.Built());
    EXPECT_EQ(index.Find(vault, "renamed", false), std::vector<std::size_t>{0});
}
