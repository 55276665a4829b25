#pragma once

// A core dump of this program would hold the master password and the decrypted vault: both programs
// turn core dumps off before they read anything. The program's own crash dump (kv.dmp) holds no
// secrets and is written by the crash handler regardless.
namespace CoreDumps
{
// Sets the core file size limit to 0 (soft and hard) and marks the process not dumpable, which also
// keeps other processes of the same user from reading its memory. True when both took effect.
bool Disable();
} // namespace CoreDumps
