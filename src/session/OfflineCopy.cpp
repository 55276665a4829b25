/*
 * Keeps a small rotating set of encrypted vault copies per account, along with the setting that
 * turns this on. Keep writes a new copy under a staging name, has it read back and decrypted, and
 * only then shifts the older ones and renames it into place. Keep and Copies both take their file
 * names from PathFor, so they must be given the same folder and the address in the same normalised
 * form.
 */
#include "session/OfflineCopy.h"

#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "crypto/Sha2.h"
#include "ground/FileHelpers.h"
#include "platform/UserDirs.h"
#include "session/SettingsStore.h"
#include "vault/LocalData.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <sys/stat.h>

#include <wx/intl.h>

namespace
{
const wxString EnabledKey("dbkeepofflinecopy");

std::string PrefixedText(const OfflineCopy::NewCopy& copy)
{
    return IterationsPrefixText(copy.m_iterations) + copy.m_cipherText;
}

// Reads the written copy back and decrypts it as the local data reader will.
wxString CheckWrittenCopy(const wxString& writtenPath, const OfflineCopy::NewCopy& copy,
                          std::string_view text)
{
    SecureBytes bytes;
    if (ReadFileWithCause(writtenPath, bytes) != FileRead::Read)
        return _("the copy could not be read back from the disk");
    const std::string_view written(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The four-iterator form stops at the end of the shorter range, so both ends must be reached
    // for a match. A file cut off after 100 bytes leaves differs at its end but expected short of
    // the end of text, and is reported as differing at byte 100.
    const auto [differs, expected] = std::mismatch(written.begin(), written.end(), text.begin(), text.end());
    if (differs != written.end() || expected != text.end())
        return wxString::Format(
            _("the copy read back from the disk differs from what was written at byte %zu"),
            static_cast<std::size_t>(differs - written.begin()));
    // The bytes are known to equal text by now, so skipping the prefix length leaves exactly the
    // cipher text.
    const std::size_t prefix = IterationsPrefixText(copy.m_iterations).size();
    const SecureBytes plain = Decrypt(Utf8Secret(copy.m_keyText), written.substr(prefix), true, false);
    // Without m_plain to compare against, a non-empty decryption is all that is asked for.
    const bool opens =
        copy.m_plain.empty() ? !plain.empty() : ByteView(plain) == std::string_view(copy.m_plain);
    if (!opens)
        return _("the copy read back from the disk does not decrypt to the vault the service sent");
    return wxString();
}

bool Rename(const wxString& from, const wxString& to)
{
    return std::rename(FileSystemPath(from).c_str(), FileSystemPath(to).c_str()) == 0;
}
} // namespace

namespace OfflineCopy
{
bool Enabled(const SettingsStore& settings)
{
    return settings.GetFirst(EnabledKey) != "0";
}

void SetEnabled(SettingsStore& settings, bool enabled)
{
    settings.Replace(EnabledKey, enabled ? "1" : "0");
}

wxString Folder()
{
    return UserDirs::DataHome() + "/brimel/offline";
}

wxString PathFor(const wxString& folder, const wxString& email, std::size_t age)
{
    const wxString name = Sha256Hex(email);
    if (age == 0)
        return folder + "/" + name + ".kvs";
    return wxString::Format("%s/%s.%zu.kvs", folder, name, age);
}

std::vector<Kept> Copies(const wxString& folder, const wxString& email)
{
    std::vector<Kept> copies;
    for (std::size_t age = 0; age < KeptCopies; ++age)
    {
        const wxString path = PathFor(folder, email, age);
        struct stat status
        {
        };
        // A missing age is skipped rather than ending the search, so a gap does not hide the older
        // copies behind it.
        if (::stat(FileSystemPath(path).c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        copies.push_back({path, wxDateTime(static_cast<time_t>(status.st_mtime))});
    }
    return copies;
}

wxString DateText(const wxDateTime& written)
{
    return written.Format("%Y-%m-%d %H:%M");
}

wxString Keep(const wxString& folder, const NewCopy& copy)
{
    const wxString parent = folder.BeforeLast('/');
    if (!UserDirs::MakePrivateDir(parent) || !UserDirs::MakeOwnFolder(folder))
        return wxString::Format(_("the folder %s could not be made private to you"), folder);

    const std::string text = PrefixedText(copy);
    // The copy is checked under a name of its own, so that the kept ones move only for a sound one.
    const wxString newest = PathFor(folder, copy.m_email, 0);
    // Staging in the same folder keeps the later rename within one directory, and Copies does not
    // look for this name.
    const wxString staged = newest + ".new";
    const CheckedWrite written = WriteCheckedFile(
        staged, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
        [&](const wxString& writtenPath) { return CheckWrittenCopy(writtenPath, copy, text); });
    if (!written.m_written)
        return written.m_problem.empty() ? wxString::Format(_("the copy could not be written to %s"), folder)
                                         : written.m_problem;

    const wxString oldest = PathFor(folder, copy.m_email, KeptCopies - 1);
    if (RegularFileExists(oldest))
        std::remove(FileSystemPath(oldest).c_str());
    // Runs from the oldest down so that each target has already been vacated: with five kept, .3
    // moves to .4, .2 to .3, .1 to .2 and the newest to .1. Going upwards would carry the newest
    // over every older copy.
    for (std::size_t age = KeptCopies - 1; age > 0; --age)
    {
        const wxString older = PathFor(folder, copy.m_email, age - 1);
        if (RegularFileExists(older))
            Rename(older, PathFor(folder, copy.m_email, age));
    }
    if (!Rename(staged, newest))
    {
        std::remove(FileSystemPath(staged).c_str());
        return wxString::Format(_("the copy could not be moved into place in %s"), folder);
    }
    return wxString();
}
} // namespace OfflineCopy
