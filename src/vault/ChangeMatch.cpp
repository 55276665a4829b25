#include "vault/ChangeMatch.h"

#include <algorithm>

#include <wx/tokenzr.h>

namespace
{
wxString Attr(const Account& account, AttributeName name)
{
    return account.m_attributes.GetText(name);
}

// The folder the record is being saved into, or lives in.
wxString TargetFolder(const Account& record)
{
    return record.m_attributes.Has(KnownAttribute::Newsharefolderid)
               ? Attr(record, KnownAttribute::Newsharefolderid)
               : Attr(record, KnownAttribute::Sharefolderid);
}

bool HasId(const Vault& vault, const Account& entry)
{
    const AttributeName idName = EntryIdName(entry);
    const wxString id = Attr(entry, idName);
    return std::any_of(vault.m_accounts.begin(), vault.m_accounts.end(),
                       [&](const Account& known)
                       {
                           return known.m_application == entry.m_application &&
                                  known.m_attributes.Has(idName) && Attr(known, idName) == id;
                       });
}
} // namespace

bool HoldsSavedValues(const Account& stored, const Account& record)
{
    if (stored.m_application != record.m_application ||
        Attr(stored, KnownAttribute::Sharefolderid) != TargetFolder(record))
        return false;
    for (const KnownAttribute name : {KnownAttribute::Name, KnownAttribute::Group, KnownAttribute::Extra})
        if (Attr(stored, name) != Attr(record, name))
            return false;
    if (record.m_application)
        return Attr(stored, KnownAttribute::Appname) == Attr(record, KnownAttribute::Appname);
    for (const KnownAttribute name :
         {KnownAttribute::Url, KnownAttribute::Username, KnownAttribute::Password})
        if (Attr(stored, name) != Attr(record, name))
            return false;
    return true;
}

wxString FindCreatedEntry(const Vault& fresh, const Vault& known, const Account& record)
{
    for (const Account& stored : fresh.m_accounts)
        if (HasEntryId(stored) && !HasId(known, stored) && HoldsSavedValues(stored, record))
            return Attr(stored, EntryIdName(stored));
    return {};
}

bool HoldsSavedEntry(const Vault& fresh, const Account& record)
{
    const AttributeName idName = EntryIdName(record);
    if (!record.m_attributes.Has(idName))
        return false;
    return std::any_of(fresh.m_accounts.begin(), fresh.m_accounts.end(),
                       [&](const Account& stored)
                       {
                           return stored.m_application == record.m_application &&
                                  Attr(stored, idName) == Attr(record, idName) &&
                                  HoldsSavedValues(stored, record);
                       });
}

bool DeletedEntriesGone(const Vault& fresh, const wxString& ids)
{
    wxStringTokenizer pieces(ids, ",");
    while (pieces.HasMoreTokens())
    {
        const wxString piece = pieces.GetNextToken();
        if (piece.empty())
            continue;
        const bool application = piece.StartsWith("app");
        const wxString id = application ? piece.Mid(3) : piece;
        const bool left = std::any_of(fresh.m_accounts.begin(), fresh.m_accounts.end(),
                                      [&](const Account& stored)
                                      {
                                          return stored.m_application == application &&
                                                 Attr(stored, application ? KnownAttribute::Appaid
                                                                          : KnownAttribute::Aid) == id;
                                      });
        if (left)
            return false;
    }
    return true;
}
