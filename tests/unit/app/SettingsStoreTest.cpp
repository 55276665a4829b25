#include "session/SettingsStore.h"
#include "ground/Diagnostics.h"
#include "ground/FileHelpers.h"
#include "platform/DataProtection.h"

#include "support/FileSizeLimit.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>
#include <wx/utils.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
class SettingsStoreTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        Diagnostics::ResetForTests();
        m_path = TestHome::NewFolder("settings") + "/kvbrimelsettings.txt";
    }
    void TearDown() override { Diagnostics::ResetForTests(); }

    // Returns the raw bytes without unprotecting them, so a test can search them for plain text or
    // compare them with a known blob. An unreadable file gives the same empty string as an empty
    // one.
    std::string FileBytes() const
    {
        SecureBytes bytes;
        if (!ReadFileToBuffer(m_path, bytes))
            return std::string();
        return std::string(bytes.begin(), bytes.end());
    }

    wxString m_path;
};

TEST(SettingsFormatTest, RecordsInKeyOrder)
{
    SettingsStore::Map settings;
    settings["b"] = {"first", "second"};
    settings["a"] = {};
    settings["c"] = {""};
    // The map sorts its keys, so a comes before b although it was added later. An empty list
    // writes the bare key, while a list holding one empty value writes a separator with nothing
    // after it; that keeps the two apart when parsed back.
    EXPECT_EQ(FormatSettings(settings), "a_KVNL_\nb_KVSEP_first_KVSEP_second_KVNL_\nc_KVSEP__KVNL_\n");
    EXPECT_EQ(ParseSettings(FormatSettings(settings)), settings);
}

