#include "crypto/FieldKey.h"

#include "crypto/CbcCipher.h"
#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "crypto/KeySchedules.h"
#include "crypto/RandomSource.h"
#include "ground/Diagnostics.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace
{
const std::size_t keyTextLength = 64;
const std::size_t keySize = 32;
const std::size_t ivSize = 16;

// The plain text ends at the first zero byte.
std::size_t UpToFirstZero(const void* bytes, std::size_t length)
{
    if (length == 0) // an empty buffer may have no storage at all
        return 0;
    const void* zero = std::memchr(bytes, 0, length);
    return zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) -
                                           static_cast<const unsigned char*>(bytes))
                : length;
}

SecureBytes UpToFirstZero(SecureBytes bytes)
{
    bytes.resize(UpToFirstZero(bytes.data(), bytes.size()));
    return bytes;
}

// ECB padding: a last byte p of 1 to 16 (and at most the length) drops the last p bytes; the other pad
// bytes are not checked.
std::size_t EcbPlainLength(const unsigned char* out, std::size_t n)
{
    const std::size_t pad = out[n - 1];
    return pad >= 1 && pad <= 16 && pad <= n ? n - pad : n;
}

// CBC padding: a last byte above 16 or the length, or nothing left, is a failure (0 keeps every byte).
bool CbcPlainLength(const unsigned char* out, std::size_t n, std::size_t& length)
{
    const std::size_t pad = out[n - 1];
    if (pad > 16 || pad >= n)
        return false;
    length = n - pad;
    return true;
}
} // namespace

FieldKey::FieldKey(std::string_view keyText) : m_keyTextLength(keyText.size())
{
    m_hexFailed = !hex2bin(keyText, m_key);
    // A short key is never read past its end; a longer one gives ECB its first 32 bytes.
    if (m_key.size() >= keySize)
    {
        LoadKeySchedule(m_engine, m_key.data(), nullptr, static_cast<int>(keySize));
        m_ecbReady = true;
        m_cbcReady = m_key.size() == keySize;
    }
}

// The members wipe themselves: the key bytes through their allocator, the schedules in CRijndael.
FieldKey::~FieldKey() = default;

void FieldKey::ReportKey(const char* operation) const
{
    if (m_keyTextLength != keyTextLength)
        Error(false, wxString::Format("%s() has wrong keysize size=%d", operation,
                                      static_cast<int>(m_keyTextLength)));
    if (m_hexFailed)
        Error(false, wxString::Format("%s() hex2bin failed", operation));
}

// The CBC text form decoded straight into `plain` and deciphered there; false when anything is amiss
// (DecryptCbc then tells what).
bool FieldKey::DecryptCbcText(std::string_view data, SecureBytes& plain) const
{
    if (!m_cbcReady || data.empty() || data[0] != '!')
        return false;
    const std::size_t bar = data.find('|');
    if (bar == std::string_view::npos)
        return false;
    const std::string_view ivText = data.substr(1, bar - 1);
    const std::string_view body = data.substr(bar + 1);
    const std::size_t n = Base64DecodedLength(body);
    if (Base64DecodedLength(ivText) < ivSize || n == 0 || n % 16 != 0 || n > CRijndael::MaxDecryptLength)
        return false;
    unsigned char chain[ivSize];
    Base64DecodeTo(ivText, chain, ivSize);
    plain.resize(n);
    Base64DecodeTo(body, plain.data(), n);
    m_engine.DecryptWithChain(plain.data(), plain.data(), n, CRijndael::ModeCbc, chain);
    std::size_t length = 0;
    if (!CbcPlainLength(plain.data(), n, length))
        return false;
    plain.resize(UpToFirstZero(plain.data(), length));
    return true;
}

SecureBytes FieldKey::Decrypt(std::string_view data, bool base64, bool cbc) const
{
    ReportKey("Decrypt");

    if ((base64 && !data.empty() && data[0] == '!') || cbc)
    {
        SecureBytes plain;
        if (DecryptCbcText(data, plain))
            return plain;
        return UpToFirstZero(std::move(DecryptCbc(m_key, data).plain));
    }

    if (!m_ecbReady)
        return {};
    SecureBytes out;
    if (base64)
    {
        out.resize(Base64DecodedLength(data));
        Base64DecodeTo(data, out.data(), out.size());
    }
    else
    {
        out.assign(data.begin(), data.end());
    }
    const std::size_t n = out.size();
    try
    {
        unsigned char zeroChain[16] = {};
        m_engine.DecryptWithChain(out.data(), out.data(), n, CRijndael::ModeEcb, zeroChain);
    }
    catch (const std::exception&)
    {
        Error(false, "oRijndael.Decrypt() crashed");
        return {};
    }
    out.resize(UpToFirstZero(out.data(), EcbPlainLength(out.data(), n)));
    return out;
}

