/*
 * Computes SHA-1 and SHA-2 digests piece by piece and gives them as hexadecimal text. Init loads
 * the starting state, Update gathers bytes in m_block and passes each full block to Transform,
 * which picks the compression function by type code, and Final pads, runs what is left and prints
 * the state. One array of eight 64-bit words serves every variant; the 32-bit ones keep their
 * values in the low halves. The order is Init, Update as often as needed, Final; a further message
 * needs a new Init, since Final does not reset the state or the bit count.
 */
#include "crypto/Sha2.h"

#include "crypto/Sha256Blocks.h"

#include "crypto/Codings.h"
#include "platform/SecureBytes.h"

#include <stdexcept>

namespace
{
// One constant per round of Sha512Block. SHA-384 shares the table, as it differs from SHA-512 only
// in its initial state and digest length.
const std::uint64_t k512[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc, 0x3956c25bf348b538,
    0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118, 0xd807aa98a3030242, 0x12835b0145706fbe,
    0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2, 0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235,
    0xc19bf174cf692694, 0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5, 0x983e5152ee66dfab,
    0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4, 0xc6e00bf33da88fc2, 0xd5a79147930aa725,
    0x06ca6351e003826f, 0x142929670a0e6e70, 0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed,
    0x53380d139d95b3df, 0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30, 0xd192e819d6ef5218,
    0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8, 0x19a4c116b8d2d0c8, 0x1e376c085141ab53,
    0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8, 0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373,
    0x682e6ff3d6b2b8a3, 0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b, 0xca273eceea26619c,
    0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178, 0x06f067aa72176fba, 0x0a637dc5a2c898a6,
    0x113f9804bef90dae, 0x1b710b35131c471b, 0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc,
    0x431d67c49c100d4c, 0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

// The row index is the type code, so row 0 is a filler for the unset type, which CheckType refuses
// before Init reads here. SHA-1 has five words; the rest of its row is zero.
const std::uint64_t initial[6][8] = {
    {},
    {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0},
    {0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939, 0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4},
    {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19},
    {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939, 0x67332667ffc00b31,
     0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4},
    {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1, 0x510e527fade682d1,
     0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179}};

// Digest length in bytes per type code.
const std::size_t digestLength[6] = {0, 20, 28, 32, 48, 64};

// n must be 1 to 31: at 0 the right shift would be by 32, which is undefined. Rotl32(0x80000001,
// 1) gives 3.
inline std::uint32_t Rotl32(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

inline std::uint64_t Rotr64(std::uint64_t x, int n)
{
    return (x >> n) | (x << (64 - n));
}

// Reads big-endian whatever the host's byte order: 61 62 63 80 becomes 0x61626380. The casts come
// before the shifts so that a byte of 0x80 or more is not shifted into the sign bit of an int.
inline std::uint32_t Load32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

inline std::uint64_t Load64(const unsigned char* p)
{
    return (std::uint64_t(Load32(p)) << 32) | Load32(p + 4);
}

void Sha1Block(std::uint64_t* state, const unsigned char* block)
{
    std::uint32_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = Load32(block + 4 * t);
    // Each word depends on earlier ones, the nearest three back, so the schedule has to be filled
    // in rising order.
    for (int t = 16; t < 80; ++t)
        w[t] = Rotl32(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    std::uint32_t a = std::uint32_t(state[0]), b = std::uint32_t(state[1]), c = std::uint32_t(state[2]),
                  d = std::uint32_t(state[3]), e = std::uint32_t(state[4]);
    for (int t = 0; t < 80; ++t)
    {
        std::uint32_t f, k;
        if (t < 20)
        {
            f = (b & c) | (~b & d);
            k = 0x5a827999;
        }
        else if (t < 40)
        {
            f = b ^ c ^ d;
            k = 0x6ed9eba1;
        }
        else if (t < 60)
        {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8f1bbcdc;
        }
        else
        {
            f = b ^ c ^ d;
            k = 0xca62c1d6;
        }
        // Taken before the variables move down one place, because it needs the old a and e. The
        // sum wraps modulo 2^32 by design.
        std::uint32_t temp = Rotl32(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = Rotl32(b, 30);
        b = a;
        a = temp;
    }
    // The addition runs in 64 bits because the state words are wide; the cast drops the carry, so
    // the upper halves stay zero. 0xffffffff plus 1 is stored as 0.
    state[0] = std::uint32_t(state[0] + a);
    state[1] = std::uint32_t(state[1] + b);
    state[2] = std::uint32_t(state[2] + c);
    state[3] = std::uint32_t(state[3] + d);
    state[4] = std::uint32_t(state[4] + e);
}

// Serves SHA-224 and SHA-256. The shared compression function works on 32-bit words, so the wide
// state is narrowed into a copy and written back afterwards.
void Sha256Block(std::uint64_t* state, const unsigned char* block)
{
    std::uint32_t words[8];
    for (int i = 0; i < 8; ++i)
        words[i] = std::uint32_t(state[i]);
    Sha256CompressPortable(words, block);
    for (int i = 0; i < 8; ++i)
        state[i] = words[i];
}

void Sha512Block(std::uint64_t* state, const unsigned char* block)
{
    std::uint64_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = Load64(block + 8 * t);
    for (int t = 16; t < 80; ++t)
    {
        // The last term of s0 and of s1 is a plain shift, not a rotation; rotating there would
        // change every digest.
        std::uint64_t s0 = Rotr64(w[t - 15], 1) ^ Rotr64(w[t - 15], 8) ^ (w[t - 15] >> 7);
        std::uint64_t s1 = Rotr64(w[t - 2], 19) ^ Rotr64(w[t - 2], 61) ^ (w[t - 2] >> 6);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint64_t v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = state[i];
    // v[0] to v[7] are the working variables a to h. t1 and t2 are finished before the shift, and
    // the shift runs from v[7] downwards so that no value is overwritten before it has been
    // copied.
    for (int t = 0; t < 80; ++t)
    {
        std::uint64_t s1 = Rotr64(v[4], 14) ^ Rotr64(v[4], 18) ^ Rotr64(v[4], 41);
        std::uint64_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
        std::uint64_t t1 = v[7] + s1 + ch + k512[t] + w[t];
        std::uint64_t s0 = Rotr64(v[0], 28) ^ Rotr64(v[0], 34) ^ Rotr64(v[0], 39);
        std::uint64_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        std::uint64_t t2 = s0 + maj;
        v[7] = v[6];
        v[6] = v[5];
        v[5] = v[4];
        v[4] = v[3] + t1;
        v[3] = v[2];
        v[2] = v[1];
        v[1] = v[0];
        v[0] = t1 + t2;
    }
    for (int i = 0; i < 8; ++i)
        state[i] += v[i];
}
} // namespace

Sha2::Sha2() = default;

Sha2::~Sha2()
{
    // After Final the state is the digest itself in binary form, so it is wiped along with the
    // text.
    WipeBytes(m_state, sizeof m_state);
    WipeBytes(m_block, sizeof m_block);
    // The single-round key derivation leaves the vault key here.
    WipeString(m_digestText);
}

void Sha2::CheckType() const
{
    if (m_type < Sha1 || m_type > Sha512)
        throw std::runtime_error("Invalid SHA_TYPE type!");
}

// Relies on the order of the type codes: Sha384 and Sha512 are the highest and the only ones with
// 128-byte blocks.
std::size_t Sha2::BlockSize() const
{
    return m_type >= Sha384 ? 128 : 64;
}

void Sha2::Init(std::int32_t type)
{
    // Stored before the check, so after a refused type the object keeps the bad code, and Update
    // and Final throw as well until an Init succeeds.
    m_type = type;
    CheckType();
    m_finished = false;
    m_digestText.clear();
    for (int i = 0; i < 8; ++i)
        m_state[i] = initial[type][i];
    m_bitCountLow = 0;
    m_bitCountHigh = 0;
    WipeBytes(m_block, sizeof m_block);
    m_blockUsed = 0;
}

void Sha2::Transform(const unsigned char* block)
{
    if (m_type == Sha1)
        Sha1Block(m_state, block);
    else if (m_type <= Sha256)
        Sha256Block(m_state, block);
    else
        Sha512Block(m_state, block);
}

void Sha2::Update(const unsigned char* bytes, std::size_t length)
{
    CheckType();
    if (length == 0)
        return;
    // The bit counter is 128 bits wide; the carry reaches the high word only for the 64-bit variants'
    // (theoretical) messages beyond 2^61 bytes.
    std::uint64_t addedBits = std::uint64_t(length) << 3;
    std::uint64_t previous = m_bitCountLow;
    m_bitCountLow += addedBits;
    // Unsigned addition wraps, so a sum below the old value means a carry out of the low word.
    if (m_bitCountLow < previous)
        ++m_bitCountHigh;
    // Adds the three top bits that the shift by 3 pushed out of addedBits; zero for lengths below
    // 2^61.
    m_bitCountHigh += std::uint64_t(length) >> 61;

    const std::size_t blockSize = BlockSize();
    // With 60 bytes buffered and 10 more for SHA-256, the first pass takes 4, runs the block and
    // empties the buffer, and the second leaves 6 waiting. On return m_blockUsed is thus below the
    // block size, which Final relies on.
    while (length > 0)
    {
        std::size_t take = blockSize - m_blockUsed;
        if (take > length)
            take = length;
        for (std::size_t i = 0; i < take; ++i)
            m_block[m_blockUsed + i] = bytes[i];
        m_blockUsed += take;
        bytes += take;
        length -= take;
        if (m_blockUsed == blockSize)
        {
            Transform(m_block);
            m_blockUsed = 0;
        }
    }
}

void Sha2::Final()
{
    CheckType();
    const std::size_t blockSize = BlockSize();
    const std::size_t lengthBytes = blockSize == 128 ? 16 : 8;

    // There is room for this byte because Update never leaves a full block behind.
    m_block[m_blockUsed++] = 0x80;
    // The length field must fit behind the 0x80 byte. For SHA-256, a 55-byte tail makes
    // m_blockUsed 56, which just fits in one block; a 56-byte tail makes it 57, so this block is
    // filled with zeroes and run, and the length goes into another.
    if (m_blockUsed > blockSize - lengthBytes)
    {
        while (m_blockUsed < blockSize)
            m_block[m_blockUsed++] = 0;
        Transform(m_block);
        m_blockUsed = 0;
    }
    // Stops 8 bytes before the end for every variant. With 128-byte blocks this also zeroes the
    // high half of the length field, which the next step overwrites, so the order matters.
    while (m_blockUsed < blockSize - 8)
        m_block[m_blockUsed++] = 0;
    if (lengthBytes == 16)
    {
        for (int i = 0; i < 8; ++i)
            m_block[blockSize - 16 + i] = static_cast<unsigned char>(m_bitCountHigh >> (56 - 8 * i));
    }
    // Big-endian, highest byte first: a 3-byte message is 24 bits, so the last byte is 0x18 and
    // the seven before it are 0.
    for (int i = 0; i < 8; ++i)
        m_block[blockSize - 8 + i] = static_cast<unsigned char>(m_bitCountLow >> (56 - 8 * i));
    Transform(m_block);
    m_blockUsed = 0;

    unsigned char digest[64];
    const bool wideWords = m_type >= Sha384;
    // Writes all eight words even where the digest is shorter; the cut to the real length comes
    // below. The 32-bit variants fill only the first 32 bytes of the buffer.
    for (int word = 0; word < 8; ++word)
    {
        if (wideWords)
        {
            for (int i = 0; i < 8; ++i)
                digest[word * 8 + i] = static_cast<unsigned char>(m_state[word] >> (56 - 8 * i));
        }
        else
        {
            for (int i = 0; i < 4; ++i)
                digest[word * 4 + i] = static_cast<unsigned char>(m_state[word] >> (24 - 8 * i));
        }
    }

    static const char digits[] = "0123456789abcdef";
    // This does the truncation: SHA-224 prints 28 of its 32 bytes, SHA-384 48 of 64, and SHA-1
    // leaves out the three unused words.
    const std::size_t length = digestLength[m_type];
    m_digestText.assign(2 * length, '0');
    for (std::size_t i = 0; i < length; ++i)
    {
        // High half first, so byte 0xab is printed as "ab".
        m_digestText[2 * i] = digits[digest[i] >> 4];
        m_digestText[2 * i + 1] = digits[digest[i] & 0x0f];
    }
    WipeBytes(digest, sizeof digest);
    WipeBytes(m_block, sizeof m_block);
    m_finished = true;
}

wxString Sha256Hex(const wxString& text)
{
    // The text may hold the master password (single-round key derivation).
    const SecureString utf8 = Utf8Secret(text);
    Sha2 digest;
    digest.Init();
    // An empty text passes length 0, for which Update returns at once; the result is then the
    // digest of the empty message.
    digest.Update(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size());
    digest.Final();
    return wxString::FromAscii(digest.DigestText().c_str());
}
