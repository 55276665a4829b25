/*
 * Builds replies and turns them into XML text. RenderReply writes the root tag and one element per
 * row, and AppendAttributes puts each value through EscapeAttribute. Element and attribute names
 * are written as they stand, so callers must supply valid XML names.
 */
#include "Reply.h"

#include <cstdio>

Reply ErrorReply(const std::string& rc, const std::string& description)
{
    Reply reply;
    reply.m_rc = rc;
    if (!description.empty())
        reply.m_rootAttributes.emplace_back("desc", description);
    return reply;
}

std::string EscapeAttribute(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // Read as unsigned char so that UTF-8 bytes from 0x80 up pass through; where char is signed
    // they would be negative and count as control characters.
    for (unsigned char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            if (c < 0x20)
            {
                // Control characters as references: a parser would fold raw line breaks into blanks.
                char reference[8];
                // A line feed becomes "&#xA;". The longest result, such as "&#x1F;", has 6
                // characters plus the terminator, so 8 bytes are enough.
                std::snprintf(reference, sizeof reference, "&#x%X;", c);
                out += reference;
            }
            else
            {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

namespace
{
void AppendAttributes(std::string& out, const ReplyAttributes& attributes)
{
    for (const auto& [name, value] : attributes)
    {
        out += ' ';
        out += name;
        out += "=\"";
        out += EscapeAttribute(value);
        out += '"';
    }
}
} // namespace

std::string RenderReply(const Reply& reply)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<korvatin";
    AppendAttributes(out, {{"rc", reply.m_rc}});
    AppendAttributes(out, reply.m_rootAttributes);
    if (reply.m_rows.empty())
        return out + "/>\n";
    out += '>';
    for (const Row& row : reply.m_rows)
    {
        out += '<';
        out += row.m_name;
        AppendAttributes(out, row.m_attributes);
        out += "/>";
    }
    return out + "</korvatin>\n";
}
