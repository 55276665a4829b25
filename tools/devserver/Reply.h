#pragma once

#include <string>
#include <utility>
#include <vector>

// A service reply: the root "korvatin" with its result code "rc" (and further root attributes), and
// rows, each an element with attributes only.

using ReplyAttributes = std::vector<std::pair<std::string, std::string>>;

struct Row
{
    std::string m_name;
    ReplyAttributes m_attributes;
};

struct Reply
{
    std::string m_rc;
    ReplyAttributes m_rootAttributes; // after "rc"
    std::vector<Row> m_rows;
};

// A reply with the code `rc`, and "desc" = `description` when one is given.
Reply ErrorReply(const std::string& rc, const std::string& description = {});

// The UTF-8 document: declaration, root element, one element per row. Attribute values are escaped
// so that line breaks, tabs and markup characters come back unchanged.
std::string RenderReply(const Reply& reply);

// `text` escaped for an attribute value between double quotes.
std::string EscapeAttribute(const std::string& text);
