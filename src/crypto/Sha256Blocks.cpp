/*
 * Provides the SHA-256 compression and the PBKDF2 round loop in two forms: plain C++ and, on x86,
 * the processor's SHA instructions. Both take and leave a state as eight 32-bit words in the same
 * order, so a caller can pick either once ProcessorHasShaInstructions has answered. CompressWords
 * is the core of the portable form; Compress is that of the other, on states rearranged by ToLanes
 * and put back by FromLanes. The single-block functions expect blocks that are already padded;
 * only the round loops supply padding, for their fixed 32-byte messages.
 */
#include "crypto/Sha256Blocks.h"

#include "platform/SecureBytes.h"

namespace
{
// One constant per round, read singly by CompressWords and four at a time by Compress.
alignas(16) constexpr std::uint32_t k[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The padding words of a 32-byte message that follows one 64-byte block (the HMAC key block): 0x80,
// zeroes, and the length 96 bytes in bits.
constexpr std::uint32_t paddingFirst = 0x80000000;
// 768 bits. The key block counts although it is not hashed here, because the inner and outer
// states have already absorbed it.
constexpr std::uint32_t paddingLength = 8 * (64 + 32);

// n must be 1 to 31, since a shift by 32 is undefined.
inline std::uint32_t Rotr(std::uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

// The caller fills w[0] to w[15] with the message words and provides room for 64; the rest is
// computed here. The state is updated in place.
void CompressWords(std::uint32_t* state, std::uint32_t* w)
{
    for (int t = 16; t < 64; ++t)
    {
        const std::uint32_t s0 = Rotr(w[t - 15], 7) ^ Rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const std::uint32_t s1 = Rotr(w[t - 2], 17) ^ Rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4], f = state[5],
                  g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t)
    {
        // t1 and t2 use the old values of a to h, so both are computed before the variables move
        // down.
        const std::uint32_t t1 =
            h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[t] + w[t];
        const std::uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding the input state back keeps the compression from being undone by running the rounds in
    // reverse.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}
} // namespace

void Sha256CompressPortable(std::uint32_t* state, const unsigned char* block)
{
    std::uint32_t w[64];
    for (int t = 0; t < 16; ++t)
        w[t] = (std::uint32_t(block[4 * t]) << 24) | (std::uint32_t(block[4 * t + 1]) << 16) |
               (std::uint32_t(block[4 * t + 2]) << 8) | std::uint32_t(block[4 * t + 3]);
    CompressWords(state, w);
    // The schedule starts with the message itself, which may be secret, so it does not stay on the
    // stack.
    WipeBytes(w, sizeof w);
}

// On entry u holds the latest HMAC result and t the xor of the results so far. With the first HMAC
// done by the caller, 1000 iterations therefore need a count of 999; a count of 0 changes nothing.
// `inner` and `outer` are read again in each round, so they must not overlap u or t.
void Pbkdf2RoundsPortable(const std::uint32_t* inner, const std::uint32_t* outer, std::uint32_t* u,
                          std::uint32_t* t, std::uint64_t count)
{
    std::uint32_t w[64];
    std::uint32_t state[8];
    for (std::uint64_t round = 0; round < count; ++round)
    {
        // Starting from the saved inner state spares compressing the key block again, so a round
        // costs two compressions instead of four.
        for (int i = 0; i < 8; ++i)
            state[i] = inner[i];
        for (int i = 0; i < 8; ++i)
            w[i] = u[i];
        w[8] = paddingFirst;
        for (int i = 9; i < 15; ++i)
            w[i] = 0;
        w[15] = paddingLength;
        CompressWords(state, w);

        for (int i = 0; i < 8; ++i)
            w[i] = state[i];
        w[8] = paddingFirst;
        for (int i = 9; i < 15; ++i)
            w[i] = 0;
        w[15] = paddingLength;
        // u can be overwritten only now: its old value went into the inner hash, whose result is
        // already in w. The outer hash then runs directly in u and leaves the new HMAC there.
        for (int i = 0; i < 8; ++i)
            u[i] = outer[i];
        CompressWords(u, w);
        for (int i = 0; i < 8; ++i)
            t[i] ^= u[i];
    }
    WipeBytes(w, sizeof w);
    WipeBytes(state, sizeof state);
}

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <immintrin.h>

// Enables the instructions for the marked functions only, so the rest of the file can still run on
// processors without them.
#define BRIMEL_SHA_TARGET __attribute__((target("sha,sse4.1")))

namespace
{
// An unaligned load, so the callers' arrays need no special alignment.
BRIMEL_SHA_TARGET inline __m128i Load(const void* p)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

// The words a..h as the instructions keep them: (a, b, e, f) and (c, d, g, h), high lane first.
BRIMEL_SHA_TARGET inline void ToLanes(__m128i abcd, __m128i efgh, __m128i& abef, __m128i& cdgh)
{
    // A loaded vector has a in its lowest lane. From the high lane down, swapping neighbours gives
    // c, d, a, b and reversing gives e, f, g, h. The 8-byte shift then joins a, b with e, f, and
    // the blend puts c, d above g, h.
    const __m128i cdab = _mm_shuffle_epi32(abcd, 0xb1);
    const __m128i efghReversed = _mm_shuffle_epi32(efgh, 0x1b);
    abef = _mm_alignr_epi8(cdab, efghReversed, 8);
    cdgh = _mm_blend_epi16(efghReversed, cdab, 0xf0);
}

// The inverse of ToLanes: the results have a and e in their lowest lanes again, ready to be stored
// as plain arrays or used as message words.
BRIMEL_SHA_TARGET inline void FromLanes(__m128i abef, __m128i cdgh, __m128i& abcd, __m128i& efgh)
{
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1b);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xb1);
    abcd = _mm_blend_epi16(feba, dchg, 0xf0);
    efgh = _mm_alignr_epi8(dchg, feba, 8);
}

// One compression; the message words in four vectors, word 0 in the lowest lane.
BRIMEL_SHA_TARGET inline void Compress(__m128i& abef, __m128i& cdgh, __m128i m0, __m128i m1, __m128i m2,
                                       __m128i m3)
{
    const __m128i savedAbef = abef, savedCdgh = cdgh;
    __m128i m[4] = {m0, m1, m2, m3};
#pragma GCC unroll 16
    // Sixteen groups of four rounds. m is a ring of the last 16 message words, and m[group % 4] is
    // the oldest vector; the first four groups use the words as given.
    for (int group = 0; group < 16; ++group)
    {
        // Group 4 replaces words 0 to 3 with 16 to 19: the 4-byte shift across m[3] and m[2] picks
        // words 9 to 12, which are W[t-7].
        if (group >= 4)
        {
            // W[t-16] + s0(W[t-15]) + W[t-7] + s1(W[t-2]), four words at a time.
            const __m128i sum = _mm_add_epi32(_mm_sha256msg1_epu32(m[group % 4], m[(group + 1) % 4]),
                                              _mm_alignr_epi8(m[(group + 3) % 4], m[(group + 2) % 4], 4));
            m[group % 4] = _mm_sha256msg2_epu32(sum, m[(group + 3) % 4]);
        }
        const __m128i words = _mm_add_epi32(m[group % 4], Load(k + 4 * group));
        // Each instruction does two rounds with the two low words and returns the new (a, b, e,
        // f); the old one becomes the new (c, d, g, h). The variables thus swap roles after the
        // first call and are back in place after the second, for which the shuffle brings the
        // upper two words down.
        cdgh = _mm_sha256rnds2_epu32(cdgh, abef, words);
        abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(words, 0x0e));
    }
    abef = _mm_add_epi32(abef, savedAbef);
    cdgh = _mm_add_epi32(cdgh, savedCdgh);
}
} // namespace

