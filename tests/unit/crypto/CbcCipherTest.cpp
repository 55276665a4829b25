/*
 * Tests DecryptCbc and EncryptCbc on texts of the form "!", the IV in Base64, "|", and the cipher
 * in Base64. For decryption the texts are mostly built with the block cipher directly, which lets
 * a test choose wrong or unusual padding that EncryptCbc would not write. Failures are checked in
 * two places: the code in the result, and what reaches the user or a notifier.
 */
#include "CryptoTestSupport.h"

#include "crypto/CbcCipher.h"
#include "crypto/Codings.h"
#include "crypto/Rijndael.h"
#include "ground/FailureReports.h"
#include "support/RecordingPrompts.h"

#include <wx/defs.h>

#include <string>
#include <vector>

using namespace CryptoTest;

namespace
{
const std::string keyHex = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
const std::string ivBytes = FromHex("000102030405060708090a0b0c0d0e0f");

// Takes the first bytes of the 32-byte key, so the length must not exceed 32. Shorter values such
// as 31 and 20 serve as keys of a wrong length.
SecureBytes Key(std::size_t length = 32)
{
    const std::string key = FromHex(keyHex);
    return SecureBytes(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(length));
}

// A CBC text of whole plain blocks, encrypted without adding padding, so tests choose the pad bytes.
std::string CbcText(const std::string& plainBlocks)
{
    const std::string key = FromHex(keyHex);
    // The cipher works on whole blocks and adds nothing, so the output is as long as the input,
    // which must be a multiple of 16 bytes.
    std::string out(plainBlocks.size(), '\0');
    CRijndael cipher;
    cipher.SetKey(reinterpret_cast<const unsigned char*>(key.data()),
                  reinterpret_cast<const unsigned char*>(ivBytes.data()), 32);
    cipher.Encrypt(reinterpret_cast<const unsigned char*>(plainBlocks.data()),
                   reinterpret_cast<unsigned char*>(out.data()), out.size(), CRijndael::ModeCbc);
    return "!" + Base64Encode(ivBytes) + "|" + Base64Encode(out);
}

// Every test runs on the table code and on the processor's AES instructions.
class CbcCipherTest : public OnPath<CryptoFixture>
{
};
} // namespace

TEST_P(CbcCipherTest, ErrorCodes)
{
    // Cuts off the front to keep the cipher part alone: one character for "!", 24 for the 16 IV
    // bytes in Base64, and one for "|" make 26.
    const std::string goodCipher = CbcText("0123456789abcde\x01").substr(26);
    // Each text breaks one rule: the leading "!", the bar, the decoded IV and cipher, the whole
    // number of blocks, and last the padding. The pad bytes 0x20 and 0x11 are 32 and 17, just more
    // than a block can hold.
    const std::pair<std::string, std::string> cases[] = {
        {"QUJD|" + goodCipher, "cbc_error_dec1"},
        {"!" + Base64Encode(ivBytes) + goodCipher, "cbc_error_dec2"},
        {"!|" + goodCipher, "cbc_error_dec3"},                 // IV decodes to nothing
        {"!" + Base64Encode(ivBytes) + "|", "cbc_error_dec3"}, // cipher decodes to nothing
        {"!" + Base64Encode(ivBytes.substr(0, 15)) + "|" + goodCipher, "cbc_error_dec3"}, // IV too short
        {"!" + Base64Encode(ivBytes) + "|" + Base64Encode(std::string(17, 'x')),
         "cbc_error_dec4:Data not multiple of Block Size"},
        {CbcText("0123456789abcde\x20"), "cbc_error_dec4.5"}, // pad byte above 16
        {CbcText("0123456789abcde\x11"), "cbc_error_dec4.5"},
        {CbcText(std::string(16, '\x10')), "cbc_error_dec5"}, // the whole block is padding
    };
    for (const auto& [data, code] : cases)
    {
        const CbcResult result = DecryptCbc(Key(), data);
        EXPECT_EQ(result.error, code) << data;
        EXPECT_TRUE(result.plain.empty()) << data;
    }
    // The text itself is valid here, so the error can only come from the key.
    EXPECT_EQ(DecryptCbc(Key(31), CbcText("0123456789abcde\x01")).error,
              "cbc_error_dec4:Incorrect key length");
}

TEST_P(CbcCipherTest, PaddingByteDecidesHowMuchIsKept)
{
    // The last byte tells how many bytes to drop. In the second case 0x10 drops 16 of 32 and
    // leaves the first block, whereas a lone block of such bytes would leave nothing and is an
    // error.
    const std::pair<std::string, std::string> cases[] = {
        {"0123456789abcde\x01", "0123456789abcde"},
        {"0123456789abcdef" + std::string(16, '\x10'), "0123456789abcdef"},
        {"0123456789ab\x04\x04\x04\x04", "0123456789ab"},
        {"0123456789abcde" + std::string(1, '\0'), "0123456789abcde" + std::string(1, '\0')}, // 0 keeps all
    };
    for (const auto& [blocks, plain] : cases)
    {
        const CbcResult result = DecryptCbc(Key(), CbcText(blocks));
        EXPECT_EQ(result.error, "");
        // Comparing as hex makes a kept zero byte visible when the check fails.
        EXPECT_EQ(ToHex(AsString(result.plain)), ToHex(plain));
    }
}

