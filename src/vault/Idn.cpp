/*
 * Rewrites the international labels in an address's host as ASCII and leaves the rest of the
 * address alone. IdnEncodeUrl takes the host from GetUrlHost, splits it at the dots and sends each
 * label that is not plain through EncodeLabel to PunycodeEncode. The new host is then put back at
 * the offset HostStart gives.
 */
#include "vault/Idn.h"

#include <cstdint>
#include <limits>

#include <utf8.h>

namespace
{
constexpr std::uint32_t Base = 36;
constexpr std::uint32_t TMin = 1;
constexpr std::uint32_t TMax = 26;
constexpr std::uint32_t Skew = 38;
constexpr std::uint32_t Damp = 700;
constexpr std::uint32_t InitialBias = 72;
constexpr std::uint32_t InitialN = 128;
constexpr std::uint32_t MaxInt = std::numeric_limits<std::uint32_t>::max();

// Digits 0 to 25 are "a" to "z" and 26 to 35 are "0" to "9".
char EncodeDigit(std::uint32_t digit)
{
    return digit < 26 ? static_cast<char>('a' + digit) : static_cast<char>('0' + digit - 26);
}

// Gives the bias for the next number from the size of the one just written. The first delta is
// usually large and is damped by 700, later ones are halved; the loop then scales it down until it
// is at most 455.
std::uint32_t Adapt(std::uint32_t delta, std::uint32_t points, bool first)
{
    delta = first ? delta / Damp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((Base - TMin) * TMax) / 2)
    {
        delta /= Base - TMin;
        k += Base;
    }
    return k + (Base - TMin + 1) * delta / (delta + Skew);
}

bool IsPlainLabel(const wxString& label)
{
    for (const auto ch : label)
    {
        const wxUniChar c = ch;
        const bool plain =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

// "xn--" and the Punycode of `label`, or the label itself when it cannot be encoded.
wxString EncodeLabel(const wxString& label)
{
    const std::string utf8 = label.utf8_string();
    // The conversion below throws on malformed UTF-8, so such a label is returned unchanged first.
    if (!utf8::is_valid(utf8.begin(), utf8.end()))
        return label;
    std::u32string codePoints;
    utf8::utf8to32(utf8.begin(), utf8.end(), std::back_inserter(codePoints));
    std::string encoded;
    if (!PunycodeEncode(codePoints, encoded))
        return label;
    return wxString::FromUTF8("xn--" + encoded);
}
// Where the host begins: after the first "://", else at the start. The host is a prefix of the rest.
std::size_t HostStart(const wxString& url)
{
    const int scheme = url.Find("://");
    return scheme == wxNOT_FOUND ? 0 : static_cast<std::size_t>(scheme) + 3;
}
} // namespace

bool PunycodeEncode(const std::u32string& codePoints, std::string& output, std::size_t maxLength)
{
    output.clear();
    for (const char32_t c : codePoints)
        if (c < 0x80)
            output += static_cast<char>(c);
    const std::uint32_t basicCount = static_cast<std::uint32_t>(output.size());
    if (codePoints.size() >= MaxInt)
        return false;
    const std::uint32_t length = static_cast<std::uint32_t>(codePoints.size());
    // The hyphen separates the copied ASCII characters from the digits and is left out when there
    // are none.
    if (basicCount > 0)
        output += '-';

    std::uint32_t n = InitialN;
    std::uint32_t delta = 0;
    std::uint32_t bias = InitialBias;
    for (std::uint32_t handled = basicCount; handled < length;)
    {
        // Finds the smallest code point not yet handled; n then rises to it, so code points are
        // encoded in ascending order.
        std::uint32_t next = MaxInt;
        for (const char32_t c : codePoints)
            if (c >= n && c < next)
                next = c;
        // Dividing instead of multiplying tests for overflow without causing it.
        if (next - n > (MaxInt - delta) / (handled + 1))
            return false;
        delta += (next - n) * (handled + 1);
        n = next;
        for (const char32_t c : codePoints)
        {
            // Each smaller code point passed moves the insertion place on by one; a sum of zero
            // means the counter has wrapped.
            if (c < n && ++delta == 0)
                return false;
            if (c != n)
                continue;
            // Writes delta with digits of varying base. For "bücher" delta is 745 at the "ü": the
            // digits are 10, 21 and 0, written "kva", and the result is "bcher-kva".
            std::uint32_t q = delta;
            for (std::uint32_t k = Base;; k += Base)
            {
                const std::uint32_t t = k <= bias ? TMin : (k >= bias + TMax ? TMax : k - bias);
                if (q < t)
                    break;
                output += EncodeDigit(t + (q - t) % (Base - t));
                q = (q - t) / (Base - t);
            }
            output += EncodeDigit(q);
            if (output.size() > maxLength)
                return false;
            bias = Adapt(delta, handled + 1, handled == basicCount);
            delta = 0;
            ++handled;
        }
        ++delta;
        ++n;
    }
    return output.size() <= maxLength;
}

wxString GetUrlHost(const wxString& url)
{
    // The scheme goes first because it holds both a colon and slashes. The trailing dot is tested
    // last, since a port or path may follow it, as in "example.com.:8080".
    wxString host = url.Mid(HostStart(url));
    host = host.BeforeFirst('/');
    host = host.BeforeFirst(':');
    if (host.EndsWith("."))
        host.RemoveLast();
    return host;
}

wxString IdnEncodeUrl(const wxString& url)
{
    const wxString host = GetUrlHost(url);
    wxString joined;
    wxString rest = host;
    bool more = true;
    while (more)
    {
        const int dot = rest.Find('.');
        // Read before the rest is shortened, so the last label, which has no dot after it, is
        // still converted.
        more = dot != wxNOT_FOUND;
        const wxString label = more ? rest.Left(static_cast<std::size_t>(dot)) : rest;
        rest = more ? rest.Mid(static_cast<std::size_t>(dot) + 1) : wxString();
        const wxString converted = IsPlainLabel(label) ? label : EncodeLabel(label);
        if (!joined.empty())
            joined += ".";
        joined += converted;
    }
    if (joined == host)
        return url;
    // The host itself is replaced, not an earlier copy of its text (say, inside the scheme).
    const std::size_t start = HostStart(url);
    // The length is that of the host as GetUrlHost returned it, so a trailing dot, the port and
    // the path are carried over from the address unchanged.
    return url.Left(start) + joined + url.Mid(start + host.length());
}
