#include "crypto/CbcCipher.h"

#include "crypto/Codings.h"
#include "crypto/KeySchedules.h"
#include "crypto/RandomSource.h"
#include "crypto/Rijndael.h"
#include "ground/FailureReports.h"

#include <algorithm>
#include <exception>

namespace
{
const std::size_t keySize = 32;
const std::size_t ivSize = 16;

// Runs the cipher in CBC mode over `length` bytes; a failure gives `errorPrefix` and the cipher's message.
std::string RunCbc(bool decrypt, const SecureBytes& key, const unsigned char* iv, const unsigned char* in,
                   unsigned char* out, std::size_t length, const char* errorPrefix)
{
    try
    {
        CRijndael cipherEngine;
        // The key length as the cipher takes it; lengths it does not know stay unknown to it.
        LoadKeySchedule(cipherEngine, key.data(), iv,
                        static_cast<int>(std::min<std::size_t>(key.size(), 64)));
        if (decrypt)
            cipherEngine.Decrypt(in, out, length, CRijndael::ModeCbc);
        else
            cipherEngine.Encrypt(in, out, length, CRijndael::ModeCbc);
    }
    catch (const std::exception& error)
    {
        return std::string(errorPrefix) + error.what();
    }
    return {};
}

std::string DecryptSteps(const SecureBytes& key, std::string_view data, SecureBytes& plain)
{
    if (data[0] != '!')
        return "cbc_error_dec1";
    const std::size_t bar = data.find('|');
    if (bar == std::string_view::npos)
        return "cbc_error_dec2";
    const SecureBytes cipher = Base64Decode(data.substr(bar + 1));
    const SecureBytes iv = Base64Decode(data.substr(1, bar - 1));
    // A short IV would make the cipher set-up read past it.
    if (cipher.empty() || iv.size() < ivSize)
        return "cbc_error_dec3";
    // Only 256-bit keys are in use; a shorter one is never read past its end.
    if (key.size() < keySize)
        return "cbc_error_dec4:Incorrect key length";

    SecureBytes out(cipher.size() + 1, 0);
    std::string error =
        RunCbc(true, key, iv.data(), cipher.data(), out.data(), cipher.size(), "cbc_error_dec4:");
    if (!error.empty())
        return error;

    const std::size_t length = cipher.size();
    const std::size_t pad = out[length - 1];
    if (pad > 16 || pad > length)
        return "cbc_error_dec4.5";
    if (length - pad == 0)
        return "cbc_error_dec5";
    plain.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length - pad));
    return {};
}

std::string EncryptSteps(std::string_view plain, const SecureBytes& key, std::string& cipherText)
{
    const std::array<unsigned char, 16> iv = MakeIv();
    const std::size_t pad = 16 - plain.size() % 16;
    // Room for the padding from the start: growing a wiping buffer copies and wipes it whole.
    SecureBytes padded;
    padded.reserve(plain.size() + pad);
    padded.assign(plain.begin(), plain.end());
    padded.insert(padded.end(), pad, static_cast<unsigned char>(pad));
    if (key.size() < keySize)
        return "cbc_error_enc1:Incorrect key length";

    SecureBytes out(padded.size(), 0);
    std::string error =
        RunCbc(false, key, iv.data(), padded.data(), out.data(), padded.size(), "cbc_error_enc1:");
    if (!error.empty())
        return error;

    const std::string ivText = Base64Encode({reinterpret_cast<const char*>(iv.data()), iv.size()});
    const std::string cipherPart = Base64Encode(ByteView(out));
    if (ivText.empty() || cipherPart.empty())
        return "cbc_error_enc2";
    cipherText = "!" + ivText + "|" + cipherPart;
    return {};
}
} // namespace

CbcResult DecryptCbc(const SecureBytes& key, std::string_view data)
{
    CbcResult result;
    if (key.empty() || data.empty())
        return result;
    result.error = DecryptSteps(key, data, result.plain);
    if (result.error.empty())
        return result;

    result.plain.clear();
    ReportFailure({FailureKind::Decrypt, data, result.error});
    return result;
}

std::string EncryptCbc(std::string_view plain, const SecureBytes& key)
{
    if (key.empty() || plain.empty())
        return {};
    std::string cipherText;
    const std::string error = EncryptSteps(plain, key, cipherText);
    if (error.empty())
        return cipherText;
    // Never the plain text: it may be a password.
    ReportFailure({FailureKind::Encrypt, {}, error});
    return {};
}