bool ProcessorHasShaInstructions()
{
    // Read from CPUID itself: not every compiler's __builtin_cpu_supports knows "sha".
    unsigned a = 0, b = 0, c = 0, d = 0;
    // SSE4.1 is required too, because the marked functions are compiled for both. A CPUID leaf
    // that the processor lacks makes the query fail, which counts as no support.
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSE4_1))
        return false;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return false;
    return (b & bit_SHA) != 0;
}

BRIMEL_SHA_TARGET void Sha256CompressInstructions(std::uint32_t* state, const unsigned char* block)
{
    // Reverses the bytes within each 32-bit word, since message words are big-endian: bytes 61 62
    // 63 80 become 0x61626380.
    const __m128i bigEndian = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i abef, cdgh;
    ToLanes(Load(state), Load(state + 4), abef, cdgh);
    Compress(abef, cdgh, _mm_shuffle_epi8(Load(block), bigEndian),
             _mm_shuffle_epi8(Load(block + 16), bigEndian), _mm_shuffle_epi8(Load(block + 32), bigEndian),
             _mm_shuffle_epi8(Load(block + 48), bigEndian));
    __m128i abcd, efgh;
    FromLanes(abef, cdgh, abcd, efgh);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), abcd);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), efgh);
}

// Everything stays in registers from one round to the next.
BRIMEL_SHA_TARGET void Pbkdf2RoundsInstructions(const std::uint32_t* inner, const std::uint32_t* outer,
                                                std::uint32_t* u, std::uint32_t* t, std::uint64_t count)
{
    // Message words 8 to 11 and 12 to 15, lowest lane first: the 0x80000000 word is word 8 and the
    // bit length is word 15.
    const __m128i padding0 = _mm_set_epi32(0, 0, 0, static_cast<int>(paddingFirst));
    const __m128i padding1 = _mm_set_epi32(static_cast<int>(paddingLength), 0, 0, 0);
    __m128i innerAbef, innerCdgh, outerAbef, outerCdgh;
    ToLanes(Load(inner), Load(inner + 4), innerAbef, innerCdgh);
    ToLanes(Load(outer), Load(outer + 4), outerAbef, outerCdgh);
    __m128i u0 = Load(u), u1 = Load(u + 4);
    __m128i t0 = Load(t), t1 = Load(t + 4);
    for (std::uint64_t round = 0; round < count; ++round)
    {
        __m128i abef = innerAbef, cdgh = innerCdgh;
        // u and the inner result h0, h1 are already words, not bytes, so they serve as message
        // words without a byte swap.
        Compress(abef, cdgh, u0, u1, padding0, padding1);
        __m128i h0, h1;
        FromLanes(abef, cdgh, h0, h1);
        abef = outerAbef;
        cdgh = outerCdgh;
        Compress(abef, cdgh, h0, h1, padding0, padding1);
        FromLanes(abef, cdgh, u0, u1);
        t0 = _mm_xor_si128(t0, u0);
        t1 = _mm_xor_si128(t1, u1);
    }
    // u is stored as well as t, so another call can carry on from this round.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u), u0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + 4), u1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(t), t0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(t + 4), t1);
}

#else

// The false answer steers callers away from the two empty functions below, which would leave their
// state untouched.
bool ProcessorHasShaInstructions()
{
    return false;
}

void Sha256CompressInstructions(std::uint32_t*, const unsigned char*) {}

void Pbkdf2RoundsInstructions(const std::uint32_t*, const std::uint32_t*, std::uint32_t*, std::uint32_t*,
                              std::uint64_t)
{
}

#endif
