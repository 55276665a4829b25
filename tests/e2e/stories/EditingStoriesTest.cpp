// Adding, editing, moving and deleting entries through the windows; each change reaches the service.
#include "StoryDriver.h"

#include "support/GuiTestMain.h"
#include "ui/main/FBframe.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include <initializer_list>
#include <utility>

namespace
{
using Story::DemoEmail;

// Drives the editor from the menu command to the saved result. Edit opens the window, passes each
// field to Type, presses OK and reports whether the window closed. The long story then compares
// the site list with the vault from Stored(), while the group story watches only the list of
// groups. Steps within a story build on each other: the entries added first are looked up again
// after the later edits and the deletion.
class EditingStories : public Story::Fixture
{
  protected:
    // Runs `command`, types `fields` (name, text) into the editor in order and presses OK; true once
    // the editor closed.
    bool Edit(int command, std::initializer_list<std::pair<const char*, wxString>> fields)
    {
        Command(command);
        wxTopLevelWindow* editor = TaskWindow(TaskKind::Edit);
        EXPECT_NE(editor, nullptr);
        // Checked by hand because gtest's ASSERT macros need a void function. Returning false lets
        // the caller's ASSERT_TRUE end the story before a null window is used.
        if (editor == nullptr)
            return false;
        for (const auto& [name, text] : fields)
            Type(editor, name, text);
        Click(Control<wxButton>(editor, "ok"));
        return WaitClosed(TaskKind::Edit);
    }
    void Type(wxTopLevelWindow* editor, const char* name, const wxString& text)
    {
        // The text control is tried first, then the combo box, so callers need not know which kind
        // a field is. An unknown name records a failure, but Edit still fills the remaining fields
        // and presses OK.
        if (auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName(name, editor)))
            field->SetValue(text);
        else if (auto* combo = dynamic_cast<wxComboBox*>(wxWindow::FindWindowByName(name, editor)))
            combo->SetValue(text);
        else
            ADD_FAILURE() << "no field " << name;
    }
};
} // namespace

TEST_F(EditingStories, AddEditNoteMoveAndDeleteShowInTheListAndTheService)
{
    ASSERT_TRUE(LogIn(DemoEmail, DemoPassword));
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the "c" of "cherei" would become part of \xbc.
    const wxString shop = wxString::FromUTF8("B\xc3\xbc"
                                             "cherei");

    // A new site with an international host name.
    ASSERT_TRUE(Edit(IdMenuAddSite, {{"url", wxString::FromUTF8("https://b\xc3\xbc"
                                                                "cher.example/shop")},
                                     {"name", shop},
                                     {"group", "Shopping"},
                                     {"username", "reader"},
                                     {"password", "first-pass"}}));
    EXPECT_GE(SiteRow(shop), 0);
    // Kept in a local so the vault outlives the pointer that FindByName returns for it.
    const Vault afterAdd = Stored();
    const Account* stored = FindByName(afterAdd, shop);
    ASSERT_NE(stored, nullptr);
    // The host was typed with an umlaut and is stored in its ASCII form, "xn--bcher-kva"; the path
    // stays as typed.
    EXPECT_EQ(stored->m_attributes.GetText("url"), "https://xn--bcher-kva.example/shop");
    EXPECT_EQ(stored->m_attributes.GetText("group"), "Shopping");

    // Editing its password.
    SelectSites({shop});
    ASSERT_TRUE(Edit(wxID_EDIT, {{"password", "second-pass"}}));
    Vault afterEdit = Stored();
    ASSERT_NE(FindByName(afterEdit, shop), nullptr);
    EXPECT_EQ((FindByName(afterEdit, shop)->m_attributes).GetText("password"), "second-pass");

    // A secure note.
    ASSERT_TRUE(Edit(IdMenuAddSecureNote, {{"name", "Locker"}, {"notes", "Code 4711"}}));
    EXPECT_GE(SiteRow("Locker"), 0);
    Vault afterNote = Stored();
    ASSERT_NE(FindByName(afterNote, "Locker"), nullptr);
    EXPECT_EQ((FindByName(afterNote, "Locker")->m_attributes).GetText("extra"), "Code 4711");
    EXPECT_EQ((FindByName(afterNote, "Locker")->m_attributes).GetText("url"), "http://sn");

    // Moving an entry into the shared folder asks first.
    SelectSites({"Weather forum"});
    // The count before the edit is also the index of the first message the edit brings up: with
    // three seen so far, the new one is Seen()[3]. The ASSERT_GT below keeps that index in range.
    const std::size_t before = m_answers->Seen().size();
    ASSERT_TRUE(Edit(wxID_EDIT, {{"group", "Marketing Team"}}));
    ASSERT_GT(m_answers->Seen().size(), before);
    EXPECT_TRUE(m_answers->Seen()[before].m_message.StartsWith("You are moving sites to a shared folder."));
    Vault afterMove = Stored();
    const Account* moved = FindByName(afterMove, "Weather forum");
    ASSERT_NE(moved, nullptr);
    // Only the folder's name was typed; the stored entry must carry the shared folder's id.
    EXPECT_EQ(moved->m_attributes.GetText("sharefolderid"), "7001");
    EXPECT_GE(SiteRow("Weather forum"), 0);

    // Deleting two entries after the confirmation.
    SelectSites({"News site", "Safe combination"});
    Command(wxID_DELETE);
    // Waits for the first row to go; the second is then checked without a wait, so both must leave
    // the list together.
    ASSERT_TRUE(GuiTest::PumpUntil([this] { return SiteRow("News site") < 0; }));
    EXPECT_LT(SiteRow("Safe combination"), 0);
    EXPECT_EQ(m_answers->Seen().back().m_title, "Delete Confirmation");
    Vault afterDelete = Stored();
    EXPECT_EQ(FindByName(afterDelete, "News site"), nullptr);
    EXPECT_EQ(FindByName(afterDelete, "Safe combination"), nullptr);
    // Locker was not selected, so it has to survive the deletion.
    EXPECT_NE(FindByName(afterDelete, "Locker"), nullptr);
}

// A group that the editor creates stands in the group list at once, with its count.
TEST_F(EditingStories, ANewGroupShowsInTheGroupListAtOnceWithItsCount)
{
    ASSERT_TRUE(LogIn(DemoEmail, DemoPassword));
    // Returns the count column as text, or "absent" when no row has that name, so a missing group
    // cannot be mistaken for one with a count of "0".
    auto groupCount = [this](const wxString& name) -> wxString
    {
        wxListCtrl* groups = Groups();
        for (long row = 0; groups != nullptr && row < groups->GetItemCount(); ++row)
            if (groups->GetItemText(row, 0) == name)
                return groups->GetItemText(row, 1);
        return "absent";
    };
    // Without this, a later count of "1" would not prove that the editor created the group.
    ASSERT_EQ(groupCount("Hobbies"), "absent");
    ASSERT_TRUE(Edit(IdMenuAddSite, {{"url", "https://club.example.org/"},
                                     {"name", "Chess club"},
                                     {"group", "Hobbies"},
                                     {"username", "knight"},
                                     {"password", "e4-e5-Nf3"}}));
    EXPECT_EQ(groupCount("Hobbies"), "1");
    // The second entry joins the existing group, so its count goes from "1" to "2".
    ASSERT_TRUE(Edit(IdMenuAddSite,
                     {{"url", "https://choir.example.org/"}, {"name", "Choir"}, {"group", "Hobbies"}}));
    EXPECT_EQ(groupCount("Hobbies"), "2");
}
