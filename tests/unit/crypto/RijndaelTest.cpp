/*
 * Checks the AES engine CRijndael, in ECB and CBC, against published vectors, against a
 * block-by-block reference and for the errors it must raise. Hex vectors are turned into byte
 * strings, run through a keyed engine and compared as hex, so a mismatch prints readably. An
 * engine must be keyed before use. Its own CBC chain then moves on with each Encrypt or Decrypt
 * call, so most tests build a new engine for each run. The TEST_P cases depend on which code path
 * is in force, and that setting is shared by all engines.
 */
#include "CryptoTestSupport.h"

#include "crypto/Rijndael.h"

#include <functional>
#include <random>

using namespace CryptoTest;

namespace
{
const unsigned char* Bytes(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Chosen for non-const strings, so that a buffer can be an output. The string must already have
// its final size, since the cipher writes through the pointer and cannot grow it.
unsigned char* Bytes(std::string& s)
{
    return reinterpret_cast<unsigned char*>(s.data());
}

// Passes only if the operation throws encryptionerror with exactly this text, from both what() and
// Message(). An exception of another type is not caught here and fails the whole test. A missing
// exception is recorded without ending the test, so later checks still run.
void ExpectCipherError(const std::function<void()>& operation, const std::string& message)
{
    try
    {
        operation();
        ADD_FAILURE() << "no exception, expected " << message;
    }
    catch (const encryptionerror& error)
    {
        EXPECT_EQ(std::string(error.what()), message);
        EXPECT_EQ(error.Message(), message);
    }
}

// Runs one bulk call on a newly keyed engine, so no chain is left over from an earlier call. An
// empty ivHex stands for 16 zero bytes. The input must be whole blocks, or the engine throws.
std::string Through(const std::string& keyHex, const std::string& ivHex, const std::string& in, int mode,
                    bool encrypt)
{
    const std::string key = FromHex(keyHex);
    const std::string iv = ivHex.empty() ? std::string(16, '\0') : FromHex(ivHex);
    CRijndael cipher;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns a string.
    EXPECT_TRUE(cipher.SetKey(Bytes(key), Bytes(iv), static_cast<int>(key.size())));
    std::string out(in.size(), '\0');
    if (encrypt)
        cipher.Encrypt(Bytes(in), Bytes(out), in.size(), mode);
    else
        cipher.Decrypt(Bytes(in), Bytes(out), in.size(), mode);
    return out;
}

// Every test runs on the table code and on the processor's AES instructions.
class RijndaelTest : public OnPath<testing::Test>
{
};

// Vectors for the 32-byte key, shared by several tests. The plain text is 64 bytes, four blocks,
// so one block is 32 hex digits in each of these strings; the tests cut them at multiples of 32.
const std::string sp800Key = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
const std::string sp800Iv = "000102030405060708090a0b0c0d0e0f";
const std::string sp800Plain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                               "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const std::string sp800Ecb = "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
                             "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7";
const std::string sp800Cbc = "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
                             "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";
} // namespace

// FIPS-197 appendix C.1, C.2 and C.3: one block with each key length, both directions.
TEST_P(RijndaelTest, Fips197ExamplesForEveryKeyLength)
{
    struct Case
    {
        const char* key;
        const char* cipher;
    };
    const Case cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "8ea2b7ca516745bfeafc49904b496089"},
    };
    const std::string plain = FromHex("00112233445566778899aabbccddeeff");
    for (const Case& c : cases)
    {
        const std::string key = FromHex(c.key);
        CRijndael cipher;
        // The key size selects the variant: 32, 48 and 64 hex digits give 16, 24 and 32 bytes. No
        // chain is passed because single-block calls do not use one.
        ASSERT_TRUE(cipher.SetKey(Bytes(key), nullptr, static_cast<int>(key.size())));
        std::string out(16, '\0'), back(16, '\0');
        cipher.EncryptOneBlock(Bytes(plain), Bytes(out));
        EXPECT_EQ(ToHex(out), c.cipher) << c.key;
        cipher.DecryptOneBlock(Bytes(out), Bytes(back));
        EXPECT_EQ(back, plain) << c.key;
        // The same block through the bulk call must match the single-block call.
        EXPECT_EQ(ToHex(Through(c.key, "", plain, CRijndael::ModeEcb, true)), c.cipher);
    }
}

