/*
 * Peels the layers off an encrypted local vault copy and passes the plain account data to the
 * host. OpenLocalData drives the work on one string that the layers replace in turn: database row,
 * protected text, iteration prefix, decryption, then a possible second prefix inside the decrypted
 * text. The iteration count is process-wide, so a prefix that disagrees with it changes it and
 * starts a whole new reading while the current one stops. A shared record of the counts already
 * tried keeps such readings from repeating without end.
 */
#include "vault/LocalData.h"

#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "crypto/KeyDerivation.h"
#include "crypto/Sha2.h"
#include "ground/FileHelpers.h"
#include "platform/DataProtection.h"
#include "vault/TypedCopy.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string_view>

#include <sqlite3.h>
#include <utf8.h>
#include <wx/intl.h>

namespace
{
constexpr std::string_view IterationsPrefix = "iterations=";
// Five base64 characters carry 30 bits, fewer than the 32 bits of the four letters in BlobStart,
// so this start is the same whatever bytes follow them.
constexpr std::string_view BlobBase64Start = "S1ZBV"; // the base64 form of a blob's first letters
constexpr std::string_view BlobStart = "KVAV";
constexpr std::string_view AddressTag = "ENCU";
constexpr std::string_view BlobTextStart = "KVB64";

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Looks at the beginning only. OpenLocalData also uses it to tell whether a decryption gave usable
// text, so a new plain format has to be added here to be accepted.
bool IsVaultData(std::string_view data)
{
    return StartsWith(data, "<?xml") || StartsWith(data, "<response") || StartsWith(data, BlobTextStart);
}

SecureString ToSecureString(const SecureBytes& bytes)
{
    return SecureString(bytes.begin(), bytes.end());
}

// The counts for which the current OpenLocalData (with the readings it started through new opens)
// has already opened again. Forgotten when the outermost reading returns.
struct ReopenRecord
{
    int depth = 0;
    std::set<std::int32_t> counts;
};

ReopenRecord& Reopens()
{
    static ReopenRecord record;
    return record;
}

// Counts nested readings, since OpenAgain may run another OpenLocalData before the outer one
// returns. As a scope object it also counts down on early returns; a copy would count down twice,
// so copying is deleted.
class ReadingScope
{
  public:
    ReadingScope() { ++Reopens().depth; }
    ~ReadingScope()
    {
        if (--Reopens().depth == 0)
            Reopens().counts.clear();
    }
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;
};

// Sets the count and opens again; always false, the calling reading stops.
bool OpenAgainWith(LocalDataHost& host, std::int32_t count)
{
    ReopenRecord& record = Reopens();
    // Outside a reading nothing is recorded, because no scope would clear it. Example: at count
    // 5000, a file without an outer prefix is retried with 1; if its decrypted text then says
    // "iterations=5000;", 5000 is tried; that reading falls back to 1 again, finds it in the set
    // and fails.
    if (record.depth > 0 && !record.counts.insert(count).second)
    {
        ShowDecryptionFailed(host);
        return false;
    }
    // The count must be set before the new open, which compares the file's prefix with
    // IterationCount() again.
    SetIterationCount(count);
    host.OpenAgain();
    return false;
}

// The count between "iterations=" and `semicolon`, read like strtol (leading blanks, a sign, digits).
long PrefixCount(std::string_view data, std::size_t semicolon)
{
    // For "iterations=5000;" the prefix is 11 characters and the semicolon is at 15, which leaves
    // "5000". Text without digits gives 0 and an overflowing number gives the limit of long; the
    // caller's range check refuses both.
    const std::string digits(data.substr(IterationsPrefix.size(), semicolon - IterationsPrefix.size()));
    return std::strtol(digits.c_str(), nullptr, 10);
}

// The extension's blob copy: `data` is the raw account blob or its base64 text, and its "ENCU" value
// must decrypt to the address. Gives "KVB64" and the blob's base64 when it does, `plain` otherwise.
SecureString BlobCopyOr(std::string_view keyText, const wxString& email, const SecureString& data,
                        SecureString plain)
{
    // Only a base64 copy is decoded; the data itself is looked at in place (it may be a large file).
    SecureString decoded;
    // A view of either `data` or `decoded`, which is why `decoded` is declared outside the branch:
    // it must live as long as the view.
    std::string_view blob(data);
    if (StartsWith(blob, BlobBase64Start))
    {
        decoded = ToSecureString(Base64Decode(blob));
        blob = decoded;
    }
    if (!StartsWith(blob, BlobStart))
        return plain;
    const std::size_t tag = blob.find(AddressTag);
    if (tag == std::string_view::npos)
        return plain;
    const std::size_t lengthAt = tag + AddressTag.size();
    // The tag was found, so `lengthAt` is at most the size and the subtraction cannot wrap.
    if (blob.size() - lengthAt < 4)
        return plain;
    // The length is four bytes, highest first: 00 00 00 20 (hexadecimal) gives 32. It is compared
    // with the bytes left rather than added to the offset, so a huge value cannot overflow.
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < 4; ++i)
        length = (length << 8) | static_cast<unsigned char>(blob[lengthAt + i]);
    const std::size_t valueAt = lengthAt + 4;
    if (length > blob.size() - valueAt)
        return plain;
    const SecureBytes address = Decrypt(keyText, blob.substr(valueAt, length), true, false);
    const std::string expected = email.utf8_string();
    // An empty address is refused, otherwise an empty decryption result would count as a match.
    if (expected.empty() || ByteView(address) != expected)
        return plain;
    SecureString result(BlobTextStart);
    result += Base64Encode(blob);
    return result;
}
} // namespace

