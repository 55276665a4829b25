#include "FuzzTarget.h"

#include "vault/Idn.h"

#include <cstdio>
#include <cstdlib>

// A site address as typed into the entry editor or read from a vault. Short host names of proper
// characters always encode, so the host of the converted address is then plain ASCII (an IP literal
// stays as typed); the text before and after the host never changes.
BRIMEL_FUZZ_TARGET(url_host)
{
    const wxString url = wxString::FromUTF8(input.data(), input.size());
    const UrlHostPlace place = FindUrlHost(url);
    const wxString host = GetUrlHost(url);
    const wxString converted = IdnEncodeUrl(url);
    const std::size_t after = url.length() - place.m_start - place.m_length;
    if (!converted.StartsWith(url.substr(0, place.m_start)) || converted.length() < place.m_start + after ||
        !converted.EndsWith(url.substr(url.length() - after)))
    {
        std::fprintf(stderr, "the converted address changed outside its host\n");
        std::abort();
    }
    if (host.length() > 40 || place.m_literal)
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
