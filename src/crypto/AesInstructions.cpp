#include "crypto/AesInstructions.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define BRIMEL_AES_TARGET __attribute__((target("aes,sse4.1")))

namespace
{
// Blocks ciphered side by side: the instructions take several cycles each but start one per cycle.
constexpr int Lanes = 4;

BRIMEL_AES_TARGET inline __m128i Load(const unsigned char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

BRIMEL_AES_TARGET inline void Store(unsigned char* p, __m128i value)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), value);
}

template <int N>
BRIMEL_AES_TARGET inline void Encrypt(const unsigned char (*keys)[16], int rounds, __m128i* b)
{
    __m128i key = Load(keys[0]);
#pragma GCC unroll 8
    for (int i = 0; i < N; ++i)
        b[i] = _mm_xor_si128(b[i], key);
    for (int round = 1; round < rounds; ++round)
    {
        key = Load(keys[round]);
#pragma GCC unroll 8
        for (int i = 0; i < N; ++i)
            b[i] = _mm_aesenc_si128(b[i], key);
    }
    key = Load(keys[rounds]);
#pragma GCC unroll 8
    for (int i = 0; i < N; ++i)
        b[i] = _mm_aesenclast_si128(b[i], key);
}

template <int N>
BRIMEL_AES_TARGET inline void Decrypt(const unsigned char (*keys)[16], int rounds, __m128i* b)
{
    __m128i key = Load(keys[0]);
#pragma GCC unroll 8
    for (int i = 0; i < N; ++i)
        b[i] = _mm_xor_si128(b[i], key);
    for (int round = 1; round < rounds; ++round)
    {
        key = Load(keys[round]);
#pragma GCC unroll 8
        for (int i = 0; i < N; ++i)
            b[i] = _mm_aesdec_si128(b[i], key);
    }
    key = Load(keys[rounds]);
#pragma GCC unroll 8
    for (int i = 0; i < N; ++i)
        b[i] = _mm_aesdeclast_si128(b[i], key);
}

// ECB: groups of Lanes blocks, then the rest one by one.
template <bool Encrypting>
BRIMEL_AES_TARGET inline void Blocks(const unsigned char (*keys)[16], int rounds, const unsigned char* in,
                                     unsigned char* out, std::size_t blocks)
{
    std::size_t done = 0;
    for (; done + Lanes <= blocks; done += Lanes)
    {
        __m128i b[Lanes];
#pragma GCC unroll 8
        for (int i = 0; i < Lanes; ++i)
            b[i] = Load(in + 16 * (done + i));
        if constexpr (Encrypting)
            Encrypt<Lanes>(keys, rounds, b);
        else
            Decrypt<Lanes>(keys, rounds, b);
#pragma GCC unroll 8
        for (int i = 0; i < Lanes; ++i)
            Store(out + 16 * (done + i), b[i]);
    }
    for (; done < blocks; ++done)
    {
        __m128i b = Load(in + 16 * done);
        if constexpr (Encrypting)
            Encrypt<1>(keys, rounds, &b);
        else
            Decrypt<1>(keys, rounds, &b);
        Store(out + 16 * done, b);
    }
}
} // namespace

bool ProcessorHasAesInstructions()
{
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
        running = _mm_xor_si128(running, Load(in + 16 * done));
        Encrypt<1>(keys, rounds, &running);
        Store(out + 16 * done, running);
    }
    Store(chain, running);
}

// Every cipher block is read before its plain block is written, so `out` may be `in`.
BRIMEL_AES_TARGET void AesDecryptCbc(const unsigned char (*keys)[16], int rounds, const unsigned char* in,
                                     unsigned char* out, std::size_t blocks, unsigned char* chain)
{
    __m128i previous = Load(chain);
    std::size_t done = 0;
    for (; done + Lanes <= blocks; done += Lanes)
    {
        __m128i cipher[Lanes], b[Lanes];
#pragma GCC unroll 8
        for (int i = 0; i < Lanes; ++i)
            b[i] = cipher[i] = Load(in + 16 * (done + i));
        Decrypt<Lanes>(keys, rounds, b);
        Store(out + 16 * done, _mm_xor_si128(b[0], previous));
#pragma GCC unroll 8
        for (int i = 1; i < Lanes; ++i)
            Store(out + 16 * (done + i), _mm_xor_si128(b[i], cipher[i - 1]));
        previous = cipher[Lanes - 1];
    }
    for (; done < blocks; ++done)
    {
        const __m128i cipher = Load(in + 16 * done);
        __m128i b = cipher;
        Decrypt<1>(keys, rounds, &b);
        Store(out + 16 * done, _mm_xor_si128(b, previous));
        previous = cipher;
    }
    Store(chain, previous);
}

#else

bool ProcessorHasAesInstructions()
{
    return false;
}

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
