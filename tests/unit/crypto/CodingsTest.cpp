/*
 * Checks the base64 and hex conversions against tables of inputs and expected bytes, malformed
 * input included, so that a change in what they accept or return shows up. Decoded SecureBytes
 * pass through AsString for comparison, often followed by ToHex, which keeps zero and unprintable
 * bytes readable in failure messages. ToHex belongs to the test helpers and does not use the
 * bin2hex under test, so an error there cannot hide itself. CryptoFixture empties the report
 * buffer before each test, which the zero report count in the HexToText test relies on.
 */
#include "CryptoTestSupport.h"

#include "crypto/Codings.h"

using namespace CryptoTest;

namespace
{
class CodingsTest : public CryptoFixture
{
};
} // namespace

// RFC 4648 section 10.
TEST_F(CodingsTest, Base64Rfc4648Vectors)
{
    const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : vectors)
    {
        EXPECT_EQ(Base64Encode(plain), encoded);
        EXPECT_EQ(AsString(Base64Decode(encoded)), plain) << encoded;
    }
}

TEST_F(CodingsTest, Base64RoundTripsEveryByteValue)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(255 - i));
    // These lengths leave remainders 1, 2, 0 and 1 when divided by 3, so every padding form
    // occurs. The bytes run downwards, so only length 256 ends in the zero byte, which must
    // survive as data.
    for (std::size_t length : {253u, 254u, 255u, 256u})
        EXPECT_EQ(AsString(Base64Decode(Base64Encode(bytes.substr(0, length)))), bytes.substr(0, length));
}

// The historic decoder's rules: only whole groups of four are decoded, the length counts the
// characters less the trailing "=" signs, and nothing is rejected.
TEST_F(CodingsTest, Base64DecodeLengthQuirks)
{
    // The length is the counted characters times 3 / 4, rounded down: "QUI" gives 2, "QUJDRA"
    // gives 4, "Q===" counts 2 and gives 1. With the line break, the second group holds the values
    // 0, 24, 38 and 5, hence 01 89 85, and the final "y" is left over.
    const std::pair<std::string, std::string> cases[] = {
        {"QQ==", "A"},                       // one byte: length 1
        {"QUJD", "ABC"},                     // three bytes: length 3
        {"QUI", std::string(2, '\0')},       // partial group: counted, not decoded
        {"QUJDRA", std::string("ABC\0", 4)}, // whole group decoded, the partial one left zero
        {"Q===", "@"},                       // only two "=" are taken off the length
        {"=", ""},                           //
        {"==", ""},                          //
        {"", ""},                            //
        {"A*A=", std::string(2, '\0')},      // characters outside the alphabet count as 0
        {"\x80\xff\x01"
         "A",
         std::string(3, '\0')},            // so do bytes at or above 128
        {"////", "\xff\xff\xff"},          //
        {"Zm9v\nYmFy", "foo\x01\x89\x85"}, // a line break shifts the groups: no special case
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ToHex(AsString(Base64Decode(text))), ToHex(expected)) << "\"" << text << "\"";
}

// Decoding straight into a buffer gives every prefix of what Base64Decode gives, quirks included.
TEST_F(CodingsTest, Base64DecodeToGivesThePrefixesOfBase64Decode)
{
    for (const char* text :
         {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg", "Zm9vYmE", "A===", "AB=", "Zm9v!@#$",
          "aW5pdGlhbCBjaGFpbiAxNg==", "aW5pdGlhbCBjaGFpbiAxNg", "aW5pdGlhbCBjaGFpbiAxNgAAAAAA"})
    {
        const SecureBytes whole = Base64Decode(text);
        ASSERT_EQ(Base64DecodedLength(text), whole.size()) << text;
        for (std::size_t count = 0; count <= whole.size(); ++count)
        {
            // The filler exposes a byte that was never written: for "Zm9vYg" the fourth byte must
            // be 00 from the partial group, and an untouched one would read 78.
            std::string out(count, 'x');
            Base64DecodeTo(text, reinterpret_cast<unsigned char*>(out.data()), count);
            EXPECT_EQ(ToHex(out), ToHex(AsString(whole).substr(0, count))) << text << " " << count;
        }
    }
}

TEST_F(CodingsTest, Hex2binAcceptsBothCasesAndPadsOddLengths)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"00ff", "00ff"}, {"ABCDEF", "abcdef"}, {"abc", "0abc"}, {"f", "0f"}};
    for (const auto& [hex, expected] : cases)
    {
        SecureBytes bytes;
        EXPECT_TRUE(hex2bin(hex, bytes)) << hex;
        EXPECT_EQ(ToHex(AsString(bytes)), expected) << hex;
    }
}

TEST_F(CodingsTest, Hex2binStopsAtTheFirstBadPairKeepingWhatCameBefore)
{
    // An odd length shifts the pairs, as the first digit stands alone: "1234-" is read as 01, 23,
    // "4-" and keeps two bytes, "12 34" as 01, "2 " and keeps one.
    const std::pair<const char*, const char*> cases[] = {{"0g", ""},  {"00zz11", "00"},  {"abcd e", "abcd"},
                                                         {"x12", ""}, {"1234-", "0123"}, {"12 34", "01"}};
    for (const auto& [hex, decodedSoFar] : cases)
    {
        // Starts non-empty to show that earlier contents are discarded even when the very first
        // pair is bad.
        SecureBytes bytes = {1, 2, 3};
        EXPECT_FALSE(hex2bin(hex, bytes)) << hex;
        EXPECT_EQ(ToHex(AsString(bytes)), decodedSoFar) << hex;
    }
}

TEST_F(CodingsTest, Bin2hexWritesLowerCase)
{
    EXPECT_EQ(bin2hex(std::string("\x00\x0f\xab\xff", 4)), "000fabff");
    EXPECT_EQ(bin2hex(""), "");
}

TEST_F(CodingsTest, HexToTextReadsUtf8AndReportsBadDigits)
{
    EXPECT_EQ(HexToText("687474703a2f2f612e6263"), "http://a.bc");
    EXPECT_EQ(HexToText("c3bc"), wxString::FromUTF8("ü"));
    EXPECT_EQ(ReportCount(), 0u);

    EXPECT_EQ(HexToText("6874zz70"), "ht");
    EXPECT_TRUE(Reported("ParseXml() hex2bin A failed"));
}

TEST_F(CodingsTest, LibraryHexDecodeSkipsWhatIsNotADigit)
{
    // Unlike hex2bin, a lone last digit is dropped here, not padded: "abc" gives ab, not 0abc.
    const std::pair<const char*, const char*> cases[] = {
        {"00ff", "00ff"}, {"AB cd\n-EF", "abcdef"}, {"abc", "ab"}, {"zz", ""}, {"", ""}};
    for (const auto& [digits, expected] : cases)
        EXPECT_EQ(ToHex(AsString(LibraryHexDecode(digits))), expected) << digits;
}