// NIST SP 800-38A F.1 (ECB-AES128, -AES192, -AES256) and F.2 (CBC), both directions.
TEST_P(RijndaelTest, Sp800_38aEcbAndCbcForEveryKeyLength)
{
    struct Case
    {
        // Both results belong to the same plain text; only the CBC one depends on sp800Iv.
        std::string key, ecb, cbc;
    };
    const Case cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c",
         "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
         "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4",
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
         "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
        {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
         "bd334f1d6e45f25ff712a214571fa5cc974104846d0ad3ad7734ecb3ecee4eef"
         "ef7afd2270e2e60adce0ba2face6444e9a4b41ba738d6c72fb16691603c18e0e",
         "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
         "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
        {sp800Key, sp800Ecb, sp800Cbc},
    };
    const std::string plain = FromHex(sp800Plain);
    for (const Case& c : cases)
    {
        EXPECT_EQ(ToHex(Through(c.key, "", plain, CRijndael::ModeEcb, true)), c.ecb) << c.key;
        EXPECT_EQ(Through(c.key, "", FromHex(c.ecb), CRijndael::ModeEcb, false), plain) << c.key;
        EXPECT_EQ(ToHex(Through(c.key, sp800Iv, plain, CRijndael::ModeCbc, true)), c.cbc) << c.key;
        EXPECT_EQ(Through(c.key, sp800Iv, FromHex(c.cbc), CRijndael::ModeCbc, false), plain) << c.key;
    }
}

