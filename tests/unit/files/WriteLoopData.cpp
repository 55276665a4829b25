#include "WriteLoopData.h"

#include "../vault/VaultTestData.h"

#include "crypto/FieldCipher.h"

namespace
{
// The sample vault without what depends on the key pair each program makes for itself (the private
// key and the shared folders), so that two programs make the same vault.
Vault SameInEveryProgram()
{
    Vault vault = VaultTest::SampleVault(false);
    vault.m_privateKey.clear();
    vault.m_encryptedPrivateKey.clear();
    vault.m_shares.clear();
    std::erase_if(vault.m_accounts,
                  [](const Account& account) { return !account.m_attributes.Get("sharefolderid").empty(); });
    return vault;
}
} // namespace

namespace WriteLoop
{
Data Make()
{
    Data data;
    data.vaults[0] = SameInEveryProgram();
    data.vaults[1] = SameInEveryProgram();
    data.vaults[1].m_accounts[0].m_attributes.Set("name", "the other vault");
    return data;
}

wxString KeyText()
{
    return VaultTest::Text(VaultTest::VaultKey);
}

wxString ExportPath(const wxString& folder, const std::string& kind)
{
    return folder + (kind == "csv" ? "/b.csv" : "/b.xml");
}

std::string Reply(std::size_t which)
{
    return "<?xml version=\"1.0\"?><response>log-in " + std::to_string(which) + "</response>" +
           std::string(20000, which == 0 ? 'a' : 'b');
}

OfflineCopy::NewCopy Copy(std::size_t which)
{
    OfflineCopy::NewCopy copy;
    copy.m_email = Email;
    copy.m_iterations = Iterations;
    copy.m_cipherText = Encrypt(VaultTest::VaultKey, Reply(which));
    copy.m_keyText = KeyText();
    copy.m_plain = SecureString(Reply(which));
    return copy;
}
} // namespace WriteLoop
