#include "session/OfflineCopy.h"

#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "crypto/Sha2.h"
#include "ground/Diagnostics.h"
#include "ground/FileHelpers.h"
#include "platform/UserDirs.h"
#include "vault/LocalData.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <wx/intl.h>

namespace
{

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

// Held while a process stages a copy and moves the kept ones along, so that log-ins of several
// processes at once take turns. Every wait has a deadline.
class FolderLock
{
  public:
    explicit FolderLock(const wxString& folder)
    {
        const std::string name = FileSystemPath(folder + "/copies.lock");
        m_fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0)
        {
            m_error = errno;
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + LockDeadline;
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
        {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > deadline)
            {
                m_error = errno;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_held = true;
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool Held() const { return m_held; }
    int Cause() const { return m_error; }

  private:
    static constexpr std::chrono::seconds LockDeadline{30};
    int m_fd = -1;
    int m_error = 0;
    bool m_held = false;
};

// Each kept copy takes the next older name; every name stays present throughout (the older name is
// linked over the next), so a crash leaves at most one copy twice, never a gap.
void MoveKeptCopiesAlong(const wxString& folder, const wxString& email)
{
    for (std::size_t age = OfflineCopy::KeptCopies - 1; age > 0; --age)
    {
        const wxString older = OfflineCopy::PathFor(folder, email, age - 1);
        if (!RegularFileExists(older))
            continue;
        const int error = LinkOver(older, OfflineCopy::PathFor(folder, email, age));
        Error(error == 0, wxString::Format("OfflineCopy::Keep() could not move a copy along path=%s cause=%s",
                                           older, SystemErrorText(error)));
    }
}
} // namespace

namespace OfflineCopy
{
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

    const FolderLock lock(folder);
    if (!lock.Held())
        return wxString::Format(_("the folder %s could not be locked: %s"), folder,
                                SystemErrorText(lock.Cause()));

    const std::string text = PrefixedText(copy);
    // The new copy is written without a name and checked; only then do the kept ones move along, and
    // it takes the newest's name last.
    const wxString newest = PathFor(folder, copy.m_email, 0);
    const CheckedWrite written = WriteCheckedFile(
        newest, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
        [&](const wxString& writtenPath) { return CheckWrittenCopy(writtenPath, copy, text); },
        [&] { MoveKeptCopiesAlong(folder, copy.m_email); });
    if (!written.m_problem.empty())
        return written.m_problem;
    if (!written.m_written)
        return wxString::Format(_("the copy could not be written to %s: %s"), folder,
                                SystemErrorText(written.m_error));
    return wxString();
}
} // namespace OfflineCopy
