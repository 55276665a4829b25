/*
 * Runs AES over 16-byte blocks with the x86 AES instructions, on round keys the caller has already
 * expanded. ECB and CBC decryption take four blocks at a time and then one smaller group for the
 * rest; CBC encryption goes block by block. Each path ends in the one Cipher template. The CBC
 * calls read the caller's chain at the start and write it back at the end, so a long text can be
 * passed in consecutive pieces. On other processors the same functions exist but do nothing.
 */
#include "crypto/AesInstructions.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

// Allows these instructions in the marked functions alone, so the rest of the program needs no
// special build flags. A helper that uses the intrinsics needs the mark too, or they cannot be
// inlined into it.
#define BRIMEL_AES_TARGET __attribute__((target("aes,sse4.1")))

namespace
{
// Blocks ciphered side by side: the instructions take several cycles each but start one per cycle.
constexpr int Lanes = 4;

BRIMEL_AES_TARGET inline __m128i Load(const unsigned char* p)
{
    // The unaligned form, because a byte pointer promises no 16-byte alignment and the aligned
    // load would fault without it.
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

BRIMEL_AES_TARGET inline void Store(unsigned char* p, __m128i value)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), value);
}

// The two directions differ only in their round instructions.
struct Encryption
{
    BRIMEL_AES_TARGET static __m128i Round(__m128i block, __m128i key)
    {
        return _mm_aesenc_si128(block, key);
    }
    BRIMEL_AES_TARGET static __m128i Last(__m128i block, __m128i key)
    {
        return _mm_aesenclast_si128(block, key);
    }
};
struct Decryption
{
    BRIMEL_AES_TARGET static __m128i Round(__m128i block, __m128i key)
    {
        // This instruction applies InvMixColumns before it adds the key, so the middle round keys
        // must have been through InvMixColumns already; encryption keys in reverse order would
        // give wrong plain text.
        return _mm_aesdec_si128(block, key);
    }
    BRIMEL_AES_TARGET static __m128i Last(__m128i block, __m128i key)
    {
        return _mm_aesdeclast_si128(block, key);
    }
};

// N blocks through every round of the schedule `keys` (the decryption schedule for Decryption).
template <typename Direction, int N>
BRIMEL_AES_TARGET inline void Cipher(const unsigned char (*keys)[16], int rounds, __m128i* b)
{
    // Reads rounds + 1 keys: with 14 rounds, key 0 is added first, keys 1 to 13 drive full rounds
    // and key 14 the last one, which has no column mixing.
    __m128i key = Load(keys[0]);
#pragma GCC unroll 8
    for (int i = 0; i < N; ++i)
        b[i] = _mm_xor_si128(b[i], key);
    for (int round = 1; round < rounds; ++round)
    {
        key = Load(keys[round]);
#pragma GCC unroll 8
        for (int i = 0; i < N; ++i)
            b[i] = Direction::Round(b[i], key);
    }
    key = Load(keys[rounds]);
#pragma GCC unroll 8
    for (int i = 0; i < N; ++i)
        b[i] = Direction::Last(b[i], key);
}

template <int N>
BRIMEL_AES_TARGET inline void Encrypt(const unsigned char (*keys)[16], int rounds, __m128i* b)
{
    Cipher<Encryption, N>(keys, rounds, b);
}

template <int N>
BRIMEL_AES_TARGET inline void Decrypt(const unsigned char (*keys)[16], int rounds, __m128i* b)
{
    Cipher<Decryption, N>(keys, rounds, b);
}

// N blocks of ECB side by side.
template <bool Encrypting, int N>
BRIMEL_AES_TARGET inline void EcbGroup(const unsigned char (*keys)[16], int rounds, const unsigned char* in,
                                       unsigned char* out)
{
    // All N blocks are loaded before the first is stored, so `out` may equal `in`. An `out` one
    // block ahead of `in` would overwrite input the next group still has to read.
    __m128i b[N];
#pragma GCC unroll 8
    for (int i = 0; i < N; ++i)
        b[i] = Load(in + 16 * i);
    if constexpr (Encrypting)
        Encrypt<N>(keys, rounds, b);
    else
        Decrypt<N>(keys, rounds, b);
#pragma GCC unroll 8
    for (int i = 0; i < N; ++i)
        Store(out + 16 * i, b[i]);
}

