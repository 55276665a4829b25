#include "crypto/Base32.h"

#include <gtest/gtest.h>

#include <string>

// RFC 4648 section 10; the encoder writes no "=" padding, the decoder reads it.
TEST(Base32, Rfc4648Vectors)
{
    const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                           {"f", "MY======"},
                                                           {"fo", "MZXQ===="},
                                                           {"foo", "MZXW6==="},
                                                           {"foob", "MZXW6YQ="},
                                                           {"fooba", "MZXW6YTB"},
                                                           {"foobar", "MZXW6YTBOI======"}};
    for (const auto& [plain, encoded] : vectors)
    {
        std::string unpadded = encoded;
        unpadded.erase(unpadded.find_last_not_of('=') + 1);
        EXPECT_EQ(Base32Encode(plain), unpadded) << plain;
        std::string bytes = "left over";
        ASSERT_TRUE(Base32Decode(encoded, bytes)) << encoded;
        EXPECT_EQ(bytes, plain) << encoded;
        ASSERT_TRUE(Base32Decode(unpadded, bytes)) << unpadded;
        EXPECT_EQ(bytes, plain) << unpadded;
    }
}

// Secrets as people type them from an application's set-up screen.
TEST(Base32, ReadsEitherCaseAndBlanks)
{
    std::string bytes;
    ASSERT_TRUE(Base32Decode("JBSWY3DPEHPK3PXP", bytes));
    EXPECT_EQ(bytes, "Hello!\xDE\xAD\xBE\xEF");
    ASSERT_TRUE(Base32Decode("jbsw y3dp ehpk 3pxp", bytes));
    EXPECT_EQ(bytes, "Hello!\xDE\xAD\xBE\xEF");
    EXPECT_EQ(Base32Encode("Hello!\xDE\xAD\xBE\xEF"), "JBSWY3DPEHPK3PXP");
}

TEST(Base32, RoundTripsEveryByteValue)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(255 - i));
    for (std::size_t length : {251u, 252u, 253u, 254u, 255u, 256u})
    {
        std::string decoded;
        ASSERT_TRUE(Base32Decode(Base32Encode(bytes.substr(0, length)), decoded)) << length;
        EXPECT_EQ(decoded, bytes.substr(0, length)) << length;
    }
}

// Characters outside the alphabet: the digits 0, 1, 8 and 9 (which base32 leaves out so that they
// are not taken for letters), punctuation, control characters and bytes beyond ASCII.
TEST(Base32, RefusesMalformedText)
{
    for (const char* malformed : {"JBSWY3DP1", "0", "JBSW8Y3DP", "9AAA", "JBSW-Y3DP", "JBSW\tY3DP",
                                  "MZXW6YQ=\n", "JBSW\xC3\x9CY3DP", "MY======!"})
    {
        std::string bytes;
        EXPECT_FALSE(Base32Decode(malformed, bytes)) << malformed;
    }
}
