#include "BenchSupport.h"

#include "crypto/CbcCipher.h"
#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "crypto/FieldKey.h"

#include <random>

// Field cipher: the vault key made ready once (FieldKey, as the parsers hold it), then every vault field
// of 16 to 64 bytes decrypted as CBC text (base64 decoding included) and as ECB raw bytes, against the
// crypto library's AES-256-CBC over the same fields' raw bytes. fields_cbc_raw: the CBC fields from
// their raw bytes (as the account blob holds them), to show what the base64 text form costs.
namespace
{
struct FieldSet
{
    std::string m_keyText;
    std::vector<std::string> m_cbcText;
    std::vector<std::string> m_ecbRaw;
    std::vector<std::string> m_cbcRaw;
    std::vector<CipherField> m_cbcBare; // the same fields, raw
    std::vector<CipherField> m_ecbBare;
};

const FieldSet& Fields()
{
    static const FieldSet fields = []
    {
        FieldSet set;
        set.m_keyText = BenchKey(1);
        const SecureBytes keyBytes = LibraryHexDecode(set.m_keyText);
        const std::string* key = InternKey(ByteView(keyBytes));
        std::mt19937 random(42);
        SetCbcModeSource([] { return false; });
        std::vector<std::string> plains;
        for (std::size_t i = 0; i < Scale().m_fields; ++i)
        {
            std::string plain(16 + random() % 49, 'a');
            for (char& c : plain)
                c = static_cast<char>('!' + random() % 94);
            plains.push_back(std::move(plain));
        }
        // Each list is made in a pass of its own, so that its values lie together in memory as a
        // vault's do: both sides of a figure then read their fields at the same cost.
        for (const std::string& plain : plains)
            set.m_cbcText.push_back(EncryptCbc(plain, keyBytes));
        for (const std::string& cbc : set.m_cbcText)
        {
            const std::size_t bar = cbc.find('|');
            set.m_cbcRaw.push_back("!" + std::string(ByteView(Base64Decode(cbc.substr(1, bar - 1)))) +
                                   std::string(ByteView(Base64Decode(cbc.substr(bar + 1)))));
        }
        for (const std::string& raw : set.m_cbcRaw)
            set.m_cbcBare.push_back({key, raw});
        for (const std::string& plain : plains)
            set.m_ecbRaw.push_back(std::string(ByteView(Base64Decode(Encrypt(set.m_keyText, plain)))));
        for (const std::string& raw : set.m_ecbRaw)
            set.m_ecbBare.push_back({key, raw});
        return set;
    }();
    return fields;
}

void SubjectCbc(benchmark::State& state)
{
    const FieldSet& fields = Fields();
    for (auto _ : state)
    {
        const FieldKey key(fields.m_keyText);
        for (const std::string& field : fields.m_cbcText)
            benchmark::DoNotOptimize(key.Decrypt(field, true, false));
    }
}

void SubjectRaw(benchmark::State& state, const std::vector<std::string>& items)
{
    const FieldSet& fields = Fields();
    SecureString plain;
    for (auto _ : state)
    {
        const FieldKey key(fields.m_keyText);
        for (const std::string& item : items)
        {
            key.DecryptItem(item, plain);
            benchmark::DoNotOptimize(plain.data());
        }
    }
}
} // namespace

BRIMEL_BENCHMARKS(RegisterFieldCipher)
{
    RegisterTimed({{"fields_cbc/subject/FieldKey::Decrypt CBC text", SubjectCbc},
                   {"fields_cbc/reference/Crypto++ AES-256-CBC",
                    [](benchmark::State& state) { BareDecryptLoop(state, Fields().m_cbcBare); }},
                   {"fields_ecb/subject/FieldKey::DecryptItem ECB raw",
                    [](benchmark::State& state) { SubjectRaw(state, Fields().m_ecbRaw); }},
                   {"fields_ecb/reference/Crypto++ AES-256-CBC",
                    [](benchmark::State& state) { BareDecryptLoop(state, Fields().m_ecbBare); }},
                   {"fields_cbc_raw/subject/FieldKey::DecryptItem CBC raw",
                    [](benchmark::State& state) { SubjectRaw(state, Fields().m_cbcRaw); }},
                   {"fields_cbc_raw/reference/Crypto++ AES-256-CBC",
                    [](benchmark::State& state) { BareDecryptLoop(state, Fields().m_cbcBare); }}});
}
