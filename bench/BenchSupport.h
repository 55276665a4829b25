#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "vault/Vault.h"

// Shared pieces of the benchmark programs. Every figure is a ratio of two benchmarks measured in the
// same run: "<figure>/subject/<what>" (the program's code) and "<figure>/reference/<what>" (what it
// is measured against). A figure that is not a time ratio reports the counters "subject" and
// "reference" from a single benchmark named "<figure>/counters/<what>". bench/ratios.py pairs them.

// The sizes a figure is measured at; the smoke run (--smoke) shrinks them so that each program only
// shows that it starts and runs one short iteration of everything.
struct BenchScale
{
    bool m_smoke = false;
    int m_rounds = 100000;         // key derivation rounds
    std::size_t m_fields = 100000; // vault fields of the field cipher figure
    std::size_t m_entries = 10000; // entries of the generated vault
};
const BenchScale& Scale();
void SetSmoke();

// Benchmarks are registered after the command line is read, so that they see the scale: each file
// hands its registering function to BRIMEL_BENCHMARKS.
using BenchRegistrar = void (*)();
std::vector<BenchRegistrar>& BenchRegistrars();
struct BenchRegistration
{
    explicit BenchRegistration(BenchRegistrar registrar) { BenchRegistrars().push_back(registrar); }
};
#define BRIMEL_BENCHMARKS(name)                                                                              \
    static void name();                                                                                      \
    static const BenchRegistration benchRegistration_##name(name);                                           \
    static void name()

// The main of both programs: reads "--smoke" (every benchmark once at small sizes, the quick check
// of ./test.sh), hands the other arguments to Google Benchmark, registers and runs every benchmark.
// The caller has initialised wx (wxBase, or the GUI for the window figures).
int RunBenchmarks(int argc, char** argv);

// Resident sizes of this process from /proc/self/status ("VmRSS", "VmHWM") in bytes; 0 when missing.
double StatusBytes(const std::string& name);
// Starts a new peak at the present resident size (Linux: "5" to clear_refs); false when refused, in
// which case the present size stands in for the peak.
bool ResetPeak();

// A fixed iteration count, one iteration in the smoke run.
benchmark::internal::Benchmark* Fixed(benchmark::internal::Benchmark* bench, int iterations);

// A benchmark timed in milliseconds; a non-zero `m_iterations` fixes its count (see Fixed).
struct TimedBench
{
    const char* m_name;
    std::function<void(benchmark::State&)> m_run;
    int m_iterations = 0;
};
// Registers the benchmarks in the order given.
void RegisterTimed(const std::vector<TimedBench>& benches);

// Resident size before a measured step, with a fresh peak where the system allows one (the memory
// malloc keeps in reserve is handed back first).
struct ResidentMark
{
    bool m_peakReset = false;
    double m_before = 0;
};
ResidentMark MarkResident();
// The counters "subject" (the peak over the mark; the present size where the peak was not reset) and
// "resident" (the present size over the mark).
void CountResident(benchmark::State& state, const ResidentMark& mark);

// The loop of a memory figure: each iteration runs `step` timed between the mark and the readings;
// what `step` returns stays alive through them, and `reference` of it is the counter "reference".
template <typename Step, typename Reference>
void MeasureResident(benchmark::State& state, Step step, Reference reference)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        const ResidentMark mark = MarkResident();
        state.ResumeTiming();
        const auto kept = step();
        state.PauseTiming();
        CountResident(state, mark);
        state.counters["reference"] = double(reference(kept));
        state.ResumeTiming();
    }
}

// Key texts (64 hexadecimal digits): number `n` of a fixed family, so that each cold open can use a
// vault key that no earlier parse has seen.
std::string BenchKey(int n);

// A generated vault of `entries` entries (web sites, secure notes, applications; every fifth site
// with a remembered form) with two shared folders whose keys travel under `keyText`. Every secret
// value is filled, so that every encrypted field of the blob holds cipher text.
Vault GenerateVault(std::size_t entries, const std::string& keyText, bool cbc);

// The account data as the service sends it: "KVB64" and the base64 of the vault's blob.
std::string BlobText(const Vault& vault, const std::string& keyText);

// The same entries (those outside the shared folders) as an XML document, fields in the installed
// text form; `ciphers` receives every cipher text written.
std::string XmlText(const Vault& vault, const std::string& keyText, std::vector<std::string>& ciphers);

// The one lasting copy of the key bytes `keyBytes` for this run: fields under the same key point to the
// same object, so that a reference loop looks its cipher up once per run of fields under one key (as
// the program prepares each key once) rather than reading a copy of the key with every field.
const std::string* InternKey(std::string_view keyBytes);

// One encrypted value with the key it is under: raw cipher bytes (ECB, or "!" IV cipher for CBC).
struct CipherField
{
    const std::string* m_key; // key bytes (InternKey)
    std::string m_bytes;      // cipher bytes, or the plain value for encryption
};

// The raw form of one cipher text (ECB or CBC text form) under `keyText`.
CipherField RawField(std::string_view keyText, std::string_view cipherText);

// Every encrypted value in a blob text, read by walking its chunks.
std::vector<CipherField> BlobCiphers(std::string_view blobText, const std::string& keyText);

// Every value that the export encrypts, with the key bytes it is encrypted under.
std::vector<CipherField> ExportPlainValues(const Vault& vault, const std::string& keyText);

// The size of the vault's decrypted text: every attribute and field value in UTF-8.
std::size_t PlainTextSize(const Vault& vault);

// Bare AES-256 of the crypto library over raw fields: CBC ("!" IV cipher) or, for other lengths,
// CBC with a zero IV over the ECB bytes (the same work); PKCS #7 padding dropped. Returns the total
// plain bytes so that nothing is optimised away.
std::size_t BareDecrypt(const std::vector<CipherField>& fields);
// Bare AES-256-CBC encryption with PKCS #7 padding of each plain value under its key.
std::size_t BareEncrypt(const std::vector<CipherField>& values);

// The reference loops of the cipher figures: BareDecrypt or BareEncrypt once per iteration.
void BareDecryptLoop(benchmark::State& state, const std::vector<CipherField>& fields);
void BareEncryptLoop(benchmark::State& state, const std::vector<CipherField>& values);
