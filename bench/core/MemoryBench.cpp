#include "BenchSupport.h"

#include "vault/VaultParser.h"

#include <malloc.h>

// Memory of the open alone: the peak resident size that opening the generated vault adds, against
// the size of its decrypted text. The figure with the vault shown in the main window is measured by
// the window benchmarks (gui/MemoryShownBench.cpp).
namespace
{
void Counters(benchmark::State& state)
{
    const std::string key = BenchKey(40);
    std::string text = BlobText(GenerateVault(Scale().m_entries, key, true), key);
    for (auto _ : state)
    {
        state.PauseTiming();
        malloc_trim(0);
        const bool peakReset = ResetPeak();
        const double before = StatusBytes("VmRSS");
        state.ResumeTiming();
        Vault vault;
        ParseXml(text, wxString(key), vault);
        state.PauseTiming();
        const double peak = peakReset ? StatusBytes("VmHWM") : StatusBytes("VmRSS");
        state.counters["subject"] = peak - before;
        state.counters["resident"] = StatusBytes("VmRSS") - before;
        state.counters["reference"] = double(PlainTextSize(vault));
        state.ResumeTiming();
    }
}
} // namespace

BRIMEL_BENCHMARKS(RegisterMemory)
{
    Fixed(benchmark::RegisterBenchmark(
              "memory_open/counters/peak resident size of an open vs its decrypted text", Counters),
          1);
}
