#include "FuzzTarget.h"

#include "crypto/CbcCipher.h"
#include "crypto/Codings.h"
#include "crypto/FieldCipher.h"

// A cipher text under the fixed key in every form a field or file arrives in. The first byte picks
// the flags of Decrypt; the rest is the cipher text.
BRIMEL_FUZZ_TARGET(decrypt)
{
    if (input.empty())
        return;
    const unsigned char flags = static_cast<unsigned char>(input.front());
    const std::string_view data = input.substr(1);
    Decrypt(FuzzKeyUtf8(), data, flags & 1, flags & 2);
    DecryptWrapped(FuzzKeyUtf8(), data, flags & 4);
    DecryptField(wxString::FromUTF8(data.data(), data.size()), FuzzKeyText());
    static const SecureBytes key = LibraryHexDecode(FuzzKeyUtf8());
    DecryptCbc(key, data);
}
