/*
 * Runs the watchdogs: each message names an attempt, and its worker stays blocked in
 * RequestState::Watch until the attempt ends, its time runs out or the table is stopped.
 */
#include "messaging/ThreadTimeout.h"

#include "ground/Diagnostics.h"

// The table is borrowed and must outlive the workers.
ThreadTimeout::ThreadTimeout(RequestState& state) : Threads("threadtimeout"), m_state(state) {}

ThreadTimeout::~ThreadTimeout()
{
    StopWorkers();
}

bool ThreadTimeout::ProcessMsg(wxEVENT& message)
{
    wxString command = message.GetString("cmd");
    if (command == "exit")
        return false;
    if (command != "timeoutrequest")
        Error(false, wxString::Format("ThreadTimeout::ProcessMsg invalid cmd=%s", command));
    long timeout = message.GetLong("timeout");
    long cancelId = message.GetLong("cancelid");
    long handle = message.GetLong("handle");
    m_state.Watch(cancelId, handle, std::chrono::seconds(timeout));
    return true;
}
