/*
 * Detects a tracer through the kernel's TracerPid field, where 0 means none, and stops in it with
 * a signal.
 */
#include "platform/Debugger.h"

#include <csignal>
#include <fstream>
#include <string>

bool IsDebuggerAttached()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("TracerPid:", 0) == 0)
            return std::stol(line.substr(10)) != 0;
    }
    return false;
}

void BreakIntoDebugger()
{
    // Without a tracer, SIGTRAP's default action ends the process.
    std::raise(SIGTRAP);
}
