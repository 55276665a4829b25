#include "vault/BlobFormat.h"

const std::array<ItemSpec, 29> AccountItems = {{
    {KnownAttribute::Aid, Itemcoding::Plain},
    {KnownAttribute::Name, Itemcoding::Encrypted},
    {KnownAttribute::Group, Itemcoding::Encrypted},
    {KnownAttribute::Url, Itemcoding::Hex},
    {KnownAttribute::Extra, Itemcoding::Encrypted},
    {KnownAttribute::Fav, Itemcoding::Plain},
    {KnownAttribute::Sharedfromaid, Itemcoding::Plain},
    {KnownAttribute::Username, Itemcoding::Encrypted},
    {KnownAttribute::Password, Itemcoding::Encrypted},
    {KnownAttribute::Pwprotect, Itemcoding::Plain},
    {KnownAttribute::Genpw, Itemcoding::Plain},
    {KnownAttribute::Sn, Itemcoding::Plain},
    {KnownAttribute::LastTouch, Itemcoding::Plain},
    {KnownAttribute::Autologin, Itemcoding::Plain},
    {KnownAttribute::NeverAutofill, Itemcoding::Plain},
    {KnownAttribute::Realm, Itemcoding::Encrypted},
    {KnownAttribute::Fiid, Itemcoding::Plain},
    {KnownAttribute::CustomJs, Itemcoding::Plain},
    {KnownAttribute::SubmitId, Itemcoding::Plain},
    {KnownAttribute::CaptchaId, Itemcoding::Plain},
    {KnownAttribute::Urid, Itemcoding::Plain},
    {KnownAttribute::BasicAuth, Itemcoding::Plain},
    {KnownAttribute::Method, Itemcoding::Plain},
    {KnownAttribute::Action, Itemcoding::Plain},
    {KnownAttribute::Groupid, Itemcoding::Plain},
    {KnownAttribute::Deleted, Itemcoding::Plain},
    {KnownAttribute::Attachid, Itemcoding::Plain},
    {KnownAttribute::Attachname, Itemcoding::Plain},
    {KnownAttribute::Individualshare, Itemcoding::Plain},
}};

// The reader's layout: no "script" item between "fav" and "wintitle".
const std::array<ItemSpec, 15> ApplicationItems = {{
    {KnownAttribute::Appaid, Itemcoding::Plain},
    {KnownAttribute::Appname, Itemcoding::Hex},
    {KnownAttribute::Extra, Itemcoding::Encrypted},
    {KnownAttribute::Name, Itemcoding::Encrypted},
    {KnownAttribute::Group, Itemcoding::Encrypted},
    {KnownAttribute::LastTouch, Itemcoding::Plain},
    {KnownAttribute::Fiid, Itemcoding::Plain},
    {KnownAttribute::Pwprotect, Itemcoding::Plain},
    {KnownAttribute::Fav, Itemcoding::Plain},
    {KnownAttribute::Wintitle, Itemcoding::Plain},
    {KnownAttribute::Wininfo, Itemcoding::Plain},
    {KnownAttribute::Exeversion, Itemcoding::Plain},
    {KnownAttribute::Autologin, Itemcoding::Plain},
    {KnownAttribute::Warnversion, Itemcoding::Plain},
    {KnownAttribute::Exehash, Itemcoding::Plain},
}};

bool IsEncryptedFieldType(std::string_view type)
{
    return type == "text" || type == "password" || type == "email" || type == "textarea" || type == "hidden";
}
