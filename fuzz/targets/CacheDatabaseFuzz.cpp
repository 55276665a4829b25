#include "FuzzLocalHost.h"
#include "FuzzTarget.h"

#include <cstdio>

// The browser extension's SQLite cache as a damaged or hostile database file, read through the
// whole local data path. Whatever SQLite leaves beside the file (journal, WAL) goes with it.
BRIMEL_FUZZ_TARGET(cache_database)
{
    const wxString path = FuzzScratchFile("cache.db", input);
    FuzzLocalHost(path).Read();
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        std::remove((path + suffix).utf8_string().c_str());
}
