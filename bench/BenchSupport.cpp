/*
 * Builds the data that the benchmarks measure, provides the bare Crypto++ loops they are compared
 * with, and runs the registered benchmarks. A vault from GenerateVault becomes input text through
 * BlobText or XmlText, while BlobCiphers and ExportPlainValues flatten blob or vault into lists of
 * values with key pointers for BareDecrypt and BareEncrypt. The pointers come from InternKey, and
 * the loops compare them by address to see when the key changes. The scale is shared state, so
 * RunBenchmarks settles it before it calls a registrar.
 */
#include "BenchSupport.h"

#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"
#include "vault/BlobFormat.h"
#include "vault/VaultExport.h"

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace
{
BenchScale scale;

struct Folder
{
    const char* m_id;
    const char* m_name;
    const char* m_key;
    bool m_fullAccess;
};
const Folder folders[] = {
    {"9001", "Team", "a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebfc0", true},
    {"9002", "Family", "5f5e5d5c5b5a595857565554535251504f4e4d4c4b4a49484746454443424140", false},
};

using CbcDecryption = CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption;
using CbcEncryption = CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption;
constexpr CryptoPP::byte zeroIv[16] = {};
constexpr std::size_t largestPlain = 4096;

std::string KeyBytes(std::string_view keyText)
{
    return std::string(ByteView(LibraryHexDecode(keyText)));
}

const CryptoPP::byte* Bytes(std::string_view text)
{
    return reinterpret_cast<const CryptoPP::byte*>(text.data());
}

// AES-256-CBC with PKCS #7 padding of the first `largestPlain` bytes of `plain` into `out`
// (`largestPlain` + 16 bytes); the cipher length.
std::size_t PaddedCbc(CbcEncryption& encryption, const CryptoPP::byte* iv, std::string_view plain,
                      CryptoPP::byte* out)
{
    CryptoPP::byte block[largestPlain + 16];
    const std::size_t length = std::min(plain.size(), largestPlain);
    // Padding is 1 to 16 bytes, each holding the padding length: 20 bytes become 32 with twelve
    // bytes of 12, and 32 become 48 with a whole block of 16. A full 4096 gives 4112, just what
    // both buffers hold.
    const std::size_t padded = (length / 16 + 1) * 16;
    std::memcpy(block, plain.data(), length);
    std::memset(block + length, int(padded - length), padded - length);
    // The cipher object is reused and would otherwise chain on from the last block of the previous
    // value.
    encryption.Resynchronize(iv);
    encryption.ProcessData(out, block, padded);
    return padded;
}

// The "PRIK" value: a private-key text between its markers under the vault key (AES-256-CBC, IV =
// first 16 key bytes, hexadecimal). The folders' keys also travel under the vault key, so no RSA
// operation is part of the figures.
std::string Prik(const std::string& keyText)
{
    const std::string key = KeyBytes(keyText);
    CbcEncryption encryption(Bytes(key), key.size(), Bytes(key));
    CryptoPP::byte cipher[largestPlain + 16];
    const std::size_t length =
        PaddedCbc(encryption, Bytes(key), "KorvatinPrivateKey<3082010a0282010100>KorvatinPrivateKey", cipher);
    return bin2hex(std::string_view(reinterpret_cast<const char*>(cipher), length));
}

std::uint32_t BigEndian(std::string_view bytes, std::size_t at)
{
    if (at + 4 > bytes.size())
        throw std::runtime_error("blob runs short");
    // Through unsigned char, since a byte of 0x80 or more would be sign-extended where char is
    // signed and spoil the upper bits.
    const auto byte = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(bytes[at + i])); };
    return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
}

// Splits a chunk's payload into items, each a four-byte big-endian length and that many bytes. An
// empty item keeps its place, because callers go by position: 00 00 00 02 "ab" 00 00 00 00 gives
// "ab" and "". The views point into `payload` and must not outlive it.
std::vector<std::string_view> Items(std::string_view payload)
{
    std::vector<std::string_view> items;
    std::size_t at = 0;
    while (at + 4 <= payload.size())
    {
        const std::uint32_t length = BigEndian(payload, at);
        items.push_back(payload.substr(at + 4, length));
        at += 4 + length;
    }
    return items;
}

