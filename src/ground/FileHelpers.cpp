#include "ground/FileHelpers.h"

#include "ground/Diagnostics.h"
#include "platform/DescriptorIo.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <wx/log.h>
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

std::atomic<bool>& UnnamedAllowed()
{
    static std::atomic<bool> allowed{true};
    return allowed;
}

// A name of ours nobody has used: the process id tells the cleaner whether its writer lives, the
// counter and the clock keep names of one process apart (also after a restart under the same id).
std::string NewTemporaryName(const std::string& folder)
{
    static std::atomic<unsigned long> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return folder + "/" + TemporaryPrefix + std::to_string(::getpid()) + "-" + std::to_string(++counter) +
           "-" + std::to_string(static_cast<unsigned long long>(now) % 1000000007ull);
}

std::string DescriptorPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// The error number of the call that just failed; never 0, so that a failure is never told as none.
int LastError()
{
    return errno != 0 ? errno : EIO;
}

// The new file while it is written and checked: without a name (`m_name` empty, read through /proc),
// or under a temporary name of ours. Its writer holds a lock on it, which tells the cleaners of
// other processes that it is in use.
class NewFile
{
  public:
    NewFile(const std::string& folder) : m_folder(folder)
    {
        if (UnnamedAllowed())
        {
            m_fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
            if (m_fd >= 0 && ::access(DescriptorPath(m_fd).c_str(), F_OK) != 0)
            {
                // Without /proc the file could be neither checked nor linked.
                ::close(m_fd);
                m_fd = -1;
                errno = EOPNOTSUPP;
            }
            if (m_fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
            {
                Locked();
                return;
            }
        }
        for (int attempt = 0; attempt < 10 && m_fd < 0; ++attempt)
        {
            m_name = NewTemporaryName(folder);
            // Created exclusively: never through a link, never over another file.
            m_fd = ::open(m_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        if (m_fd < 0)
            m_name.clear();
        Locked();
    }
    ~NewFile()
    {
        if (!m_name.empty())
            ::unlink(m_name.c_str());
        if (m_fd >= 0)
            ::close(m_fd);
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    int Descriptor() const { return m_fd; }
    std::string ReadPath() const { return m_name.empty() ? DescriptorPath(m_fd) : m_name; }

    // Gives a file without a name a temporary one of ours, for the rename; 0 or the error number.
    int Named()
    {
        for (int attempt = 0; attempt < 10 && m_name.empty(); ++attempt)
        {
            const std::string name = NewTemporaryName(m_folder);
            if (::linkat(AT_FDCWD, DescriptorPath(m_fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
                0)
                m_name = name;
            else if (errno != EEXIST)
                return LastError();
        }
        return m_name.empty() ? EEXIST : 0;
    }

    // Renames the file over `target`; 0 or the error number.
    int Replace(const std::string& target)
    {
        if (::rename(m_name.c_str(), target.c_str()) != 0)
            return LastError();
        m_name.clear();
        return 0;
    }

  private:
    void Locked()
    {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX | LOCK_NB);
        else
            m_error = LastError();
    }

  public:
    int m_error = 0;

  private:
    std::string m_folder;
    std::string m_name;
    int m_fd = -1;
};

CheckedWrite Failed(int error)
{
    CheckedWrite outcome;
    outcome.m_error = error;
    return outcome;
}

// A process id that runs, or that the system does not let us ask about.
bool ProcessAlive(long pid)
{
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH);
}

// The writer's process id in a name of ours, or 0 when the name is not one of ours.
long WriterOf(const char* name)
{
    const std::string_view text(name);
    const std::string_view prefix(TemporaryPrefix);
    if (!text.starts_with(prefix))
        return 0;
    char* end = nullptr;
    const long pid = std::strtol(name + prefix.size(), &end, 10);
    return end != name + prefix.size() && *end == '-' ? pid : 0;
}
} // namespace

void SetAfterWriteHookForTests(std::function<void(const std::string& writtenPath)> hook)
{
    AfterWriteHook() = std::move(hook);
}

void SetUnnamedFilesForTests(bool allowed)
{
    UnnamedAllowed() = allowed;
}

wxString SystemErrorText(int error)
{
    return wxSysErrorMsgStr(static_cast<unsigned long>(error));
}

void RemoveStaleTemporaries(const wxString& folderPath)
{
    DIR* dir = ::opendir(FileSystemPath(folderPath).c_str());
    if (dir == nullptr)
        return;
    const int folder = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir))
    {
        const long pid = WriterOf(entry->d_name);
        // A writer of another process that still runs may be about to take the file's lock.
        if (pid == 0 || (pid != ::getpid() && ProcessAlive(pid)))
            continue;
        struct stat status
        {
        };
        if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != ::geteuid())
            continue;
        const int fd = ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // The lock is free only when no writer holds the file open, in whatever process.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folder, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

bool WriteBufferToFile(const wxString& path, const unsigned char* bytes, std::size_t length)
{
    // An empty check skips the read-back, so only the write itself decides the result.
    return WriteCheckedFile(path, bytes, length, WrittenFileCheck()).m_written;
}

CheckedWrite WriteCheckedFile(const wxString& path, const unsigned char* bytes, std::size_t length,
                              const WrittenFileCheck& check, const BeforeReplacing& beforeReplacing)
{
    const std::string target = FileSystemPath(path);
    const std::string folder = FolderOf(target);
    RemoveStaleTemporaries(PathFromFileSystem(folder.c_str()));
    NewFile file(folder);
    if (file.Descriptor() < 0)
    {
        Error(false, wxString::Format("WriteBufferToFile() : Method1 failed to open file path=%s cause=%s",
                                      path, SystemErrorText(file.m_error)));
        return Failed(file.m_error);
    }
    ::fchmod(file.Descriptor(), 0600);

    errno = 0;
    std::size_t written = length == 0 ? 0 : WriteFully(file.Descriptor(), bytes, length);
    if (written < length)
    {
        const int error = LastError();
        Error(false, wxString::Format("WriteBufferToFile() : Method1 failed to write file bytespassed=%lld "
                                      "byteswritten=%lld path=%s cause=%s",
                                      static_cast<long long>(length), static_cast<long long>(written), path,
                                      SystemErrorText(error)));
        return Failed(error);
    }

    int error = ::fsync(file.Descriptor()) == 0 ? 0 : LastError();
    if (error == 0 && AfterWriteHook())
        AfterWriteHook()(file.ReadPath());
    if (error == 0 && check)
    {
        CheckedWrite outcome;
        outcome.m_problem = check(PathFromFileSystem(file.ReadPath().c_str()));
        if (!outcome.m_problem.empty())
            return outcome;
    }
    if (error == 0)
        error = file.Named();
    if (error == 0 && beforeReplacing)
    {
        // What comes next relies on the new file: it must be on disk before anything moves.
        SyncFolder(folder);
        beforeReplacing();
    }
    if (error == 0)
        error = file.Replace(target);
    if (error != 0)
    {
        Error(false, wxString::Format("WriteBufferToFile() : Method1 failed to replace file path=%s cause=%s",
                                      path, SystemErrorText(error)));
        return Failed(error);
    }
    SyncFolder(folder);
    CheckedWrite outcome;
    outcome.m_written = true;
    return outcome;
}

int LinkOver(const wxString& from, const wxString& to)
{
    const std::string source = FileSystemPath(from);
    const std::string target = FileSystemPath(to);
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        const std::string name = NewTemporaryName(FolderOf(target));
        if (::link(source.c_str(), name.c_str()) == 0)
        {
            if (::rename(name.c_str(), target.c_str()) == 0)
            {
                // Where `to` already was a name of the same file, rename does nothing and our name stays.
                ::unlink(name.c_str());
                return 0;
            }
            const int error = LastError();
            ::unlink(name.c_str());
            return error;
        }
        if (errno == EEXIST)
            continue;
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
            return LastError();
        break;
    }
    // A file system without hard links: the older name goes for an instant.
    return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : LastError();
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
