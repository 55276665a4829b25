#include "CryptoTestSupport.h"

#include "crypto/Rijndael.h"

#include <functional>

using namespace CryptoTest;

namespace
{
const unsigned char* Bytes(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

unsigned char* Bytes(std::string& s)
{
    return reinterpret_cast<unsigned char*>(s.data());
}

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

std::string Through(const std::string& keyHex, const std::string& ivHex, const std::string& in, int mode,
                    bool encrypt)
{
    const std::string key = FromHex(keyHex);
    const std::string iv = ivHex.empty() ? std::string(16, '\0') : FromHex(ivHex);
    CRijndael cipher;
    EXPECT_TRUE(cipher.SetKey(Bytes(key), Bytes(iv), static_cast<int>(key.size())));
    std::string out(in.size(), '\0');
    if (encrypt)
        cipher.Encrypt(Bytes(in), Bytes(out), in.size(), mode);
    else
        cipher.Decrypt(Bytes(in), Bytes(out), in.size(), mode);
    return out;
}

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
TEST(RijndaelTest, Fips197ExamplesForEveryKeyLength)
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
        ASSERT_TRUE(cipher.SetKey(Bytes(key), nullptr, static_cast<int>(key.size())));
        std::string out(16, '\0'), back(16, '\0');
        cipher.EncryptOneBlock(Bytes(plain), Bytes(out));
        EXPECT_EQ(ToHex(out), c.cipher) << c.key;
        cipher.DecryptOneBlock(Bytes(out), Bytes(back));
        EXPECT_EQ(back, plain) << c.key;
        EXPECT_EQ(ToHex(Through(c.key, "", plain, CRijndael::ModeEcb, true)), c.cipher);
    }
}

// NIST SP 800-38A F.1.5, F.1.6 (ECB-AES256) and F.2.5, F.2.6 (CBC-AES256).
TEST(RijndaelTest, Sp800_38aAes256EcbAndCbc)
{
    const std::string plain = FromHex(sp800Plain);
    EXPECT_EQ(ToHex(Through(sp800Key, "", plain, CRijndael::ModeEcb, true)), sp800Ecb);
    EXPECT_EQ(Through(sp800Key, "", FromHex(sp800Ecb), CRijndael::ModeEcb, false), plain);
    EXPECT_EQ(ToHex(Through(sp800Key, sp800Iv, plain, CRijndael::ModeCbc, true)), sp800Cbc);
    EXPECT_EQ(Through(sp800Key, sp800Iv, FromHex(sp800Cbc), CRijndael::ModeCbc, false), plain);
}

TEST(RijndaelTest, AnyModeCodeOtherThanCbcRunsEcb)
{
    const std::string plain = FromHex(sp800Plain);
    for (int mode : {0, 2, -1, 100})
        EXPECT_EQ(ToHex(Through(sp800Key, sp800Iv, plain, mode, true)), sp800Ecb) << mode;
}

TEST(RijndaelTest, CbcChainCarriesOverBetweenCalls)
{
    const std::string key = FromHex(sp800Key);
    const std::string iv = FromHex(sp800Iv);
    const std::string plain = FromHex(sp800Plain);

    CRijndael encryptor;
    encryptor.SetKey(Bytes(key), Bytes(iv), 32);
    std::string out(64, '\0');
    encryptor.Encrypt(Bytes(plain), Bytes(out), 16, CRijndael::ModeCbc);
    encryptor.Encrypt(Bytes(plain) + 16, Bytes(out) + 16, 48, CRijndael::ModeCbc);
    EXPECT_EQ(ToHex(out), sp800Cbc);

    // Decrypting in place, in two calls.
    CRijndael decryptor;
    decryptor.SetKey(Bytes(key), Bytes(iv), 32);
    decryptor.Decrypt(Bytes(out), Bytes(out), 32, CRijndael::ModeCbc);
    decryptor.Decrypt(Bytes(out) + 32, Bytes(out) + 32, 32, CRijndael::ModeCbc);
    EXPECT_EQ(out, plain);
}

TEST(RijndaelTest, BulkLengthsThatAreNotWholeBlocksAreRefused)
{
    const std::string key = FromHex(sp800Key);
    std::string buffer(64, 'x');
    const std::string untouched = buffer;
    CRijndael cipher;
    cipher.SetKey(Bytes(key), nullptr, 32);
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
    EXPECT_EQ(buffer, untouched);
}

TEST(RijndaelTest, UseBeforeSetKeyIsRefused)
{
    CRijndael cipher;
    unsigned char block[16] = {};
    unsigned char out[16] = {};
    ExpectCipherError([&] { cipher.EncryptOneBlock(block, out); }, "Object not Initialized");
    ExpectCipherError([&] { cipher.DecryptOneBlock(block, out); }, "Object not Initialized");
    ExpectCipherError([&] { cipher.XorChain(block, out); }, "Object not Initialized");
    ExpectCipherError([&] { cipher.Encrypt(block, out, 16, CRijndael::ModeEcb); }, "Object not Initialized");
    ExpectCipherError([&] { cipher.Decrypt(block, out, 16, CRijndael::ModeCbc); }, "Object not Initialized");
}

TEST(RijndaelTest, SetKeyRefusesMissingKeysAndOtherLengths)
{
    unsigned char key[64] = {};
    unsigned char block[16] = {};
    for (int length : {0, 8, 20, 31, 33, 64, -16})
    {
        CRijndael cipher;
        ExpectCipherError([&] { cipher.SetKey(key, nullptr, length); }, "Incorrect key length");
        ExpectCipherError([&] { cipher.EncryptOneBlock(block, block); }, "Object not Initialized");
    }
    CRijndael cipher;
    ExpectCipherError([&] { cipher.SetKey(nullptr, nullptr, 32); }, "Empty key");

    // A failed SetKey also unsets a key that was set before.
    ASSERT_TRUE(cipher.SetKey(key, nullptr, 32));
    ExpectCipherError([&] { cipher.SetKey(key, nullptr, 20); }, "Incorrect key length");
    ExpectCipherError([&] { cipher.EncryptOneBlock(block, block); }, "Object not Initialized");
}
