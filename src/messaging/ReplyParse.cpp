#include "messaging/ReplyParse.h"

#include "ground/Diagnostics.h"
#include "vault/XmlNesting.h"

#include <tinyxml.h>

#include <cstring>

namespace
{
XmlReply::Attributes ReadAttributes(const TiXmlElement& element)
{
    XmlReply::Attributes attributes;
    attributes["_name"] = wxString::FromUTF8(element.Value());
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next())
    {
        wxString name = wxString::FromUTF8(attribute->Name());
        if (name == "_name")
            Error(false, "Conflict, we use _name internally");
        attributes[name] = wxString::FromUTF8(attribute->Value());
    }
    return attributes;
}

wxString ParseError(int row, int column, const wxString& description)
{
    return wxString::Format("XML parse error row=%d col=%d desc=%s", row, column, description);
}
} // namespace

bool ParseXmlReply(const char* text, XmlReply& reply, wxString& errorText)
{
    const XmlShape shape = ScanXmlShape(text);
    if (shape.tooDeep)
    {
        errorText = ParseError(1, 1, "Document nested too deeply");
        return false;
    }
    // The parsed tree costs some hundreds of bytes an element, many times the text of a small one;
    // a real reply has a root and a row or two, so a reply of countless elements is refused unread.
    if (shape.elements > MaxReplyElements)
    {
        errorText = ParseError(1, 1, "Document has too many elements");
        return false;
    }

    TiXmlDocument document;
    {
        // The document keeps its own copies: the padded text goes before the rows are built.
        const SecureString padded = TinyXmlText(text);
        document.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
    }
    if (document.Error())
    {
        errorText = ParseError(document.ErrorRow() + 1, document.ErrorCol() + 1,
                               wxString::FromUTF8(document.ErrorDesc()));
        return false;
    }

    TiXmlElement* root = document.FirstChildElement();
    if (!root)
    {
        errorText = ParseError(1, 1, wxString());
        return false;
    }
    reply.m_root = ReadAttributes(*root);
    bool named = std::strcmp(root->Value(), "korvatin") == 0 && root->Attribute("rc") != nullptr;

    // Each row leaves the document as soon as it is read, so that a reply of many small rows is
    // never held twice over.
    bool onlyElements = true;
    for (TiXmlNode* node = root->FirstChild(); node; node = root->FirstChild())
    {
        const TiXmlElement* row = node->ToElement();
        if (!row)
        {
            onlyElements = false;
            break;
        }
        if (std::strcmp(row->Value(), "_name") == 0)
            Error(false, "Conflict, we use _name internally");
        reply.m_rows.push_back(ReadAttributes(*row));
        root->RemoveChild(node);
    }

    bool valid = onlyElements && named;
    if (!valid)
        errorText = ParseError(1, 1, wxString());
    return valid;
}
