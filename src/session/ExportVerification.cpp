/*
 * Writes an export and proves it by reading the file back and comparing it with the vault it came
 * from. WriteVerifiedExport builds the text and passes it to WriteCheckedFile together with a
 * check, which is a function that takes the written file's path and returns the problem found as
 * text. The checks hold the vault and key by reference, so neither may change or go away before
 * the write has finished. The remaining functions turn the outcome into messages.
 */
#include "session/ExportVerification.h"

#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "ground/FailureReports.h"
#include "session/ExportRules.h"
#include "vault/CsvReader.h"
#include "vault/CsvText.h"
#include "vault/ListModel.h"
#include "vault/LocalData.h"
#include "vault/VaultCompare.h"
#include "vault/VaultParser.h"

#include <string>
#include <string_view>

#include <wx/intl.h>

namespace
{
// While the file is read back, the cipher's and the parser's failures are counted here instead of
// being shown: the verification names them in its own message.
class QuietFailures
{
  public:
    // Swaps in a counting notifier and keeps the earlier one, which the destructor puts back on
    // every way out of the scope. `m_count` is declared before `m_previous` so that it is zero
    // before the notifier can raise it.
    QuietFailures() : m_previous(FailureReports::SetNotifier([this](const FailureFacts&) { ++m_count; })) {}
    ~QuietFailures() { FailureReports::SetNotifier(std::move(m_previous)); }
    // The notifier holds `this`, and a copy would put the earlier notifier back a second time.
    QuietFailures(const QuietFailures&) = delete;
    QuietFailures& operator=(const QuietFailures&) = delete;
    int Count() const { return m_count; }

  private:
    int m_count = 0;
    FailureReports::Notifier m_previous;
};

bool ReadBack(const wxString& path, SecureBytes& bytes, wxString& problem)
{
    if (ReadFileWithCause(path, bytes) != FileRead::Read)
    {
        problem = _("the written file could not be read back");
        return false;
    }
    return true;
}

wxString CheckEncrypted(const wxString& path, const Vault& shown, const wxString& keyHex, long iterations)
{
    SecureBytes bytes;
    wxString problem;
    if (!ReadBack(path, bytes, problem))
        return problem;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::string prefix = iterations > 1 ? IterationsPrefixText(iterations) : "";
    // Every text starts with an empty prefix, so for a count of 1 the second test is what refuses
    // a file that does carry a count.
    if (!text.starts_with(prefix) || (prefix.empty() && text.starts_with("iterations=")))
        return _("the file's iteration count differs");
    text.remove_prefix(prefix.size());

    // Must stand before Decrypt and outlive ParseXml, as the count covers both.
    QuietFailures failures;
    const SecureString key = Utf8Secret(keyHex);
    const SecureBytes plain = Decrypt(std::string_view(key.data(), key.size()), text, true, false);
    const std::string_view body(reinterpret_cast<const char*>(plain.data()), plain.size());
    if (failures.Count() > 0 || !body.starts_with("KVB64"))
        return _("the file could not be decrypted with the vault key");
    Vault readBack;
    // A failure reported while parsing rejects the file even when ParseXml returns true.
    if (!ParseXml(body, keyHex, readBack) || failures.Count() > 0)
        return _("the file's contents could not be read");
    return FirstExportDifference(shown, readBack);
}

wxString CheckCsv(const wxString& path, const Vault& shown)
{
    SecureBytes bytes;
    wxString problem;
    if (!ReadBack(path, bytes, problem))
        return problem;
    std::vector<CsvRow> rows;
    // On failure `problem` carries the reader's reason, which is wrapped into the message.
    if (!ReadCsv(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), rows, problem))
        return wxString::Format(_("the file could not be read as CSV (%s)"), problem);
    return FirstCsvDifference(rows, shown);
}
} // namespace

WrittenFileCheck EncryptedExportCheck(const Vault& shown, const wxString& keyHex, long iterations)
{
    return [&shown, &keyHex, iterations](const wxString& written)
    { return CheckEncrypted(written, shown, keyHex, iterations); };
}

WrittenFileCheck CsvExportCheck(const Vault& shown)
{
    return [&shown](const wxString& written) { return CheckCsv(written, shown); };
}

CheckedWrite WriteVerifiedExport(const wxString& path, const Vault& vault, const wxString& keyHex,
                                 long iterations, bool encrypted)
{
    if (encrypted)
    {
        const std::string text = EncryptedExportText(vault, keyHex, iterations);
        // With no text to write, WriteCheckedFile is not called and `path` is left alone.
        if (text.empty())
            return CheckedWrite();
        return WriteCheckedFile(path, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                EncryptedExportCheck(vault, keyHex, iterations));
    }
    const SecureString csv = FormatCsv(vault);
    return WriteCheckedFile(path, reinterpret_cast<const unsigned char*>(csv.data()), csv.size(),
                            CsvExportCheck(vault));
}

wxString ExportSummaryText(const Vault& vault)
{
    // The placeholder of folders whose key could not be recovered is no folder the file holds.
    int folders = 0;
    // Adds 1 for each share with a key: three shares, one of them without a key, count as 2.
    for (const Share& share : vault.m_shares)
        folders += !share.m_key.empty();
    return wxString::Format(_("Exported and verified: %d entries, %d shared folders"),
                            static_cast<int>(CountEntries(vault)), folders);
}

// `problem` lands in mid-sentence with a full stop after it, so the checks word their problems in
// lower case without a closing stop.
wxString ExportFailureText(const wxString& problem)
{
    return wxString::Format(_("The export could not be verified: %s.\nThe file was not written; an earlier "
                              "file of that name is unchanged."),
                            problem);
}

wxString WriteFailureText(const wxString& path, int error)
{
    if (error == 0)
        return wxString::Format(_("%s could not be written."), path);
    return wxString::Format(_("%s could not be written: %s."), path, SystemErrorText(error));
}

ExportFailure ExportFailureMessage(const wxString& path, const CheckedWrite& write)
{
    // The problem text is looked at first: when it is set, the comparison failed and `m_error` is
    // not used.
    if (!write.m_problem.empty())
        return {_("Export Not Verified"), ExportFailureText(write.m_problem)};
    return {_("Export Failed"),
            WriteFailureText(path, write.m_error) + "\n" + _("An earlier file of that name is unchanged.")};
}
