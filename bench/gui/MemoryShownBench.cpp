#include "BenchSupport.h"
#include "BenchWindow.h"

#include "vault/VaultParser.h"

#include <malloc.h>

// Memory: the peak resident size that opening the generated vault and showing it in the main window
// add (the parse, the window's copy, the filled lists, the painting), against the size of the
// vault's decrypted text.
namespace
{
void Counters(benchmark::State& state)
{
    const std::string key = BenchKey(41);
    const std::string text = BlobText(GenerateVault(Scale().m_entries, key, true), key);
    BenchWindow* window = new BenchWindow();
    SettleWindows();
    for (auto _ : state)
    {
        state.PauseTiming();
        malloc_trim(0);
        const bool peakReset = ResetPeak();
        const double before = StatusBytes("VmRSS");
        state.ResumeTiming();
        std::size_t plainSize = 0;
        {
            Vault vault;
            ParseXml(text, wxString(key), vault);
            plainSize = PlainTextSize(vault);
            window->ShowVault(std::move(vault));
        }
        SettleWindows();
        state.PauseTiming();
        const double peak = peakReset ? StatusBytes("VmHWM") : StatusBytes("VmRSS");
        state.counters["subject"] = peak - before;
        state.counters["resident"] = StatusBytes("VmRSS") - before;
        state.counters["reference"] = double(plainSize);
        state.ResumeTiming();
    }
    window->Destroy();
    SettleWindows();
}
} // namespace

BRIMEL_BENCHMARKS(RegisterMemoryShown)
{
    Fixed(benchmark::RegisterBenchmark(
              "memory/counters/peak resident size with the vault shown vs its decrypted text", Counters),
          1);
}