TEST_P(CbcCipherTest, FailureIsShownOncePerRun)
{
    RecordingPrompts& prompts = RecordingPrompts::Installed();
    EXPECT_EQ(DecryptCbc(Key(), "!abc").error, "cbc_error_dec2");
    EXPECT_EQ(DecryptCbc(Key(), "!def").error, "cbc_error_dec2");
    // Even a failure with another code stays silent after the first one, so the single message is
    // about "!abc".
    EXPECT_EQ(DecryptCbc(Key(), "xyz").error, "cbc_error_dec1");
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Messages()[0].caption, "Korvatin, FAILED TO DECRYPT");
    EXPECT_EQ(prompts.Messages()[0].text, "!abc:cbc_error_dec2");
    EXPECT_TRUE(prompts.Messages()[0].style & wxOK);
}

TEST_P(CbcCipherTest, EmptyKeyOrDataIsNoFailure)
{
    // An empty key or empty data means there is nothing to do: the result is empty, its error too,
    // and no message appears.
    for (const CbcResult& result :
         {DecryptCbc(SecureBytes(), CbcText("0123456789abcde\x01")), DecryptCbc(Key(), "")})
    {
        EXPECT_EQ(result.error, "");
        EXPECT_TRUE(result.plain.empty());
    }
    EXPECT_EQ(EncryptCbc("plain", SecureBytes()), "");
    EXPECT_EQ(EncryptCbc("", Key()), "");
    EXPECT_TRUE(RecordingPrompts::Installed().Messages().empty());
}

TEST_P(CbcCipherTest, EncryptsWithAFreshIvAndPkcs7Padding)
{
    // The lengths lie on both sides of a block boundary. Padding always adds at least one byte, so
    // 15 gives 16 bytes, 16 and 17 give 32, and 100 gives 112.
    for (std::size_t length : {1u, 15u, 16u, 17u, 100u})
    {
        const std::string plain(length, 'p');
        const std::string text = EncryptCbc(plain, Key());
        ASSERT_EQ(text[0], '!');
        const std::size_t bar = text.find('|');
        EXPECT_EQ(Base64Decode(text.substr(1, bar - 1)).size(), 16u);
        EXPECT_EQ(Base64Decode(text.substr(bar + 1)).size(), (length / 16 + 1) * 16);
        // The same text under the same key must differ the second time, because the IV is part of
        // the result and is new for each call.
        EXPECT_NE(text, EncryptCbc(plain, Key()));
        const CbcResult back = DecryptCbc(Key(), text);
        EXPECT_EQ(back.error, "");
        EXPECT_EQ(AsString(back.plain), plain);
    }
}

TEST_P(CbcCipherTest, EncryptFailureShowsTheCodeOnceAndNeverThePlainText)
{
    EXPECT_EQ(EncryptCbc("my password", Key(31)), "");
    EXPECT_EQ(EncryptCbc("my password", Key(20)), "");
    const auto messages = RecordingPrompts::Installed().Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Korvatin, FAILED TO ENCRYPT");
    // The message says "userdata" where the decrypt message shows its input, so the password does
    // not appear on the screen.
    EXPECT_EQ(messages[0].text, "userdata:cbc_error_enc1:Incorrect key length");
}

// The cipher only states its failures, every one of them; the message and the once-a-run rule are the
// program's (FailureNotices), so without them nothing is shown.
TEST_P(CbcCipherTest, FailuresAreReportedWithTheFactsAndShowNothingByThemselves)
{
    std::vector<std::string> reported;
    // The previous notifier is kept and put back below. Otherwise later tests would miss the
    // program's messages, and the lambda would refer to a vector that no longer exists.
    const FailureReports::Notifier previous = FailureReports::SetNotifier(
        [&reported](const FailureFacts& facts)
        {
            const char* kind = facts.kind == FailureKind::Decrypt ? "decrypt" : "encrypt";
            reported.push_back(std::string(kind) + ":" + std::string(facts.data) + ":" +
                               std::string(facts.code));
        });
    EXPECT_EQ(DecryptCbc(Key(), "!abc").error, "cbc_error_dec2");
    EXPECT_EQ(DecryptCbc(Key(), "xyz").error, "cbc_error_dec1");
    EXPECT_EQ(EncryptCbc("my password", Key(31)), "");
    EXPECT_EQ(EncryptCbc("my password", Key(20)), "");
    FailureReports::SetNotifier(previous);

    // Both encrypt failures are listed, as the cipher does not hold back repeated ones. Their data
    // part is empty, so a notifier never receives the plain text.
    const std::vector<std::string> expected = {"decrypt:!abc:cbc_error_dec2", "decrypt:xyz:cbc_error_dec1",
                                               "encrypt::cbc_error_enc1:Incorrect key length",
                                               "encrypt::cbc_error_enc1:Incorrect key length"};
    EXPECT_EQ(reported, expected);
    EXPECT_TRUE(RecordingPrompts::Installed().Messages().empty());
}

// Parameterised tests run only once they are instantiated, so the tests above depend on this line.
INSTANTIATE_BOTH_PATHS(CbcCipherTest);
