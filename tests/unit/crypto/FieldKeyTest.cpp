#include "CryptoTestSupport.h"

#include "crypto/CbcCipher.h"
#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "crypto/FieldKey.h"
#include "crypto/Rijndael.h"
#include "ground/Diagnostics.h"
#include "session/FailureNotices.h"
#include "support/RecordingPrompts.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <thread>

using namespace CryptoTest;

namespace
{
// The field cipher's rules written out plainly on the lower pieces (a key set per call, the CBC text
// form through DecryptCbc and EncryptCbc, base64 round trips), as the measure of FieldKey.
namespace Reference
{
SecureBytes KeyBytes(std::string_view keyText, const char* operation)
{
    if (keyText.size() != 64)
        Error(false, wxString::Format("%s() has wrong keysize size=%d", operation,
                                      static_cast<int>(keyText.size())));
    SecureBytes key;
    if (!hex2bin(keyText, key))
        Error(false, wxString::Format("%s() hex2bin failed", operation));
    return key;
}

std::string UpToFirstZero(const SecureBytes& bytes)
{
    return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
}

std::string Decrypt(std::string_view keyText, std::string_view data, bool base64, bool cbc)
{
    const SecureBytes key = KeyBytes(keyText, "Decrypt");
    if ((base64 && !data.empty() && data[0] == '!') || cbc)
        return UpToFirstZero(DecryptCbc(key, data).plain);
    const SecureBytes cipher = base64 ? Base64Decode(data) : SecureBytes(data.begin(), data.end());
    if (key.size() < 32)
        return {};
    const std::size_t n = cipher.size();
    SecureBytes out(n + 1, 0);
    try
    {
        CRijndael engine;
        engine.SetKey(key.data(), nullptr, 32);
        engine.Decrypt(cipher.data(), out.data(), n, CRijndael::ModeEcb);
    }
    catch (const std::exception&)
    {
        Error(false, "oRijndael.Decrypt() crashed");
        return {};
    }
    if (n > 0)
    {
        const std::size_t pad = out[n - 1];
        if (pad >= 1 && pad <= 16 && pad <= n)
            std::fill(out.end() - 1 - static_cast<std::ptrdiff_t>(pad), out.end() - 1, 0);
    }
    return UpToFirstZero(out);
}

std::string Encrypt(std::string_view keyText, std::string_view data)
{
    const SecureBytes key = KeyBytes(keyText, "Encrypt");
    if (CbcModeForEncrypt())
        return EncryptCbc(data, key);
    if (key.size() < 32)
        return {};
    const std::size_t pad = 16 - data.size() % 16;
    std::string padded(data);
    padded.append(pad, static_cast<char>(pad));
    std::string out(padded.size(), '\0');
    CRijndael engine;
    engine.SetKey(key.data(), nullptr, 32);
    engine.Encrypt(reinterpret_cast<const unsigned char*>(padded.data()),
                   reinterpret_cast<unsigned char*>(out.data()), out.size(), CRijndael::ModeEcb);
    return Base64Encode(out);
}

std::string TextForm(std::string_view raw)
{
    return "!" + Base64Encode(raw.substr(1, 16)) + "|" + Base64Encode(raw.substr(17));
}

// An item of the account blob: CBC raw by its length, otherwise ECB raw.
std::string DecryptItem(std::string_view keyText, std::string_view cipher)
{
    if (cipher.empty())
        return {};
    if (cipher.size() % 16 == 1 && cipher.size() > 32)
        return Decrypt(keyText, TextForm(cipher), false, true);
    return Decrypt(keyText, cipher, false, false);
}
} // namespace Reference

// What one call gives and everything it tells: its result, the reports and the messages shown.
struct Outcome
{
    std::string result;
    std::vector<std::string> reports;
    std::vector<std::string> messages;

    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome)
{
    out << "result " << ToHex(outcome.result);
    for (const std::string& report : outcome.reports)
        out << "; report " << report;
    for (const std::string& message : outcome.messages)
        out << "; message " << message;
    return out;
}

// Runs `call` from a clean slate (no reports, no message shown yet this run).
Outcome Observe(const std::function<std::string()>& call)
{
    Diagnostics::ResetForTests();
    RecordingPrompts::Installed().Clear();
    FailureNotices::ResetForTests();
    Outcome outcome;
    outcome.result = call();
    for (const wxString& entry : Diagnostics::BufferedEntries())
        outcome.reports.push_back(entry.AfterFirst('_').utf8_string());
    for (const auto& message : RecordingPrompts::Installed().Messages())
        outcome.messages.push_back((message.caption + "|" + message.text).utf8_string());
    return outcome;
}

std::string AsText(const SecureBytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

const std::string goodKey = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";

// Good, short, long, odd-length, upper-case, non-hexadecimal and empty key texts.
std::vector<std::string> KeyTexts()
{
    std::string badDigit = goodKey, badFirst = goodKey, upper = goodKey;
    badDigit[10] = 'g';
    badFirst[0] = 'x';
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return char(std::toupper(c)); });
    return {goodKey, goodKey.substr(0, 62), goodKey + "00", goodKey.substr(1), upper, badDigit, badFirst, ""};
}

