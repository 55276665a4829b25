#include "FuzzLocalHost.h"
#include "FuzzTarget.h"

// A local data file (an export, the browser extension's copy or a typed second-factor copy) read
// with the fixed key: the "iterations=" prefixes, the outer decryption, the blob copy's "ENCU"
// check and the typed copies with their dialogs and verify reply.
BRIMEL_FUZZ_TARGET(local_data)
{
    FuzzLocalHost(FuzzScratchFile("local.xml", input)).Read();
}
