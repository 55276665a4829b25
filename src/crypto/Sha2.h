#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/string.h>

// The program's own FIPS 180-2 digest: SHA-1, SHA-224, SHA-256, SHA-384 and SHA-512. A short-lived
// value: construct, Init, Update (as often as needed), Final, read DigestText.
class Sha2
{
  public:
    // The SHA_TYPE codes.
    enum Type : std::int32_t
    {
        Sha1 = 1,
        Sha224 = 2,
        Sha256 = 3,
        Sha384 = 4,
        Sha512 = 5
    };

    // Every member zeroed; the type is 0 (none), so Update and Final throw until Init selects one.
    Sha2();
    // Wipes the hash state and the buffered message bytes.
    ~Sha2();
    Sha2(const Sha2&) = default;
    Sha2& operator=(const Sha2&) = default;

    // Selects `type` (SHA-256 unless told otherwise), clears the finished flag and loads the initial
    // hash values. Throws std::runtime_error("Invalid SHA_TYPE type!") for a type outside 1 to 5.
    void Init(std::int32_t type = Sha256);

    // Feeds `length` message bytes; may be called repeatedly. Throws "Invalid SHA_TYPE type!" as Init.
    void Update(const unsigned char* bytes, std::size_t length);

    // Pads, runs the last block(s) and stores the digest as lower-case hexadecimal text; sets the
    // finished flag. Throws "Invalid SHA_TYPE type!" as Init.
    void Final();

    // The lower-case hexadecimal digest after Final (40, 56, 64, 96 or 128 digits); empty before.
    const std::string& DigestText() const { return m_digestText; }
    bool IsFinished() const { return m_finished; }

    // Tests only: forces the type code without loading a state, to show the type check.
    void ForceTypeForTests(std::int32_t type) { m_type = type; }

  private:
    void CheckType() const;
    void Transform(const unsigned char* block);
    std::size_t BlockSize() const;

    std::int32_t m_type = 0;
    std::string m_digestText;
    bool m_finished = false;
    std::uint64_t m_state[8] = {};
    std::uint64_t m_bitCountLow = 0;  // the message length in bits, low 64 bits
    std::uint64_t m_bitCountHigh = 0; // and high 64 bits (128-byte-block variants)
    unsigned char m_block[128] = {};
    std::size_t m_blockUsed = 0;
};

// The SHA-256 digest of the UTF-8 form of `text` as 64 lower-case hexadecimal digits. Never fails.
wxString Sha256Hex(const wxString& text);