// Plain texts: empty, around the block size, with zero bytes inside, several blocks.
std::vector<std::string> PlainTexts()
{
    std::vector<std::string> plains = {"",
                                       "a",
                                       "fifteen bytes..",
                                       "sixteen bytes...",
                                       "seventeen bytes..",
                                       std::string("zero\0inside", 11),
                                       std::string(16, '\0'),
                                       "Grüße, 密码 ✓"};
    for (std::size_t length : {31u, 32u, 33u, 64u, 100u, 1000u})
    {
        std::string plain(length, '\0');
        for (std::size_t i = 0; i < length; ++i)
            plain[i] = static_cast<char>('!' + (i * 37) % 90);
        plains.push_back(plain);
    }
    return plains;
}

// Whole plain blocks through the good key, no padding added, so that the pad bytes are chosen here.
std::string RawBlocks(const std::string& plainBlocks, bool cbc, const std::string& iv)
{
    const std::string key = FromHex(goodKey);
    std::string out(plainBlocks.size(), '\0');
    CRijndael engine;
    engine.SetKey(reinterpret_cast<const unsigned char*>(key.data()),
                  reinterpret_cast<const unsigned char*>(iv.data()), 32);
    engine.Encrypt(reinterpret_cast<const unsigned char*>(plainBlocks.data()),
                   reinterpret_cast<unsigned char*>(out.data()), out.size(),
                   cbc ? CRijndael::ModeCbc : CRijndael::ModeEcb);
    return cbc ? "!" + iv + out : out;
}

// Cipher data of every form, well made and not: each with the flags it is decrypted with.
struct Data
{
    std::string data;
    bool base64;
    bool cbc;
};

