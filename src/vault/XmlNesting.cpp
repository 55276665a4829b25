/*
 * Jumps from one "<" to the next with a running depth: a start tag raises it, an end tag lowers
 * it, and comments, CDATA, declarations and instructions are stepped over whole. The scan stops at
 * the text's end, at unfinished markup or at the first element past the limit. The depth check
 * only reads that result, and the padding helper stands apart from both.
 */
#include "vault/XmlNesting.h"

XmlShape ScanXmlShape(std::string_view text)
{
    XmlShape shape;
    int depth = 0;
    std::size_t position = 0;
    while ((position = text.find('<', position)) != std::string_view::npos)
    {
        const std::string_view rest = text.substr(position);
        std::string_view end = ">";
        if (rest.starts_with("<!--"))
            end = "-->";
        else if (rest.starts_with("<![CDATA["))
            end = "]]>";
        if (rest.starts_with("<!") || rest.starts_with("<?") || rest.starts_with("</"))
        {
            if (rest.starts_with("</") && depth > 0)
                --depth;
            position = text.find(end, position + 2);
            if (position == std::string_view::npos)
                return shape;
            position += end.size();
            continue;
        }

        // An element's start tag, to its ">" outside quoted values.
        std::size_t at = position + 1;
        char quote = 0;
        char last = 0;
        for (; at < text.size(); ++at)
        {
            const char c = text[at];
            if (quote)
            {
                if (c == quote)
                    quote = 0;
                continue;
            }
            // A quote opens a value only after "=", blanks aside, so a stray apostrophe cannot
            // hide the tag's ">".
            if ((c == '"' || c == '\'') && last == '=')
            {
                quote = c;
                continue;
            }
            if (c == '>')
                break;
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                last = c;
        }
        if (at >= text.size())
            return shape;
        ++shape.elements;
        // A tag ending in "/>" opens no level. The 256th open level passes, the 257th ends the
        // scan.
        if (text[at - 1] != '/' && ++depth > MaxXmlNesting)
        {
            shape.tooDeep = true;
            return shape;
        }
        position = at + 1;
    }
    return shape;
}

bool XmlNestsTooDeep(std::string_view text)
{
    return ScanXmlShape(text).tooDeep;
}

SecureString TinyXmlText(std::string_view text)
{
    SecureString padded;
    padded.reserve(text.size() + 4);
    padded.append(text).append(4, '\0');
    return padded;
}
