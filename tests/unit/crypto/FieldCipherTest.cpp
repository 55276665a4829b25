#include "CryptoTestSupport.h"

#include "crypto/CbcCipher.h"
#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "crypto/Rijndael.h"
#include "support/RecordingPrompts.h"

using namespace CryptoTest;

namespace
{
// The AES-256 key of NIST SP 800-38A, which the fixture's cipher texts use.
const std::string keyText = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";

// Every test runs on the table code and on the processor's AES instructions.
class FieldCipherTest : public OnPath<CryptoFixture>
{
};

// ECB raw cipher bytes of whole plain blocks, as the service writes them (no padding added here).
std::string EcbRaw(const std::string& plainBlocks)
{
    const std::string key = FromHex(keyText);
    std::string out(plainBlocks.size(), '\0');
    CRijndael cipher;
    cipher.SetKey(reinterpret_cast<const unsigned char*>(key.data()), nullptr, 32);
    cipher.Encrypt(reinterpret_cast<const unsigned char*>(plainBlocks.data()),
                   reinterpret_cast<unsigned char*>(out.data()), out.size(), CRijndael::ModeEcb);
    return out;
}

std::string DecryptText(std::string_view key, std::string_view data, bool base64, bool cbc)
{
    return AsString(Decrypt(key, data, base64, cbc));
}
} // namespace

// Cipher texts made with python3-cryptography: ECB texts and CBC texts of the same plain texts.
TEST_P(FieldCipherTest, ReadsTextFormsOfAnIndependentImplementation)
{
    const std::vector<FixtureRow> rows = FixtureRows("field_cipher.tsv");
    ASSERT_EQ(rows.size(), 10u);
    for (const auto& [line, f] : rows)
    {
        const std::string plain = FromHex(f[2]);
        EXPECT_EQ(DecryptText(keyText, f[1], true, false), plain) << line;
        EXPECT_EQ(AsString(DecryptWrapped(keyText, f[1], false)), plain) << line;
        EXPECT_EQ(DecryptField(wxString::FromUTF8(f[1]), wxString(keyText)), wxString::FromUTF8(plain))
            << line;
        if (f[0] == "cbc")
            EXPECT_EQ(DecryptText(keyText, f[1], false, true), plain) << line;
        else // ECB is deterministic: our cipher text must be the very same.
            EXPECT_EQ(Encrypt(keyText, plain), f[1]) << line;
    }
    EXPECT_EQ(ReportCount(), 0u);
    EXPECT_TRUE(RecordingPrompts::Installed().Messages().empty());
}

TEST_P(FieldCipherTest, EncryptFollowsTheShownVaultsCbcMode)
{
    const std::string plain = "s3cr3t pässword";
    const std::string ecb = Encrypt(keyText, plain);
    EXPECT_NE(ecb[0], '!');
    EXPECT_EQ(DecryptText(keyText, ecb, true, false), plain);

    bool cbcMode = true;
    SetCbcModeSource([&] { return cbcMode; });
    const std::string first = Encrypt(keyText, plain);
    const std::string second = Encrypt(keyText, plain);
    ASSERT_EQ(first[0], '!');
    EXPECT_EQ(first.find('|'), 25u); // "!", 24 characters of IV
    EXPECT_NE(first, second);        // a fresh IV each time
    EXPECT_EQ(DecryptText(keyText, first, true, false), plain);
    EXPECT_EQ(DecryptText(keyText, second, false, true), plain);

    cbcMode = false;
    EXPECT_EQ(Encrypt(keyText, plain), ecb);
}

TEST_P(FieldCipherTest, EmptyPlainTextGivesOnePaddingBlockInEcbAndNothingInCbc)
{
    const std::string ecb = Encrypt(keyText, "");
    EXPECT_EQ(ecb.size(), 24u);
    EXPECT_EQ(AsString(Base64Decode(ecb)), EcbRaw(std::string(16, '\x10')));
    EXPECT_EQ(DecryptText(keyText, ecb, true, false), "");

    SetCbcModeSource([] { return true; });
    EXPECT_EQ(Encrypt(keyText, ""), "");
    EXPECT_TRUE(RecordingPrompts::Installed().Messages().empty());
}

// The last byte says how many bytes to clear, the others are not checked; the plain text ends at the
// first zero byte.
TEST_P(FieldCipherTest, EcbPaddingRules)
{
    const std::pair<std::string, std::string> cases[] = {
        {"ABCDEFGHIJKLMNO\x11", "ABCDEFGHIJKLMNO\x11"}, // 0x11 is no padding
        {"ABCDEFGHIJKLMNO\xff", "ABCDEFGHIJKLMNO\xff"}, //
        {"ABCDEFGHIJK1234\x05", "ABCDEFGHIJK"},         // clears five bytes, whatever they hold
        {std::string(16, '\x10'), ""},                  //
        {"ABCDEFGHIJKLMNO" + std::string(1, '\0'), "ABCDEFGHIJKLMNO"}, // 0: nothing cleared
        {"ABC" + std::string(1, '\0') + "EFGHIJKLMNO\x01", "ABC"},     // ends at the first zero
        {"0123456789abcdef"
         "ABCDEFGHIJKLMNO\x11",
         "0123456789abcdef"
         "ABCDEFGHIJKLMNO\x11"}, // 17 is no padding even with 32 bytes
        {"0123456789abcdef"
         "ABCDEFGHIJKLMNO\x10",
         "0123456789abcdef"},
    };
    for (const auto& [plainBlocks, expected] : cases)
    {
        const std::string raw = EcbRaw(plainBlocks);
        EXPECT_EQ(ToHex(DecryptText(keyText, raw, false, false)), ToHex(expected)) << ToHex(plainBlocks);
        EXPECT_EQ(ToHex(DecryptText(keyText, Base64Encode(raw), true, false)), ToHex(expected));
    }
    EXPECT_EQ(ReportCount(), 0u);
}

