#include "CryptoTestSupport.h"

#include "crypto/KeySchedules.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace CryptoTest;

namespace
{
const unsigned char* Bytes(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// A key of `length` bytes, number `n` of a family.
std::string Key(int n, int length = 32)
{
    std::string key(static_cast<std::size_t>(length), '\0');
    for (int i = 0; i < length; ++i)
        key[static_cast<std::size_t>(i)] = static_cast<char>(n * 31 + i * 7 + (n * i) % 13);
    return key;
}

const std::string Plain = "block one of 16.block two of 16.block three of 16";
const std::string Iv = "initial chain 16";

// CBC encryption and ECB decryption of Plain's whole blocks through an engine keyed by `load`.
std::string Through(const std::function<void(CRijndael&, const unsigned char*)>& load)
{
    const std::size_t n = Plain.size() / 16 * 16;
    std::string cbc(n, '\0'), ecb(n, '\0');
    CRijndael encryption;
    load(encryption, Bytes(Iv));
    encryption.Encrypt(Bytes(Plain), reinterpret_cast<unsigned char*>(cbc.data()), n, CRijndael::ModeCbc);
    CRijndael decryption;
    load(decryption, nullptr);
    decryption.Decrypt(Bytes(Plain), reinterpret_cast<unsigned char*>(ecb.data()), n, CRijndael::ModeEcb);
    return cbc + ecb;
}

std::string Expected(const std::string& key)
{
    return Through([&](CRijndael& engine, const unsigned char* chain)
                   { engine.SetKey(Bytes(key), chain, static_cast<int>(key.size())); });
}

std::string Kept(const std::string& key)
{
    return Through([&](CRijndael& engine, const unsigned char* chain)
                   { LoadKeySchedule(engine, Bytes(key), chain, static_cast<int>(key.size())); });
}

// Every test runs on the table code and on the processor's AES instructions.
class KeySchedulesTest : public OnPath<testing::Test>
{
};

std::string CipherError(const std::function<void()>& operation)
{
    try
    {
        operation();
    }
    catch (const encryptionerror& error)
    {
        return error.what();
    }
    return "no error";
}
} // namespace

// Far more keys than are kept, twice over and for every key length: a kept schedule, a replaced one
// and a fresh one all cipher exactly as a key set directly, and each load starts its own chain.
TEST_P(KeySchedulesTest, KeptSchedulesCipherAsAKeySetDirectly)
{
    for (int round = 0; round < 2; ++round)
        for (int n = 0; n < 20; ++n)
            for (int length : {16, 24, 32})
                EXPECT_EQ(Kept(Key(n, length)), Expected(Key(n, length))) << n << " " << length;
    EXPECT_GT(KeptKeySchedules(), 0u);
    ForgetKeySchedules();
    EXPECT_EQ(KeptKeySchedules(), 0u);
    EXPECT_EQ(Kept(Key(3)), Expected(Key(3)));
}

TEST_P(KeySchedulesTest, RefusesWhatSetKeyRefuses)
{
    const std::string key = Key(1, 64);
    for (int length : {0, 8, 20, 31, 33, 64, -16})
    {
        CRijndael engine;
        EXPECT_EQ(CipherError([&] { LoadKeySchedule(engine, Bytes(key), nullptr, length); }),
                  "Incorrect key length")
            << length;
        unsigned char block[16] = {};
        EXPECT_EQ(CipherError([&] { engine.EncryptOneBlock(block, block); }), "Object not Initialized");
    }
    CRijndael engine;
    EXPECT_EQ(CipherError([&] { LoadKeySchedule(engine, nullptr, nullptr, 32); }), "Empty key");
}

// Threads with keys of their own, more keys than are kept, all at once.
TEST_P(KeySchedulesTest, ThreadsWithTheirOwnKeysGetTheirOwnSchedules)
{
    constexpr int Threads = 4;
    std::vector<std::thread> threads;
    std::vector<int> wrong(Threads, 0);
    for (int t = 0; t < Threads; ++t)
    {
        threads.emplace_back(
            [t, &wrong]
            {
                std::vector<std::string> expected;
                for (int k = 0; k < 3; ++k)
                    expected.push_back(Expected(Key(100 + t * 3 + k)));
                for (int i = 0; i < 300; ++i)
                    if (Kept(Key(100 + t * 3 + i % 3)) != expected[static_cast<std::size_t>(i % 3)])
                        ++wrong[static_cast<std::size_t>(t)];
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(wrong[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

// A kept schedule serves both paths, whichever was in force when it was made.
TEST_P(KeySchedulesTest, ScheduleKeptOnOnePathServesTheOther)
{
    ForgetKeySchedules();
    const std::string key = Key(42);
    std::string expected;
    {
        const ScopedPath other(GetParam() == Path::Portable ? Path::Instructions : Path::Portable);
        expected = Kept(key);
    }
    EXPECT_EQ(Kept(key), expected);
    EXPECT_EQ(Expected(key), expected);
}

INSTANTIATE_BOTH_PATHS(KeySchedulesTest);
