#pragma once

#include <wx/string.h>

#include "ground/FileHelpers.h"
#include "vault/Vault.h"

// An export is reported as done only after the written file has been read back from disk and found to
// hold the vault on screen: the encrypted file opened with the same key and compared entry by entry,
// the CSV file read with a CSV reader and compared field by field. A file that fails is removed and
// an earlier file of that name stays as it was (WriteCheckedFile).

// The check of an encrypted export of `shown` under `keyHex` with the "iterations=" prefix of
// `iterations`: reads the file, strips the prefix, decrypts, parses into a fresh vault and compares.
// The vault and key must outlive the check.
WrittenFileCheck EncryptedExportCheck(const Vault& shown, const wxString& keyHex, long iterations);

// The check of a CSV export of `shown`.
WrittenFileCheck CsvExportCheck(const Vault& shown);

// Writes the export (encrypted or CSV) of `vault` to `path` with its check; the key and the count
// serve the encrypted kind only.
CheckedWrite WriteVerifiedExport(const wxString& path, const Vault& vault, const wxString& keyHex,
                                 long iterations, bool encrypted);

// "Exported and verified: N entries, M shared folders": the entries without the folder markers, the
// folders that were opened.
wxString ExportSummaryText(const Vault& vault);

// The failure message: the first difference, and that the earlier file is unchanged.
wxString ExportFailureText(const wxString& problem);

// What the windows show when an export fails: the caption and the text. A file that did not compare
// names the difference; a file the disk refused names the path and the system's cause.
struct ExportFailure
{
    wxString m_caption;
    wxString m_text;
};
ExportFailure ExportFailureMessage(const wxString& path, const CheckedWrite& write);

// "PATH could not be written: CAUSE", the cause left out when the system gave none.
wxString WriteFailureText(const wxString& path, int error);
