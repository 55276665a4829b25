#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

// While alive, no file of this process can grow past `bytes`: a write beyond fails as on a full disk
// (SIGXFSZ ignored), so that a test can interrupt a save part way.
class FileSizeLimit
{
  public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_set = ::getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        EXPECT_TRUE(m_set) << "cannot read the file size limit";
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = m_saved;
        small.rlim_cur = bytes;
        m_set = m_set && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
        EXPECT_TRUE(m_set) << "cannot set the file size limit";
    }
    ~FileSizeLimit()
    {
        if (m_set)
            ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit stands; a test without it proves nothing.
    bool Set() const { return m_set; }

  private:
    struct rlimit m_saved
    {
    };
    void (*m_previousHandler)(int) = SIG_DFL;
    bool m_set = false;
};
