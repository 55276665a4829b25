#include "FuzzTarget.h"

#include "vault/Idn.h"

#include <cstdio>
#include <cstdlib>

// A site address as typed into the entry editor or read from a vault. Short host names of proper
// characters always encode, so the host of the converted address is then plain ASCII.
BRIMEL_FUZZ_TARGET(url_host)
{
    const wxString url = wxString::FromUTF8(input.data(), input.size());
    const wxString host = GetUrlHost(url);
    const wxString converted = IdnEncodeUrl(url);
    if (host.length() > 40)
        return;
    // A lone surrogate (the UTF-8 reader lets one through) has no UTF-8 form: such a label stays.
    for (const wxUniChar c : host)
        if (c.GetValue() >= 0xd800 && c.GetValue() <= 0xdfff)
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
