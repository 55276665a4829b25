#pragma once

#include "ground/FailureReports.h"

// What the person is told of the failures that the cipher and the parsers report (ReportFailure),
// through the installed prompts:
// - a failed decrypt, once a run: "Korvatin, FAILED TO DECRYPT", the start of the cipher text as one
//   line and the error code;
// - a failed encrypt, once a run: "Korvatin, FAILED TO ENCRYPT", "userdata:" and the code (never the
//   plain text); under a debugger it stops there instead;
// - a vault document that could not be read, every time: "Your data could not be successfully parsed."
// Once a run keeps a vault full of undecryptable values from burying the person under message boxes.
namespace FailureNotices
{
// Installs Show as the failure notifier. The window program, brimel-cli and the test programs call it
// at start-up, before anything is decrypted or parsed.
void Install();

// Shows what `facts` call for, as described above.
void Show(const FailureFacts& facts);

// Tests only: forgets that the once-a-run messages were shown.
void ResetForTests();
} // namespace FailureNotices
