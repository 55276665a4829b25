#include "ui/main/Art.h"

#include "ui/main/FBframe.h"

#include <wx/artprov.h>
#include <wx/image.h>

#include <map>

#include "art/addnote.xpm"
#include "art/addsite.xpm"
#include "art/all.xpm"
#include "art/app.xpm"
#include "art/copygroupname.xpm"
#include "art/copynotes.xpm"
#include "art/copypassword.xpm"
#include "art/copysitename.xpm"
#include "art/copyurl.xpm"
#include "art/copyusername.xpm"
#include "art/def_detail.xpm"
#include "art/def_group.xpm"
#include "art/def_site.xpm"
#include "art/del.xpm"
#include "art/fav.xpm"
#include "art/gen.xpm"
#include "art/log.xpm"
#include "art/nev.xpm"
#include "art/reveal.xpm"
#include "art/sec.xpm"
#include "art/ser.xpm"
#include "art/sortdown.xpm"
#include "art/sortup.xpm"
#include "art/toggledetails.xpm"
#include "art/togglegroups.xpm"
#include "art/togglenotes.xpm"
#include "art/toggletoolbar.xpm"

namespace Art
{
namespace
{
const wxSize IconSize(16, 16);

// A theme icon scaled to 16 x 16, or the fallback art when the theme has none.
wxBitmap ThemeOr(const wxArtID& id, const char* const* fallback)
{
    wxBitmap bitmap = wxArtProvider::GetBitmap(id, wxART_MENU, IconSize);
    if (!bitmap.IsOk() && fallback != nullptr)
        return wxBitmap(fallback);
    if (bitmap.IsOk() && bitmap.GetSize() != IconSize)
        bitmap = wxBitmap(bitmap.ConvertToImage().Rescale(IconSize.x, IconSize.y, wxIMAGE_QUALITY_HIGH));
    return bitmap;
}
} // namespace

wxBitmap ListImage(const wxString& name)
{
    static const std::map<wxString, const char* const*> images = {
        {"sortup", sortup_xpm},     {"sortdown", sortdown_xpm},
        {"all", all_xpm},           {"fav", fav_xpm},
        {"sec", sec_xpm},           {"app", app_xpm},
        {"gen", gen_xpm},           {"nev", nev_xpm},
        {"log", log_xpm},           {"del", del_xpm},
        {"ser", ser_xpm},           {"def_group", def_group_xpm},
        {"def_site", def_site_xpm}, {"def_detail", def_detail_xpm},
    };
    auto found = images.find(name);
    if (found == images.end())
        return wxBitmap();
    return wxBitmap(found->second);
}

wxBitmap CommandIcon(int id)
{
    switch (id)
    {
    case IdMenuOpen:
        return ThemeOr(wxART_FILE_OPEN, nullptr);
    case IdMenuRefresh:
        return ThemeOr(wxART_REDO, nullptr);
    case IdMenuExport:
        return ThemeOr(wxART_FILE_SAVE_AS, nullptr);
    case IdMenuInstaller:
        return ThemeOr(wxART_EXECUTABLE_FILE, nullptr);
    case IdMenuExit:
        return ThemeOr(wxART_QUIT, nullptr);
    case IdMenuAddSite:
        return wxBitmap(addsite_xpm);
    case IdMenuAddSecureNote:
        return wxBitmap(addnote_xpm);
    case wxID_EDIT:
        return ThemeOr(wxART_EDIT, nullptr);
    case wxID_DELETE:
        return ThemeOr(wxART_DELETE, del_xpm);
    case IdMenuCopyUsername:
        return wxBitmap(copyusername_xpm);
    case IdMenuCopyPassword:
        return wxBitmap(copypassword_xpm);
    case IdMenuCopyUrl:
        return wxBitmap(copyurl_xpm);
    case IdMenuCopyNotes:
        return wxBitmap(copynotes_xpm);
    case IdMenuCopySiteName:
        return wxBitmap(copysitename_xpm);
    case IdMenuCopyGroupName:
        return wxBitmap(copygroupname_xpm);
    case IdMenuRevealPasswords:
        return wxBitmap(reveal_xpm);
    case IdMenuToggleToolbar:
        return wxBitmap(toggletoolbar_xpm);
    case IdMenuToggleGroupsPane:
        return wxBitmap(togglegroups_xpm);
    case IdMenuToggleNotesPane:
        return wxBitmap(togglenotes_xpm);
    case IdMenuToggleDetailsPane:
        return wxBitmap(toggledetails_xpm);
    case wxID_HELP:
        return ThemeOr(wxART_HELP, nullptr);
    case wxID_ABOUT:
        return ThemeOr(wxART_INFORMATION, nullptr);
    default:
        return wxBitmap();
    }
}
} // namespace Art
