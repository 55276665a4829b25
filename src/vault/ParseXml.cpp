/*
 * Routes account data to the reader for its form: base64 text marked "KVB64" goes to ParseBlob,
 * anything else to ParseXmlDocument, both given the caller's Vault. ParseBlob decodes the text and
 * runs BlobReader over it, turning the reader's exceptions into a reported error and a false
 * result.
 */
#include "vault/VaultParser.h"

#include "crypto/Codings.h"
#include "ground/Diagnostics.h"
#include "ground/PropertyStore.h"
#include "vault/BlobReader.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace
{
const std::string_view blobMarker = "KVB64";
const std::string_view declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
} // namespace

wxString VaultKeyText()
{
    if (Properties().Has("keyhextemp"))
        return Properties().GetString("keyhextemp");
    return Properties().GetString("keyhex");
}

bool ParseXml(std::string_view data, const wxString& keyText, Vault& vault)
{
    // Text ends at the first zero byte; without one, find gives npos and the whole view is kept.
    data = data.substr(0, data.find('\0'));
    // The declaration has 38 characters and the marker 5, so 43 is the shortest text holding both.
    // The declaration is dropped only in front of a blob.
    if (data.size() > 42 && data.starts_with(declaration) &&
        data.substr(declaration.size()).starts_with(blobMarker))
        data.remove_prefix(declaration.size());
    if (data.starts_with(blobMarker))
        return ParseBlob(data, keyText, vault);
    return ParseXmlDocument(data, keyText, vault);
}

bool ParseBlob(std::string_view text, const wxString& keyText, Vault& vault)
{
    if (text.starts_with(blobMarker))
        text.remove_prefix(blobMarker.size());
    const SecureBytes blob = Base64Decode(text);

    if (blob.size() < 4 || std::memcmp(blob.data(), "KVAV", 4) != 0)
    {
        // Not account data: the service's error texts make it a failure, anything else is no data.
        const auto end = std::find(blob.begin(), blob.end(), 0);
        const std::string_view asText(reinterpret_cast<const char*>(blob.data()),
                                      static_cast<std::size_t>(end - blob.begin()));
        // True here means no failure, not that accounts were read: `vault` has not been touched.
        return asText.find("error") == std::string_view::npos;
    }

    try
    {
        BlobReader(blob, keyText, vault).Read();
        return true;
    }
    catch (const BlobTruncated&)
    {
        Error(false, "Parse error");
    }
    catch (const std::exception& failure)
    {
        Error(false, wxString::Format("ParseBlob() failed: %s", failure.what()));
    }
    return false;
}
