#pragma once

#include <functional>
#include <string>
#include <string_view>

// Failures that the cipher and the vault parsers meet and that the person may need to hear of. Core
// code only states the facts here; what is shown, and how often, is decided by the notifier the
// program installs at start-up (the session layer's FailureNotices). Without one, nothing is shown.

enum class FailureKind
{
    Decrypt, // a CBC text could not be decrypted
    Encrypt, // a value could not be encrypted
    Parse,   // a vault document could not be read
};

struct FailureFacts
{
    FailureKind kind = FailureKind::Parse;
    std::string_view data; // Decrypt: the cipher text that failed; never plain text
    std::string_view code; // Decrypt, Encrypt: the error code ("cbc_error_...")
};

// Tells the installed notifier of a failure. Called on the thread that met it.
void ReportFailure(const FailureFacts& facts);

namespace FailureReports
{
using Notifier = std::function<void(const FailureFacts& facts)>;

// Installs `notifier` (null removes it) and returns the previous one.
Notifier SetNotifier(Notifier notifier);
} // namespace FailureReports
