/*
 * Produces random values and the derived secrets of an account. Most results are hexadecimal text,
 * so they can be stored and sent as they are; a failing system generator surfaces as a Crypto++
 * exception.
 */
#include "Secrets.h"

#include "crypto/Codings.h"
#include "crypto/Sha2.h"
#include "vault/YubikeyOffline.h"

#include <cryptopp/osrng.h>
#include <cryptopp/pwdbased.h>
#include <cryptopp/sha.h>

#include <cctype>
#include <cstdlib>
#include <vector>

namespace
{
// The count is not part of the verifier text, so changing it makes verifiers that are already
// stored stop matching.
constexpr unsigned verifierRounds = 2000;
}

std::string RandomHex(std::size_t bytes)
{
    std::vector<CryptoPP::byte> buffer(bytes);
    CryptoPP::OS_GenerateRandomBlock(false, buffer.data(), buffer.size());
    return bin2hex(std::string_view(reinterpret_cast<const char*>(buffer.data()), buffer.size()));
}

SecureString RandomKeyText()
{
    static const char digits[] = "0123456789abcdef";
    SecureBytes bytes(32);
    CryptoPP::OS_GenerateRandomBlock(false, bytes.data(), bytes.size());
    SecureString text;
    for (unsigned char byte : bytes)
    {
        // High half first: 0xA7 gives "a7". The digits go straight into the SecureString, without
        // a plain string in between.
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

std::size_t RandomBelow(std::size_t bound)
{
    std::uint64_t value = 0;
    CryptoPP::OS_GenerateRandomBlock(false, reinterpret_cast<CryptoPP::byte*>(&value), sizeof value);
    return static_cast<std::size_t>(value % bound);
}

std::string LoginVerifier(std::string_view loginHash, std::string_view saltHex)
{
    // The salt is decoded to bytes, while the login hash goes in as the text it is.
    const SecureBytes salt = LibraryHexDecode(saltHex);
    CryptoPP::byte derived[32];
    CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA256> pbkdf2;
    pbkdf2.DeriveKey(derived, sizeof derived, 0, reinterpret_cast<const CryptoPP::byte*>(loginHash.data()),
                     loginHash.size(), salt.data(), salt.size(), verifierRounds);
    return bin2hex(std::string_view(reinterpret_cast<const char*>(derived), sizeof derived));
}

bool SameSecret(std::string_view a, std::string_view b)
{
    // Differences are only ever added with OR, so a later match cannot cancel one. The loop runs
    // over all of `a` and reads 0 past the end of `b`; a length mismatch already counts as a
    // difference.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
    return difference == 0;
}

std::string YubikeyConstant()
{
    return YubikeyOfflineConstant().utf8_string();
}

std::string YubikeyPasswordHash(const std::string& identity, const std::string& constant)
{
    return YubikeyOfflineKey(wxString::FromUTF8(identity), wxString::FromUTF8(constant)).utf8_string();
}
