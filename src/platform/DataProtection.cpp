#include "platform/DataProtection.h"

#include "platform/DescriptorIo.h"
#include "platform/UserDirs.h"

#include <cryptopp/aes.h>
#include <cryptopp/gcm.h>
#include <cryptopp/hkdf.h>
#include <cryptopp/osrng.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr std::size_t SecretSize = 32;
constexpr std::size_t KeySize = 32;
constexpr std::size_t NonceSize = 12;
constexpr std::size_t TagSize = 16;
// "KVDP" and a format version; authenticated along with the cipher text.
constexpr unsigned char Header[] = {'K', 'V', 'D', 'P', 1};
constexpr std::size_t HeaderSize = sizeof(Header);
constexpr char Salt[] = "korvatin brimel data protection";

std::string ReadMachineId()
{
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
    {
        std::ifstream file(path);
        std::string id;
        if (file && std::getline(file, id))
        {
            while (!id.empty() && (id.back() == ' ' || id.back() == '\r' || id.back() == '\t'))
                id.pop_back();
            if (!id.empty())
                return id;
        }
    }
    return std::string();
}

bool AllZero(const SecureBytes& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](unsigned char byte) { return byte == 0; });
}
} // namespace

// What the process learnt from the keyring about one secret folder. Undecided while the keyring has
// nothing yet and nothing needed a secret to be made.
struct DataProtection::Decision
{
    bool decided = false;
    KeyState state = KeyState::KeyFile;
    SecureBytes secret; // the keyring's secret, in state Keyring
};

namespace
{
std::mutex& DecisionLock()
{
    static std::mutex lock;
    return lock;
}

// One keyring round trip per process and folder, not one per blob; guarded by DecisionLock.
template <typename Decision> std::map<std::string, Decision>& Decisions()
{
    static std::map<std::string, Decision> decisions;
    return decisions;
}
} // namespace

DataProtection::Scope DataProtection::CurrentScope()
{
    Scope scope;
    scope.secretFolder = UserDirs::DataHome() + "/brimel";
    scope.userId = static_cast<unsigned long>(::getuid());
    scope.machineId = ReadMachineId();
    return scope;
}

DataProtection::DataProtection(Scope scope) : m_scope(std::move(scope)) {}

wxString DataProtection::SecretPath() const
{
    return m_scope.secretFolder + "/dataprotection.key";
}

