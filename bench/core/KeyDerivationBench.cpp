/*
 * Times one key derivation per iteration on each side, from the same fixed address and password.
 * The subject gets its rounds through the process-wide iteration count, the reference as a call
 * argument.
 */
#include "BenchSupport.h"

#include "crypto/KeyDerivation.h"

#include <openssl/evp.h>

// Key derivation: DeriveKeyHex against OpenSSL's PBKDF2-HMAC-SHA256 at the same rounds.
namespace
{
const char email[] = "someone@example.com";
const char password[] = "correct horse battery staple";

void Subject(benchmark::State& state)
{
    const std::int32_t previous = IterationCount();
    SetIterationCount(Scale().m_rounds);
    for (auto _ : state)
        benchmark::DoNotOptimize(DeriveKeyHex(email, password));
    // Put back so that benchmarks run later in this process see the count they would have had.
    SetIterationCount(previous);
}

void Reference(benchmark::State& state)
{
    unsigned char key[32];
    for (auto _ : state)
    {
        // The address is the salt. sizeof counts the closing zero, so 1 is taken off: the address
        // goes in as 19 bytes.
        PKCS5_PBKDF2_HMAC(password, sizeof password - 1, reinterpret_cast<const unsigned char*>(email),
                          sizeof email - 1, Scale().m_rounds, EVP_sha256(), sizeof key, key);
        benchmark::DoNotOptimize(key);
    }
}
} // namespace

BRIMEL_BENCHMARKS(RegisterKeyDerivation)
{
    RegisterTimed({{"kdf/subject/DeriveKeyHex", Subject},
                   {"kdf/reference/OpenSSL PKCS5_PBKDF2_HMAC SHA-256", Reference}});
}