TEST_P(FieldCipherTest, LeadingBangSelectsCbcOnlyForBase64Text)
{
    SetCbcModeSource([] { return true; });
    const std::string cbc = Encrypt(keyText, "payload");
    ASSERT_EQ(cbc[0], '!');
    EXPECT_EQ(DecryptText(keyText, cbc, true, false), "payload");

    // Without the base64 flag the same bytes are ECB raw: not whole blocks, so the cipher refuses.
    EXPECT_EQ(DecryptText(keyText, cbc, false, false), "");
    EXPECT_TRUE(Reported("oRijndael.Decrypt() crashed"));
    EXPECT_TRUE(RecordingPrompts::Installed().Messages().empty());
}

TEST_P(FieldCipherTest, LengthsThatAreNotWholeBlocksGiveEmptyText)
{
    const std::string cases[] = {Base64Encode(std::string(17, 'a')), Base64Encode(std::string(15, 'a')), ""};
    for (const std::string& data : cases)
    {
        SetUp();
        EXPECT_EQ(DecryptText(keyText, data, true, false), "") << data;
        EXPECT_TRUE(Reported("oRijndael.Decrypt() crashed")) << data;
    }
    SetUp();
    EXPECT_EQ(DecryptText(keyText, "", false, false), "");
    EXPECT_TRUE(Reported("oRijndael.Decrypt() crashed"));
}

TEST_P(FieldCipherTest, MalformedKeyTextsAreReportedAndNeverReadPast)
{
    const std::string cipher = Encrypt(keyText, "plain");
    SetUp();

    // Short key: 31 bytes are not enough for the cipher.
    EXPECT_EQ(DecryptText(keyText.substr(0, 62), cipher, true, false), "");
    EXPECT_TRUE(Reported("Decrypt() has wrong keysize size=62"));
    EXPECT_EQ(Encrypt(keyText.substr(0, 62), "plain"), "");
    EXPECT_TRUE(Reported("Encrypt() has wrong keysize size=62"));

    // Bad digit: decoding stops there.
    SetUp();
    std::string badDigit = keyText;
    badDigit[10] = 'g';
    EXPECT_EQ(DecryptText(badDigit, cipher, true, false), "");
    EXPECT_TRUE(Reported("Decrypt() hex2bin failed"));
    EXPECT_EQ(Encrypt(badDigit, "plain"), "");
    EXPECT_TRUE(Reported("Encrypt() hex2bin failed"));

    // Longer key text: reported, and its first 32 bytes are used.
    SetUp();
    EXPECT_EQ(DecryptText(keyText + "00", cipher, true, false), "plain");
    EXPECT_TRUE(Reported("Decrypt() has wrong keysize size=66"));

    // A CBC text with a short key fails like any other CBC failure.
    SetUp();
    SetCbcModeSource([] { return true; });
    const std::string cbc = Encrypt(keyText, "plain");
    EXPECT_EQ(DecryptText(keyText.substr(0, 62), cbc, true, false), "");
    ASSERT_EQ(RecordingPrompts::Installed().Messages().size(), 1u);
    EXPECT_EQ(RecordingPrompts::Installed().Messages()[0].text, cbc + ":cbc_error_dec4:Incorrect key length");
}

TEST_P(FieldCipherTest, DecryptFieldOfEmptyTextIsEmptyWithoutReports)
{
    EXPECT_EQ(DecryptField(wxString(), wxString(keyText)), wxString());
    EXPECT_EQ(ReportCount(), 0u);
    const std::string cipher = Encrypt(keyText, "Grüße");
    EXPECT_EQ(DecryptField(wxString(cipher), wxString(keyText)), wxString::FromUTF8("Grüße"));
}

TEST_P(FieldCipherTest, EncryptWrappedCutsExactly38BytesOfADeclaration)
{
    const std::pair<std::string, std::string> cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><grid/>", "<grid/>"},
        {"<?xml version='1.0'?>\n<grid a=\"1\">x</grid>", "rid>"}, // 38 bytes, whatever they say
        {"<?xml version", ""},
        {" <?xml version=\"1.0\" encoding=\"UTF-8\"?>", " <?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
    };
    for (const auto& [data, kept] : cases)
    {
        const std::string wrapped = EncryptWrapped(keyText, data, true, "");
        EXPECT_EQ(DecryptText(keyText, wrapped, true, false), kept) << data;
        EXPECT_EQ(DecryptText(keyText, EncryptWrapped(keyText, data, false, ""), true, false), data);
    }

    const std::string typed = EncryptWrapped(keyText, "codes", false, "grid");
    ASSERT_EQ(typed.rfind("type=grid\ndata=", 0), 0u);
    EXPECT_EQ(DecryptText(keyText, typed.substr(15), true, false), "codes");
}

TEST_P(FieldCipherTest, DecryptWrappedPutsTheDeclarationInFront)
{
    const std::string cipher = Encrypt(keyText, "<a/>");
    EXPECT_EQ(AsString(DecryptWrapped(keyText, cipher, true)),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>");
    EXPECT_EQ(AsString(DecryptWrapped(keyText, cipher, false)), "<a/>");
}

INSTANTIATE_BOTH_PATHS(FieldCipherTest);
