#include "BenchSupport.h"
#include "BenchWindow.h"

#include "vault/VaultParser.h"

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
    MeasureResident(
        state,
        [&]
        {
            std::size_t plainSize = 0;
            {
                Vault vault;
                ParseXml(text, wxString(key), vault);
                plainSize = PlainTextSize(vault);
                window->ShowVault(std::move(vault));
            }
            SettleWindows();
            return plainSize;
        },
        [](std::size_t plainSize) { return plainSize; });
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
