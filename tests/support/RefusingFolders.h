#pragma once

#include "ground/FileHelpers.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <wx/string.h>

// Folders whose disk refuses a write as a real one does, each already holding an earlier file.
// As root (where permissions do not stop a write) they are small file systems mounted in a mount
// namespace of this test program's own, which nobody else on the machine sees and which the programs
// it starts inherit: a read-only one ("Read-only file system") and a full one ("No space left on
// device"). Otherwise the read-only folder is one without write permission ("Permission denied") and
// the full disk is the file size limit ("File too large"), which the started programs inherit too;
// so is the full disk for root where no mount namespace may be made, and a read-only folder cannot
// be had there (PossibleKinds).
class RefusingFolder
{
  public:
    enum class Kind
    {
        ReadOnly,
        Full
    };

    // The kinds this machine can make: root can be refused only by a file system of its own, and
    // where no mount namespace may be made (inside a chroot) no read-only one can be had (said once).
    static std::vector<Kind> PossibleKinds()
    {
        if (!Root() || PrivateMounts())
            return {Kind::ReadOnly, Kind::Full};
        static const bool said =
            std::fputs("No mount namespace here: the read-only folder cannot refuse root and is left out.\n",
                       stderr) >= 0;
        (void)said;
        return {Kind::Full};
    }

    // Makes the folder `path` (which must not exist) with `earlierName` holding `earlier`.
    RefusingFolder(Kind kind, const wxString& path, const std::string& earlierName,
                   const std::string& earlier)
        : m_kind(kind), m_path(FileSystemPath(path)), m_mounts(Root() && PrivateMounts())
    {
        m_ready = ::mkdir(m_path.c_str(), 0700) == 0 && (!m_mounts || Mount("size=64k", 0));
        m_ready = m_ready && Earlier(earlierName, earlier);
        if (kind == Kind::ReadOnly)
            m_ready = m_ready && (m_mounts ? Mount(nullptr, MS_REMOUNT | MS_RDONLY)
                                           : !Root() && ::chmod(m_path.c_str(), 0500) == 0);
        else if (m_mounts)
            m_ready = m_ready && Filled();
        else
            m_limit = std::make_unique<FileSizeLimit>(64);
        EXPECT_TRUE(m_ready) << "cannot make the refusing folder " << m_path;
    }
    ~RefusingFolder()
    {
        m_limit.reset();
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
        ::chmod(m_path.c_str(), 0700);
    }
    RefusingFolder(const RefusingFolder&) = delete;
    RefusingFolder& operator=(const RefusingFolder&) = delete;

    bool Ready() const { return m_ready; }

    // The system's words for the refusal.
    wxString Cause() const
    {
        if (m_kind == Kind::ReadOnly)
            return SystemErrorText(m_mounts ? EROFS : EACCES);
        return SystemErrorText(m_mounts ? ENOSPC : EFBIG);
    }

  private:
    static bool Root() { return ::geteuid() == 0; }

    static bool PrivateMounts()
    {
        static const bool done =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return done;
    }

    bool Mount(const char* options, unsigned long flags)
    {
        const bool mounted = ::mount("tmpfs", m_path.c_str(), "tmpfs", flags, options) == 0;
        m_mounted = m_mounted || mounted;
        return mounted && ((flags & MS_RDONLY) != 0 || ::chmod(m_path.c_str(), 0700) == 0);
    }

    bool Earlier(const std::string& name, const std::string& text) const
    {
        return WriteBufferToFile(wxString::FromUTF8(m_path + "/" + name),
                                 reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }

    // Fills the small file system to the last block.
    bool Filled() const
    {
        const int fd = ::open((m_path + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0)
        {
        }
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }

    Kind m_kind;
    std::string m_path;
    bool m_mounts; // the folder is a small file system of its own
    bool m_ready = false;
    bool m_mounted = false;
    std::unique_ptr<FileSizeLimit> m_limit;
};