std::vector<Data> CipherData()
{
    std::vector<Data> cases;
    const std::string iv = "initial chain 16";
    std::vector<std::string> raws;
    for (const std::string& plain : PlainTexts())
    {
        SetCbcModeSource(nullptr);
        const std::string ecbText = Reference::Encrypt(goodKey, plain);
        SetCbcModeSource([] { return true; });
        const std::string cbcText = Reference::Encrypt(goodKey, plain);
        SetCbcModeSource(nullptr);
        cases.push_back({ecbText, true, false});
        raws.push_back(AsText(Base64Decode(ecbText)));
        if (!cbcText.empty())
        {
            cases.push_back({cbcText, true, false});
            cases.push_back({cbcText, false, true});
            const std::size_t bar = cbcText.find('|');
            raws.push_back("!" + AsText(Base64Decode(cbcText.substr(1, bar - 1))) +
                           AsText(Base64Decode(cbcText.substr(bar + 1))));
        }
    }
    // Pad bytes of every kind, in both modes; bad lengths.
    for (const std::string& blocks :
         {std::string("ABCDEFGHIJKLMNO\x11"), std::string("ABCDEFGHIJK1234\x05"), std::string(16, '\x10'),
          std::string("ABCDEFGHIJKLMNO\0", 16), std::string("ABCDEFGHIJKLMNO\x20"),
          std::string("0123456789abcdefABCDEFGHIJKLMNO\x10"),
          std::string("0123456789abcdefABCDEFGHIJKLMN\x02\x02"), std::string(32, '\x10'),
          std::string("0123456789abcdef\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20\x20"
                      "\x20\x20\x20")})
    {
        raws.push_back(RawBlocks(blocks, false, iv));
        raws.push_back(RawBlocks(blocks, true, iv));
    }
    raws.push_back(std::string(17, 'x'));
    raws.push_back(std::string(15, 'x'));
    raws.push_back(std::string(33, 'x')); // a CBC raw length whose first byte is no "!"
    raws.push_back("!" + iv);             // "!" and an IV, no block
    for (const std::string& raw : raws)
    {
        cases.push_back({raw, false, false});
        cases.push_back({Base64Encode(raw), true, false});
        if (raw.size() % 16 == 1 && raw.size() > 32)
        {
            cases.push_back({Reference::TextForm(raw), true, false});
            cases.push_back({Reference::TextForm(raw), false, true});
        }
    }
    // Broken CBC text forms.
    const std::string good = Reference::TextForm(RawBlocks("0123456789abcde\x01", true, iv));
    const std::string goodCipher = good.substr(good.find('|') + 1);
    for (const std::string& broken :
         {"QUJD|" + goodCipher, "!" + Base64Encode(iv) + goodCipher, "!|" + goodCipher,
          "!" + Base64Encode(iv) + "|", "!" + Base64Encode(iv.substr(0, 15)) + "|" + goodCipher,
          "!" + Base64Encode(iv) + "==|" + goodCipher,
          "!" + Base64Encode(iv) + "|" + Base64Encode("17 bytes of junk!"),
          "!" + Base64Encode(iv) + "|" + goodCipher + "AAA", "!" + Base64Encode(iv + iv) + "|" + goodCipher,
          std::string("!")})
    {
        cases.push_back({broken, true, false});
        cases.push_back({broken, false, true});
        cases.push_back({broken, false, false});
    }
    cases.push_back({"", false, false});
    cases.push_back({"", true, false});
    cases.push_back({"", false, true});
    return cases;
}

// Every test runs on the table code and on the processor's AES instructions.
class FieldKeyTest : public OnPath<CryptoFixture>
{
};
} // namespace

// Every key text against every kind of cipher data: the same plain bytes, the same reports and the same
// messages as the plain rules, through FieldKey and through the field cipher's Decrypt.
TEST_P(FieldKeyTest, DecryptGivesWhatThePlainRulesGive)
{
    const std::vector<Data> cases = CipherData();
    for (const std::string& keyText : KeyTexts())
    {
        const FieldKey key(keyText);
        for (const Data& c : cases)
        {
            const Outcome expected =
                Observe([&] { return Reference::Decrypt(keyText, c.data, c.base64, c.cbc); });
            EXPECT_EQ(Observe([&] { return AsText(key.Decrypt(c.data, c.base64, c.cbc)); }), expected)
                << keyText << " " << ToHex(c.data) << " " << c.base64 << c.cbc;
            EXPECT_EQ(Observe([&] { return AsText(Decrypt(keyText, c.data, c.base64, c.cbc)); }), expected)
                << keyText << " " << ToHex(c.data) << " " << c.base64 << c.cbc;
        }
    }
}

// The blob's raw items, straight from their bytes, give what their text forms give.
TEST_P(FieldKeyTest, DecryptItemGivesWhatTheTextFormGives)
{
    SecureString plain = "left over from before";
    for (const std::string& keyText : KeyTexts())
    {
        const FieldKey key(keyText);
        for (const Data& c : CipherData())
        {
            if (c.base64 || c.cbc)
                continue;
            const Outcome expected = Observe([&] { return Reference::DecryptItem(keyText, c.data); });
            EXPECT_EQ(Observe(
                          [&]
                          {
                              key.DecryptItem(c.data, plain);
                              return std::string(plain.begin(), plain.end());
                          }),
                      expected)
                << keyText << " " << ToHex(c.data);
        }
    }
}

