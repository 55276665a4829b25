#pragma once

#include <array>
#include <string_view>

// Tells whether a key text is the one seen before without keeping it: an HMAC-SHA-256 of the key
// text under a random salt drawn for this check alone. A locked vault keeps one so that unlocking can
// tell a wrong master password at once, without the key and without the service.
class KeyCheck
{
  public:
    // An empty check, which matches nothing.
    KeyCheck() = default;

    // A check of `keyText` under a fresh salt from the system's secure generator. False (and the
    // check left empty) when the generator fails.
    bool Make(std::string_view keyText);

    // Whether `keyText` is the key text the check was made of (compared in constant time).
    bool Matches(std::string_view keyText) const;

    bool Empty() const { return !m_made; }
    void Clear();

  private:
    std::array<unsigned char, 32> m_salt{};
    std::array<unsigned char, 32> m_digest{};
    bool m_made = false;
};
