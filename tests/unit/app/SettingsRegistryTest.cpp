// The typed settings over the settings store: defaults, ranges, lists, change notification, and the
// file exactly as the keys were written before they had types.
#include "session/SettingsRegistry.h"

#include "ground/FileHelpers.h"
#include "platform/DataProtection.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string PlainFile(const wxString& path)
{
    SecureBytes blob;
    SecureBytes plain;
    if (!ReadFileToBuffer(path, blob) || !DataProtection().Unprotect(blob.data(), blob.size(), plain))
        return std::string();
    return std::string(plain.begin(), plain.end());
}

TEST(SettingsRegistry, AnEmptyStoreReadsTheDefaults)
{
    const SettingsStore empty;
    EXPECT_EQ(Setting::LockIdleMinutes.Get(empty), 10);
    EXPECT_EQ(Setting::ClipboardSeconds.Get(empty), 120);
    EXPECT_EQ(Setting::GeneratorLength.Get(empty), 20);
    EXPECT_TRUE(Setting::RememberEmail.Get(empty));
    EXPECT_FALSE(Setting::RememberPassword.Get(empty));
    EXPECT_TRUE(Setting::KeepOfflineCopy.Get(empty));
    EXPECT_FALSE(Setting::GeneratorAvoidLookalikes.Get(empty));
    EXPECT_EQ(Setting::ExportType.Get(empty), "enc");
    EXPECT_EQ(Setting::DataLocation.Get(empty), "");
    EXPECT_TRUE(Setting::SearchHistory.GetAll(empty).empty());
    EXPECT_FALSE(Setting::ClipboardSeconds.Exists(empty));
}

TEST(SettingsRegistry, NumbersOutsideTheRangeReadAsTheDefaultAndAreStoredClamped)
{
    struct Case
    {
        const char* stored; // nullptr: no value
        long read;
    };
    const Case cases[] = {{nullptr, 120}, {"10", 10},  {"600", 600}, {"45", 45},        {"9", 120},
                          {"601", 120},   {"-5", 120}, {"", 120},    {"2 minutes", 120}};
    for (const Case& c : cases)
    {
        SettingsStore store;
        if (c.stored != nullptr)
            store.Add("dbclipboardseconds", c.stored);
        EXPECT_EQ(Setting::ClipboardSeconds.Get(store), c.read) << (c.stored ? c.stored : "(none)");
    }

    SettingsStore store;
    for (const auto& [set, stored] : {std::pair{1L, "10"}, {5000L, "600"}, {30L, "30"}})
    {
        Setting::ClipboardSeconds.Set(set, store);
        EXPECT_EQ(store.GetAll("dbclipboardseconds"), std::vector<wxString>{stored}) << set;
    }
}

TEST(SettingsRegistry, FlagsAndTextsReadTheirDefaultWhenEmpty)
{
    struct Case
    {
        const char* stored;
        bool on;  // for a flag that is on by default
        bool off; // for one that is off by default
    };
    for (const Case& c : {Case{nullptr, true, false},
                          {"", true, false},
                          {"1", true, true},
                          {"0", false, false},
                          {"yes", false, false}})
    {
        SettingsStore store;
        if (c.stored != nullptr)
        {
            store.Add("dbrememberemail", c.stored);
            store.Add("dbrememberpass", c.stored);
        }
        EXPECT_EQ(Setting::RememberEmail.Get(store), c.on) << (c.stored ? c.stored : "(none)");
        EXPECT_EQ(Setting::RememberPassword.Get(store), c.off) << (c.stored ? c.stored : "(none)");
    }

    SettingsStore store;
    Setting::ExportType.Set("csv", store);
    EXPECT_EQ(Setting::ExportType.Get(store), "csv");
    Setting::ExportType.Set("", store);
    EXPECT_EQ(Setting::ExportType.Get(store), "enc");
    EXPECT_EQ(store.GetAll("dbexporttype"), std::vector<wxString>{""});
}

TEST(SettingsRegistry, AListKeepsOrderAndDuplicatesAndClearsWhole)
{
    SettingsStore store;
    for (const char* text : {"b", "a", "b"})
        Setting::SearchHistory.Add(text, store);
    EXPECT_EQ(Setting::SearchHistory.GetAll(store), (std::vector<wxString>{"b", "a", "b"}));
    Setting::SearchHistory.Clear(store);
    EXPECT_FALSE(Setting::SearchHistory.Exists(store));
}

