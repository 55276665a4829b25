/*
 * Checks data protection that depends on a secret file, a user id and a machine id together.
 * Protect creates the secret in the scope's folder if needed and produces a blob; Unprotect gives
 * the data back when all three match and returns false otherwise. Each test works in a fresh
 * folder through ScopeIn, so no secret is shared between tests.
 */
#include "platform/DataProtection.h"

#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace
{
// The result is often a temporary whose data() goes straight into a call; it lives until the end
// of that full expression, so the pointer holds for the call but mustn't be stored.
std::vector<unsigned char> Bytes(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

std::string Text(const SecureBytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Fixed ids keep the results independent of the account and machine running the tests, and a test
// can change one field to get a scope that differs in just that respect.
DataProtection::Scope ScopeIn(const wxString& folder)
{
    DataProtection::Scope scope;
    scope.secretFolder = folder;
    scope.userId = 1000;
    scope.machineId = "0123456789abcdef0123456789abcdef";
    return scope;
}

TEST(DataProtectionTest, RoundTripAndAPrivateSecret)
{
    // The subfolder doesn't exist yet, so Protect has to create it, and the modes checked below
    // are the ones it chose.
    wxString folder = TestHome::NewFolder("protect") + "/brimel";
    DataProtection protection(ScopeIn(folder));
    const std::string secret = "dbrememberpass_KVSEP_1_KVNL_\n";
    std::vector<unsigned char> blob;
    ASSERT_TRUE(protection.Protect(Bytes(secret).data(), secret.size(), blob));
    EXPECT_EQ(std::string(blob.begin(), blob.end()).find("dbrememberpass"), std::string::npos);

    SecureBytes plain;
    ASSERT_TRUE(protection.Unprotect(blob.data(), blob.size(), plain));
    EXPECT_EQ(Text(plain), secret);

    struct stat status
    {
    };
    ASSERT_EQ(::stat(folder.utf8_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(protection.SecretPath().utf8_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_size, 32);

    // Each blob has its own nonce; empty data protects too.
    std::vector<unsigned char> again;
    ASSERT_TRUE(protection.Protect(Bytes(secret).data(), secret.size(), again));
    EXPECT_NE(again, blob);
    ASSERT_TRUE(protection.Protect(nullptr, 0, again));
    // The buffer still holds the earlier plain text, so finding it empty shows that Unprotect
    // replaces the contents instead of appending.
    ASSERT_TRUE(protection.Unprotect(again.data(), again.size(), plain));
    EXPECT_TRUE(plain.empty());
}

TEST(DataProtectionTest, AnotherUserMachineOrSecretCannotUnprotect)
{
    wxString folder = TestHome::NewFolder("protect");
    const std::string text = "remembered";
    std::vector<unsigned char> blob;
    ASSERT_TRUE(DataProtection(ScopeIn(folder)).Protect(Bytes(text).data(), text.size(), blob));

    DataProtection::Scope otherUser = ScopeIn(folder);
    otherUser.userId = 1001;
    DataProtection::Scope otherMachine = ScopeIn(folder);
    otherMachine.machineId = "fedcba9876543210fedcba9876543210";
    DataProtection::Scope otherSecret = ScopeIn(TestHome::NewFolder("protect"));
    std::vector<unsigned char> otherSecretBlob;
    // Protecting something here first puts a real secret into the other folder. Otherwise the last
    // check would fail to unprotect merely because no secret was there.
    ASSERT_TRUE(DataProtection(otherSecret).Protect(Bytes(text).data(), text.size(), otherSecretBlob));

    SecureBytes plain;
    EXPECT_FALSE(DataProtection(otherUser).Unprotect(blob.data(), blob.size(), plain));
    EXPECT_FALSE(DataProtection(otherMachine).Unprotect(blob.data(), blob.size(), plain));
    EXPECT_FALSE(DataProtection(otherSecret).Unprotect(blob.data(), blob.size(), plain));
    EXPECT_TRUE(plain.empty());
}

TEST(DataProtectionTest, DamagedBlobsFail)
{
    DataProtection protection(ScopeIn(TestHome::NewFolder("protect")));
    const std::string text = "some settings";
    std::vector<unsigned char> blob;
    ASSERT_TRUE(protection.Protect(Bytes(text).data(), text.size(), blob));
    SecureBytes plain;
    // One flipped bit is enough to fail, whether it is at the very start, in the early bytes, in
    // the middle or in the last byte.
    for (std::size_t at : {std::size_t{0}, std::size_t{4}, std::size_t{10}, blob.size() / 2, blob.size() - 1})
    {
        std::vector<unsigned char> damaged = blob;
        damaged[at] ^= 0x01;
        EXPECT_FALSE(protection.Unprotect(damaged.data(), damaged.size(), plain)) << at;
    }
    EXPECT_FALSE(protection.Unprotect(blob.data(), blob.size() - 1, plain));
    EXPECT_FALSE(protection.Unprotect(blob.data(), 10, plain));
    // A null pointer with length 0 is an ordinary failure, like the shortened blobs above.
    EXPECT_FALSE(protection.Unprotect(nullptr, 0, plain));
}

TEST(DataProtectionTest, UnprotectNeverMakesASecret)
{
    DataProtection protection(ScopeIn(TestHome::NewFolder("protect") + "/brimel"));
    std::vector<unsigned char> blob(64, 'K');
    SecureBytes plain;
    EXPECT_FALSE(protection.Unprotect(blob.data(), blob.size(), plain));
    struct stat status
    {
    };
    // A newly made secret couldn't open an existing blob, so a failed read must leave no secret
    // file behind.
    EXPECT_NE(::stat(protection.SecretPath().utf8_str(), &status), 0);
}
} // namespace
