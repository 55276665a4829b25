/*
 * Pins the typed property accessors to the PropertyStore beneath them: the literal key each one
 * uses, how reads and writes behave for present and missing values, and which of two vault key
 * entries is taken. The tests on values build a local store and pass it to each call, so nothing
 * carries over between them. The diagnostics buffer is shared by the whole process, so the test
 * that counts its entries resets it first and last.
 */
#include "ground/AppProperties.h"
#include "ground/Diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// The key texts are what other runs, the crash handler's mirror and the service's replies know the
// values by: they must never change.
TEST(AppPropertiesTest, EveryPropertyKeepsItsKeyText)
{
    // TrackingRuns holds a number, not text, so it doesn't fit this table of TextProperty pointers
    // and is compared on its own after the loop.
    const std::vector<std::pair<const TextProperty*, std::string>> texts = {
        {&AppProperty::AppName, "KorvatinAppName"},
        {&AppProperty::AppVersion, "KorvatinVersion"},
        {&AppProperty::BaseUrl, "URLPrefix2"},
        {&AppProperty::SessionId, "server_sessionid"},
        {&AppProperty::ServerUserName, "server_username"},
        {&AppProperty::Email, "email"},
        {&AppProperty::VaultKey, "keyhex"},
        {&AppProperty::PendingEmail, "emailtemp"},
        {&AppProperty::PendingVaultKey, "keyhextemp"},
        {&AppProperty::DataLocation, "loc"},
        {&AppProperty::LoginEmail, "emailtempkorvatin"},
        {&AppProperty::LoginVaultKey, "keyhextempkorvatin"},
        {&AppProperty::LoginPasswordHash, "passwordhashtemp"},
        {&AppProperty::CopyType, "encrypteddatatype"},
        {&AppProperty::CopyData, "encrypteddata"},
        {&AppProperty::WaitingCopyData, "encryptedonlinedata"},
        {&AppProperty::TrackingCookie, "trackingcookie"},
        {&AppProperty::ProtectedNotes, "passwordprotectednotes"},
        {&AppProperty::WindowsLogonDomain, "DOMAIN_FROM_WINLOGIN"},
    };
    for (const auto& [property, text] : texts)
        EXPECT_EQ(property->Key(), text);
    EXPECT_EQ(std::string(AppProperty::TrackingRuns.Key()), "trackingruns");
}

TEST(AppPropertiesTest, AccessorsReadAndWriteTheStoreGiven)
{
    Diagnostics::ResetForTests();
    PropertyStore store;
    EXPECT_FALSE(AppProperty::Email.Exists(store));
    EXPECT_EQ(AppProperty::Email.GetOr("fallback", store), "fallback");
    // GetOr on a missing key hands back the fallback without a report, whereas Get below returns
    // empty text and files one. This check has to come before that Get.
    EXPECT_TRUE(Diagnostics::BufferedEntries().empty());
    EXPECT_EQ(AppProperty::Email.Get(store), "");
    ASSERT_EQ(Diagnostics::BufferedEntries().size(), 1u);
    EXPECT_TRUE(Diagnostics::BufferedEntries()[0].Contains("Missing property GetString(email)"));

    AppProperty::Email.Set("user@example.test", store);
    EXPECT_TRUE(AppProperty::Email.Exists(store));
    EXPECT_EQ(store.GetString("email"), "user@example.test");
    AppProperty::TrackingRuns.Set(3, store);
    EXPECT_EQ(store.GetLong("trackingruns"), 3);
    EXPECT_EQ(AppProperty::TrackingRuns.Get(store), 3);
    Diagnostics::ResetForTests();
}

TEST(AppPropertiesTest, VaultKeyTextPrefersTheOpenInProgress)
{
    PropertyStore store;
    AppProperty::VaultKey.Set("open", store);
    EXPECT_EQ(VaultKeyText(store), "open");
    // Presence decides, not content: a pending key that is set but empty still hides "open".
    AppProperty::PendingVaultKey.Set("", store);
    EXPECT_EQ(VaultKeyText(store), "");
    AppProperty::PendingVaultKey.Set("pending", store);
    EXPECT_EQ(VaultKeyText(store), "pending");
}
} // namespace