// Raw cipher bytes of a cipher text form: "!" IV cipher for CBC text, the bytes for ECB text.
std::string RawOfText(std::string_view text)
{
    if (text.starts_with("!"))
    {
        // For "!AAAA|BBBB" the bar is at 5, so the IV text is the four characters from 1. With a
        // 16-byte IV the result is 17 bytes longer than the cipher, and by that odd length
        // BareDecrypt tells it from ECB bytes.
        const std::size_t bar = text.find('|');
        return "!" + std::string(ByteView(Base64Decode(text.substr(1, bar - 1)))) +
               std::string(ByteView(Base64Decode(text.substr(bar + 1))));
    }
    return std::string(ByteView(Base64Decode(text)));
}

// Item i is described by specs[i]; items past the table are ignored, and empty ones hold no cipher
// text. The bytes are copied, as the views end with the caller's decoded blob.
template <std::size_t Count>
void AddEncryptedItems(const std::vector<std::string_view>& items, const std::array<ItemSpec, Count>& specs,
                       const std::string* key, std::vector<CipherField>& out)
{
    for (std::size_t i = 0; i < items.size() && i < Count; ++i)
        if (specs[i].m_coding == Itemcoding::Encrypted && !items[i].empty())
            out.push_back({key, std::string(items[i])});
}

std::string Attribute(const Attributes& attributes, const char* name)
{
    return attributes.GetText(name).utf8_string();
}

std::string XmlEscape(const std::string& text)
{
    static const std::map<char, std::string> references = {
        {'&', "&amp;"}, {'"', "&quot;"}, {'<', "&lt;"}, {'>', "&gt;"}};
    std::string escaped;
    for (char c : text)
    {
        const auto reference = references.find(c);
        if (reference == references.end())
            escaped += c;
        else
            escaped += reference->second;
    }
    return escaped;
}

// Crypto++ cipher objects (CbcDecryption or CbcEncryption) keyed once per key; each field only sets
// its IV.
template <typename Mode> class KeyedModes
{
  public:
    // Expands a key only when its bytes are first seen. The reference stays valid as the map
    // grows, so callers can keep a pointer to it.
    Mode& For(const std::string& key)
    {
        auto& slot = m_modes[key];
        if (!slot)
        {
            slot = std::make_unique<Mode>();
            slot->SetKeyWithIV(Bytes(key), key.size(), zeroIv);
        }
        return *slot;
    }

  private:
    std::map<std::string, std::unique_ptr<Mode>> m_modes;
};
} // namespace

const BenchScale& Scale()
{
    return scale;
}

void SetSmoke()
{
    scale.m_smoke = true;
    scale.m_rounds = 1000;
    scale.m_fields = 200;
    scale.m_entries = 60;
}

// A static inside the function is built on the first call, so BenchRegistration objects in other
// source files can add to it during static initialisation, whatever their order.
std::vector<BenchRegistrar>& BenchRegistrars()
{
    static std::vector<BenchRegistrar> registrars;
    return registrars;
}

int RunBenchmarks(int argc, char** argv)
{
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--smoke") == 0)
            SetSmoke();
        else
            arguments.push_back(argv[i]);
    }
    static char minimumTime[] = "--benchmark_min_time=0";
    if (Scale().m_smoke)
        arguments.push_back(minimumTime);
    int count = static_cast<int>(arguments.size());

    // After the scale is settled, because a registrar may read it (Fixed does), and before
    // RunSpecifiedBenchmarks, which runs only what is registered by then.
    for (BenchRegistrar registrar : BenchRegistrars())
        registrar();
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Looks for a line such as "VmRSS:   1234 kB"; stod skips the blanks and stops at the unit, and
// 1234 times 1024 gives 1263616 bytes. The colon keeps a longer name with the same start from
// matching.
double StatusBytes(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(name + ":"))
            return std::stod(line.substr(name.size() + 1)) * 1024;
    return 0;
}

bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // Without the flush the text could still sit in the stream's buffer, and a refusal by the
    // kernel would not yet show in the result.
    clear.flush();
    return bool(clear);
}

