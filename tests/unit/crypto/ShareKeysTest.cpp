/*
 * Tests the two steps that lead to a folder key: DecryptPrivateKey unwraps the RSA private key
 * with the vault key, and ObtainShareKey uses that private key to decrypt the folder key. Inputs
 * and results are text, with binary values written as hex. Both functions answer a failure with an
 * empty string, so the failure tests compare with "".
 */
#include "CryptoTestSupport.h"

#include "crypto/ShareKeys.h"

using namespace CryptoTest;

namespace
{
// An RSA key, a folder key encrypted for it and the key wrapped under a vault key, all made with
// openssl.
class ShareKeysTest : public testing::Test
{
  protected:
    void SetUp() override { m_values = FixtureValues("shared_folder.txt"); }

    // at() throws for a name the fixture lacks, so a misspelt name fails the test instead of
    // passing as an empty value.
    wxString Value(const std::string& name) { return wxString(m_values.at(name)); }

    std::map<std::string, std::string> m_values;
};
} // namespace

TEST_F(ShareKeysTest, PrivateKeyComesOutOfTheWrappedValue)
{
    EXPECT_EQ(DecryptPrivateKey(Value("prik"), Value("vault_key")), Value("private_key"));
    // Hex input is accepted in either case and gives the same result.
    EXPECT_EQ(DecryptPrivateKey(Value("prik").Upper(), Value("vault_key").Upper()), Value("private_key"));
}

TEST_F(ShareKeysTest, PrivateKeyIsEmptyWithoutBothMarkersOrTheRightKey)
{
    const wxString vaultKey = Value("vault_key");
    EXPECT_EQ(DecryptPrivateKey(Value("prik_without_end_marker"), vaultKey), "");
    EXPECT_EQ(DecryptPrivateKey(Value("prik_without_start_marker"), vaultKey), "");
    EXPECT_EQ(DecryptPrivateKey(Value("prik"), vaultKey.Left(62)), ""); // 31 key bytes
    EXPECT_EQ(DecryptPrivateKey(Value("prik"), vaultKey + "00"), "");   // 33 key bytes
    EXPECT_EQ(DecryptPrivateKey(Value("prik"), wxString('0', 64)), ""); // wrong key
    EXPECT_EQ(DecryptPrivateKey(Value("prik").Left(Value("prik").length() - 2), vaultKey),
              ""); // not whole blocks
    EXPECT_EQ(DecryptPrivateKey("", vaultKey), "");
}

TEST_F(ShareKeysTest, FolderKeyComesOutOfTheRsaCipherText)
{
    EXPECT_EQ(ObtainShareKey(Value("share_cipher"), Value("private_key")), Value("share_key"));
    // Runs both steps in a row, feeding the unwrapped key straight into the second.
    EXPECT_EQ(ObtainShareKey(Value("share_cipher"), DecryptPrivateKey(Value("prik"), Value("vault_key"))),
              Value("share_key"));
}

TEST_F(ShareKeysTest, FolderKeyIsEmptyForEveryFailure)
{
    const wxString cipher = Value("share_cipher");
    const wxString privateKey = Value("private_key");
    wxString flipped = cipher;
    // Changes one hex digit, whatever it was, and keeps the length, so the length checks cannot be
    // what refuses it.
    flipped[100] = flipped[100] == '0' ? '1' : '0';

    EXPECT_EQ(ObtainShareKey(cipher.Left(cipher.length() - 2), privateKey),
              "");                                            // one byte short of the modulus
    EXPECT_EQ(ObtainShareKey(cipher + "00", privateKey), ""); // one byte too many
    EXPECT_EQ(ObtainShareKey(flipped, privateKey), "");       // OAEP check fails
    EXPECT_EQ(ObtainShareKey(cipher, ""), "");
    EXPECT_EQ(ObtainShareKey(cipher, "00ff"), "");
    // A key cut in half yields an empty result too.
    EXPECT_EQ(ObtainShareKey(cipher, privateKey.Left(privateKey.length() / 2)), "");
    EXPECT_EQ(ObtainShareKey("", privateKey), "");
}
