#include "FuzzTarget.h"

#include "vault/Idn.h"

#include <cstdio>
#include <cstdlib>

// A site address as typed into the entry editor or read from a vault. Short host names always
// encode, so the host of the converted address is then plain ASCII.
BRIMEL_FUZZ_TARGET(url_host)
{
    const wxString url = wxString::FromUTF8(input.data(), input.size());
    const wxString host = GetUrlHost(url);
    const wxString converted = IdnEncodeUrl(url);
    if (host.length() > 40)
        return;
    for (const wxUniChar c : GetUrlHost(converted))
    {
        if (c.GetValue() >= 0x80)
        {
            std::fprintf(stderr, "the converted address keeps an international host\n");
            std::abort();
        }
    }
}
