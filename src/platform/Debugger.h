#pragma once

// Whether a debugger (a tracer) is attached to this process, read from /proc/self/status.
bool IsDebuggerAttached();

// Stops in the attached debugger.
void BreakIntoDebugger();