TEST(SettingsRegistry, AWindowsKeysAreClearedTogetherAndNoOthers)
{
    SettingsStore store;
    Setting::ExportType.Set("csv", store);
    Setting::ExportFiles.Add("/a.xml", store);
    Setting::DataLocation.Set("local", store);
    ClearSettings(Setting::ExportWindowKeys, store);
    EXPECT_FALSE(Setting::ExportType.Exists(store));
    EXPECT_FALSE(Setting::ExportFiles.Exists(store));
    EXPECT_EQ(Setting::DataLocation.Get(store), "local");
}

TEST(SettingsRegistry, ListenersHearASetThatChangesTheValueOnly)
{
    SettingsStore store;
    SettingsStore other;
    int heard = 0;
    long value = 0;
    {
        SettingsStore::Subscription watch = Setting::ClipboardSeconds.Subscribe(
            [&]
            {
                ++heard;
                value = Setting::ClipboardSeconds.Get(store);
            },
            store);
        Setting::ClipboardSeconds.Set(30, store);
        EXPECT_EQ(heard, 1);
        EXPECT_EQ(value, 30);
        Setting::ClipboardSeconds.Set(30, store);  // the same value
        Setting::ClipboardSeconds.Set(120, other); // another store
        Setting::LockIdleMinutes.Set(3, store);    // another key
        EXPECT_EQ(heard, 1);
        Setting::ClipboardSeconds.Set(700, store);
        Setting::ClipboardSeconds.Set(900, store); // clamped to the same 600
        EXPECT_EQ(heard, 2);
        EXPECT_EQ(value, 600);
        // A garbled value reads as the default: storing the default changes nothing that is read.
        store.Replace("dbclipboardseconds", "many");
        Setting::ClipboardSeconds.Set(120, store);
        EXPECT_EQ(heard, 2);
    }
    Setting::ClipboardSeconds.Set(40, store);
    EXPECT_EQ(heard, 2) << "the ended subscription hears nothing";
}

TEST(SettingsRegistry, ASubscriptionMayOutliveItsStore)
{
    int heard = 0;
    SettingsStore::Subscription watch;
    {
        SettingsStore store;
        watch = Setting::KeepOfflineCopy.Subscribe([&] { ++heard; }, store);
        Setting::KeepOfflineCopy.Set(false, store);
    }
    EXPECT_EQ(heard, 1);
}

TEST(SettingsRegistry, TheFileHoldsTheKeysAsBefore)
{
    const wxString path = TestHome::NewFolder("registry") + "/kvbrimelsettings.txt";
    SettingsStore store(path);
    Setting::RememberEmail.Set(true, store);
    Setting::RememberPassword.Set(false, store);
    Setting::EmailPasswords.Add("a@example.com_KVEMAILPASS_", store);
    Setting::EmailSelection.Set("a@example.com", store);
    Setting::DataLocation.Set("korvatin", store);
    Setting::ExportType.Set("csv", store);
    Setting::ExportFiles.Add("/x/one.csv", store);
    Setting::ExportFiles.Add("/x/two.csv", store);
    Setting::LockIdleMinutes.Set(25, store);
    Setting::KeepOfflineCopy.Set(false, store);
    Setting::GeneratorLength.Set(32, store);
    Setting::GeneratorClasses.Set("uld", store);
    Setting::SearchHistory.Add("bank", store);
    Setting::ClipboardSeconds.Set(45, store);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(PlainFile(path), "dbclipboardseconds_KVSEP_45_KVNL_\n"
                               "dbdatalocation_KVSEP_korvatin_KVNL_\n"
                               "dbemailpass_KVSEP_a@example.com_KVEMAILPASS__KVNL_\n"
                               "dbemailpasssel_KVSEP_a@example.com_KVNL_\n"
                               "dbexportfiles_KVSEP_/x/one.csv_KVSEP_/x/two.csv_KVNL_\n"
                               "dbexporttype_KVSEP_csv_KVNL_\n"
                               "dbgenclasses_KVSEP_uld_KVNL_\n"
                               "dbgenlength_KVSEP_32_KVNL_\n"
                               "dbkeepofflinecopy_KVSEP_0_KVNL_\n"
                               "dblockidleminutes_KVSEP_25_KVNL_\n"
                               "dbrememberemail_KVSEP_1_KVNL_\n"
                               "dbrememberpass_KVSEP_0_KVNL_\n"
                               "dbsearchhistory_KVSEP_bank_KVNL_\n");
}
} // namespace
