/*
 * Checks the Sha2 class and the Sha256Hex helper against known digests for SHA-1, SHA-224,
 * SHA-256, SHA-384 and SHA-512. Most tests go through Digest, which drives a fresh object through
 * Init, Update and Final in that order and reads the result as lower-case hex. Expected values
 * come from the table below, from a fixture file or from literals in the tests. The remaining
 * tests use the object directly to cover its reuse, its refusal of unknown types and the text form
 * that is hashed.
 */
#include "CryptoTestSupport.h"

#include "crypto/Sha2.h"

#include <sstream>
#include <stdexcept>

using namespace CryptoTest;

namespace
{
// A chunk of 0 feeds the whole message in one Update. An empty message makes no Update call at
// all, so Final alone has to produce its digest.
std::string Digest(std::int32_t type, std::string_view message, std::size_t chunk = 0)
{
    Sha2 sha;
    sha.Init(type);
    const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
    if (chunk == 0)
        chunk = message.size() ? message.size() : 1;
    // The minimum cuts the last piece to what is left: 20 bytes in chunks of 7 go in as 7, 7 and
    // 6.
    for (std::size_t offset = 0; offset < message.size(); offset += chunk)
        sha.Update(bytes + offset, std::min(chunk, message.size() - offset));
    sha.Final();
    return sha.DigestText();
}

struct Vector
{
    std::int32_t type;
    // Read up to its terminating null, so a message in this table cannot contain a zero byte.
    const char* message;
    const char* digest;
};

// 56 bytes: with the 0x80 marker and the 8-byte length that makes 65, one more than a 64-byte
// block holds, so padding spills into a second block. The 112 bytes of twoBlocks64 do the same to
// a 128-byte block, where the length field takes 16 bytes.
const char twoBlocks32[] = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const char twoBlocks64[] =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
    "opqrsmnopqrstnopqrstu";

// FIPS 180-2 appendix examples and the empty message.
const Vector standardVectors[] = {
    {Sha2::Sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {Sha2::Sha224, "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
    {Sha2::Sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {Sha2::Sha384, "abc",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {Sha2::Sha512, "abc",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d442"
     "3643ce80e"
     "2a9ac94fa54ca49f"},
    {Sha2::Sha1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {Sha2::Sha224, "", "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f"},
    {Sha2::Sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {Sha2::Sha384, "",
     "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
    {Sha2::Sha512, "",
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931b"
     "d47417a81"
     "a538327af927da3e"},
    {Sha2::Sha1, twoBlocks32, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {Sha2::Sha224, twoBlocks32, "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525"},
    {Sha2::Sha256, twoBlocks32, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {Sha2::Sha384, twoBlocks64,
     "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
    {Sha2::Sha512, twoBlocks64,
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329e"
     "eb6dd2654"
     "5e96e55b874be909"},
};
} // namespace

TEST(Sha2Test, StandardExamplesOfEveryType)
{
    for (const Vector& v : standardVectors)
        EXPECT_EQ(Digest(v.type, v.message), v.digest)
            << "type " << v.type << " message \"" << v.message << "\"";
}

// Lengths around the block and padding boundaries (55/56 and 111/112 bytes need an extra padding
// block), fed at once and in odd pieces.
TEST(Sha2Test, MessagesAroundBlockBoundariesWholeAndInPieces)
{
    const std::vector<std::string> lines = FixtureLines("sha2_lengths.txt");
    ASSERT_EQ(lines.size(), 65u);
    for (const std::string& line : lines)
    {
        // Each line holds a type number, a message length and the expected digest, separated by
        // white space.
        std::istringstream in(line);
        int type = 0;
        std::size_t length = 0;
        std::string expected;
        in >> type >> length >> expected;
        std::string message;
        // The pattern repeats every 251 bytes, out of step with 64- and 128-byte blocks (byte 256
        // is 5, not 0), so blocks swapped or hashed twice would change the digest.
        for (std::size_t i = 0; i < length; ++i)
            message.push_back(static_cast<char>(i % 251));
        EXPECT_EQ(Digest(type, message), expected) << "type " << type << " length " << length;
        // Pieces of 7 bytes straddle block ends: the tenth covers bytes 63 to 69.
        EXPECT_EQ(Digest(type, message, 7), expected)
            << "type " << type << " length " << length << " in pieces";
    }
}

TEST(Sha2Test, OneMillionTimesAInUnevenPieces)
{
    // 1001 pieces of 999 bytes leave a last piece of a single byte.
    EXPECT_EQ(Digest(Sha2::Sha256, std::string(1000000, 'a'), 999),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha2Test, InitSelectsSha256AndStartsAfresh)
{
    Sha2 sha;
    sha.Init();
    sha.Update(reinterpret_cast<const unsigned char*>("xyz"), 3);
    // Drops the pending "xyz"; if it stayed, the digest below would be that of "xyzabc".
    sha.Init();
    EXPECT_FALSE(sha.IsFinished());
    sha.Update(reinterpret_cast<const unsigned char*>("abc"), 3);
    sha.Final();
    EXPECT_TRUE(sha.IsFinished());
    EXPECT_EQ(sha.DigestText(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha2Test, TypeOutsideOneToFiveThrows)
{
    // Passes only when the operation throws a std::runtime_error with exactly this text. A normal
    // return is recorded as a failure.
    auto expectInvalid = [](auto operation)
    {
        try
        {
            operation();
            ADD_FAILURE() << "no exception";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(), "Invalid SHA_TYPE type!");
        }
    };
    const unsigned char byte = 0;
    expectInvalid([&] { Sha2().Update(&byte, 1); }); // no type before Init
    expectInvalid([] { Sha2().Final(); });
    expectInvalid([] { Sha2().Init(6); });
    expectInvalid([] { Sha2().Init(0); });
    expectInvalid(
        [&]
        {
            Sha2 sha;
            sha.Init();
            // The type is spoiled after a valid Init, so the refusal cannot come from Init's own
            // check.
            sha.ForceTypeForTests(-1);
            sha.Update(&byte, 1);
        });
}

TEST(Sha2Test, Sha256HexHashesTheUtf8Form)
{
    EXPECT_EQ(Sha256Hex(wxString()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Seven characters but eleven bytes in UTF-8: two each for ü and ß, three for €.
    EXPECT_EQ(Sha256Hex(wxString::FromUTF8("Grüße €")),
              "93e4860377cd14ea266d7c0f31d5ddc85ecd9c1853d3df56a134203506186751");
}