void FieldKey::DecryptItem(std::string_view cipher, SecureString& plain) const
{
    plain.clear();
    if (cipher.empty())
        return;
    ReportKey("Decrypt");
    const auto* bytes = reinterpret_cast<const unsigned char*>(cipher.data());

    if (IsCbcItem(cipher))
    {
        const std::size_t n = cipher.size() - 1 - ivSize;
        if (m_cbcReady && n <= CRijndael::MaxDecryptLength)
        {
            unsigned char chain[ivSize];
            std::memcpy(chain, bytes + 1, ivSize);
            plain.resize(n);
            auto* out = reinterpret_cast<unsigned char*>(plain.data());
            m_engine.DecryptWithChain(bytes + 1 + ivSize, out, n, CRijndael::ModeCbc, chain);
            std::size_t length = 0;
            if (CbcPlainLength(out, n, length))
            {
                plain.resize(UpToFirstZero(out, length));
                return;
            }
            plain.clear();
        }
        // Something is amiss: the text form through DecryptCbc, which says what.
        const SecureBytes decrypted = UpToFirstZero(std::move(DecryptCbc(m_key, ItemTextForm(cipher)).plain));
        plain.assign(decrypted.begin(), decrypted.end());
        return;
    }

    if (!m_ecbReady)
        return;
    const std::size_t n = cipher.size();
    plain.resize(n);
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    try
    {
        unsigned char zeroChain[16] = {};
        m_engine.DecryptWithChain(bytes, out, n, CRijndael::ModeEcb, zeroChain);
    }
    catch (const std::exception&)
    {
        Error(false, "oRijndael.Decrypt() crashed");
        plain.clear();
        return;
    }
    plain.resize(UpToFirstZero(out, EcbPlainLength(out, n)));
}

// "!", a fresh IV and the CBC cipher bytes of `data` with PKCS #7 padding; false where EncryptCbc
// would give nothing (empty data, a key other than 32 bytes).
bool FieldKey::EncryptCbcRaw(std::string_view data, std::string& raw) const
{
    if (!m_cbcReady || data.empty())
        return false;
    const std::array<unsigned char, 16> iv = MakeIv();
    const std::size_t pad = 16 - data.size() % 16;
    // Enciphered in place: the plain bytes never outlive this function in the result's buffer.
    raw.reserve(1 + ivSize + data.size() + pad);
    raw.assign(1, '!');
    raw.append(reinterpret_cast<const char*>(iv.data()), iv.size());
    raw.append(data);
    raw.append(pad, static_cast<char>(pad));
    unsigned char chain[ivSize];
    std::memcpy(chain, iv.data(), ivSize);
    auto* blocks = reinterpret_cast<unsigned char*>(raw.data()) + 1 + ivSize;
    m_engine.EncryptWithChain(blocks, blocks, data.size() + pad, CRijndael::ModeCbc, chain);
    return true;
}

// The ECB cipher bytes of `data` with PKCS #7 padding (an empty text gives one block of padding).
void FieldKey::EncryptEcbRaw(std::string_view data, std::string& raw) const
{
    const std::size_t pad = 16 - data.size() % 16;
    raw.reserve(data.size() + pad);
    raw.assign(data);
    raw.append(pad, static_cast<char>(pad));
    unsigned char zeroChain[16] = {};
    auto* blocks = reinterpret_cast<unsigned char*>(raw.data());
    m_engine.EncryptWithChain(blocks, blocks, raw.size(), CRijndael::ModeEcb, zeroChain);
}

std::string FieldKey::Encrypt(std::string_view data) const
{
    ReportKey("Encrypt");
    std::string raw;
    if (CbcModeForEncrypt())
    {
        if (!EncryptCbcRaw(data, raw))
            return EncryptCbc(data, m_key); // empty, with its report where there is one
        // One buffer for the whole text: an export's outer layer is megabytes long.
        const std::string_view view(raw);
        std::string text;
        text.reserve(2 + (ivSize + 2) / 3 * 4 + (view.size() - 1 - ivSize + 2) / 3 * 4);
        text.push_back('!');
        AppendBase64(view.substr(1, ivSize), text);
        text.push_back('|');
        AppendBase64(view.substr(1 + ivSize), text);
        return text;
    }
    // Without a whole key there is nothing sound to write; an empty result rather than a cipher text
    // of zeroes that would replace the data.
    if (!m_ecbReady)
        return {};
    EncryptEcbRaw(data, raw);
    return Base64Encode(raw);
}

std::string FieldKey::EncryptItem(std::string_view data) const
{
    ReportKey("Encrypt");
    std::string raw;
    if (CbcModeForEncrypt())
    {
        if (EncryptCbcRaw(data, raw))
            return raw;
        // Empty data, or a key EncryptCbc refuses: it gives nothing either, and reports the refusal.
        EncryptCbc(data, m_key);
        return {};
    }
    if (!m_ecbReady)
        return {};
    EncryptEcbRaw(data, raw);
    return raw;
}

bool IsCbcItem(std::string_view item)
{
    return item.size() % 16 == 1 && item.size() > 32;
}

std::string ItemTextForm(std::string_view item)
{
    if (!IsCbcItem(item))
        return Base64Encode(item);
    std::string text = "!";
    AppendBase64(item.substr(1, ivSize), text);
    text.push_back('|');
    AppendBase64(item.substr(1 + ivSize), text);
    return text;
}
