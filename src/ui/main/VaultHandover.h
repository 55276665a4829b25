#pragma once

#include "platform/SecureBytes.h"

#include <memory>

// The open window hands the vault document to the main window in "opendone" as long "xmldata": the
// address of a heap SecureBytes (UTF-8, ending at its first zero byte). The main window takes it
// back with TakeVaultData and owns it from then on; it is wiped when freed.
inline long HandOverVaultData(SecureBytes data)
{
    return reinterpret_cast<long>(new SecureBytes(std::move(data)));
}

inline std::unique_ptr<SecureBytes> TakeVaultData(long address)
{
    return std::unique_ptr<SecureBytes>(reinterpret_cast<SecureBytes*>(address));
}
