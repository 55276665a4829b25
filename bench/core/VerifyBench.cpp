#include "BenchSupport.h"

#include "crypto/FieldCipher.h"
#include "crypto/KeyDerivation.h"
#include "ground/FileHelpers.h"
#include "ground/PropertyStore.h"
#include "session/ExportRules.h"
#include "session/ExportVerification.h"
#include "vault/LocalData.h"
#include "vault/VaultParser.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

// A verified export: the check of the written file (read back, decrypted, parsed, compared with the
// vault) against the export itself (serialised and written), and against one open of the same file
// (read by the local data reader and parsed), all of the generated vault in CBC mode.
namespace
{
constexpr long iterations = 500;

struct VerifySet
{
    std::string m_key = BenchKey(40);
    Vault m_vault;
    wxString m_folder;
    wxString m_file;    // the export the check and the open read
    wxString m_scratch; // where the timed export writes
    ~VerifySet()
    {
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder.utf8_string(), ignored);
    }
};

const VerifySet& Verify()
{
    static const VerifySet set = []
    {
        VerifySet made;
        SetCbcModeSource([] { return true; });
        made.m_vault = GenerateVault(Scale().m_entries, made.m_key, true);
        std::string folder = (std::filesystem::temp_directory_path() / "brimel-bench-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr)
            std::abort();
        made.m_folder = wxString::FromUTF8(folder);
        made.m_file = made.m_folder + "/export.xml";
        made.m_scratch = made.m_folder + "/scratch.xml";
        const std::string text = EncryptedExportText(made.m_vault, made.m_key, iterations);
        if (!WriteBufferToFile(made.m_file, reinterpret_cast<const unsigned char*>(text.data()), text.size()))
            std::abort();
        return made;
    }();
    return set;
}

void Verification(benchmark::State& state)
{
    const VerifySet& set = Verify();
    const wxString key(set.m_key);
    const WrittenFileCheck check = EncryptedExportCheck(set.m_vault, key, iterations);
    for (auto _ : state)
        if (!check(set.m_file).empty())
            state.SkipWithError("the export did not verify");
}

void ExportItself(benchmark::State& state)
{
    const VerifySet& set = Verify();
    SetCbcModeSource([] { return true; });
    for (auto _ : state)
    {
        const std::string text = EncryptedExportText(set.m_vault, set.m_key, iterations);
        if (!WriteBufferToFile(set.m_scratch, reinterpret_cast<const unsigned char*>(text.data()),
                               text.size()))
            state.SkipWithError("the export was not written");
    }
}

// The open window's side of an open: the data handed over is parsed as the main window parses it.
class ParsingHost : public LocalDataHost
{
  public:
    explicit ParsingHost(const wxString& key) : m_key(key) {}
    void OpenAgain() override {}
    void HandOverData(SecureString data) override
    {
        Vault vault;
        m_parsed = ParseXml(data, m_key, vault);
    }
    void OpenProgressWindow() override {}
    void CloseProgressWindow() override {}
    bool AskYubikeyCode(wxString&) override { return false; }
    bool AskMireloCode(bool, wxString&) override { return false; }
    void SendVerifyRequest(const VerifyRequest&) override {}
    void ShowMessage(const wxString&, const wxString&, long) override {}
    bool m_parsed = false;

  private:
    wxString m_key;
};

void OneOpen(benchmark::State& state)
{
    const VerifySet& set = Verify();
    const wxString key(set.m_key);
    SetIterationCount(iterations);
    PropertyStore properties;
    for (auto _ : state)
    {
        ParsingHost host(key);
        OpenLocalData(key, "bench@example.com", host, set.m_file, properties);
        if (!host.m_parsed)
            state.SkipWithError("the export did not open");
    }
}
} // namespace

BRIMEL_BENCHMARKS(RegisterVerify)
{
    RegisterTimed({{"export_verify/subject/verification of the written export", Verification},
                   {"export_verify/reference/the export itself (SerialiseVault and write)", ExportItself},
                   {"export_verify_open/subject/verification of the written export", Verification},
                   {"export_verify_open/reference/one open of the same file (local data reader and ParseXml)",
                    OneOpen}});
}
