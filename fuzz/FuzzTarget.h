#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <wx/string.h>

// A place where outside bytes enter the program, as a fuzz target: its name (also the folder of its
// seed corpus, fuzz/corpus/<name>/) and the function that hands one input to the real code. Each
// target lives in its own file under fuzz/targets/ and registers itself with BRIMEL_FUZZ_TARGET.

using FuzzEntry = void (*)(std::string_view input);

struct FuzzTarget
{
    const char* m_name;
    FuzzEntry m_entry;
};

// Every target linked into this program.
std::vector<FuzzTarget>& FuzzTargets();

struct FuzzRegistration
{
    FuzzRegistration(const char* name, FuzzEntry entry);
};

#define BRIMEL_FUZZ_TARGET(name)                                                                             \
    static void FuzzInput_##name(std::string_view input);                                                    \
    static const FuzzRegistration fuzzRegistration_##name(#name, FuzzInput_##name);                          \
    static void FuzzInput_##name(std::string_view input)

// The fixed vault key of the targets that decrypt, derived once from a fixed address and password
// with the start-up iteration count. The seed writer encrypts under the same key.
const wxString& FuzzKeyText();
const std::string& FuzzKeyUtf8();

// The round trip of the vault data targets: `parse` reads the input under the fixed key, and what
// parses is exported again and written as CSV text.
class Vault;
using VaultParse = bool (*)(std::string_view data, const wxString& keyText, Vault& vault);
void ParseAndWriteAgain(VaultParse parse, std::string_view input);

// A file of this process's private scratch folder (made on first use, removed at exit) holding
// `bytes`, for targets whose code reads a path. Written afresh for each input.
wxString FuzzScratchFile(const wxString& name, std::string_view bytes);

// Runs one input through a target and forgets what the diagnostics buffered meanwhile, so that a long
// run keeps a steady footprint.
void RunFuzzInput(const FuzzTarget& target, std::string_view input);