TEST(SettingsFormatTest, ParsingOddRecords)
{
    struct Case
    {
        const char* name;
        wxString text;
        SettingsStore::Map expected;
    };
    // A key listed twice appends to its list and keeps duplicates: k gets 1, then 2 and 1. Text
    // after the last record end is dropped, so b is lost. Without its line feed _KVNL_ is ordinary
    // text and stays inside the value.
    const Case cases[] = {
        {"key listed twice",
         "k_KVSEP_1_KVNL_\nother_KVNL_\nk_KVSEP_2_KVSEP_1_KVNL_\n",
         {{"k", {"1", "2", "1"}}, {"other", {}}}},
        {"record without separators", "lonely_KVNL_\n", {{"lonely", {}}}},
        {"text after the last record end", "a_KVSEP_x_KVNL_\nb_KVSEP_y", {{"a", {"x"}}}},
        {"record end without line feed", "a_KVSEP_x_KVNL_b_KVNL_\n", {{"a", {"x_KVNL_b"}}}},
        {"no records", "just text", {}},
        {"empty key", "_KVSEP_v_KVNL_\n", {{"", {"v"}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseSettings(c.text), c.expected) << c.name;
}

TEST_F(SettingsStoreTest, OperationsOnTheLists)
{
    SettingsStore store(m_path);
    EXPECT_FALSE(store.Has("dbdatafiles"));
    EXPECT_FALSE(store.Has("dbdatafiles", SettingsStore::All));
    // An absent key reads as an empty string, and so does a key with an empty list further down;
    // Has is what tells them apart.
    EXPECT_EQ(store.GetFirst("dbdatafiles"), "");
    EXPECT_TRUE(store.GetAll("dbdatafiles").empty());

    store.Add("dbdatafiles", "one");
    store.Add("dbdatafiles", "two");
    store.Add("dbdatafiles", "two");
    store.Add("dbdatafiles", "three");
    EXPECT_TRUE(store.Has("dbdatafiles", "two"));
    EXPECT_FALSE(store.Has("dbdatafiles", "four"));
    EXPECT_EQ(store.GetFirst("dbdatafiles"), "one");

    // A value that stands twice in a row goes entirely.
    store.Remove("dbdatafiles", "two");
    EXPECT_EQ(store.GetAll("dbdatafiles"), (std::vector<wxString>{"one", "three"}));
    store.Remove("dbdatafiles", "one");
    store.Remove("dbdatafiles", "three");
    // The key stays with an empty list.
    EXPECT_TRUE(store.Has("dbdatafiles", SettingsStore::All));
    EXPECT_FALSE(store.Has("dbdatafiles", "one"));
    EXPECT_EQ(store.GetFirst("dbdatafiles"), "");

    // Passing All removes the key itself, which removing its last value did not do.
    store.Remove("dbdatafiles", SettingsStore::All);
    EXPECT_FALSE(store.Has("dbdatafiles"));
    store.Remove("absent", "x");
    EXPECT_TRUE(Diagnostics::BufferedEntries().empty());
}

TEST_F(SettingsStoreTest, ValuesHoldingARecordMarkerAreRefused)
{
    SettingsStore store(m_path);
    // Written as it stands, this value would end its own record and begin another, so the next
    // load would see a dbrememberpass setting that nobody added.
    store.Add("dbsearchhistory", "x_KVNL_\ndbrememberpass_KVSEP_1");
    store.Add("dbsearchhistory", "a_KVSEP_b");
    store.Add("db_KVSEP_key", "v");
    store.Add("dbsearchhistory", "_KVNL_ without line feed is fine");
    EXPECT_EQ(store.GetAll("dbsearchhistory"), (std::vector<wxString>{"_KVNL_ without line feed is fine"}));
    EXPECT_FALSE(store.Has("db_KVSEP_key"));
    std::vector<wxString> reports = Diagnostics::BufferedEntries();
    // One report for each refused Add: a value with a record end, a value with a separator, and a
    // key with a separator.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_FALSE(reports[0].Contains("dbrememberpass")); // the value stays out of the report
}

TEST_F(SettingsStoreTest, SavedAndLoadedThroughTheProtectedFile)
{
    SettingsStore store(m_path);
    store.Add("dbrememberemail", wxString::FromUTF8("j\xC3\xBCrgen@example.test"));
    store.Add("dbrememberemail", "second@example.test");
    store.Add("dbdatalocation", "korvatin");
    // An empty string is a real value: it has to come back as a list of one, not as an empty list.
    store.Add("dbexportfiles", "");
    ASSERT_TRUE(store.Save());

    std::string bytes = FileBytes();
    EXPECT_EQ(bytes.find("example.test"), std::string::npos);
    EXPECT_EQ(bytes.find("_KVSEP_"), std::string::npos);
    struct stat status
    {
    };
    ASSERT_EQ(::stat(m_path.utf8_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    SettingsStore loaded(m_path);
    // Load replaces what is in memory instead of merging with it, so this key must be gone
    // afterwards.
    loaded.Add("stale", "dropped by Load");
    loaded.Load();
    EXPECT_FALSE(loaded.Has("stale"));
    EXPECT_EQ(
        loaded.GetAll("dbrememberemail"),
        (std::vector<wxString>{wxString::FromUTF8("j\xC3\xBCrgen@example.test"), "second@example.test"}));
    EXPECT_EQ(loaded.GetFirst("dbdatalocation"), "korvatin");
    EXPECT_EQ(loaded.GetAll("dbexportfiles"), (std::vector<wxString>{""}));
    EXPECT_TRUE(Diagnostics::BufferedEntries().empty());
}

TEST_F(SettingsStoreTest, AMissingOrForeignFileGivesAnEmptyStoreWithoutAReport)
{
    SettingsStore store(m_path);
    store.Load();
    EXPECT_FALSE(store.Has("dbrememberemail"));

    // Protected for another user, then on another machine, with this user's secret.
    const std::string plain = "dbrememberemail_KVSEP_someone@example.test_KVNL_\n";
    for (int variant = 0; variant < 2; ++variant)
    {
        // Taken afresh in each pass, so the second blob differs from the current scope in the
        // machine alone and not in the user as well.
        DataProtection::Scope scope = DataProtection::CurrentScope();
        if (variant == 0)
            scope.userId += 1;
        else
            scope.machineId += "-elsewhere";
        std::vector<unsigned char> blob;
        ASSERT_TRUE(DataProtection(scope).Protect(reinterpret_cast<const unsigned char*>(plain.data()),
                                                  plain.size(), blob));
        ASSERT_TRUE(WriteBufferToFile(m_path, blob.data(), blob.size()));

        // Gives the store something to lose: when the file cannot be unprotected, Load must leave
        // it empty rather than keep the old contents.
        store.Add("dbrememberemail", "in memory");
        store.Load();
        EXPECT_FALSE(store.Has("dbrememberemail")) << variant;
        EXPECT_EQ(FileBytes(), std::string(blob.begin(), blob.end())) << "the file is left untouched";
    }

    // Plain text that is not a protected blob at all.
    std::string text = plain;
    ASSERT_TRUE(WriteBufferToFile(m_path, reinterpret_cast<const unsigned char*>(text.data()), text.size()));
    store.Load();
    EXPECT_FALSE(store.Has("dbrememberemail"));
    EXPECT_TRUE(Diagnostics::BufferedEntries().empty());
}

TEST_F(SettingsStoreTest, AnInterruptedSaveLeavesThePreviousFile)
{
    SettingsStore store(m_path);
    store.Add("dbrememberemail", "kept@example.test");
    ASSERT_TRUE(store.Save());

    for (int i = 0; i < 200; ++i)
        store.Add("dbsearchhistory", wxString::Format("search %d", i));
    SettingsStore::Saved saved;
    {
        FileSizeLimit limit(256);
        ASSERT_TRUE(limit.Set());
        saved = store.Save();
    }
    // Said with the system's cause, to the caller and in the report.
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.m_problem, "The settings could not be saved to " + m_path + ": File too large.");
    const std::vector<wxString> reports = Diagnostics::BufferedEntries();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[0].Contains("Method1 failed to write file")) << reports[0];
    EXPECT_TRUE(reports[1].Contains(saved.m_problem)) << reports[1];

    SettingsStore loaded(m_path);
    loaded.Load();
    EXPECT_EQ(loaded.GetAll("dbrememberemail"), (std::vector<wxString>{"kept@example.test"}));
    EXPECT_FALSE(loaded.Has("dbsearchhistory"));
}

TEST(SettingsPathTest, TemporaryDirectoryRule)
{
    wxString tmpdir;
    ASSERT_TRUE(wxGetEnv("TMPDIR", &tmpdir));
    wxString cache;
    ASSERT_TRUE(wxGetEnv("XDG_CACHE_HOME", &cache));

    EXPECT_EQ(SettingsStore::DefaultPath(), tmpdir + "/kvbrimelsettings.txt");
    // A variable that is set but empty counts as not set, so the search moves on to TMP and then
    // to TEMP.
    wxSetEnv("TMPDIR", "");
    wxSetEnv("TMP", "/from/tmp");
    wxSetEnv("TEMP", "/from/temp");
    EXPECT_EQ(SettingsStore::DefaultPath(), "/from/tmp/kvbrimelsettings.txt");
    wxUnsetEnv("TMP");
    EXPECT_EQ(SettingsStore::DefaultPath(), "/from/temp/kvbrimelsettings.txt");
    wxUnsetEnv("TEMP");
    // Without any of them: a private folder of this user, never the shared /tmp.
    EXPECT_EQ(SettingsStore::DefaultPath(), cache + "/brimel/kvbrimelsettings.txt");
    struct stat status
    {
    };
    ASSERT_EQ(::stat((cache + "/brimel").utf8_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // The environment is shared by the whole process, so later tests need the old value back.
    wxSetEnv("TMPDIR", tmpdir);
}
} // namespace
