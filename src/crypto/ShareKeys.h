#pragma once

#include <wx/string.h>

// The keys of shared folders. The user's RSA private key travels encrypted with the vault key (the
// "PRIK" value); each folder key travels RSA-encrypted for the user. Neither operation throws,
// reports or shows anything; every failure gives the empty text.

// The private key (hexadecimal digits of its DER PKCS #8 encoding) from the "PRIK" value (hexadecimal
// AES-256-CBC cipher text under the vault key, IV = first 16 key bytes, PKCS #7 padding) whose plain
// text is "KorvatinPrivateKey<" key ">KorvatinPrivateKey". Empty when the key text does not decode to
// exactly 32 bytes, the decryption fails or either marker is missing.
wxString DecryptPrivateKey(const wxString& encryptedPrivateKey, const wxString& keyText);

// The folder key text (64 hexadecimal digits) from a `Share`'s encrypted key (hexadecimal RSAES-OAEP
// SHA-1 cipher text) and the `Vault`'s private key (from DecryptPrivateKey). Takes the two texts
// rather than the records so that the cipher layer stays below the vault data. Empty when the key
// does not load, the cipher length differs from the modulus length (no RSA operation then) or the
// OAEP check fails.
wxString ObtainShareKey(const wxString& encryptedKey, const wxString& privateKey);
