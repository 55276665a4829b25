#include "vault/Idn.h"

#include <cstdint>
#include <limits>
#include <locale.h>
#include <optional>
#include <wctype.h>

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

bool IsAsciiLabel(const wxString& label)
{
    for (const auto ch : label)
        if (wxUniChar(ch).GetValue() >= 0x80)
            return false;
    return true;
}

// Unicode's simple lower-case mapping, from the C.UTF-8 locale that glibc always has, so that the
// user's locale plays no part (plain "C" maps nothing beyond ASCII, a Turkish one maps "I" to a
// dotless i). Without that locale only ASCII letters are folded.
wxUniChar LowerCase(wxUniChar c)
{
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    const wxUint32 value = c.GetValue();
    if (value < 0x80)
        return value >= 'A' && value <= 'Z' ? wxUniChar(value - 'A' + 'a') : c;
    if (unicode == locale_t(0))
        return c;
    return wxUniChar(static_cast<wxUint32>(towlower_l(static_cast<wint_t>(value), unicode)));
}

// "xn--" and the Punycode of `label` in lower case, or the label itself when it cannot be encoded.
wxString EncodeLabel(const wxString& label)
{
    wxString folded;
    for (const auto ch : label)
        folded += LowerCase(ch);
    const std::string utf8 = folded.utf8_string();
    if (!utf8::is_valid(utf8.begin(), utf8.end()))
        return label;
    std::u32string codePoints;
    utf8::utf8to32(utf8.begin(), utf8.end(), std::back_inserter(codePoints));
    std::string encoded;
    if (!PunycodeEncode(codePoints, encoded))
        return label;
    return wxString::FromUTF8("xn--" + encoded);
}

// RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ).
bool IsScheme(const wxString& text)
{
    if (text.empty())
        return false;
    for (std::size_t i = 0; i < text.length(); ++i)
    {
        const wxUint32 c = text[i].GetValue();
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(i > 0 && other))
            return false;
    }
    return true;
}

std::size_t FirstNonBlank(const wxString& url)
{
    std::size_t begin = 0;
    while (begin < url.length() && url[begin].GetValue() <= 0x20)
        ++begin;
    return begin;
}

// Where the authority begins: after "scheme://", after a leading "//", else at the start (a typed
// "example.com/x" names its host first). Leading blanks of a pasted address are passed over. Nothing
// when "://" stands where a scheme should be but what comes before it is none: the host is unknown.
std::optional<std::size_t> AuthorityStart(const wxString& url)
{
    const std::size_t begin = FirstNonBlank(url);
    const std::size_t separator = url.find("://", begin);
    if (separator != wxString::npos)
    {
        const wxString before = url.substr(begin, separator - begin);
        if (IsScheme(before))
            return separator + 3;
        if (before.find_first_of("/?#") == wxString::npos)
            return std::nullopt;
    }
    if (url.compare(begin, 2, "//") == 0)
        return begin + 2;
    return begin;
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

wxString GetUrlScheme(const wxString& url)
{
    const std::size_t begin = FirstNonBlank(url);
    const std::size_t separator = url.find("://", begin);
    if (separator == wxString::npos)
        return wxString();
    const wxString scheme = url.substr(begin, separator - begin);
    return IsScheme(scheme) ? scheme : wxString();
}

UrlHostPlace FindUrlHost(const wxString& url)
{
    const std::optional<std::size_t> authority = AuthorityStart(url);
    if (!authority)
        return UrlHostPlace();
    const std::size_t start = *authority;
    std::size_t end = url.find_first_of("/?#", start);
    if (end == wxString::npos)
        end = url.length();
    // User information cannot hold a bare "@"; a browser takes the host after the last one.
    const std::size_t at = url.rfind('@', end == 0 ? 0 : end - 1);
    UrlHostPlace place;
    place.m_start = at != wxString::npos && at >= start ? at + 1 : start;
    if (place.m_start < end && url[place.m_start] == '[')
    {
        const std::size_t close = url.find(']', place.m_start);
        place.m_literal = true;
        place.m_length = (close != wxString::npos && close < end ? close + 1 : end) - place.m_start;
        return place;
    }
    std::size_t hostEnd = url.find(':', place.m_start);
    if (hostEnd == wxString::npos || hostEnd > end)
        hostEnd = end;
    if (hostEnd > place.m_start && url[hostEnd - 1] == '.')
        --hostEnd;
    place.m_length = hostEnd - place.m_start;
    return place;
}

wxString GetUrlHost(const wxString& url)
{
    const UrlHostPlace place = FindUrlHost(url);
    return url.substr(place.m_start, place.m_length);
}

wxString IdnEncodeUrl(const wxString& url)
{
    const UrlHostPlace place = FindUrlHost(url);
    if (place.m_literal)
        return url;
    const wxString host = url.substr(place.m_start, place.m_length);
    wxString joined;
    bool converted = false;
    std::size_t labelStart = 0;
    for (;;)
    {
        const std::size_t dot = host.find('.', labelStart);
        const wxString label =
            host.substr(labelStart, dot == wxString::npos ? wxString::npos : dot - labelStart);
        const wxString encoded = IsAsciiLabel(label) ? label : EncodeLabel(label);
        converted = converted || encoded != label;
        joined += encoded;
        if (dot == wxString::npos)
            break;
        joined += ".";
        labelStart = dot + 1;
    }
    if (!converted)
        return url;
    return url.substr(0, place.m_start) + joined + url.substr(place.m_start + place.m_length);
}