// Encryption in both modes: ECB gives the very same text; CBC (a fresh IV each time) a text of the same
// length that decrypts to the same plain text; both with the same reports and messages. The raw forms
// are the decoded text forms.
TEST_P(FieldKeyTest, EncryptGivesWhatThePlainRulesGive)
{
    for (bool cbc : {false, true})
    {
        SetCbcModeSource([cbc] { return cbc; });
        for (const std::string& keyText : KeyTexts())
        {
            const FieldKey key(keyText);
            for (const std::string& plain : PlainTexts())
            {
                const Outcome expected = Observe([&] { return Reference::Encrypt(keyText, plain); });
                for (const auto& encrypt :
                     std::vector<std::function<std::string()>>{
                         [&] { return key.Encrypt(plain); }, [&] { return Encrypt(keyText, plain); },
                         [&]
                         {
                             const std::string raw = key.EncryptItem(plain);
                             if (raw.empty())
                                 return raw;
                             return cbc ? Reference::TextForm(raw) : Base64Encode(raw);
                         }})
                {
                    Outcome got = Observe(encrypt);
                    const std::string context = keyText + " " + ToHex(plain) + (cbc ? " cbc" : " ecb");
                    EXPECT_EQ(got.reports, expected.reports) << context;
                    EXPECT_EQ(got.messages, expected.messages) << context;
                    if (!cbc)
                    {
                        EXPECT_EQ(got.result, expected.result) << context;
                        continue;
                    }
                    ASSERT_EQ(got.result.size(), expected.result.size()) << context;
                    if (got.result.empty())
                        continue;
                    EXPECT_NE(got.result, expected.result) << context; // fresh IVs
                    EXPECT_EQ(Reference::Decrypt(keyText, got.result, true, false),
                              Reference::Decrypt(keyText, expected.result, true, false))
                        << context;
                }
            }
        }
    }
}

// One key, four threads, every operation at once.
TEST_P(FieldKeyTest, OneKeyServesSeveralThreadsAtOnce)
{
    const std::string ecbText = Reference::Encrypt(goodKey, ""); // one block of padding alone
    SetCbcModeSource([] { return true; });
    const FieldKey key(goodKey);
    const std::vector<std::string> plains = PlainTexts();
    std::vector<std::string> cbcRaw;
    for (const std::string& plain : plains)
        cbcRaw.push_back(key.EncryptItem(plain));

    constexpr int Threads = 4;
    std::vector<int> wrong(Threads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                SecureString plain;
                for (int round = 0; round < 50; ++round)
                {
                    for (std::size_t i = 0; i < plains.size(); ++i)
                    {
                        const std::string expected = plains[i].substr(0, plains[i].find('\0'));
                        key.DecryptItem(cbcRaw[i], plain);
                        wrong[t] += std::string(plain.begin(), plain.end()) != expected;
                        key.DecryptItem(key.EncryptItem(plains[i]), plain);
                        wrong[t] += std::string(plain.begin(), plain.end()) != expected;
                        wrong[t] += !key.Decrypt(ecbText, true, false).empty();
                    }
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

// The key bytes are in the object's schedule while it lives (its first round keys are the key itself)
// and nowhere in its memory once it is gone.
TEST_P(FieldKeyTest, DestructionWipesTheKeySchedule)
{
    const std::string key = FromHex(goodKey);
    const std::vector<unsigned char> keyBytes(key.begin(), key.end());
    alignas(FieldKey) unsigned char storage[sizeof(FieldKey)];
    auto* fieldKey = new (storage) FieldKey(goodKey);
    const auto holdsKey = [&]
    {
        return std::search(storage, storage + sizeof storage, keyBytes.begin(), keyBytes.end()) !=
               storage + sizeof storage;
    };
    EXPECT_TRUE(holdsKey());
    fieldKey->~FieldKey();
    EXPECT_FALSE(holdsKey());
}

INSTANTIATE_BOTH_PATHS(FieldKeyTest);
