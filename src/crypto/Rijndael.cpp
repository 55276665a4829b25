/*
 * Implements AES for 16, 24 and 32-byte keys, on single blocks or in bulk with or without CBC
 * chaining. SetKey expands a key into encryption and decryption round keys, stored both as words
 * for the table code and as byte rows for the processor's AES instructions; CopyKey takes them
 * from another engine. Each cipher call then asks AesInstructionsInUse which form to use. Encrypt
 * and Decrypt work on the object's own chain, the WithChain methods on one the caller keeps. A key
 * must be set first; misuse ends in Fail, which throws encryptionerror.
 */
#include "crypto/Rijndael.h"

#include "crypto/AesInstructions.h"
#include "crypto/InstructionChoice.h"
#include "platform/Debugger.h"
#include "platform/SecureBytes.h"

#include <array>
#include <cstring>
#include <utility>

namespace
{
// The FIPS-197 S-box; every other table is derived from it at compile time.
constexpr std::array<std::uint8_t, 256> sbox = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76,
    0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0,
    0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15,
    0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75,
    0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84,
    0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf,
    0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8,
    0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2,
    0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,
    0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb,
    0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08,
    0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a,
    0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e,
    0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16};

// Multiplies in the AES field by shift and add: `a` is doubled at each step, reduced with 0x1b
// when its top bit falls out, and added for each set bit of `b`. Mul(0x63, 3) is 0x63 ^ 0xc6 =
// 0xa5.
constexpr std::uint8_t Mul(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t product = 0;
    while (b)
    {
        if (b & 1)
            product ^= a;
        a = static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
        b >>= 1;
    }
    return product;
}

constexpr std::uint32_t Word(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3)
{
    return (std::uint32_t(b0) << 24) | (std::uint32_t(b1) << 16) | (std::uint32_t(b2) << 8) | b3;
}

// Rotates by whole bytes: one turn makes 0xa5c66363 of 0xc66363a5. Tables 1 to 3 are table 0
// turned this way, one for each byte position in a column.
constexpr std::uint32_t Rotr8(std::uint32_t w, int times)
{
    for (int i = 0; i < times; ++i)
        w = (w >> 8) | (w << 24);
    return w;
}

// The S-box holds each byte value once, so the loop fills every entry; sbox[0] is 0x63, hence
// inverse[0x63] is 0.
constexpr std::array<std::uint8_t, 256> MakeInverseSbox()
{
    std::array<std::uint8_t, 256> inverse{};
    for (int i = 0; i < 256; ++i)
        inverse[sbox[i]] = static_cast<std::uint8_t>(i);
    return inverse;
}

constexpr std::array<std::uint8_t, 256> inverseSbox = MakeInverseSbox();

using Table = std::array<std::uint32_t, 256>;

// Round table for encryption: SubBytes and MixColumns of one byte position.
constexpr Table MakeEncryptTable(int rotation)
{
    Table table{};
    for (int i = 0; i < 256; ++i)
    {
        std::uint8_t s = sbox[i];
        // For i = 0 the S-box gives 0x63, and its products with 2, 1, 1 and 3 make 0xc66363a5, the
        // value the static_assert below expects.
        table[i] = Rotr8(Word(Mul(s, 2), s, s, Mul(s, 3)), rotation);
    }
    return table;
}

// InvMixColumns alone, for the decryption key schedule.
constexpr Table MakeInvMixTable(int rotation)
{
    Table table{};
    for (int i = 0; i < 256; ++i)
    {
        std::uint8_t b = static_cast<std::uint8_t>(i);
        table[i] = Rotr8(Word(Mul(b, 14), Mul(b, 9), Mul(b, 13), Mul(b, 11)), rotation);
    }
    return table;
}

// Round table for decryption: InvSubBytes and InvMixColumns of one byte position.
constexpr Table MakeDecryptTable(int rotation)
{
    const Table mix = MakeInvMixTable(rotation);
    Table table{};
    // For i = 0 the inverse S-box gives 0x52, whose products with 14, 9, 13 and 11 make
    // 0x51f4a750.
    for (int i = 0; i < 256; ++i)
        table[i] = mix[inverseSbox[i]];
    return table;
}

constexpr Table te0 = MakeEncryptTable(0), te1 = MakeEncryptTable(1), te2 = MakeEncryptTable(2),
                te3 = MakeEncryptTable(3);
constexpr Table td0 = MakeDecryptTable(0), td1 = MakeDecryptTable(1), td2 = MakeDecryptTable(2),
                td3 = MakeDecryptTable(3);
constexpr Table u0 = MakeInvMixTable(0), u1 = MakeInvMixTable(1), u2 = MakeInvMixTable(2),
                u3 = MakeInvMixTable(3);

