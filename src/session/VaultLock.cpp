#include "session/VaultLock.h"

#include "crypto/Codings.h"
#include "ground/AppProperties.h"

#include <utility>

void VaultLock::KeepOpened(SecureString data, const wxString& email, std::int32_t iterations, bool editing)
{
    // Forget also resets the stale and locked flags and the old key check, which the assignments
    // below do not touch.
    Forget();
    m_data = std::move(data);
    m_email = email;
    m_iterations = iterations;
    m_editing = editing;
}

bool VaultLock::Lock(const wxString& keyText, SecureString rewritten, PropertyStore& properties)
{
    if (!CanLock() || keyText.empty())
        return false;
    const SecureString key = Utf8Secret(keyText);
    // The check is made before anything changes, so that a failure leaves the vault open with its
    // key and data intact.
    if (!m_check.Make(std::string_view(key.data(), key.size())))
        return false;
    if (!rewritten.empty())
    {
        m_data = std::move(rewritten);
        m_stale = false;
    }
    WipeVaultSecrets(properties);
    m_locked = true;
    return true;
}

bool VaultLock::KeyMatches(const wxString& keyText) const
{
    const SecureString key = Utf8Secret(keyText);
    return m_locked && m_check.Matches(std::string_view(key.data(), key.size()));
}

void VaultLock::Unlocked(const wxString& keyText, const wxString& passwordHash, PropertyStore& properties)
{
    AppProperty::VaultKey.Set(keyText, properties);
    if (m_editing && !passwordHash.empty())
        AppProperty::VaultPasswordHash.Set(passwordHash, properties);
    m_check.Clear();
    m_locked = false;
}

void VaultLock::Forget()
{
    m_data.clear();
    m_data.shrink_to_fit();
    m_email.clear();
    m_iterations = 0;
    m_editing = false;
    m_stale = false;
    m_locked = false;
    m_check.Clear();
}

void WipeVaultSecrets(PropertyStore& properties)
{
    for (const TextProperty& secret :
         {AppProperty::VaultKey, AppProperty::VaultPasswordHash, AppProperty::PendingVaultKey,
          AppProperty::LoginVaultKey, AppProperty::LoginPasswordHash, AppProperty::ProtectedNotes})
        secret.Wipe(properties);
}
