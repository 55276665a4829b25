/*
 * Checks how reading a key that was never set differs from reading one set to an empty value: both
 * give an empty string, but the first leaves a diagnostic entry.
 */
#include "ground/PropertyStore.h"
#include "ground/Diagnostics.h"

#include <gtest/gtest.h>

namespace
{
TEST(PropertyStoreTest, MissingKeyWithoutDefaultIsReportedAndReadEmpty)
{
    Diagnostics::ResetForTests();
    PropertyStore store;
    store.SetString("present", "");
    EXPECT_EQ(store.GetString("present"), "");
    EXPECT_TRUE(Diagnostics::BufferedEntries().empty());

    EXPECT_EQ(store.GetString("absent"), "");
    ASSERT_EQ(Diagnostics::BufferedEntries().size(), 1u);
    EXPECT_TRUE(Diagnostics::BufferedEntries()[0].Contains("Missing property GetString(absent)"));

    // A given default counts as an answer, so no second entry appears.
    EXPECT_EQ(store.GetString("absent", "fallback"), "fallback");
    EXPECT_EQ(Diagnostics::BufferedEntries().size(), 1u);
    Diagnostics::ResetForTests();
}
} // namespace
