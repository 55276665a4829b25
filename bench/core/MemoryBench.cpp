#include "BenchSupport.h"

#include "vault/VaultParser.h"

// Memory of the open alone: the peak resident size that opening the generated vault adds, against
// the size of its decrypted text. The figure with the vault shown in the main window is measured by
// the window benchmarks (gui/MemoryShownBench.cpp).
namespace
{
void Counters(benchmark::State& state)
{
    const std::string key = BenchKey(40);
    const std::string text = BlobText(GenerateVault(Scale().m_entries, key, true), key);
    MeasureResident(
        state,
        [&]
        {
            Vault vault;
            ParseXml(text, wxString(key), vault);
            return vault;
        },
        [](const Vault& vault) { return PlainTextSize(vault); });
}
} // namespace

BRIMEL_BENCHMARKS(RegisterMemory)
{
    Fixed(benchmark::RegisterBenchmark(
              "memory_open/counters/peak resident size of an open vs its decrypted text", Counters),
          1);
}