static_assert(te0[0x00] == 0xc66363a5 && td0[0x00] == 0x51f4a750, "AES round tables");

inline std::uint32_t Load(const unsigned char* p)
{
    return Word(p[0], p[1], p[2], p[3]);
}

inline void Store(std::uint32_t w, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(w >> 24);
    p[1] = static_cast<unsigned char>(w >> 16);
    p[2] = static_cast<unsigned char>(w >> 8);
    p[3] = static_cast<unsigned char>(w);
}

inline std::uint32_t SubWord(std::uint32_t w)
{
    return Word(sbox[w >> 24], sbox[(w >> 16) & 0xff], sbox[(w >> 8) & 0xff], sbox[w & 0xff]);
}

// One block through the rounds with the round keys `keys`. Encryption takes the forward round tables
// and S-box and reads each column's bytes from the columns to its right (Step 1); decryption takes the
// inverse ones and reads them from the columns to its left (Step 3). `out` may be `in`.
template <int Step, const Table& T0, const Table& T1, const Table& T2, const Table& T3,
          const std::array<std::uint8_t, 256>& Box>
void CipherBlock(const std::uint32_t (*keys)[4], int rounds, const unsigned char* in, unsigned char* out)
{
    // All 16 input bytes are read into `s` before the first output byte is written, which is why
    // `out` may be `in`.
    std::uint32_t s[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        s[i] = Load(in + 4 * i) ^ keys[0][i];
    for (int round = 1; round < rounds; ++round)
    {
        // A separate array, since each new column reads bytes from all four old ones. Column 0
        // reads columns 0, 1, 2, 3 with Step 1 and 0, 3, 2, 1 with Step 3, which does the work of
        // ShiftRows and its inverse.
        std::uint32_t t[4];
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i)
            t[i] = T0[s[i] >> 24] ^ T1[(s[(i + Step) % 4] >> 16) & 0xff] ^
                   T2[(s[(i + 2 * Step) % 4] >> 8) & 0xff] ^ T3[s[(i + 3 * Step) % 4] & 0xff] ^
                   keys[round][i];
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i)
            s[i] = t[i];
    }
#pragma GCC unroll 4
    // The last round has no MixColumns step, so it takes the plain box instead of the round
    // tables.
    for (int i = 0; i < 4; ++i)
        Store(Word(Box[s[i] >> 24], Box[(s[(i + Step) % 4] >> 16) & 0xff],
                   Box[(s[(i + 2 * Step) % 4] >> 8) & 0xff], Box[s[(i + 3 * Step) % 4] & 0xff]) ^
                  keys[rounds][i],
              out + 4 * i);
}

inline std::uint32_t InvMixColumn(std::uint32_t w)
{
    return u0[w >> 24] ^ u1[(w >> 16) & 0xff] ^ u2[(w >> 8) & 0xff] ^ u3[w & 0xff];
}

inline void EncryptTables(const std::uint32_t (*keys)[4], int rounds, const unsigned char* in,
                          unsigned char* out)
{
    CipherBlock<1, te0, te1, te2, te3, sbox>(keys, rounds, in, out);
}

inline void DecryptTables(const std::uint32_t (*keys)[4], int rounds, const unsigned char* in,
                          unsigned char* out)
{
    CipherBlock<3, td0, td1, td2, td3, inverseSbox>(keys, rounds, in, out);
}

InstructionChoice& AesInstructions()
{
    static InstructionChoice choice(ProcessorHasAesInstructions());
    return choice;
}

// The rows of a word schedule as the instructions take them.
void StoreRows(const std::uint32_t (*words)[4], unsigned char (*rows)[16], int count)
{
    for (int round = 0; round < count; ++round)
        for (int column = 0; column < 4; ++column)
            Store(words[round][column], rows[round] + 4 * column);
}
} // namespace

bool AesInstructionsAvailable()
{
    return AesInstructions().Available();
}

bool AesInstructionsInUse()
{
    return AesInstructions().InUse();
}

// May be switched between calls even for engines that already have a key, because SetKey and
// CopyKey fill both the words and the rows.
void UseAesInstructions(bool use)
{
    AesInstructions().Use(use);
}

encryptionerror::encryptionerror(std::string message) : m_message(std::move(message)) {}

encryptionerror::~encryptionerror() = default;

const char* encryptionerror::what() const noexcept
{
    return m_message.c_str();
}

const std::string& encryptionerror::Message() const noexcept
{
    return m_message;
}

CRijndael::CRijndael() = default;

