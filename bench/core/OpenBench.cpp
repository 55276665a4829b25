#include "BenchSupport.h"

#include "crypto/FieldCipher.h"
#include "vault/VaultParser.h"

// Opening: ParseXml of the generated vault, as blob (CBC, two shared folders) and as XML document,
// against the bare decryption of all its encrypted fields. The expanded key schedules of the keys in
// use are kept for the rest of the run (crypto/KeySchedules.h), so each blob parse gets a vault under
// keys not seen before: a first open, as after logging in.
namespace
{
constexpr int coldOpens = 3;

struct BlobSet
{
    std::vector<std::string> m_texts; // one per key
    std::vector<std::string> m_keys;
    std::vector<CipherField> m_fields; // of the first
};

const BlobSet& Blobs()
{
    static const BlobSet blobs = []
    {
        BlobSet set;
        const int count = Scale().m_smoke ? 1 : coldOpens;
        for (int i = 0; i < count; ++i)
        {
            const std::string key = BenchKey(10 + i);
            set.m_keys.push_back(key);
            set.m_texts.push_back(BlobText(GenerateVault(Scale().m_entries, key, true), key));
        }
        set.m_fields = BlobCiphers(set.m_texts.front(), set.m_keys.front());
        return set;
    }();
    return blobs;
}

struct Xmlset
{
    std::string m_key = BenchKey(20);
    std::string m_text;
    std::vector<CipherField> m_fields;
};

const Xmlset& Xml()
{
    static const Xmlset xml = []
    {
        Xmlset set;
        std::vector<std::string> ciphers;
        set.m_text = XmlText(GenerateVault(Scale().m_entries, set.m_key, true), set.m_key, ciphers);
        for (const std::string& cipher : ciphers)
            set.m_fields.push_back(RawField(set.m_key, cipher));
        return set;
    }();
    return xml;
}

// One timed parse; the vault is freed outside the timing.
void TimedParse(benchmark::State& state, const std::string& text, const std::string& key, const char* failure)
{
    Vault vault;
    if (!ParseXml(text, wxString(key), vault))
        state.SkipWithError(failure);
    state.PauseTiming();
    vault = Vault();
    state.ResumeTiming();
}

void SubjectBlob(benchmark::State& state)
{
    const BlobSet& blobs = Blobs();
    std::size_t next = 0;
    for (auto _ : state)
    {
        const std::size_t i = next++ % blobs.m_texts.size();
        TimedParse(state, blobs.m_texts[i], blobs.m_keys[i], "the generated blob did not parse");
    }
    state.counters["fields"] = double(blobs.m_fields.size());
}

void SubjectXml(benchmark::State& state)
{
    const Xmlset& xml = Xml();
    for (auto _ : state)
        TimedParse(state, xml.m_text, xml.m_key, "the generated document did not parse");
    state.counters["fields"] = double(xml.m_fields.size());
}
} // namespace

BRIMEL_BENCHMARKS(RegisterOpen)
{
    RegisterTimed({{"open_blob/subject/ParseXml blob, first open", SubjectBlob, coldOpens},
                   {"open_blob/reference/Crypto++ AES-256 of every field",
                    [](benchmark::State& state) { BareDecryptLoop(state, Blobs().m_fields); }},
                   {"open_xml/subject/ParseXml XML document", SubjectXml},
                   {"open_xml/reference/Crypto++ AES-256 of every field",
                    [](benchmark::State& state) { BareDecryptLoop(state, Xml().m_fields); }}});
}
