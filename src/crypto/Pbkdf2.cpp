/*
 * Derives key bytes with PBKDF2 by running the SHA-256 compression on saved states.
 * Pbkdf2HmacSha256 turns the secret into an inner and an outer state, and each output block starts
 * from copies of them: Finish completes the first HMAC, a rounds function for the chosen code path
 * does the remaining rounds, and StoreWords writes the bytes. The path, processor instructions or
 * portable code, comes from one process-wide InstructionChoice and is read at the start of a
 * derivation.
 */
#include "crypto/Pbkdf2.h"

#include "crypto/InstructionChoice.h"
#include "crypto/Sha256Blocks.h"
#include "platform/SecureBytes.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr std::uint32_t initialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
constexpr std::size_t blockSize = 64;
constexpr std::size_t digestSize = 32;

// A local static, so the processor is asked once, at the first use, and the three public functions
// for the choice share one setting.
InstructionChoice& ShaInstructions()
{
    static InstructionChoice choice(ProcessorHasShaInstructions());
    return choice;
}

using CompressFunction = void (*)(std::uint32_t*, const unsigned char*);

CompressFunction Compressor()
{
    return ShaInstructionsInUse() ? Sha256CompressInstructions : Sha256CompressPortable;
}

// The rest of a message whose first `priorBytes` bytes (a multiple of 64) are already in `state`:
// its whole blocks, then the padding and the length in bits.
void Finish(CompressFunction compress, std::uint32_t* state, std::size_t priorBytes,
            const unsigned char* message, std::size_t length)
{
    std::size_t done = 0;
    for (; done + blockSize <= length; done += blockSize)
        compress(state, message + done);
    // Room for two blocks, because the 0x80 byte and the 8 length bytes need 9 bytes after the
    // rest: 55 left-over bytes still fit in one block, 56 need a second.
    unsigned char last[2 * blockSize] = {};
    const std::size_t rest = length - done;
    std::memcpy(last, message + done, rest);
    last[rest] = 0x80;
    const std::size_t lastLength = rest + 9 <= blockSize ? blockSize : 2 * blockSize;
    // Counts the bytes already in the state too: for the outer hash of a 32-byte digest, 8 * (64 +
    // 32) = 768 bits.
    const std::uint64_t bits = 8 * static_cast<std::uint64_t>(priorBytes + length);
    for (int i = 0; i < 8; ++i)
        last[lastLength - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    for (std::size_t offset = 0; offset < lastLength; offset += blockSize)
        compress(state, last + offset);
    WipeBytes(last, sizeof last);
}

// `count` is in bytes and need not be a multiple of 4; each word goes out highest byte first.
void StoreWords(const std::uint32_t* words, unsigned char* out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<unsigned char>(words[i / 4] >> (24 - 8 * (i % 4)));
}
} // namespace

bool ShaInstructionsAvailable()
{
    return ShaInstructions().Available();
}

bool ShaInstructionsInUse()
{
    return ShaInstructions().InUse();
}

void UseShaInstructions(bool use)
{
    ShaInstructions().Use(use);
}

void Pbkdf2HmacSha256(const unsigned char* secret, std::size_t secretLength, const unsigned char* salt,
                      std::size_t saltLength, std::uint32_t rounds, unsigned char* out, std::size_t length)
{
    const CompressFunction compress = Compressor();
    const bool instructions = ShaInstructionsInUse();

    // The HMAC key block: the secret, or its digest when longer than a block, then zeroes.
    unsigned char keyBlock[blockSize] = {};
    std::uint32_t state[8];
    if (secretLength > blockSize)
    {
        std::copy(initialState, initialState + 8, state);
        Finish(compress, state, 0, secret, secretLength);
        StoreWords(state, keyBlock, digestSize);
    }
    else if (secretLength > 0)
    {
        std::memcpy(keyBlock, secret, secretLength);
    }

    // The inner and outer states: the key block xor'ed with 0x36 and 0x5c bytes, compressed once.
    std::uint32_t inner[8], outer[8];
    std::copy(initialState, initialState + 8, inner);
    std::copy(initialState, initialState + 8, outer);
    unsigned char padded[blockSize];
    for (std::size_t i = 0; i < blockSize; ++i)
        padded[i] = static_cast<unsigned char>(keyBlock[i] ^ 0x36);
    compress(inner, padded);
    for (std::size_t i = 0; i < blockSize; ++i)
        padded[i] = static_cast<unsigned char>(keyBlock[i] ^ 0x5c);
    compress(outer, padded);

    // The salt followed by the block number.
    SecureBytes message(salt, salt + saltLength);
    message.resize(saltLength + 4);
    unsigned char digest[digestSize];
    std::uint32_t u[8], t[8];
    // A length of 0 writes nothing. For 52 bytes there are two blocks, and the second gives only
    // its first 20 bytes.
    for (std::uint32_t block = 1; (block - 1) * digestSize < length; ++block)
    {
        for (int i = 0; i < 4; ++i)
            message[saltLength + static_cast<std::size_t>(i)] =
                static_cast<unsigned char>(block >> (24 - 8 * i));
        // U1 = HMAC(salt || block number).
        std::copy(inner, inner + 8, state);
        Finish(compress, state, blockSize, message.data(), message.size());
        StoreWords(state, digest, digestSize);
        // Works on a copy, because compressing changes the state and `outer` is needed again for
        // the later rounds and blocks.
        std::copy(outer, outer + 8, u);
        Finish(compress, u, blockSize, digest, digestSize);
        std::copy(u, u + 8, t);
        // `t` already holds U1, so a single round is complete here. The test also keeps 0 rounds
        // from turning into 4294967295 in `rounds - 1`.
        if (rounds > 1)
        {
            if (instructions)
                Pbkdf2RoundsInstructions(inner, outer, u, t, rounds - 1);
            else
                Pbkdf2RoundsPortable(inner, outer, u, t, rounds - 1);
        }
        const std::size_t offset = (block - 1) * digestSize;
        StoreWords(t, out + offset, std::min(digestSize, length - offset));
    }

    WipeBytes(keyBlock, sizeof keyBlock);
    WipeBytes(padded, sizeof padded);
    WipeBytes(state, sizeof state);
    WipeBytes(inner, sizeof inner);
    WipeBytes(outer, sizeof outer);
    WipeBytes(digest, sizeof digest);
    WipeBytes(u, sizeof u);
    WipeBytes(t, sizeof t);
}