benchmark::internal::Benchmark* Fixed(benchmark::internal::Benchmark* bench, int iterations)
{
    return bench->Iterations(Scale().m_smoke ? 1 : iterations);
}

void RegisterTimed(const std::vector<TimedBench>& benches)
{
    for (const TimedBench& bench : benches)
    {
        benchmark::internal::Benchmark* registered = benchmark::RegisterBenchmark(bench.m_name, bench.m_run);
        if (bench.m_iterations > 0)
            Fixed(registered, bench.m_iterations);
        registered->Unit(benchmark::kMillisecond);
    }
}

ResidentMark MarkResident()
{
    // The order matters: trimming lowers the resident size, the peak then restarts from that
    // level, and the size is read last. Trimmed after the reset, the reserve would count in the
    // new peak.
    malloc_trim(0);
    ResidentMark mark;
    mark.m_peakReset = ResetPeak();
    mark.m_before = StatusBytes("VmRSS");
    return mark;
}

void CountResident(benchmark::State& state, const ResidentMark& mark)
{
    // Without a reset VmHWM would still show the peak of an earlier benchmark. With 100 MiB at the
    // mark, a peak of 180 and 150 now, "subject" is 80 MiB and "resident" 50.
    const double peak = mark.m_peakReset ? StatusBytes("VmHWM") : StatusBytes("VmRSS");
    state.counters["subject"] = peak - mark.m_before;
    state.counters["resident"] = StatusBytes("VmRSS") - mark.m_before;
}

// Plain arithmetic, so runs can be repeated: for n = 1 the text starts "d5d5d0". The first digit
// depends on n mod 16 and the second also on n mod 5, so 0 to 79 give different keys and n + 80
// repeats the key of n.
std::string BenchKey(int n)
{
    static const char digits[] = "0123456789abcdef";
    std::string key;
    for (int i = 0; i < 64; ++i)
        key += digits[(i * 7 + n * 13 + (i * n) % 5) % 16];
    return key;
}

Vault GenerateVault(std::size_t entries, const std::string& keyText, bool cbc)
{
    // Decides the form that Encrypt writes, and is not taken back at the end; hence the capture by
    // value.
    SetCbcModeSource([cbc] { return cbc; });
    Vault vault;
    vault.m_cbcMode = cbc;
    vault.m_attributes.Set("accts_version", "512");
    vault.m_securityPrompts = {false, true, true, true, false, false, false, false, false};
    vault.m_encryptedPrivateKey = Prik(keyText);
    for (const Folder& folder : folders)
    {
        Share share;
        share.m_id = folder.m_id;
        share.m_name = folder.m_name;
        share.m_key = folder.m_key;
        share.m_fullAccess = folder.m_fullAccess;
        // A folder's name is under the folder's own key and that key is under the vault key;
        // BlobCiphers pairs values and keys the same way.
        share.m_encryptedName = Encrypt(folder.m_key, folder.m_name);
        share.m_keyUnderVaultKey = Encrypt(keyText, folder.m_key);
        vault.m_shares.push_back(share);
    }

    // Each run of 20 entries has the same mix: index 19 is an application, 3 and 13 are notes, and
    // the other 17 are sites. Of those, 0, 5, 10 and 15 have a form, 6 and 16 lie in the first
    // folder, 8 and 18 in the second.
    for (std::size_t i = 0; i < entries; ++i)
    {
        Account account;
        Attributes& a = account.m_attributes;
        const wxString number = wxString::Format("%05zu", i);
        a.Set("name", "Entry " + number + " of the generated vault");
        a.Set("group", wxString::Format("Group %02zu", i % 20) + (i % 3 == 0 ? "\\Sub" : ""));
        a.Set("last_touch", wxString::Format("%zu", 1700000000 + i));
        a.Set("fav", i % 17 == 0 ? "1" : "0");
        a.Set("extra", "Notes of entry " + number + ": account number, recovery codes, a hint or two.");
        if (i % 20 == 19)
        {
            account.m_application = true;
            a.Set("appaid", wxString::Format("%zu", 500000 + i));
            a.Set("appname", "program" + number + ".exe");
            FieldGroup fields;
            fields.m_fields.push_back({{"id", "edit1"}, {"type", "edit"}, {"value", "user" + number}});
            fields.m_fields.push_back(
                {{"id", "edit2"}, {"type", "password"}, {"value", "Pw!" + number + "xyz"}});
            account.m_fieldGroups.push_back(fields);
        }
        else
        {
            a.Set("aid", wxString::Format("%zu", 100000 + i));
            const bool note = i % 10 == 3;
            a.Set("url", note ? wxString("http://sn") : "https://site" + number + ".example.com/login");
            if (note)
            {
                a.Set("sn", "1");
                a.Set("extra", "NoteType:Server\nHostname:host" + number + "\nUsername:root\nPassword:Pw" +
                                   number +
                                   "\nNotes:a longer secure note that runs over a few lines of text.");
            }
            else
            {
                a.Set("username", "user" + number + "@example.com");
                a.Set("password", "Pw!" + number + "-x7Qz#kL");
            }
            if (!note && i % 5 == 0)
            {
                FieldGroup login;
                // Read back from the entry, so the user name and password must be set before this.
                // One group is enough, as XmlText and ExportPlainValues read only the first.
                login.m_attributes = {
                    {"u", a.GetText("username")}, {"p", a.GetText("password")}, {"url", a.GetText("url")}};
                login.m_fields.push_back(
                    {{"name", "login"}, {"type", "text"}, {"value", a.GetText("username")}});
                login.m_fields.push_back(
                    {{"name", "pass"}, {"type", "password"}, {"value", a.GetText("password")}});
                account.m_fieldGroups.push_back(login);
            }
            if (i % 10 == 6 || i % 10 == 8)
            {
                const Folder& folder = folders[i % 10 == 6 ? 0 : 1];
                a.Set("sharefolderid", folder.m_id);
                a.Set("group", wxString(folder.m_name) + (i % 3 == 0 ? "\\Shared" : ""));
            }
        }
        vault.m_accounts.push_back(std::move(account));
    }
    return vault;
}

