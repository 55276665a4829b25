#pragma once

#include "crypto/Rijndael.h"

#include <cstddef>

// Expanded AES key schedules of the few keys in use (the vault key, the shared folders' keys), so
// that the functions that take a key per value (the field cipher's Decrypt and Encrypt, DecryptCbc,
// EncryptCbc) do not expand the same key again and again; a FieldKey takes its schedule from here once.
// A kept schedule holds the forms of both cipher paths, so it serves whichever is in use. Process-wide
// and guarded by a lock; the schedule used least recently is wiped when another key needs its place.

// Gives `engine` the key schedule of the `keyLength` bytes at `key` and starts its chain at `chain`,
// exactly as engine.SetKey(key, chain, keyLength) would (and with its errors for a null key or a
// length other than 16, 24 or 32 bytes).
void LoadKeySchedule(CRijndael& engine, const unsigned char* key, const unsigned char* chain, int keyLength);

// Wipes every kept schedule (when no vault is open any more).
void ForgetKeySchedules();

// How many schedules are kept now.
std::size_t KeptKeySchedules();
