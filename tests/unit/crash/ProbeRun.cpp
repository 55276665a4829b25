/*
 * Runs the crash probe as a real process and collects what it leaves behind, next to a small HTTP
 * server that receives its reports. RunProbe hands the probe its folder, log, crash mode and
 * server address through the environment, waits for the end, and then sorts the log's lines into a
 * ProbeRun. The server must exist before the probe starts, since its port is part of that
 * environment.
 */
#include "ProbeRun.h"

#include "support/TestHome.h"

#include <sstream>

ReportServer::ReportServer()
{
    m_server.Post("/korvatin/api.php",
                  [this](const httplib::Request& request, httplib::Response& response)
                  {
                      // Requests are handled on the server's own threads while the test may be
                      // reading the list.
                      std::lock_guard<std::mutex> guard(m_lock);
                      m_reports.push_back({request.get_param_value("cmd"), request.get_param_value("data"),
                                           request.get_param_value("reqid")});
                      response.set_content("<korvatin rc=\"OK\"/>", "text/xml");
                  });
    // Binding happens here and not in the thread, so the port is known, and Address is valid, once
    // the constructor returns.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
}

ReportServer::~ReportServer()
{
    // Stopping makes the listening call return, so the join can end. A std::thread destroyed while
    // still joinable would terminate the program.
    m_server.stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::string ReportServer::Address() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

std::vector<ReportServer::Received> ReportServer::Reports() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_reports;
}

ProbeRun RunProbe(const std::string& crash, const std::string& server,
                  const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                  const std::string& folder)
{
    ProbeRun run;
    run.folder = folder.empty() ? TestHome::NewFolder("probe").utf8_string() : folder;
    const std::string log = run.folder + "/probe.log";
    const std::string errors = run.folder + "/probe.err";
    std::vector<std::string> argv{"crash_probe"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env{"TMPDIR=" + run.folder, "BRIMEL_PROBE_LOG=" + log,
                                 "BRIMEL_PROBE_STDERR=" + errors, "BRIMEL_PROBE_CRASH=" + crash,
                                 "BRIMEL_PROBE_SERVER=" + server};
    env.insert(env.end(), environment.begin(), environment.end());

    pid_t pid = Process::Start(BRIMEL_CRASH_PROBE, argv, env);
    // Without a process there are no files to read, so the run goes back with its lists empty and
    // finished still false.
    if (pid < 0)
        return run;
    run.outcome = Process::Wait(pid);

    std::istringstream lines(ReadFile(log));
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.rfind("run", 0) == 0)
            run.runs.push_back(line);
        else if (line.rfind("message ", 0) == 0)
            run.messages.push_back(line.substr(8));
        else if (line == "finished")
            run.finished = true;
    }
    run.errors = ReadFile(errors);
    return run;
}
