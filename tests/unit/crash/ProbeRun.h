#pragma once

#include "platform/Process.h"
#include "support/FileText.h"

#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A test's "info" service on 127.0.0.1: it keeps the form fields of every report posted to it.
class ReportServer
{
  public:
    struct Received
    {
        std::string command;
        std::string data;
        std::string requestId;
    };

    ReportServer();
    ~ReportServer();
    std::string Address() const; // "127.0.0.1:PORT"
    std::vector<Received> Reports() const;

  private:
    httplib::Server m_server;
    int m_port = -1;
    std::thread m_thread;
    mutable std::mutex m_lock;
    std::vector<Received> m_reports;
};

// One run of the crash probe in a fresh temporary folder, followed to its very end (a restarted
// probe keeps the process id of the one that crashed).
struct ProbeRun
{
    std::string folder; // the probe's TMPDIR
    Process::Outcome outcome;
    std::vector<std::string> runs;     // the probe's "run ..." lines: one per start that went on
    std::vector<std::string> messages; // "caption|text" of every message box, line feeds as "\n"
    bool finished = false;
    std::string errors; // what the probe wrote to standard error

    std::string DumpPath() const { return folder + "/kv.dmp"; }
};

ProbeRun RunProbe(const std::string& crash, const std::string& server,
                  const std::vector<std::string>& arguments = {},
                  const std::vector<std::string>& environment = {},
                  const std::string& folder = std::string());
