/*
 * Remembers a key text only as a keyed digest under a random salt, and later tests a candidate by
 * computing its digest under the same salt. Make must succeed before Matches can return true.
 */
#include "crypto/KeyCheck.h"

#include "platform/SecureBytes.h"
#include "platform/SecureRandom.h"

#include <cryptopp/hmac.h>
#include <cryptopp/misc.h>
#include <cryptopp/sha.h>

namespace
{
using Digest = std::array<unsigned char, 32>;

Digest Mac(const std::array<unsigned char, 32>& salt, std::string_view keyText)
{
    Digest digest{};
    CryptoPP::HMAC<CryptoPP::SHA256> mac(salt.data(), salt.size());
    mac.Update(reinterpret_cast<const CryptoPP::byte*>(keyText.data()), keyText.size());
    mac.Final(digest.data());
    return digest;
}
} // namespace

bool KeyCheck::Make(std::string_view keyText)
{
    Clear();
    if (!FillSecureRandom(m_salt.data(), m_salt.size()))
    {
        Clear();
        return false;
    }
    m_digest = Mac(m_salt, keyText);
    // Set last, so the check counts as made only once salt and digest belong together.
    m_made = true;
    return true;
}

bool KeyCheck::Matches(std::string_view keyText) const
{
    if (!m_made)
        return false;
    Digest digest = Mac(m_salt, keyText);
    const bool same = CryptoPP::VerifyBufsEqual(digest.data(), m_digest.data(), digest.size());
    // The candidate's digest is wiped as well, since for the right key it equals the stored one.
    WipeBytes(digest.data(), digest.size());
    return same;
}

void KeyCheck::Clear()
{
    WipeBytes(m_salt.data(), m_salt.size());
    WipeBytes(m_digest.data(), m_digest.size());
    m_made = false;
}