// The rows are the same round keys in another form, so they are wiped along with the words.
CRijndael::~CRijndael()
{
    WipeBytes(m_encryptKeys, sizeof m_encryptKeys);
    WipeBytes(m_decryptKeys, sizeof m_decryptKeys);
    WipeBytes(m_encryptRows, sizeof m_encryptRows);
    WipeBytes(m_decryptRows, sizeof m_decryptRows);
    WipeBytes(m_firstChain, sizeof m_firstChain);
    WipeBytes(m_chain, sizeof m_chain);
}

// Never returns normally: the callers have no other way out after a failed check and rely on the
// throw.
void CRijndael::Fail(const char* message)
{
    // A developer aid: stop where the cipher was misused.
    if (IsDebuggerAttached())
        BreakIntoDebugger();
    throw encryptionerror(message);
}

bool CRijndael::SetKey(const unsigned char* key, const unsigned char* chain, int keyLength)
{
    // Cleared before the checks, so that after a refused key the object cannot go on with the old
    // one.
    m_keySet = false;
    if (!key)
        Fail("Empty key");
    if (keyLength != 16 && keyLength != 24 && keyLength != 32)
        Fail("Incorrect key length");

    m_keyLength = keyLength;
    m_blockSize = 16;
    // 10, 12 or 14 rounds for 16, 24 or 32 bytes.
    m_rounds = keyLength / 4 + 6;
    if (chain)
        std::memcpy(m_firstChain, chain, 16);
    else
        std::memset(m_firstChain, 0, 16);
    std::memcpy(m_chain, m_firstChain, 16);

    // Key expansion: 4 * (rounds + 1) words, the first Nk of them the key itself.
    const int nk = keyLength / 4;
    const int total = 4 * (m_rounds + 1);
    // Enough for the longest key: 4 * (14 + 1) = 60 words.
    std::uint32_t w[60];
    for (int i = 0; i < nk; ++i)
        w[i] = Load(key + 4 * i);
    std::uint32_t rcon = 0x01;
    for (int i = nk; i < total; ++i)
    {
        std::uint32_t temp = w[i - 1];
        if (i % nk == 0)
        {
            // Every nk-th word is rotated left by one byte, substituted and combined with the
            // round constant in its top byte. The constant doubles in the AES field, so 0x80 is
            // followed by 0x1b and then 0x36, the last one a 16-byte key needs.
            temp = SubWord((temp << 8) | (temp >> 24)) ^ (rcon << 24);
            rcon = Mul(static_cast<std::uint8_t>(rcon), 2);
        }
        else if (nk > 6 && i % nk == 4)
        {
            // Only 32-byte keys (nk 8) get this extra substitution, halfway between two rotated
            // words.
            temp = SubWord(temp);
        }
        w[i] = w[i - nk] ^ temp;
    }
    for (int round = 0; round <= m_rounds; ++round)
    {
        for (int column = 0; column < 4; ++column)
            m_encryptKeys[round][column] = w[4 * round + column];
    }
    // The equivalent inverse cipher: rounds in reverse order, inner rows through InvMixColumns.
    for (int round = 0; round <= m_rounds; ++round)
    {
        for (int column = 0; column < 4; ++column)
        {
            std::uint32_t word = m_encryptKeys[m_rounds - round][column];
            // InvMixColumns is linear, so a round may apply it to the data before adding the key,
            // provided the key has been through it as well. The first and last keys are added
            // outside such rounds and stay plain.
            m_decryptKeys[round][column] = (round == 0 || round == m_rounds) ? word : InvMixColumn(word);
        }
    }
    StoreRows(m_encryptKeys, m_encryptRows, m_rounds + 1);
    StoreRows(m_decryptKeys, m_decryptRows, m_rounds + 1);
    WipeBytes(w, sizeof w);
    m_keySet = true;
    return true;
}

void CRijndael::CopyKey(const CRijndael& other, const unsigned char* chain)
{
    // Checked before anything is overwritten, so a refusal leaves this engine's own key usable.
    if (!other.m_keySet)
        Fail("Object not Initialized");
    std::memcpy(m_encryptKeys, other.m_encryptKeys, sizeof m_encryptKeys);
    std::memcpy(m_decryptKeys, other.m_decryptKeys, sizeof m_decryptKeys);
    std::memcpy(m_encryptRows, other.m_encryptRows, sizeof m_encryptRows);
    std::memcpy(m_decryptRows, other.m_decryptRows, sizeof m_decryptRows);
    m_keyLength = other.m_keyLength;
    m_blockSize = other.m_blockSize;
    m_rounds = other.m_rounds;
    // The chain of `other` is not taken over: a null `chain` gives sixteen zero bytes, as in
    // SetKey.
    if (chain)
        std::memcpy(m_firstChain, chain, 16);
    else
        std::memset(m_firstChain, 0, 16);
    std::memcpy(m_chain, m_firstChain, 16);
    m_keySet = true;
}