// ECB: groups of Lanes blocks, then the rest side by side as well (vault values are mostly 2 to 5
// blocks long).
template <bool Encrypting>
BRIMEL_AES_TARGET inline void Blocks(const unsigned char (*keys)[16], int rounds, const unsigned char* in,
                                     unsigned char* out, std::size_t blocks)
{
    std::size_t done = 0;
    // Written as a sum because `blocks - Lanes` would wrap round for fewer than four blocks. Seven
    // blocks make one group of four, then case 3.
    for (; done + Lanes <= blocks; done += Lanes)
        EcbGroup<Encrypting, Lanes>(keys, rounds, in + 16 * done, out + 16 * done);
    // The cases cover remainders up to Lanes - 1; with a larger Lanes and no new cases, the
    // default would silently leave blocks unprocessed.
    switch (blocks - done)
    {
    case 3:
        EcbGroup<Encrypting, 3>(keys, rounds, in + 16 * done, out + 16 * done);
        break;
    case 2:
        EcbGroup<Encrypting, 2>(keys, rounds, in + 16 * done, out + 16 * done);
        break;
    case 1:
        EcbGroup<Encrypting, 1>(keys, rounds, in + 16 * done, out + 16 * done);
        break;
    default:
        break;
    }
}

// N blocks of CBC decryption side by side; every cipher block is read before any plain block is
// written, so `out` may be `in`.
template <int N>
BRIMEL_AES_TARGET inline void CbcDecryptGroup(const unsigned char (*keys)[16], int rounds,
                                              const unsigned char* in, unsigned char* out, __m128i& previous)
{
    __m128i cipher[N], b[N];
#pragma GCC unroll 8
    for (int i = 0; i < N; ++i)
        b[i] = cipher[i] = Load(in + 16 * i);
    Decrypt<N>(keys, rounds, b);
    Store(out, _mm_xor_si128(b[0], previous));
#pragma GCC unroll 8
    // Chains from the register copies, since in place the stores have already replaced the cipher
    // text in memory.
    for (int i = 1; i < N; ++i)
        Store(out + 16 * i, _mm_xor_si128(b[i], cipher[i - 1]));
    previous = cipher[N - 1];
}
} // namespace

bool ProcessorHasAesInstructions()
{
    // Needed if the question is asked before constructors have run, as from a static initialiser.
    __builtin_cpu_init();
    return __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse4.1");
}

BRIMEL_AES_TARGET void AesEncryptBlocks(const unsigned char (*keys)[16], int rounds, const unsigned char* in,
                                        unsigned char* out, std::size_t blocks)
{
    Blocks<true>(keys, rounds, in, out, blocks);
}

BRIMEL_AES_TARGET void AesDecryptBlocks(const unsigned char (*keys)[16], int rounds, const unsigned char* in,
                                        unsigned char* out, std::size_t blocks)
{
    Blocks<false>(keys, rounds, in, out, blocks);
}

// Each block waits for the one before: nothing to run side by side.
BRIMEL_AES_TARGET void AesEncryptCbc(const unsigned char (*keys)[16], int rounds, const unsigned char* in,
                                     unsigned char* out, std::size_t blocks, unsigned char* chain)
{
    __m128i running = Load(chain);
    for (std::size_t done = 0; done < blocks; ++done)
    {
        // `running` is the last cipher block and becomes the next one's input; the plain block is
        // read before its place is written, so this also works in place.
        running = _mm_xor_si128(running, Load(in + 16 * done));
        Encrypt<1>(keys, rounds, &running);
        Store(out + 16 * done, running);
    }
    Store(chain, running);
}

BRIMEL_AES_TARGET void AesDecryptCbc(const unsigned char (*keys)[16], int rounds, const unsigned char* in,
                                     unsigned char* out, std::size_t blocks, unsigned char* chain)
{
    __m128i previous = Load(chain);
    std::size_t done = 0;
    // With six blocks, the first group leaves cipher block 3 in `previous`, case 2 uses it for
    // block 4, and cipher block 5 ends up in the chain.
    for (; done + Lanes <= blocks; done += Lanes)
        CbcDecryptGroup<Lanes>(keys, rounds, in + 16 * done, out + 16 * done, previous);
    switch (blocks - done)
    {
    case 3:
        CbcDecryptGroup<3>(keys, rounds, in + 16 * done, out + 16 * done, previous);
        break;
    case 2:
        CbcDecryptGroup<2>(keys, rounds, in + 16 * done, out + 16 * done, previous);
        break;
    case 1:
        CbcDecryptGroup<1>(keys, rounds, in + 16 * done, out + 16 * done, previous);
        break;
    default:
        break;
    }
    Store(chain, previous);
}

#else

bool ProcessorHasAesInstructions()
{
    return false;
}

// These let callers link without conditions of their own; a call leaves `out` and `chain`
// untouched and reports nothing.
void AesEncryptBlocks(const unsigned char (*)[16], int, const unsigned char*, unsigned char*, std::size_t) {}
void AesDecryptBlocks(const unsigned char (*)[16], int, const unsigned char*, unsigned char*, std::size_t) {}
void AesEncryptCbc(const unsigned char (*)[16], int, const unsigned char*, unsigned char*, std::size_t,
                   unsigned char*)
{
}
void AesDecryptCbc(const unsigned char (*)[16], int, const unsigned char*, unsigned char*, std::size_t,
                   unsigned char*)
{
}

#endif
