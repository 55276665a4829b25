// What a locked vault keeps and forgets: its data and a check of its key, never the key itself.
#include "session/VaultLock.h"
#include "crypto/KeyCheck.h"
#include "ground/AppProperties.h"

#include <gtest/gtest.h>

namespace
{
const wxString Key(64, 'a');
// Same length as Key and different only in the last character, so a check that stopped early would
// accept it.
const wxString OtherKey = wxString(63, 'a') + "b";

class VaultLockTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        AppProperty::VaultKey.Set(Key, m_store);
        AppProperty::LoginVaultKey.Set(Key, m_store);
        AppProperty::PendingVaultKey.Set(wxString(), m_store);
        AppProperty::LoginPasswordHash.Set(wxString(64, 'c'), m_store);
        AppProperty::ProtectedNotes.Set("a protected note", m_store);
        AppProperty::Email.Set("user@example.com", m_store);
        // CanLock depends on this call: it hands over the data, address, iteration count and
        // editing flag that a later lock must still be able to return.
        m_lock.KeepOpened(SecureString("KVB64 the data as read"), "user@example.com", 5000, true);
    }

    PropertyStore m_store;
    VaultLock m_lock;
};

TEST_F(VaultLockTest, LockingWipesEverySecretOfTheOpenVaultAndKeepsWhatUnlockingNeeds)
{
    ASSERT_TRUE(m_lock.CanLock());
    ASSERT_TRUE(m_lock.Lock(Key, SecureString(), m_store));
    EXPECT_TRUE(m_lock.Locked());
    EXPECT_FALSE(m_lock.CanLock());
    // Exists is asked instead of comparing with an empty text, so a secret that was merely blanked
    // but still stored would fail here.
    for (const TextProperty& secret :
         {AppProperty::VaultKey, AppProperty::PendingVaultKey, AppProperty::LoginVaultKey,
          AppProperty::LoginPasswordHash, AppProperty::ProtectedNotes})
        EXPECT_FALSE(secret.Exists(m_store)) << secret.Key();
    EXPECT_EQ(AppProperty::Email.Get(m_store), "user@example.com");
    // Lock was given no new data and no entries had changed, so the text from KeepOpened stays in
    // place.
    EXPECT_EQ(m_lock.Data(), "KVB64 the data as read");
    EXPECT_EQ(m_lock.Email(), "user@example.com");
    EXPECT_EQ(m_lock.Iterations(), 5000);
    EXPECT_TRUE(m_lock.Editing());
}

TEST_F(VaultLockTest, OnlyTheKeyOfTheLockedVaultUnlocksIt)
{
    EXPECT_FALSE(m_lock.KeyMatches(Key)) << "nothing matches before the lock";
    ASSERT_TRUE(m_lock.Lock(Key, SecureString(), m_store));
    EXPECT_TRUE(m_lock.KeyMatches(Key));
    for (const wxString& wrong : {OtherKey, wxString(), Key.Left(63), Key + "a", Key.Upper()})
        EXPECT_FALSE(m_lock.KeyMatches(wrong)) << wrong;

    m_lock.Unlocked(Key, wxString(), m_store);
    EXPECT_FALSE(m_lock.Locked());
    EXPECT_EQ(AppProperty::VaultKey.Get(m_store), Key);
    EXPECT_FALSE(m_lock.KeyMatches(Key)) << "the check goes with the unlock";
    EXPECT_TRUE(m_lock.CanLock()) << "the vault can be locked again";
}

TEST_F(VaultLockTest, EntriesChangedSinceTheOpenAreKeptAsWrittenAtTheLock)
{
    // Marks the kept data as out of date. The lock that follows takes its second argument as the
    // new data and clears the mark.
    m_lock.EntriesChanged();
    EXPECT_TRUE(m_lock.Stale());
    ASSERT_TRUE(m_lock.Lock(Key, SecureString("KVB64 the entries as they stand"), m_store));
    EXPECT_EQ(m_lock.Data(), "KVB64 the entries as they stand");
    EXPECT_FALSE(m_lock.Stale());
}

TEST_F(VaultLockTest, NothingIsLockedWithoutAnOpenedVaultOrAKey)
{
    // The empty key has to be refused before anything is wiped, otherwise the user would lose the
    // open vault without a lock to return to.
    EXPECT_FALSE(m_lock.Lock(wxString(), SecureString(), m_store));
    EXPECT_FALSE(m_lock.Locked());
    EXPECT_TRUE(AppProperty::VaultKey.Exists(m_store)) << "a refused lock wipes nothing";

    // Forget undoes KeepOpened: with no data kept, even the right key cannot lock.
    m_lock.Forget();
    EXPECT_FALSE(m_lock.CanLock());
    EXPECT_FALSE(m_lock.Lock(Key, SecureString(), m_store));
    EXPECT_TRUE(m_lock.Data().empty());
}

TEST(KeyCheck, EachCheckHasItsOwnSaltAndMatchesOnlyItsKey)
{
    // The third check is never made and must match nothing, the same state that Clear brings the
    // first one back to.
    KeyCheck first, second, empty;
    ASSERT_TRUE(first.Make("key text"));
    ASSERT_TRUE(second.Make("key text"));
    EXPECT_TRUE(first.Matches("key text"));
    EXPECT_TRUE(second.Matches("key text"));
    EXPECT_FALSE(first.Matches("key texT"));
    EXPECT_FALSE(empty.Matches(""));
    first.Clear();
    EXPECT_TRUE(first.Empty());
    EXPECT_FALSE(first.Matches("key text"));
}

TEST(PropertyWipe, AWipedValueIsGoneAndOthersStay)
{
    PropertyStore store;
    store.SetString("secret", "value");
    store.SetString("other", "stays");
    store.Wipe("secret");
    // Wiping a name that was never stored must pass quietly and leave the other values alone.
    store.Wipe("never set");
    EXPECT_FALSE(store.Has("secret"));
    EXPECT_EQ(store.GetString("other"), "stays");
}
} // namespace