std::string BlobText(const Vault& vault, const std::string& keyText)
{
    // SerialiseVault returns its text encrypted under the vault key; this takes off that outer
    // layer, and the fields within stay encrypted.
    const SecureBytes plain = Decrypt(keyText, SerialiseVault(vault, keyText), true, false);
    return std::string(ByteView(plain));
}

std::string XmlText(const Vault& vault, const std::string& keyText, std::vector<std::string>& ciphers)
{
    // Empty values stay empty and are not recorded, so `ciphers` holds just what the document
    // contains. Its order may differ from the document's, since the operands of + can be evaluated
    // in any order.
    auto enc = [&](const wxString& value)
    {
        if (value.empty())
            return std::string();
        std::string cipher = Encrypt(keyText, value.utf8_string());
        ciphers.push_back(cipher);
        return cipher;
    };
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response>\n<accounts accts_version=\"512\" "
        "cbc=\"" +
        std::string(vault.m_cbcMode ? "1" : "0") + "\">\n";
    for (const Account& account : vault.m_accounts)
    {
        const Attributes& a = account.m_attributes;
        // `enc` knows only the vault key, while entries in a folder belong under the folder's key;
        // applications have no "aid" or "url" to write.
        if (account.m_application || a.Has("sharefolderid"))
            continue;
        xml += "<account name=\"" + enc(a.GetText("name")) + "\" urid=\"0\" id=\"" + Attribute(a, "aid") +
               "\" url=\"" + bin2hex(Attribute(a, "url")) + "\" m=\"0\" http=\"0\" fav=\"" +
               Attribute(a, "fav") + "\" favico=\"\" autologin=\"0\" basic_auth=\"0\" group=\"" +
               enc(a.GetText("group")) + "\" fiid=\"0\" genpw=\"0\" extra=\"" + enc(a.GetText("extra")) +
               "\" isbookmark=\"0\" never_autofill=\"0\" last_touch=\"" + Attribute(a, "last_touch") +
               "\" sharedfromaid=\"\" sn=\"" + (Attribute(a, "sn") == "1" ? "1" : "0") + "\">\n";
        xml += "<login u=\"" + enc(a.GetText("username")) + "\" p=\"" + enc(a.GetText("password")) +
               "\" url=\"" + bin2hex(Attribute(a, "url")) +
               "\" urid=\"0\" submit_id=\"\" captcha_id=\"\" custom_js=\"\" o=\"\">\n";
        if (!account.m_fieldGroups.empty())
            for (const Attributes& field : account.m_fieldGroups.front().m_fields)
                xml += "<field name=\"" + XmlEscape(Attribute(field, "name")) + "\" type=\"" +
                       Attribute(field, "type") + "\" value=\"" + enc(field.GetText("value")) + "\"/>\n";
        xml += "</login>\n</account>\n";
    }
    xml += "</accounts>\n</response>\n";
    return xml;
}

