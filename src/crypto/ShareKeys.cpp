/*
 * Decrypts a private key with an AES key, and a share key with an RSA private key.
 * DecryptPrivateKey returns the text found between two markers; ObtainShareKey takes its private
 * key as hexadecimal DER and applies RSA-OAEP. Both read hexadecimal input, and both turn bad
 * input and library exceptions into an empty string, so callers test for empty instead of
 * catching.
 */
#include "crypto/ShareKeys.h"

#include "crypto/Codings.h"
#include "platform/SecureBytes.h"

#include <string_view>

#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>
#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>

namespace
{
const std::string_view markerBefore = "KorvatinPrivateKey<";
const std::string_view markerAfter = ">KorvatinPrivateKey";
} // namespace

wxString DecryptPrivateKey(const wxString& encryptedPrivateKey, const wxString& keyText)
{
    try
    {
        const SecureBytes key = LibraryHexDecode(Utf8Secret(keyText));
        // Only 32-byte keys (64 hexadecimal digits) pass, which also guarantees the 16 bytes read
        // as the IV.
        if (key.size() != CryptoPP::AES::MAX_KEYLENGTH)
            return wxString();
        const SecureBytes cipher = LibraryHexDecode(encryptedPrivateKey.utf8_string());

        // The IV is the first 16 bytes of the vault key.
        CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption decryption(key.data(), key.size(), key.data());
        // Removing the padding only shortens the data, so the cipher length is enough room.
        SecureBytes plain(cipher.size());
        // The filter takes ownership of the sink and the source that of the filter, so nothing is
        // deleted here; the pointer stays valid as long as `source` lives.
        CryptoPP::ArraySink* sink = new CryptoPP::ArraySink(plain.data(), plain.size());
        // `true` pumps all the data inside this constructor, so bad padding throws here and ends
        // in the catch below.
        CryptoPP::ArraySource source(cipher.data(), cipher.size(), true,
                                     new CryptoPP::StreamTransformationFilter(
                                         decryption, sink, CryptoPP::BlockPaddingSchemeDef::DEFAULT_PADDING));
        // Cuts to the bytes really written: 48 cipher bytes with 5 of padding leave 43.
        plain.resize(static_cast<std::size_t>(sink->TotalPutLength()));

        const std::string_view text(reinterpret_cast<const char*>(plain.data()), plain.size());
        // A wrong key can by chance leave valid padding; the markers catch that. Both together
        // take 38 characters, and at exactly 38 the result is empty, just like a failure.
        if (text.size() < markerBefore.size() + markerAfter.size() || !text.starts_with(markerBefore) ||
            !text.ends_with(markerAfter))
            return wxString();
        const std::string_view inner =
            text.substr(markerBefore.size(), text.size() - markerBefore.size() - markerAfter.size());
        return wxString::FromUTF8(inner.data(), inner.size());
    }
    catch (const std::exception&)
    {
        return wxString();
    }
}

wxString ObtainShareKey(const wxString& encryptedKey, const wxString& privateKey)
{
    try
    {
        const SecureBytes cipher = LibraryHexDecode(encryptedKey.utf8_string());
        const SecureBytes der = LibraryHexDecode(Utf8Secret(privateKey));

        CryptoPP::ArraySource keySource(der.data(), der.size(), true);
        CryptoPP::RSAES_OAEP_SHA_Decryptor decryptor(keySource);
        // A cipher text of any other length than the modulus cannot be OAEP output.
        if (cipher.size() != decryptor.FixedCiphertextLength())
            return wxString();

        // The decryptor uses random numbers to blind the private-key operation; they do not affect
        // the result.
        CryptoPP::AutoSeededRandomPool random;
        // OAEP with SHA-1 takes 42 bytes of the modulus length, so a 2048-bit key gives at most
        // 214 bytes here.
        SecureBytes plain(decryptor.MaxPlaintextLength(cipher.size()));
        const CryptoPP::DecodingResult result =
            decryptor.Decrypt(random, cipher.data(), cipher.size(), plain.data());
        // Failed OAEP decoding is reported by this flag, not by an exception, so it has to be
        // tested before messageLength is used.
        if (!result.isValidCoding)
            return wxString();
        plain.resize(result.messageLength);
        return wxString::FromUTF8(reinterpret_cast<const char*>(plain.data()), plain.size());
    }
    catch (const std::exception&)
    {
        return wxString();
    }
}
