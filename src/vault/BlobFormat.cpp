#include "vault/BlobFormat.h"

const std::array<ItemSpec, 29> AccountItems = {{
    {"aid", Itemcoding::Plain},
    {"name", Itemcoding::Encrypted},
    {"group", Itemcoding::Encrypted},
    {"url", Itemcoding::Hex},
    {"extra", Itemcoding::Encrypted},
    {"fav", Itemcoding::Plain},
    {"sharedfromaid", Itemcoding::Plain},
    {"username", Itemcoding::Encrypted},
    {"password", Itemcoding::Encrypted},
    {"pwprotect", Itemcoding::Plain},
    {"genpw", Itemcoding::Plain},
    {"sn", Itemcoding::Plain},
    {"last_touch", Itemcoding::Plain},
    {"autologin", Itemcoding::Plain},
    {"never_autofill", Itemcoding::Plain},
    {"realm", Itemcoding::Encrypted},
    {"fiid", Itemcoding::Plain},
    {"custom_js", Itemcoding::Plain},
    {"submit_id", Itemcoding::Plain},
    {"captcha_id", Itemcoding::Plain},
    {"urid", Itemcoding::Plain},
    {"basic_auth", Itemcoding::Plain},
    {"method", Itemcoding::Plain},
    {"action", Itemcoding::Plain},
    {"groupid", Itemcoding::Plain},
    {"deleted", Itemcoding::Plain},
    {"attachid", Itemcoding::Plain},
    {"attachname", Itemcoding::Plain},
    {"individualshare", Itemcoding::Plain},
}};

// The reader's layout: no "script" item between "fav" and "wintitle".
const std::array<ItemSpec, 15> ApplicationItems = {{
    {"appaid", Itemcoding::Plain},
    {"appname", Itemcoding::Hex},
    {"extra", Itemcoding::Encrypted},
    {"name", Itemcoding::Encrypted},
    {"group", Itemcoding::Encrypted},
    {"last_touch", Itemcoding::Plain},
    {"fiid", Itemcoding::Plain},
    {"pwprotect", Itemcoding::Plain},
    {"fav", Itemcoding::Plain},
    {"wintitle", Itemcoding::Plain},
    {"wininfo", Itemcoding::Plain},
    {"exeversion", Itemcoding::Plain},
    {"autologin", Itemcoding::Plain},
    {"warnversion", Itemcoding::Plain},
    {"exehash", Itemcoding::Plain},
}};

bool IsEncryptedFieldType(const wxString& type)
{
    return type == "text" || type == "password" || type == "email" || type == "textarea" || type == "hidden";
}