const std::string* InternKey(std::string_view keyBytes)
{
    // Elements of a std::set stay where they are when others are added, so the returned address
    // holds for the whole run, and equal key bytes give equal addresses.
    static std::set<std::string, std::less<>> keys;
    auto known = keys.find(keyBytes);
    if (known == keys.end())
        known = keys.emplace(keyBytes).first;
    return &*known;
}

CipherField RawField(std::string_view keyText, std::string_view cipherText)
{
    return {InternKey(KeyBytes(keyText)), RawOfText(cipherText)};
}

std::vector<CipherField> BlobCiphers(std::string_view blobText, const std::string& keyText)
{
    // Drops the five characters "KVB64". `decoded` must outlive the loop, as `blob` and the items
    // are views into it.
    const SecureBytes decoded = Base64Decode(blobText.substr(5));
    const std::string_view blob = ByteView(decoded);
    const std::string* vaultKey = InternKey(KeyBytes(keyText));
    // The current key: the vault key until a folder's chunk switches it for the entries that
    // follow.
    const std::string* key = vaultKey;
    std::vector<CipherField> out;
    std::size_t at = 0;
    // A chunk is a four-byte tag, a four-byte big-endian length and the payload, so a payload of
    // 16 bytes moves `at` on by 24. Chunks with other tags than those below are stepped over.
    while (at + 8 <= blob.size())
    {
        const std::string_view tag = blob.substr(at, 4);
        const std::uint32_t length = BigEndian(blob, at + 4);
        const std::vector<std::string_view> items = Items(blob.substr(at + 8, length));
        at += 8 + length;
        if (tag == "ACCT")
            AddEncryptedItems(items, AccountItems, key, out);
        else if (tag == "AACT")
            AddEncryptedItems(items, ApplicationItems, key, out);
        else if ((tag == "ACFL" || tag == "ACOF") && items.size() > 2 && IsEncryptedFieldType(items[1]) &&
                 !items[2].empty())
            out.push_back({key, std::string(items[2])});
        else if (tag == "AACF" && items.size() > 1 && !items[1].empty())
            out.push_back({key, std::string(items[1])});
        else if (tag == "SHAR" && items.size() > 5)
        {
            for (const Folder& folder : folders)
                if (items[0] == folder.m_id)
                    key = InternKey(KeyBytes(folder.m_key));
            // Item 5 is raw and under the vault key. Item 2 is in text form and under the folder's
            // own key, so the switch above has to come first.
            out.push_back({vaultKey, std::string(items[5])});
            out.push_back({key, RawOfText(items[2])});
        }
    }
    return out;
}

