/*
 * Picks the configured constant or the default, and chains it with a code's identity through three
 * SHA-256 rounds into the offline key.
 */
#include "vault/YubikeyOffline.h"

#include "crypto/Sha2.h"
#include "platform/ConfigValue.h"

wxString YubikeyOfflineConstant()
{
    for (const wxString& value : ConfigValue::Read(YubikeyOfflineSetting))
    {
        if (value.length() == YubikeyOfflineLength)
            return value;
    }
    return wxString::FromUTF8(YubikeyOfflineDefault);
}

wxString YubikeyOfflineKey(const wxString& code, const wxString& constant)
{
    const wxString identity = code.Left(12);
    // The default folds to "offlineyubikey", 14 characters.
    wxString folded = constant.Lower();
    folded.Replace(" ", "");
    const wxString first = Sha256Hex(folded + identity);
    const wxString second = Sha256Hex(first + identity);
    return Sha256Hex(second);
}
