#pragma once

#include <cstddef>

// AES on the processor's own instructions (x86 AES-NI), for CRijndael. Round keys are 16-byte rows in
// the order they are applied: for decryption those of the equivalent inverse cipher. Only to be called
// when ProcessorHasAesInstructions() holds; elsewhere the functions do nothing.

bool ProcessorHasAesInstructions();

// `blocks` 16-byte blocks each on its own (ECB), several at a time; `out` may be `in`.
void AesEncryptBlocks(const unsigned char (*keys)[16], int rounds, const unsigned char* in,
                      unsigned char* out, std::size_t blocks);
void AesDecryptBlocks(const unsigned char (*keys)[16], int rounds, const unsigned char* in,
                      unsigned char* out, std::size_t blocks);

// CBC over `blocks` blocks, starting at the 16-byte `chain` and leaving the running chain in it.
void AesEncryptCbc(const unsigned char (*keys)[16], int rounds, const unsigned char* in, unsigned char* out,
                   std::size_t blocks, unsigned char* chain);
void AesDecryptCbc(const unsigned char (*keys)[16], int rounds, const unsigned char* in, unsigned char* out,
                   std::size_t blocks, unsigned char* chain);
