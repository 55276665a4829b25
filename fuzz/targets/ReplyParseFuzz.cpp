#include "FuzzTarget.h"

#include "messaging/ReplyParse.h"

#include <string>

// A service reply body as the receive worker gets it: NUL-terminated bytes.
BRIMEL_FUZZ_TARGET(reply_parse)
{
    const std::string body(input);
    XmlReply reply;
    wxString errorText;
    if (ParseXmlReply(body.c_str(), reply, errorText))
        reply.GetXMLRC();
}