// Every length from 1 to 19 blocks (the instructions run several blocks side by side, then the rest
// one by one), every key length, both modes, in place and apart, with the chain carried over to a
// second call: the same bytes as the table code, block by block.
TEST_P(RijndaelTest, BulkOperationsAgreeWithOneBlockAtATimeOnTheTables)
{
    // The fixed seed makes each run draw the same keys and data, so a failure can be repeated from
    // the values it prints.
    std::mt19937 random(7);
    auto randomBytes = [&random](std::size_t n)
    {
        std::string bytes(n, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        return bytes;
    };
    for (int keyLength : {16, 24, 32})
    {
        const std::string key = randomBytes(static_cast<std::size_t>(keyLength));
        const std::string iv = randomBytes(16);
        for (std::size_t blocks = 1; blocks <= 19; ++blocks)
        {
            // The same bytes serve as plain text for encryption and as cipher text for decryption.
            // That works because any 16 bytes are a valid block and no padding is checked.
            const std::string in = randomBytes(16 * blocks);
            // Expected: the tables, one block per call, the chain done by hand.
            std::string ecbEncrypted(in.size(), '\0'), ecbDecrypted(in.size(), '\0');
            std::string cbcEncrypted(in.size(), '\0'), cbcDecrypted(in.size(), '\0');
            {
                // Lives only inside these braces, so it is gone before the engine under test is
                // built below.
                const ScopedPath tables(Path::Portable);
                CRijndael single;
                single.SetKey(Bytes(key), nullptr, keyLength);
                // Both directions start from the same IV but need separate chains, since they feed
                // on different blocks from then on.
                std::string encryptChain = iv, decryptChain = iv;
                for (std::size_t offset = 0; offset < in.size(); offset += 16)
                {
                    single.EncryptOneBlock(Bytes(in) + offset, Bytes(ecbEncrypted) + offset);
                    single.DecryptOneBlock(Bytes(in) + offset, Bytes(ecbDecrypted) + offset);
                    // XorChain changes its second argument: here the plain block is mixed into the
                    // chain, which is then encrypted as the CBC input.
                    single.XorChain(Bytes(in) + offset, Bytes(encryptChain));
                    single.EncryptOneBlock(Bytes(encryptChain), Bytes(cbcEncrypted) + offset);
                    // In encryption the next chain is the cipher block just produced.
                    encryptChain = cbcEncrypted.substr(offset, 16);
                    single.DecryptOneBlock(Bytes(in) + offset, Bytes(cbcDecrypted) + offset);
                    // Decryption reverses the order: the block is decrypted first and the previous
                    // cipher block is mixed in afterwards.
                    single.XorChain(Bytes(decryptChain), Bytes(cbcDecrypted) + offset);
                    // The next chain is the cipher block just read, taken from the input and not
                    // from the output.
                    decryptChain = in.substr(offset, 16);
                }
            }
            // Rounds down to whole blocks: 5 blocks split into 32 and 48 bytes, 19 into 144 and
            // 160, and 1 into 0 and 16.
            const std::size_t split = 16 * (blocks / 2);
            for (bool inPlace : {false, true})
            {
                for (int mode : {CRijndael::ModeEcb, CRijndael::ModeCbc})
                {
                    for (bool encrypt : {true, false})
                    {
                        CRijndael cipher;
                        cipher.SetKey(Bytes(key), Bytes(iv), keyLength);
                        // In place, the output starts as a copy of the input and is also the
                        // source, so a block overwritten before it is needed as a chain gives a
                        // wrong result.
                        std::string out = inPlace ? in : std::string(in.size(), '\0');
                        const unsigned char* source = inPlace ? Bytes(out) : Bytes(in);
                        // Two calls, the second one carrying the chain of the first.
                        for (auto [from, n] : {std::pair{std::size_t(0), split}, {split, in.size() - split}})
                        {
                            // With a single block the first part is empty, and the engine refuses
                            // a length of 0 with an exception.
                            if (n == 0)
                                continue;
                            if (encrypt)
                                cipher.Encrypt(source + from, Bytes(out) + from, n, mode);
                            else
                                cipher.Decrypt(source + from, Bytes(out) + from, n, mode);
                        }
                        const std::string& expected = mode == CRijndael::ModeCbc
                                                          ? (encrypt ? cbcEncrypted : cbcDecrypted)
                                                          : (encrypt ? ecbEncrypted : ecbDecrypted);
                        EXPECT_EQ(ToHex(out), ToHex(expected))
                            << keyLength << " " << blocks << " " << inPlace << " " << mode << " " << encrypt;
                    }
                }
            }
        }
    }
}

// The keyed object is only read by the chained operations: several threads share one.
TEST_P(RijndaelTest, ChainedOperationsLeaveTheObjectAsItIs)
{
    const std::string key = FromHex(sp800Key);
    const std::string plain = FromHex(sp800Plain);
    CRijndael shared;
    shared.SetKey(Bytes(key), nullptr, 32);
    std::string chain = FromHex(sp800Iv);
    std::string out(plain.size(), '\0');
    // The chain is the caller's string and is updated by the call, so the next call continues from
    // block three.
    shared.EncryptWithChain(Bytes(plain), Bytes(out), 32, CRijndael::ModeCbc, Bytes(chain));
    shared.EncryptWithChain(Bytes(plain) + 32, Bytes(out) + 32, 32, CRijndael::ModeCbc, Bytes(chain));
    EXPECT_EQ(ToHex(out), sp800Cbc);
    // The chain ends as the last cipher block: digits 96 to 127 of the 128.
    EXPECT_EQ(ToHex(chain), sp800Cbc.substr(96));
    // Encryption has moved the chain on, so it must go back to the IV before decrypting.
    chain = FromHex(sp800Iv);
    shared.DecryptWithChain(Bytes(out), Bytes(out), out.size(), CRijndael::ModeCbc, Bytes(chain));
    EXPECT_EQ(out, plain);

    // The object's own chain is still the zero IV of SetKey.
    std::string first(16, '\0');
    // With a zero chain the first CBC block equals the ECB block, as XOR with zero changes
    // nothing. Had the calls above written to the object's own chain, this would differ.
    shared.Encrypt(Bytes(plain), Bytes(first), 16, CRijndael::ModeCbc);
    EXPECT_EQ(ToHex(first), sp800Ecb.substr(0, 32));

    ExpectCipherError(
        [&] { shared.DecryptWithChain(Bytes(out), Bytes(out), 17, CRijndael::ModeCbc, Bytes(chain)); },
        "Data not multiple of Block Size");
    CRijndael unset;
    ExpectCipherError(
        [&] { unset.EncryptWithChain(Bytes(out), Bytes(out), 16, CRijndael::ModeEcb, Bytes(chain)); },
        "Object not Initialized");
}

TEST_P(RijndaelTest, AnyModeCodeOtherThanCbcRunsEcb)
{
    // The IV passed below is not zero, so a code that ran CBC would give a different first block.
    const std::string plain = FromHex(sp800Plain);
    for (int mode : {0, 2, -1, 100})
        EXPECT_EQ(ToHex(Through(sp800Key, sp800Iv, plain, mode, true)), sp800Ecb) << mode;
}

TEST_P(RijndaelTest, CbcChainCarriesOverBetweenCalls)
{
    const std::string key = FromHex(sp800Key);
    const std::string iv = FromHex(sp800Iv);
    const std::string plain = FromHex(sp800Plain);

    CRijndael encryptor;
    encryptor.SetKey(Bytes(key), Bytes(iv), 32);
    std::string out(64, '\0');
    encryptor.Encrypt(Bytes(plain), Bytes(out), 16, CRijndael::ModeCbc);
    // Starts at block two and matches only if the object kept the first cipher block as its chain.
    encryptor.Encrypt(Bytes(plain) + 16, Bytes(out) + 16, 48, CRijndael::ModeCbc);
    EXPECT_EQ(ToHex(out), sp800Cbc);

    // Decrypting in place, in two calls.
    CRijndael decryptor;
    // A separate object with the original IV, because the encryptor's chain now holds the last
    // cipher block.
    decryptor.SetKey(Bytes(key), Bytes(iv), 32);
    decryptor.Decrypt(Bytes(out), Bytes(out), 32, CRijndael::ModeCbc);
    // Needs cipher block two as its chain, but the call before has already overwritten it in the
    // buffer with plain text. The object must therefore have saved it.
    decryptor.Decrypt(Bytes(out) + 32, Bytes(out) + 32, 32, CRijndael::ModeCbc);
    EXPECT_EQ(out, plain);
}

TEST_P(RijndaelTest, BulkLengthsThatAreNotWholeBlocksAreRefused)
{
    const std::string key = FromHex(sp800Key);
    std::string buffer(64, 'x');
    const std::string untouched = buffer;
    CRijndael cipher;
    cipher.SetKey(Bytes(key), nullptr, 32);
    // Zero is refused like a partial block; 15 and 17 lie on either side of one block.
    for (std::size_t n : {std::size_t(0), std::size_t(17), std::size_t(15)})
    {
        for (int mode : {CRijndael::ModeEcb, CRijndael::ModeCbc})
        {
            ExpectCipherError([&] { cipher.Encrypt(Bytes(buffer), Bytes(buffer), n, mode); },
                              "Data not multiple of Block Size");
            ExpectCipherError([&] { cipher.Decrypt(Bytes(buffer), Bytes(buffer), n, mode); },
                              "Data not multiple of Block Size");
        }
    }
    // Above the decryption limit: refused before any byte is read, whatever the buffer.
    ExpectCipherError([&] { cipher.Decrypt(Bytes(buffer), Bytes(buffer), 1048576016u, CRijndael::ModeEcb); },
                      "Data not multiple of Block Size");
    // No refused call may have written anything. The last length is 16 * 65536001, a whole number
    // of blocks, so it is the size limit that refuses it and not the remainder. The buffer holds
    // only 64 bytes, so the refusal has to come before any access.
    EXPECT_EQ(buffer, untouched);
}

TEST_P(RijndaelTest, UseBeforeSetKeyIsRefused)
{
    CRijndael cipher;
    unsigned char block[16] = {};
    unsigned char out[16] = {};
    ExpectCipherError([&] { cipher.EncryptOneBlock(block, out); }, "Object not Initialized");
    ExpectCipherError([&] { cipher.DecryptOneBlock(block, out); }, "Object not Initialized");
    // XorChain needs a keyed object too, although it takes both blocks from the caller. The
    // lengths passed below are valid, so only the missing key can cause the error.
    ExpectCipherError([&] { cipher.XorChain(block, out); }, "Object not Initialized");
    ExpectCipherError([&] { cipher.Encrypt(block, out, 16, CRijndael::ModeEcb); }, "Object not Initialized");
    ExpectCipherError([&] { cipher.Decrypt(block, out, 16, CRijndael::ModeCbc); }, "Object not Initialized");
}

TEST_P(RijndaelTest, SetKeyRefusesMissingKeysAndOtherLengths)
{
    // As long as the largest length tried, so none of the lengths reaches past the array.
    unsigned char key[64] = {};
    unsigned char block[16] = {};
    for (int length : {0, 8, 20, 31, 33, 64, -16})
    {
        CRijndael cipher;
        ExpectCipherError([&] { cipher.SetKey(key, nullptr, length); }, "Incorrect key length");
        // The refused key must not leave the object half set: it still counts as having no key.
        ExpectCipherError([&] { cipher.EncryptOneBlock(block, block); }, "Object not Initialized");
    }
    CRijndael cipher;
    // The length is valid here, so the message must come from the null key.
    ExpectCipherError([&] { cipher.SetKey(nullptr, nullptr, 32); }, "Empty key");

    // A failed SetKey also unsets a key that was set before.
    ASSERT_TRUE(cipher.SetKey(key, nullptr, 32));
    // Callers cannot fall back on the old key after a failed change; they have to set a valid one
    // again.
    ExpectCipherError([&] { cipher.SetKey(key, nullptr, 20); }, "Incorrect key length");
    ExpectCipherError([&] { cipher.EncryptOneBlock(block, block); }, "Object not Initialized");
}

// Where the processor has AES instructions they are in use unless turned off; without them they cannot
// be turned on.
TEST(RijndaelPathTest, InstructionsAreUsedWhereThereAreAny)
{
    // Relies on the setting being at its default here, so a test that switches paths must put it
    // back.
    EXPECT_EQ(AesInstructionsInUse(), AesInstructionsAvailable());
    UseAesInstructions(false);
    EXPECT_FALSE(AesInstructionsInUse());
    // Also leaves the default in force for tests that run later in the same process.
    UseAesInstructions(true);
    EXPECT_EQ(AesInstructionsInUse(), AesInstructionsAvailable());
}

// Covers the TEST_P cases only; the plain TEST above sets the path itself and runs once.
INSTANTIATE_BOTH_PATHS(RijndaelTest);
