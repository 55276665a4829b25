/*
 * Derives the vault key from email and password, and the login hash from that key and the
 * password. Both read one shared iteration count, which selects the scheme: a count of 1 means
 * plain SHA-256, other counts PBKDF2. The count must therefore be set before deriving, and be the
 * same for key and login hash.
 */
#include "crypto/KeyDerivation.h"

#include "crypto/Codings.h"
#include "crypto/Pbkdf2.h"
#include "crypto/Sha2.h"
#include "ground/Diagnostics.h"
#include "platform/SecureBytes.h"

#include <atomic>

namespace
{
std::atomic<std::int32_t> iterationCount{500};

const std::size_t keyLength = 32;

// PBKDF2-HMAC-SHA256 over the given bytes, as lower-case key text.
wxString Pbkdf2Hex(std::string_view secret, std::string_view salt, std::uint32_t rounds)
{
    SecureBytes derived(keyLength);
    Pbkdf2HmacSha256(reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                     reinterpret_cast<const unsigned char*>(salt.data()), salt.size(), rounds, derived.data(),
                     derived.size());
    static const char digits[] = "0123456789abcdef";
    SecureString hex;
    hex.reserve(2 * keyLength);
    for (unsigned char byte : derived)
    {
        // High half first, so 32 bytes become 64 digits, the length a key text has.
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 15]);
    }
    return wxString::FromAscii(hex.data(), hex.size());
}

wxString SingleRoundKeyHex(const wxString& email, const wxString& password)
{
    return Sha256Hex(NormaliseEmail(email) + password);
}
} // namespace

std::int32_t IterationCount()
{
    return iterationCount.load();
}

void SetIterationCount(std::int32_t count)
{
    iterationCount.store(count);
}

wxString NormaliseEmail(const wxString& email)
{
    wxString normalised = email.Lower();
    normalised.Replace(" ", "");
    return normalised;
}

wxString DeriveKeyHex(const wxString& email, const wxString& password)
{
    // Read once, so that a change from another thread cannot split the test and the derivation
    // between two counts.
    const std::int32_t count = IterationCount();
    if (count == 1)
        return SingleRoundKeyHex(email, password);

    // A count below 1 would mean about 2^32 rounds (negative counts) or none (0); the derivation stays
    // bounded and says so.
    std::uint32_t rounds = static_cast<std::uint32_t>(count);
    if (count < 1)
    {
        Error(false, wxString::Format("DeriveKeyHex() invalid iteration count=%d", static_cast<int>(count)));
        // This still runs PBKDF2, with one round, so a count of 0 gives a different key from a
        // count of 1.
        rounds = 1;
    }
    const SecureString secret = Utf8Secret(password);
    const SecureString salt = Utf8Secret(email);
    return Pbkdf2Hex(secret, salt, rounds);
}

wxString DeriveLoginHash(const wxString& email, const wxString& keyText, const wxString& password)
{
    // Here the key is derived again from email and password, and `keyText` goes unused.
    if (IterationCount() == 1)
        return Sha256Hex(SingleRoundKeyHex(email, password) + password);

    // The key's 32 bytes, not its 64 digits, are the secret; the password serves as salt for a
    // single round.
    const SecureBytes key = LibraryHexDecode(Utf8Secret(keyText));
    const SecureString salt = Utf8Secret(password);
    return Pbkdf2Hex(ByteView(key), salt, 1);
}
