/*
 * Runs a dbus-daemon for the tests and steers the process to it through environment variables. The
 * constructor fills a fresh folder into the configuration template, writes the result there,
 * starts the daemon on it and keeps the first line it prints as the address. That address decides
 * whether the bus counts as started. TestHome::Enter must have run before, since the folder is
 * made below its root.
 */
#include "support/PrivateBus.h"

#include "support/ProgramRunner.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

namespace
{
// Everyone may own any name and talk to anyone; there are no service folders, so nothing is ever
// started on behalf of a caller.
const char* const Configuration =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@FOLDER@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
} // namespace

PrivateBus::PrivateBus()
{
    const std::string folder = TestHome::NewFolder("bus").ToStdString();
    std::string configuration = Configuration;
    // 8 is the length of "@FOLDER@"; a placeholder of another length needs another count.
    configuration.replace(configuration.find("@FOLDER@"), 8, folder);
    const std::string path = folder + "/bus.conf";
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the daemon reads it.
    std::ofstream(path) << configuration;
    m_daemon =
        std::make_unique<ProgramRunner>(std::vector<std::string>{"dbus-daemon", "--config-file=" + path,
                                                                 "--nofork", "--nosyslog", "--print-address"},
                                        ProgramOptions().SearchPath());
    // Waits up to 30 seconds; an empty line means no bus.
    m_address = m_daemon->FirstLine(std::chrono::seconds(30));
    if (m_address.empty())
        ADD_FAILURE() << "dbus-daemon (Debian package dbus-daemon) did not start a private bus";
}

PrivateBus::~PrivateBus()
{
    if (m_daemon)
        m_daemon->Stop(SIGTERM, std::chrono::seconds(10));
}

void PrivateBus::UseForSessionAndSystem() const
{
    ::setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.c_str(), 1);
    ::unsetenv("XDG_SESSION_ID");
}

std::unique_ptr<PrivateBus> PrivateBus::InUseOrNone(bool bus, const std::string& folder)
{
    if (!bus)
    {
        // Unset variables would let a D-Bus library fall back to its default addresses; a path
        // without a socket makes connecting fail instead.
        const std::string nowhere = "unix:path=" + folder + "/no-bus-here";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", nowhere.c_str(), 1);
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", nowhere.c_str(), 1);
        return nullptr;
    }
    auto started = std::make_unique<PrivateBus>();
    if (started->Started())
        started->UseForSessionAndSystem();
    // A bus that did not start is returned too, with the environment unchanged, so non-null alone
    // does not mean running.
    return started;
}
