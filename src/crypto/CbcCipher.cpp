#include "crypto/CbcCipher.h"

#include "crypto/Codings.h"
#include "crypto/KeySchedules.h"
#include "crypto/RandomSource.h"
#include "crypto/Rijndael.h"
#include "ground/TextLine.h"
#include "ground/UserPrompts.h"
#include "platform/Debugger.h"

#include <algorithm>
#include <exception>

#include <wx/intl.h>

namespace
{
// Each kind of failure message is shown at most once a run, so a vault full of undecryptable values
// does not bury the person under message boxes.
bool decryptFailureShown = false;
bool encryptFailureShown = false;

const std::size_t keySize = 32;
const std::size_t ivSize = 16;

// The cipher text as shown in a message: it is base64 text, but a damaged value may hold any bytes.
wxString Printable(std::string_view data)
{
    wxString text = wxString::FromUTF8(data.data(), data.size());
    if (text.empty() && !data.empty())
        text = wxString::From8BitData(data.data(), data.size());
    return text;
}

// The key length as the cipher takes it; lengths it does not know stay unknown to it.
int KeyLengthArgument(const SecureBytes& key)
{
    return static_cast<int>(std::min<std::size_t>(key.size(), 64));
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
    try
    {
        CRijndael cipherEngine;
        LoadKeySchedule(cipherEngine, key.data(), iv.data(), KeyLengthArgument(key));
        cipherEngine.Decrypt(cipher.data(), out.data(), cipher.size(), CRijndael::ModeCbc);
    }
    catch (const std::exception& error)
    {
        return std::string("cbc_error_dec4:") + error.what();
    }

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
    try
    {
        CRijndael cipherEngine;
        LoadKeySchedule(cipherEngine, key.data(), iv.data(), KeyLengthArgument(key));
        cipherEngine.Encrypt(padded.data(), out.data(), padded.size(), CRijndael::ModeCbc);
    }
    catch (const std::exception& error)
    {
        return std::string("cbc_error_enc1:") + error.what();
    }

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
    if (!decryptFailureShown)
    {
        decryptFailureShown = true;
        // The data may be a whole file: a line of it tells which value failed.
        Prompts().MessageBox(OutsideTextLine(Printable(data.substr(0, 200))) + ":" +
                                 wxString::FromUTF8(result.error),
                             _("Korvatin, FAILED TO DECRYPT"), wxOK | wxICON_ERROR);
    }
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

    if (IsDebuggerAttached())
    {
        BreakIntoDebugger();
    }
    else if (!encryptFailureShown)
    {
        encryptFailureShown = true;
        // Never the plain text: it may be a password.
        Prompts().MessageBox("userdata:" + wxString::FromUTF8(error), _("Korvatin, FAILED TO ENCRYPT"),
                             wxOK | wxICON_ERROR);
    }
    return {};
}

namespace CbcCipher
{
void ResetFailureMessagesForTests()
{
    decryptFailureShown = false;
    encryptFailureShown = false;
}
} // namespace CbcCipher