std::vector<CipherField> ExportPlainValues(const Vault& vault, const std::string& keyText)
{
    std::map<std::string, const std::string*, std::less<>> folderKeys;
    for (const Share& share : vault.m_shares)
        folderKeys[share.m_id.utf8_string()] = InternKey(KeyBytes(share.m_key.utf8_string()));
    const std::string* vaultKey = InternKey(KeyBytes(keyText));
    std::vector<CipherField> values;
    for (const Account& account : vault.m_accounts)
    {
        const bool inFolder = account.m_attributes.Has(KnownAttribute::Sharefolderid);
        // An entry's folder must be among the vault's shares, since an unknown id would give a
        // null key pointer here.
        const std::string* key =
            inFolder ? folderKeys[std::string(account.m_attributes.Get(KnownAttribute::Sharefolderid))]
                     : vaultKey;
        auto add = [&](std::string_view value)
        {
            if (!value.empty())
                values.push_back({key, std::string(value)});
        };
        if (account.m_application)
        {
            for (const ItemSpec& item : ApplicationItems)
                if (item.m_coding == Itemcoding::Encrypted)
                    add(account.m_attributes.Get(item.m_name));
        }
        else
        {
            for (const ItemSpec& item : AccountItems)
                if (item.m_coding == Itemcoding::Encrypted)
                    add(account.m_attributes.Get(item.m_name));
        }
        if (account.m_fieldGroups.empty())
            continue;
        // The same choice as in BlobCiphers: an application's field values all count, a site's
        // only if the type is an encrypted one.
        for (const Attributes& field : account.m_fieldGroups.front().m_fields)
            if (account.m_application || IsEncryptedFieldType(field.Get(KnownAttribute::Type)))
                add(field.Get(KnownAttribute::Value));
    }
    return values;
}

std::size_t PlainTextSize(const Vault& vault)
{
    std::size_t size = 0;
    auto addMap = [&](const Attributes& attributes)
    {
        for (const auto& [name, value] : attributes)
            size += value.size();
    };
    for (const Account& account : vault.m_accounts)
    {
        addMap(account.m_attributes);
        for (const FieldGroup& group : account.m_fieldGroups)
        {
            addMap(group.m_attributes);
            for (const Attributes& field : group.m_fields)
                addMap(field);
        }
    }
    return size;
}

std::size_t BareDecrypt(const std::vector<CipherField>& fields)
{
    // Static, so that a key is expanded in the first call that meets it and later iterations reuse
    // the result.
    static KeyedModes<CbcDecryption> modes;
    std::size_t total = 0;
    CryptoPP::byte plain[largestPlain];
    const std::string* keyed = nullptr;
    CbcDecryption* mode = nullptr;
    for (const CipherField& field : fields)
    {
        if (field.m_key != keyed)
        {
            keyed = field.m_key;
            mode = &modes.For(*keyed);
        }
        CbcDecryption& decryption = *mode;
        const auto* bytes = reinterpret_cast<const CryptoPP::byte*>(field.m_bytes.data());
        std::size_t length = field.m_bytes.size();
        // "!", a 16-byte IV and one block make 33 bytes, the shortest CBC form. Of 49 bytes, the
        // IV starts at 1 and the cipher is the 32 bytes from 17; ECB bytes are whole blocks and
        // take the other branch.
        if (length % 16 == 1 && length > 32)
        {
            decryption.Resynchronize(bytes + 1);
            bytes += 17;
            length -= 17;
        }
        else
        {
            decryption.Resynchronize(zeroIv);
        }
        if (length == 0 || length % 16 != 0 || length > sizeof plain)
            continue;
        decryption.ProcessData(plain, bytes, length);
        const std::size_t pad = plain[length - 1];
        // ECB bytes run through CBC leave the last byte mixed with the block before, so it can be
        // up to 255. Above 16 it is not taken as padding, and as `length` is at least 16 here, the
        // subtraction cannot wrap.
        total += pad <= 16 ? length - pad : length;
    }
    return total;
}

std::size_t BareEncrypt(const std::vector<CipherField>& values)
{
    static KeyedModes<CbcEncryption> modes;
    std::size_t total = 0;
    CryptoPP::byte out[largestPlain + 16];
    const std::string* keyed = nullptr;
    CbcEncryption* mode = nullptr;
    for (const CipherField& value : values)
    {
        if (value.m_key != keyed)
        {
            keyed = value.m_key;
            mode = &modes.For(*keyed);
        }
        const std::size_t padded = PaddedCbc(*mode, zeroIv, value.m_bytes, out);
        // The lowest bit of the first cipher byte ties the result to the encryption itself, so the
        // total is not an exact byte count.
        total += padded + out[0] % 2;
    }
    return total;
}

void BareDecryptLoop(benchmark::State& state, const std::vector<CipherField>& fields)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BareDecrypt(fields));
}

void BareEncryptLoop(benchmark::State& state, const std::vector<CipherField>& values)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BareEncrypt(values));
}
