/*
 * Times SerialiseVault on a generated CBC vault against bare encryption of the values it encrypts.
 * Both sides take their input from Export(), which builds it once on first use, outside the timed
 * loops and after the scale is settled.
 */
#include "BenchSupport.h"

#include "crypto/FieldCipher.h"
#include "vault/VaultExport.h"

// Export: SerialiseVault of the generated vault against the bare encryption of its fields.
namespace
{
struct ExportSet
{
    std::string m_key = BenchKey(30);
    Vault m_vault;
    std::vector<CipherField> m_values;
};

const ExportSet& Export()
{
    static const ExportSet set = []
    {
        ExportSet made;
        made.m_vault = GenerateVault(Scale().m_entries, made.m_key, true);
        made.m_values = ExportPlainValues(made.m_vault, made.m_key);
        return made;
    }();
    return set;
}

void Subject(benchmark::State& state)
{
    const ExportSet& set = Export();
    // Set again, because another benchmark may have installed a different mode since the vault was
    // made.
    SetCbcModeSource([] { return true; });
    for (auto _ : state)
        benchmark::DoNotOptimize(SerialiseVault(set.m_vault, set.m_key));
    state.counters["fields"] = double(set.m_values.size());
}
} // namespace

BRIMEL_BENCHMARKS(RegisterExport)
{
    RegisterTimed({{"export/subject/SerialiseVault", Subject},
                   {"export/reference/Crypto++ AES-256-CBC of every field",
                    [](benchmark::State& state) { BareEncryptLoop(state, Export().m_values); }}});
}
