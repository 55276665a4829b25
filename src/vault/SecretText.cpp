#include "vault/SecretText.h"

#include "crypto/Codings.h"
#include "ground/Diagnostics.h"

#include <wx/strconv.h>

#include <vector>

#include <utf8.h>

bool IsValidUtf8(std::string_view bytes)
{
    return utf8::is_valid(bytes.begin(), bytes.end());
}

void HexToUtf8(std::string_view hexDigits, SecureString& text)
{
    SecureBytes bytes;
    if (!hex2bin(hexDigits, bytes))
        Error(false, "ParseXml() hex2bin A failed");
    text.assign(bytes.begin(), bytes.end());
    if (!IsValidUtf8(std::string_view(text.data(), text.size())))
        text.clear();
}

void WipeText(wxString& text)
{
    for (wxString::iterator it = text.begin(); it != text.end(); ++it)
        *it = wxUniChar(0);
    text.clear();
}

wxString TextFromUtf8(std::string_view bytes, bool* valid)
{
    if (valid)
        *valid = true;
    if (bytes.empty())
        return wxString();
    const std::size_t needed = wxConvUTF8.ToWChar(nullptr, 0, bytes.data(), bytes.size());
    if (needed == wxCONV_FAILED)
    {
        if (valid)
            *valid = false;
        return wxString();
    }
    // The wide copy is wiped when freed; the text itself is the only copy left.
    std::vector<wchar_t, ZeroingAllocator<wchar_t>> wide(needed + 1, 0);
    wxConvUTF8.ToWChar(wide.data(), needed, bytes.data(), bytes.size());
    return wxString(wide.data(), needed);
}
