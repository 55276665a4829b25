#include "BenchSupport.h"

#include "vault/VaultParser.h"

#include <fstream>
#include <malloc.h>

// Memory: the peak resident size that opening the generated vault adds, against the size of its
// decrypted text. The site list of the main window is not part of this program; its share is
// measured by the window's own benchmark.
namespace
{
// A "Vm...:" line of /proc/self/status in bytes; 0 when missing.
double StatusBytes(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(name + ":"))
            return std::stod(line.substr(name.size() + 1)) * 1024;
    return 0;
}

// Starts a new peak at the present resident size (Linux: "5" to clear_refs).
bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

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
    Fixed(benchmark::RegisterBenchmark("memory/counters/peak resident size of an open vs its decrypted text",
                                       Counters),
          1);
}
