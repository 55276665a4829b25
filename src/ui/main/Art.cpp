/*
 * Turns list image names and menu command ids into bitmaps through two static tables. ListImage
 * uses only the compiled-in XPM art, while CommandIcon takes the art directly or goes through
 * ThemeOr, depending on the row it finds. Both answer an unknown key with an invalid bitmap, so a
 * caller can test the result with IsOk.
 */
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
#include "art/lock.xpm"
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
    // The size is only a request: the bitmap may come back in another size, which is why it is
    // checked below.
    wxBitmap bitmap = wxArtProvider::GetBitmap(id, wxART_MENU, IconSize);
    if (!bitmap.IsOk() && fallback != nullptr)
        return wxBitmap(fallback);
    // A 24 x 24 icon is scaled down to 16 x 16 here. Proportions are not kept, so a 32 x 16 icon
    // would be squeezed to half its width. With neither a theme icon nor a fallback, the invalid
    // bitmap passes both tests and is returned.
    if (bitmap.IsOk() && bitmap.GetSize() != IconSize)
        bitmap = wxBitmap(bitmap.ConvertToImage().Rescale(IconSize.x, IconSize.y, wxIMAGE_QUALITY_HIGH));
    return bitmap;
}
} // namespace

wxBitmap ListImage(const wxString& name)
{
    // Built on the first call and kept. Names must match exactly, including case.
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
    // A theme icon, with the art as the fallback where there is one, or the art alone.
    struct Icon
    {
        int id;
        wxArtID theme;
        const char* const* art;
    };
    // A row with an empty theme id must name its art, since the bitmap is then built straight from
    // it. The first row with the id wins, so a second one for the same id would not be reached.
    static const Icon icons[] = {
        {IdMenuOpen, wxART_FILE_OPEN, nullptr},
        {IdMenuRefresh, wxART_REDO, nullptr},
        {IdMenuExport, wxART_FILE_SAVE_AS, nullptr},
        {IdMenuInstaller, wxART_EXECUTABLE_FILE, nullptr},
        {IdMenuExit, wxART_QUIT, nullptr},
        {IdMenuLockVault, wxArtID(), lock_xpm},
        {wxID_PREFERENCES, wxArtID("preferences-system"), nullptr},
        {IdMenuAddSite, wxArtID(), addsite_xpm},
        {IdMenuAddSecureNote, wxArtID(), addnote_xpm},
        {wxID_EDIT, wxART_EDIT, nullptr},
        {wxID_DELETE, wxART_DELETE, del_xpm},
        {IdMenuCopyUsername, wxArtID(), copyusername_xpm},
        {IdMenuCopyPassword, wxArtID(), copypassword_xpm},
        {IdMenuCopyUrl, wxArtID(), copyurl_xpm},
        {IdMenuCopyNotes, wxArtID(), copynotes_xpm},
        {IdMenuCopySiteName, wxArtID(), copysitename_xpm},
        {IdMenuCopyGroupName, wxArtID(), copygroupname_xpm},
        {IdMenuRevealPasswords, wxArtID(), reveal_xpm},
        {IdMenuToggleToolbar, wxArtID(), toggletoolbar_xpm},
        {IdMenuToggleGroupsPane, wxArtID(), togglegroups_xpm},
        {IdMenuToggleNotesPane, wxArtID(), togglenotes_xpm},
        {IdMenuToggleDetailsPane, wxArtID(), toggledetails_xpm},
        {wxID_HELP, wxART_HELP, nullptr},
        {wxID_ABOUT, wxART_INFORMATION, nullptr},
    };
    for (const Icon& icon : icons)
    {
        if (icon.id != id)
            continue;
        // For example, wxID_DELETE asks for wxART_DELETE and falls back to del_xpm, while
        // IdMenuLockVault has no theme id and gets lock_xpm directly.
        return icon.theme.empty() ? wxBitmap(icon.art) : ThemeOr(icon.theme, icon.art);
    }
    return wxBitmap();
}
} // namespace Art
