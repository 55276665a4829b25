/*
 * Reads and replaces whole files through POSIX descriptors. Both write functions share one path:
 * temporary sibling, full write, fsync, close, optional check, rename, folder sync. The order
 * matters, since the target changes only at the rename. Reading judges the opened descriptor
 * rather than the path, then fills a buffer that reaches the caller only when complete. Paths go
 * through one pair of conversions, so names that are not UTF-8 stay usable.
 */
#include "ground/FileHelpers.h"

#include "ground/Diagnostics.h"
#include "platform/DescriptorIo.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <wx/strconv.h>

namespace
{
// With no slash the folder is ".", "/a" gives "/", and "/tmp/a" gives "/tmp".
std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The rename is only durable once the folder entry is on disk too.
void SyncFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

std::function<void(const std::string&)>& AfterWriteHook()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}
} // namespace

void SetAfterWriteHookForTests(std::function<void(const std::string& writtenPath)> hook)
{
    AfterWriteHook() = std::move(hook);
}

bool WriteBufferToFile(const wxString& path, const unsigned char* bytes, std::size_t length)
{
    // An empty check skips the read-back, so only the write itself decides the result.
    return WriteCheckedFile(path, bytes, length, WrittenFileCheck()).m_written;
}

CheckedWrite WriteCheckedFile(const wxString& path, const unsigned char* bytes, std::size_t length,
                              const WrittenFileCheck& check)
{
    const std::string target = FileSystemPath(path);
    // Beside the target, because rename cannot cross file systems. mkostemp fills in the X's in
    // place, so this string then names the real file.
    std::string temporary = target + ".XXXXXX";
    // mkostemp creates the file exclusively (never through a link) with mode 0600.
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
    {
        Error(false, wxString::Format("WriteBufferToFile() : Method1 failed to open file path=%s", path));
        return CheckedWrite();
    }
    ::fchmod(fd, 0600);

    std::size_t written = length == 0 ? 0 : WriteFully(fd, bytes, length);
    if (written < length)
    {
        ::close(fd);
        ::unlink(temporary.c_str());
        Error(false, wxString::Format("WriteBufferToFile() : Method1 failed to write file bytespassed=%lld "
                                      "byteswritten=%lld path=%s",
                                      static_cast<long long>(length), static_cast<long long>(written), path));
        return CheckedWrite();
    }

    // The data must be on disk before the rename, or a power cut could leave the target's name on
    // an incomplete file.
    bool flushed = ::fsync(fd) == 0;
    // close stands first so that it runs even when fsync failed; its own failure also counts.
    flushed = ::close(fd) == 0 && flushed;
    if (flushed && AfterWriteHook())
        AfterWriteHook()(temporary);
    CheckedWrite outcome;
    if (flushed && check)
    {
        outcome.m_problem = check(PathFromFileSystem(temporary.c_str()));
        // A failed check is not reported here; the caller gets the text in m_problem.
        if (!outcome.m_problem.empty())
        {
            ::unlink(temporary.c_str());
            return outcome;
        }
    }
    // An unflushed file never reaches the rename, because the first test short-circuits.
    if (!flushed || ::rename(temporary.c_str(), target.c_str()) != 0)
    {
        ::unlink(temporary.c_str());
        Error(false, wxString::Format("WriteBufferToFile() : Method1 failed to replace file path=%s", path));
        return CheckedWrite();
    }
    SyncFolder(FolderOf(target));
    outcome.m_written = true;
    return outcome;
}

FileRead ReadFileWithCause(const wxString& path, SecureBytes& bytes, std::size_t limit)
{
    bytes.clear();
    const std::string name = FileSystemPath(path);
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    // ENOTDIR means that a part of the path before the name is not a folder, so nothing can stand
    // there.
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR))
    {
        Error(false, wxString::Format("ReadFileToBuffer() : file does not exist file=%s", path));
        return FileRead::Missing;
    }
    struct stat status
    {
    };
    // A read-only open also succeeds on a folder, hence the S_ISREG test.
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        if (fd >= 0)
            ::close(fd);
        Error(false, wxString::Format("ReadFileToBuffer() : Could not open file=%s", path));
        return FileRead::Unreadable;
    }
    if (status.st_size <= 0)
    {
        ::close(fd);
        Error(false, wxString::Format("ReadFileToBuffer() : Zero file length for file=%s", path));
        return FileRead::Empty;
    }
    // The cast cannot wrap, since sizes of zero or less have returned above; a file of exactly
    // `limit` bytes is accepted.
    if (static_cast<unsigned long long>(status.st_size) > limit)
    {
        ::close(fd);
        Error(false, wxString::Format("ReadFileToBuffer() : File too large size=%lld limit=%llu file=%s",
                                      static_cast<long long>(status.st_size),
                                      static_cast<unsigned long long>(limit), path));
        return FileRead::TooLarge;
    }
    std::size_t length = static_cast<std::size_t>(status.st_size);
    SecureBytes buffer(length);
    // The length is the one fstat gave: a file that shrinks meanwhile comes up short and is
    // Unreadable, and bytes added later are not read.
    std::size_t got = ReadFully(fd, buffer.data(), length);
    ::close(fd);
    if (got < length)
    {
        Error(false, wxString::Format("ReadFileToBuffer() : Could not read file=%s", path));
        return FileRead::Unreadable;
    }
    bytes.swap(buffer);
    return FileRead::Read;
}

bool ReadFileToBuffer(const wxString& path, SecureBytes& bytes)
{
    return ReadFileWithCause(path, bytes) == FileRead::Read;
}

std::string FileSystemPath(const wxString& path)
{
    const wxMBConvUTF8 conversion(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    const wxCharBuffer bytes = path.mb_str(conversion);
    return bytes.data() == nullptr ? std::string() : std::string(bytes.data(), bytes.length());
}

bool RegularFileExists(const wxString& path)
{
    struct stat status
    {
    };
    // stat follows links, so a dangling link gives false.
    return ::stat(FileSystemPath(path).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

wxString PathFromFileSystem(const char* bytes)
{
    // Must use the same mapping as FileSystemPath, or the round trip breaks.
    const wxMBConvUTF8 conversion(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    return wxString(bytes, conversion);
}