void CRijndael::EncryptOneBlock(const unsigned char* in, unsigned char* out)
{
    if (!m_keySet)
        Fail("Object not Initialized");
    if (AesInstructionsInUse())
        AesEncryptBlocks(m_encryptRows, m_rounds, in, out, 1);
    else
        EncryptTables(m_encryptKeys, m_rounds, in, out);
}

void CRijndael::DecryptOneBlock(const unsigned char* in, unsigned char* out)
{
    if (!m_keySet)
        Fail("Object not Initialized");
    if (AesInstructionsInUse())
        AesDecryptBlocks(m_decryptRows, m_rounds, in, out, 1);
    else
        DecryptTables(m_decryptKeys, m_rounds, in, out);
}

// Works on the caller's two blocks alone; m_chain is neither read nor changed, though a key must
// have been set.
void CRijndael::XorChain(const unsigned char* block, unsigned char* target)
{
    if (!m_keySet)
        Fail("Object not Initialized");
    for (int i = 0; i < 16; ++i)
        target[i] ^= block[i];
}

// Runs before any output is written. 0 and 24 bytes are refused, 32 pass as two blocks; no padding
// is added.
void CRijndael::CheckBulkArguments(std::size_t n) const
{
    if (!m_keySet)
        Fail("Object not Initialized");
    if (n == 0 || n % 16 != 0)
        Fail("Data not multiple of Block Size");
}

// Shares m_chain with Decrypt, so an object that changes direction needs its chain set anew, for
// instance by SetKey.
void CRijndael::Encrypt(const unsigned char* in, unsigned char* out, std::size_t n, int mode)
{
    EncryptWithChain(in, out, n, mode, m_chain);
}

void CRijndael::Decrypt(const unsigned char* in, unsigned char* out, std::size_t n, int mode)
{
    DecryptWithChain(in, out, n, mode, m_chain);
}

// Const, with the chain held by the caller, so one keyed engine can serve several separate
// streams. Any mode other than ModeCbc ciphers each block on its own and leaves `chain` alone.
void CRijndael::EncryptWithChain(const unsigned char* in, unsigned char* out, std::size_t n, int mode,
                                 unsigned char* chain) const
{
    CheckBulkArguments(n);
    const std::size_t blocks = n / 16;
    if (AesInstructionsInUse())
    {
        if (mode == ModeCbc)
            AesEncryptCbc(m_encryptRows, m_rounds, in, out, blocks, chain);
        else
            AesEncryptBlocks(m_encryptRows, m_rounds, in, out, blocks);
        return;
    }
    for (std::size_t offset = 0; offset < n; offset += 16)
    {
        if (mode == ModeCbc)
        {
            for (int i = 0; i < 16; ++i)
                chain[i] ^= in[offset + i];
            // The input block is already mixed into `chain` here, so `out` may be the same buffer
            // as `in`.
            EncryptTables(m_encryptKeys, m_rounds, chain, out + offset);
            // The cipher block is the chain value for the next block and stays in `chain` after
            // the loop, so two calls of 16 bytes give the same result as one of 32.
            std::memcpy(chain, out + offset, 16);
        }
        else
        {
            EncryptTables(m_encryptKeys, m_rounds, in + offset, out + offset);
        }
    }
}

void CRijndael::DecryptWithChain(const unsigned char* in, unsigned char* out, std::size_t n, int mode,
                                 unsigned char* chain) const
{
    CheckBulkArguments(n);
    // This upper limit holds for decryption only and is checked before the first block is written.
    if (n > MaxDecryptLength)
        Fail("Data not multiple of Block Size");
    const std::size_t blocks = n / 16;
    if (AesInstructionsInUse())
    {
        if (mode == ModeCbc)
            AesDecryptCbc(m_decryptRows, m_rounds, in, out, blocks, chain);
        else
            AesDecryptBlocks(m_decryptRows, m_rounds, in, out, blocks);
        return;
    }
    for (std::size_t offset = 0; offset < n; offset += 16)
    {
        if (mode == ModeCbc)
        {
            // Kept aside first, so that input and output may be the same buffer.
            unsigned char cipherBlock[16];
            std::memcpy(cipherBlock, in + offset, 16);
            DecryptTables(m_decryptKeys, m_rounds, cipherBlock, out + offset);
            for (int i = 0; i < 16; ++i)
                out[offset + i] ^= chain[i];
            // The next block needs the cipher block, not the plain text; `in` can no longer supply
            // it when both buffers are the same.
            std::memcpy(chain, cipherBlock, 16);
        }
        else
        {
            DecryptTables(m_decryptKeys, m_rounds, in + offset, out + offset);
        }
    }
}
