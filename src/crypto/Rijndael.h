#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

// What the cipher throws. The message is one of "Object not Initialized", "Empty key", "Incorrect key
// length", "Data not multiple of Block Size". Catchers use what().
class encryptionerror : public std::exception
{
  public:
    explicit encryptionerror(std::string message);
    ~encryptionerror() override;
    const char* what() const noexcept override;
    const std::string& Message() const noexcept;

  private:
    std::string m_message;
};

// Whether the cipher runs on the processor's AES instructions. They are used by default when the
// processor has them; the table code is the fallback. Tests turn them off to check the tables, and on
// again; turning them on where the processor lacks them changes nothing. Process-wide.
bool AesInstructionsAvailable();
bool AesInstructionsInUse();
void UseAesInstructions(bool use);

// The program's own AES (FIPS-197), table-driven or on the processor's AES instructions (see above):
// 16-byte blocks, 16-, 24- or 32-byte keys, and bulk ECB/CBC operations over whole buffers. The CBC chain
// carries over from one bulk call to the next on the same object, so callers use a fresh object per
// operation. Errors throw encryptionerror (after breaking into an attached debugger, a developer aid). One
// thread at a time per object, except for the chained operations on a keyed object (below).
class CRijndael
{
  public:
    // Mode codes of the bulk operations; any code other than ModeCbc runs ECB.
    enum Mode
    {
        ModeEcb = 0,
        ModeCbc = 1
    };

    // The largest input Decrypt accepts: 1000 MiB.
    static constexpr std::size_t MaxDecryptLength = 1000u * 1048576u;

    CRijndael();
    // Wipes both key schedules and the chain.
    virtual ~CRijndael();
    CRijndael(const CRijndael&) = delete;
    CRijndael& operator=(const CRijndael&) = delete;

    // Builds both key schedules from `keyLength` key bytes (16, 24 or 32) and copies the 16 `chain`
    // bytes (the IV; null means zeroes) into the first and the running chain block. Returns true.
    // Throws "Empty key" for a null key and "Incorrect key length" for any other length; the key
    // stays unset then.
    bool SetKey(const unsigned char* key, const unsigned char* chain, int keyLength);

    // Takes over the key schedules of `other` (which must have its key set) and starts a new chain at
    // the 16 `chain` bytes (null means zeroes): the same state as SetKey with other's key, without
    // expanding the key again.
    void CopyKey(const CRijndael& other, const unsigned char* chain);

    // One 16-byte block through the cipher. Throw "Object not Initialized" before SetKey.
    void EncryptOneBlock(const unsigned char* in, unsigned char* out);
    void DecryptOneBlock(const unsigned char* in, unsigned char* out);

    // target[i] ^= block[i] for the 16 bytes of a block. Throws "Object not Initialized" before SetKey.
    void XorChain(const unsigned char* block, unsigned char* target);

    // `n` bytes from `in` to `out` (they may be the same buffer). Throws "Object not Initialized"
    // before SetKey and "Data not multiple of Block Size" when n is 0 or not a multiple of 16; Decrypt
    // also when n exceeds MaxDecryptLength. The checks run before any block is written.
    void Encrypt(const unsigned char* in, unsigned char* out, std::size_t n, int mode);
    void Decrypt(const unsigned char* in, unsigned char* out, std::size_t n, int mode);

    // Encrypt and Decrypt with the caller's running chain (16 bytes, updated as the object's own chain
    // would be) instead of the object's: the object is only read, so threads may share one keyed object.
    // The same checks and errors.
    void EncryptWithChain(const unsigned char* in, unsigned char* out, std::size_t n, int mode,
                          unsigned char* chain) const;
    void DecryptWithChain(const unsigned char* in, unsigned char* out, std::size_t n, int mode,
                          unsigned char* chain) const;

  private:
    [[noreturn]] static void Fail(const char* message);
    void CheckBulkArguments(std::size_t n) const;

    bool m_keySet = false;
    std::uint32_t m_encryptKeys[15][4] = {};
    std::uint32_t m_decryptKeys[15][4] = {};
    // The same round keys as the AES instructions take them: each row's words stored big-endian.
    alignas(16) unsigned char m_encryptRows[15][16] = {};
    alignas(16) unsigned char m_decryptRows[15][16] = {};
    int m_keyLength = 0;
    int m_blockSize = 16;
    int m_rounds = 0;
    unsigned char m_firstChain[16] = {};
    unsigned char m_chain[16] = {};
};