bool DataProtection::ReadSecret(SecureBytes& secret) const
{
    int fd = ::open(SecretPath().utf8_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status
    {
    };
    // Only a regular file of the right size that belongs to this user counts as the secret.
    bool usable = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
                  status.st_size == static_cast<off_t>(SecretSize);
    secret.assign(SecretSize, 0);
    usable = usable && ReadFully(fd, secret.data(), SecretSize) == SecretSize;
    ::close(fd);
    // Zeroes are what a file being moved into the keyring holds just before it goes.
    usable = usable && !AllZero(secret);
    if (!usable)
        secret.clear();
    return usable;
}

bool DataProtection::CreateSecret() const
{
    if (!UserDirs::MakePrivateDir(m_scope.secretFolder))
        return false;
    SecureBytes secret(SecretSize);
    try
    {
        CryptoPP::OS_GenerateRandomBlock(false, secret.data(), secret.size());
    }
    catch (const CryptoPP::Exception&)
    {
        return false;
    }

    // Written under a temporary name and linked into place, so that two programs starting at once
    // agree on one secret: the second link fails and that program uses the first one's secret.
    std::string temporary = (m_scope.secretFolder + "/dataprotection.key.XXXXXX").utf8_string();
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool written = ::fchmod(fd, 0600) == 0 && WriteFully(fd, secret.data(), secret.size()) == secret.size() &&
                   ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    bool linked = written && (::link(temporary.c_str(), SecretPath().utf8_str()) == 0 || errno == EEXIST);
    ::unlink(temporary.c_str());
    return linked;
}

bool DataProtection::DeriveKey(const SecureBytes& secret, SecureBytes& key) const
{
    std::string info = "uid=" + std::to_string(m_scope.userId) + "\nmachine=" + m_scope.machineId;
    key.assign(KeySize, 0);
    try
    {
        CryptoPP::HKDF<CryptoPP::SHA256> hkdf;
        hkdf.DeriveKey(key.data(), key.size(), secret.data(), secret.size(),
                       reinterpret_cast<const CryptoPP::byte*>(Salt), sizeof(Salt) - 1,
                       reinterpret_cast<const CryptoPP::byte*>(info.data()), info.size());
    }
    catch (const CryptoPP::Exception&)
    {
        key.clear();
        return false;
    }
    return true;
}

bool DataProtection::Protect(const unsigned char* data, std::size_t length,
                             std::vector<unsigned char>& blob) const
{
    blob.clear();
    SecureBytes secret;
    switch (Decide(true, secret))
    {
    case KeyState::Keyring:
        if (secret.empty())
            return false;
        break;
    case KeyState::KeyFile:
        if (!ReadSecret(secret) && !(CreateSecret() && ReadSecret(secret)))
            return false;
        break;
    case KeyState::Refused:
        return false;
    }
    SecureBytes key;
    if (!DeriveKey(secret, key))
        return false;

    static const unsigned char nothing = 0;
    if (length == 0)
        data = &nothing;
    std::vector<unsigned char> out(HeaderSize + NonceSize + length + TagSize);
    std::memcpy(out.data(), Header, HeaderSize);
    unsigned char* nonce = out.data() + HeaderSize;
    unsigned char* cipher = nonce + NonceSize;
    unsigned char* tag = cipher + length;
    try
    {
        CryptoPP::OS_GenerateRandomBlock(false, nonce, NonceSize);
        CryptoPP::GCM<CryptoPP::AES>::Encryption encryption;
        encryption.SetKeyWithIV(key.data(), key.size(), nonce, NonceSize);
        encryption.EncryptAndAuthenticate(cipher, tag, TagSize, nonce, NonceSize, out.data(), HeaderSize,
                                          data, length);
    }
    catch (const CryptoPP::Exception&)
    {
        return false;
    }
    blob.swap(out);
    return true;
}

bool DataProtection::Unprotect(const unsigned char* blob, std::size_t length, SecureBytes& plain) const
{
    plain.clear();
    if (blob == nullptr || length < HeaderSize + NonceSize + TagSize ||
        std::memcmp(blob, Header, HeaderSize) != 0)
        return false;
    SecureBytes secret;
    KeyState state = Decide(false, secret);
    if (state == KeyState::Refused || (state == KeyState::KeyFile && !ReadSecret(secret)) || secret.empty())
        return false;
    SecureBytes key;
    if (!DeriveKey(secret, key))
        return false;

    const unsigned char* nonce = blob + HeaderSize;
    const unsigned char* cipher = nonce + NonceSize;
    std::size_t cipherLength = length - HeaderSize - NonceSize - TagSize;
    const unsigned char* tag = cipher + cipherLength;
    SecureBytes out(cipherLength + 1); // never empty, so data() is a valid target
    try
    {
        CryptoPP::GCM<CryptoPP::AES>::Decryption decryption;
        decryption.SetKeyWithIV(key.data(), key.size(), nonce, NonceSize);
        if (!decryption.DecryptAndVerify(out.data(), tag, TagSize, nonce, NonceSize, blob, HeaderSize, cipher,
                                         cipherLength))
            return false;
    }
    catch (const CryptoPP::Exception&)
    {
        return false;
    }
    out.resize(cipherLength);
    plain.swap(out);
    return true;
}

DataProtection::KeyState DataProtection::State() const
{
    SecureBytes secret;
    return Decide(true, secret);
}

void DataProtection::ForgetKeyringAnswers()
{
    std::lock_guard<std::mutex> lock(DecisionLock());
    Decisions<Decision>().clear();
}

DataProtection::KeyState DataProtection::Decide(bool create, SecureBytes& secret) const
{
    secret.clear();
    std::lock_guard<std::mutex> lock(DecisionLock());
    Decision& decision =
        Decisions<Decision>()[m_scope.secretFolder.utf8_string() + "\n" + std::to_string(m_scope.userId)];
    if (!decision.decided)
        Settle(create, decision);
    if (decision.state == KeyState::Keyring)
        secret = decision.secret;
    return decision.state;
}

void DataProtection::Settle(bool create, Decision& decision) const
{
    DesktopKeyring keyring(m_scope.secretFolder, m_scope.userId, m_scope.keyringDeadline);
    SecureBytes found;
    DesktopKeyring::Answer answer = keyring.Lookup(found);
    decision.decided = true;
    if (answer == DesktopKeyring::Answer::NoService)
    {
        decision.state = KeyState::KeyFile;
        return;
    }
    decision.state = KeyState::Refused;
    if (answer == DesktopKeyring::Answer::Refused)
        return;
    if (!found.empty())
    {
        // A key file found beside the keyring's item stays where it is: the item wins, and the file may
        // still be the only key to something, so it is never destroyed here.
        if (found.size() == SecretSize && !AllZero(found))
        {
            decision.state = KeyState::Keyring;
            decision.secret.swap(found);
        }
        return;
    }
    SecureBytes fromFile;
    if (ReadSecret(fromFile))
    {
        // The file keeps working whenever the keyring does not take its secret.
        bool moved = MoveIntoKeyring(keyring, fromFile);
        decision.state = moved ? KeyState::Keyring : KeyState::KeyFile;
        if (moved)
            decision.secret.swap(fromFile);
        return;
    }
    if (!create)
    {
        // Nothing to unprotect with yet; the first Protect makes the secret.
        decision.decided = false;
        decision.state = KeyState::Keyring;
        return;
    }
    SecureBytes fresh(SecretSize);
    try
    {
        CryptoPP::OS_GenerateRandomBlock(false, fresh.data(), fresh.size());
    }
    catch (const CryptoPP::Exception&)
    {
        decision.decided = false;
        return;
    }
    // Another program starting at the same moment may have stored its secret first: the keyring's
    // answer after storing is the one both use.
    SecureBytes stored;
    answer = keyring.Store(fresh, stored);
    if (answer == DesktopKeyring::Answer::Available && stored.size() == SecretSize && !AllZero(stored))
    {
        decision.state = KeyState::Keyring;
        decision.secret.swap(stored);
    }
    else if (answer == DesktopKeyring::Answer::NoService)
        decision.state = KeyState::KeyFile;
}

bool DataProtection::MoveIntoKeyring(const DesktopKeyring& keyring, const SecureBytes& secret) const
{
    SecureBytes stored;
    if (keyring.Store(secret, stored) != DesktopKeyring::Answer::Available || stored != secret)
        return false;
    // Only once the keyring gives the same bytes back does the file's copy go.
    WipeSecretFile();
    return true;
}

void DataProtection::WipeSecretFile() const
{
    int fd = ::open(SecretPath().utf8_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat status
    {
    };
    bool ours = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
                status.st_size == static_cast<off_t>(SecretSize);
    if (ours)
    {
        // The keyring holds the same bytes now, so the name goes even if overwriting failed.
        const unsigned char zeroes[SecretSize] = {};
        if (WriteFully(fd, zeroes, SecretSize) == SecretSize)
            ::fsync(fd);
    }
    ::close(fd);
    if (ours)
        ::unlink(SecretPath().utf8_str());
}
