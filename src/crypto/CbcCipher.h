#pragma once

#include <string>
#include <string_view>

#include "platform/SecureBytes.h"

// AES-256-CBC with raw key bytes and the CBC text form: "!", base64 of the 16-byte IV, "|", base64 of
// the cipher bytes (PKCS #7 padding). Every failure is told to ReportFailure (ground/FailureReports.h):
// a failed decrypt with the cipher text and the error code, a failed encrypt with the code alone, never
// the plain text. The program's notifier decides what the person sees.

struct CbcResult
{
    SecureBytes plain; // the plain bytes; empty on failure
    std::string error; // empty on success, else one of the "cbc_error_dec..." codes
};

// Decrypts a CBC text form. An empty key or empty data gives an empty result with no error and no
// report. Error codes: "cbc_error_dec1" (no leading "!"), "cbc_error_dec2" (no "|"),
// "cbc_error_dec3" (IV or cipher bytes decode to nothing, or the IV to fewer than 16 bytes),
// "cbc_error_dec4:" + cipher message (bad length; also a key other than 32 bytes, "Incorrect key
// length"), "cbc_error_dec4.5" (pad byte above 16 or above the length), "cbc_error_dec5" (nothing
// left after the padding).
CbcResult DecryptCbc(const SecureBytes& key, std::string_view data);

// Encrypts `plain` with a fresh IV (MakeIv) into the CBC text form. An empty key or empty plain text
// gives the empty text with no error and no report. Failures ("cbc_error_enc1:" + cipher message,
// which includes a key other than 32 bytes, "cbc_error_enc2") give the empty text.
std::string EncryptCbc(std::string_view plain, const SecureBytes& key);
