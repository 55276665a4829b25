/*
 * Turns request bodies into a Form and a Form back into text. ParseForm splits the body at '&' and
 * '=' before Unescape decodes the parts, so an escaped separator stays inside its value.
 * EncodeForm escapes both characters, which lets ParseForm restore any fields with non-empty keys
 * and valid UTF-8.
 */
#include "FormCoding.h"

#include "vault/SecretText.h"

#include "crypto/Codings.h"

namespace
{
std::optional<std::string> Unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '+')
        {
            out += ' ';
        }
        else if (c == '%')
        {
            // Both digits must exist: in "%4" at the start, 0 + 2 >= 2 holds and the text is
            // refused.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        }
        else
        {
            out += c;
        }
    }
    // Checked after decoding, because one character may arrive as several escapes, such as
    // "%C3%9C".
    if (!IsValidUtf8(out))
        return std::nullopt;
    return out;
}
} // namespace

std::optional<Form> ParseForm(std::string_view body)
{
    Form form;
    while (!body.empty())
    {
        const std::size_t amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
        // Skips the empty pieces left by "a=1&&b=2" or a trailing '&'.
        if (pair.empty())
            continue;
        const std::size_t eq = pair.find('=');
        auto key = Unescape(pair.substr(0, eq));
        auto value = Unescape(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        if (!key || !value || key->empty())
            return std::nullopt;
        form[*key] = std::move(*value);
    }
    return form;
}

std::string EncodeForm(const Form& form)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    auto escape = [&](const std::string& text)
    {
        // Unsigned, so that the shift gives a valid index: byte 0xC3 yields 12 and 3, written
        // "%C3".
        for (unsigned char c : text)
        {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '_' || c == '.' || c == '~')
            {
                out += static_cast<char>(c);
            }
            else
            {
                out += '%';
                out += digits[c >> 4];
                out += digits[c & 15];
            }
        }
    };
    for (const auto& [key, value] : form)
    {
        if (!out.empty())
            out += '&';
        escape(key);
        out += '=';
        escape(value);
    }
    return out;
}

const std::string& FormValue(const Form& form, const std::string& name)
{
    // Static, because the function returns a reference that must outlive the call.
    static const std::string empty;
    auto found = form.find(name);
    return found == form.end() ? empty : found->second;
}