bool ReadCacheDatabase(const wxString& path, const wxString& email, SecureString& data)
{
    sqlite3* database = nullptr;
    // Never created here: a path that is not a database file stays what it is.
    if (sqlite3_open_v2(FileSystemPath(path).c_str(), &database, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    {
        // SQLite usually hands out a handle even when opening fails, and it still has to be
        // closed.
        sqlite3_close(database);
        return false;
    }
    bool found = false;
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(database,
                           "select data from KorvatinData where username_hash = ?1 and type = 'accts'", -1,
                           &query, nullptr) == SQLITE_OK)
    {
        const std::string hash = Sha256Hex(email).utf8_string();
        sqlite3_bind_text(query, 1, hash.data(), static_cast<int>(hash.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(query) == SQLITE_ROW && sqlite3_column_count(query) >= 1)
        {
            // The text belongs to the statement, so it is copied into `data` before the finalize
            // below. An SQL NULL gives a null pointer and counts as not found.
            const unsigned char* value = sqlite3_column_text(query, 0);
            if (value != nullptr)
            {
                data.assign(reinterpret_cast<const char*>(value));
                found = true;
            }
        }
    }
    // Finalizing a null statement does nothing, so this also serves a failed prepare. It comes
    // before the close, which refuses while a statement is open.
    sqlite3_finalize(query);
    sqlite3_close(database);
    return found;
}

SecureString UnprotectText(const SecureString& data)
{
    if (data.empty())
        return SecureString();
    const SecureBytes blob = Base64Decode(data);
    SecureBytes plain;
    if (blob.empty() || !DataProtection().Unprotect(blob.data(), blob.size(), plain))
        return SecureString();
    SecureString text(plain.begin(), std::find(plain.begin(), plain.end(), 0));
    if (!utf8::is_valid(text.begin(), text.end()))
        return SecureString();
    return text;
}

std::string IterationsPrefixText(long count)
{
    return std::string(IterationsPrefix) + std::to_string(count) + ";";
}

bool HandleIterationsPrefix(LocalDataHost& host, SecureString& data, bool fallback)
{
    const std::string_view view(data);
    if (StartsWith(view, IterationsPrefix))
    {
        const std::size_t semicolon = view.find(';');
        if (semicolon == std::string_view::npos || semicolon == 0)
            return true;
        const long count = PrefixCount(view, semicolon);
        // A crafted count must not reach the key derivation: none below 1, none that takes hours.
        if (count < 1 || count > MaxFileIterations)
        {
            ShowDecryptionFailed(host);
            return false;
        }
        if (count != IterationCount())
            return OpenAgainWith(host, static_cast<std::int32_t>(count));
        // `view` and `semicolon` describe the string before this erase, so neither may be used to
        // read it afterwards.
        data.erase(0, semicolon + 1);
        return true;
    }
    // Only the outer layer passes `fallback`: there a missing prefix means the count 1, while
    // decrypted text without a prefix says nothing about the count.
    if (fallback && IterationCount() != 1)
        return OpenAgainWith(host, 1);
    return true;
}

void HandOver(LocalDataHost& host, SecureString data)
{
    if (!IsVaultData(data))
    {
        ShowDecryptionFailed(host);
        return;
    }
    host.HandOverData(std::move(data));
}

wxString FileReadMessage(FileRead read)
{
    switch (read)
    {
    case FileRead::Empty:
        return _("We could not open the specified file.\nThe file is empty.");
    case FileRead::TooLarge:
        return wxString::Format(_("We could not open the specified file.\nThe file is larger than %u MB, "
                                  "too large to be a vault file."),
                                static_cast<unsigned>(MaxReadFileSize / (1024u * 1024u)));
    case FileRead::Unreadable:
        return _("We could not open the specified file.\nPlease check that it is a file you may read.");
    case FileRead::Missing:
    case FileRead::Read:
        break;
    }
    return _("We could not open the specified file.\nPlease check that the file exists.");
}

void ShowDecryptionFailed(LocalDataHost& host)
{
    host.CloseProgressWindow();
    host.ShowMessage(_("We could not decrypt the specified file with the credentials you provided.\nPlease "
                       "ensure your credentials are correct."),
                     _("Decryption Failed"), wxOK | wxICON_ERROR);
}

void OpenLocalData(const wxString& keyText, const wxString& email, LocalDataHost& host, const wxString& path,
                   PropertyStore& properties)
{
    ReadingScope scope;
    SecureBytes file;
    const FileRead read = ReadFileWithCause(path, file);
    if (read != FileRead::Read)
    {
        host.ShowMessage(FileReadMessage(read), _("Failed to open file"), wxOK | wxICON_ERROR);
        return;
    }
    SecureString data = ToSecureString(file);
    SecureBytes().swap(file); // wiped and given back now: the open holds one copy of the file at a time

    // The result is not tested: on failure `data` still holds the file's own bytes, and the later
    // steps judge those.
    if (StartsWith(data, "SQLite"))
        ReadCacheDatabase(path, email, data);
    if (path.EndsWith(".sxml"))
        data = UnprotectText(data);
    if (!HandleIterationsPrefix(host, data, true))
        return;

    const SecureString key = Utf8Secret(keyText);
    SecureString plain;
    {
        const SecureBytes decrypted = Decrypt(key, data, true, false);
        plain.assign(decrypted.begin(), decrypted.end());
    }
    // Decrypted text with an unknown start is not dropped yet. BlobCopyOr checks whether the
    // undecrypted `data` is a blob copy and otherwise returns `plain` unchanged, which is how text
    // beginning with "iterations=" reaches the second prefix check.
    if (!plain.empty() && (IsVaultData(plain) || StartsWith(plain, "type=")))
        data = std::move(plain);
    else
        data = BlobCopyOr(key, email, data, std::move(plain));

    if (!HandleIterationsPrefix(host, data, false))
        return;
    if (IsTypedCopy(data))
        OpenTypedCopy(host, email, data, properties);
    else
        HandOver(host, std::move(data));
}
