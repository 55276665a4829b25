/*
 * Checks how the panes of the main window are shown, hidden and put back. The tests send menu or
 * toolbar commands to the frame, then compare three things: which splitters are split, which
 * windows they hold, and which toolbar buttons are pressed. Two splitters matter for the lower
 * area: m_splittersites decides whether it is there at all, and m_splitterlower holds the notes
 * and details inside it. Divider positions are checked after a pane returns.
 */
#include "FrameProbe.h"

#include <gtest/gtest.h>

namespace
{
// GoogleTest builds a new fixture object for each test, and the helpers read the live widgets on
// each call, so they can be called again after every command.
class PaneTest : public FrameFixture<>
{
  protected:
    bool Pressed(int tool) const { return m_frame->m_toolbar->GetToolState(tool); }
    bool LowerPanelShown() const { return m_frame->m_splittersites->IsSplit(); }
    // The panes of the lower splitter that are visible, in order.
    std::vector<wxWindow*> LowerPanes() const
    {
        // wxSplitterWindow keeps a lone pane as window 1, whichever side it came from. The result
        // therefore has one entry even while the whole lower panel is hidden, so check
        // LowerPanelShown() as well.
        wxSplitterWindow* lower = m_frame->m_splitterlower;
        if (lower->IsSplit())
            return {lower->GetWindow1(), lower->GetWindow2()};
        return {lower->GetWindow1()};
    }
};

TEST_F(PaneTest, StartsWithNotesAloneAndDetailsOpenAtSevenHundred)
{
    EXPECT_TRUE(Pressed(IdToolToggleGroupsPane));
    EXPECT_TRUE(Pressed(IdToolToggleNotesPane));
    EXPECT_FALSE(Pressed(IdToolToggleDetailsPane));
    EXPECT_FALSE(Pressed(IdToolShowPasswords));
    EXPECT_TRUE(m_frame->m_splittermain->IsSplit());
    EXPECT_TRUE(LowerPanelShown());
    EXPECT_EQ(LowerPanes(), (std::vector<wxWindow*>{m_frame->m_panelnotes}));
    EXPECT_EQ(m_frame->m_splittermain->GetSashPosition(), 220);
    EXPECT_FALSE(m_frame->m_panelreprompt->IsShown());

    m_frame->Command(IdMenuToggleDetailsPane);
    EXPECT_EQ(LowerPanes(), (std::vector<wxWindow*>{m_frame->m_panelnotes, m_frame->m_paneldetails}));
    EXPECT_EQ(m_frame->m_splitterlower->GetSashPosition(), 700);
    EXPECT_TRUE(Pressed(IdToolToggleDetailsPane));
}

TEST_F(PaneTest, NotesHiddenBesideDetailsLeavesDetailsAlone)
{
    m_frame->Command(IdMenuToggleDetailsPane);
    m_frame->Command(IdMenuToggleNotesPane);
    // Details were window 2 and are window 1 now that they are alone. When the notes return they
    // must take the first place again, as the next LowerPanes() check demands.
    EXPECT_EQ(LowerPanes(), (std::vector<wxWindow*>{m_frame->m_paneldetails}));
    EXPECT_TRUE(LowerPanelShown());
    EXPECT_FALSE(Pressed(IdToolToggleNotesPane));
    EXPECT_TRUE(Pressed(IdToolToggleDetailsPane));
    m_frame->Command(IdMenuToggleNotesPane);
    EXPECT_EQ(LowerPanes(), (std::vector<wxWindow*>{m_frame->m_panelnotes, m_frame->m_paneldetails}));
    EXPECT_EQ(m_frame->m_splitterlower->GetSashPosition(), 700);
    EXPECT_TRUE(Pressed(IdToolToggleNotesPane));
}

TEST_F(PaneTest, HidingTheLastLowerPaneRemovesTheLowerPanelAndBringsItBackAtItsDivider)
{
    wxSplitterWindow* sites = m_frame->m_splittersites;
    ASSERT_TRUE(LowerPanelShown());
    sites->SetSashPosition(300);
    GuiTest::Pump();
    // A splitter may adjust the position it is asked for, so the value to compare with later is
    // read back instead of assuming 300.
    const int divider = sites->GetSashPosition();

    m_frame->Command(IdMenuToggleNotesPane);
    EXPECT_FALSE(LowerPanelShown());
    EXPECT_EQ(sites->GetWindow1(), m_frame->m_panelsites);
    EXPECT_FALSE(m_frame->m_panellower->IsShown());
    EXPECT_FALSE(Pressed(IdToolToggleNotesPane));
    // With the split gone, the sites panel must fill the full client height, leaving no gap where
    // the lower panel was.
    EXPECT_EQ(m_frame->m_panelsites->GetSize().y, sites->GetClientSize().y);

    m_frame->Command(IdMenuToggleNotesPane);
    EXPECT_TRUE(LowerPanelShown());
    EXPECT_EQ(sites->GetSashPosition(), divider);
    EXPECT_EQ(LowerPanes(), (std::vector<wxWindow*>{m_frame->m_panelnotes}));
    EXPECT_TRUE(Pressed(IdToolToggleNotesPane));
    EXPECT_FALSE(Pressed(IdToolToggleDetailsPane));
}

TEST_F(PaneTest, DetailsBroughtBackAloneAfterTheLowerPanelWasRemoved)
{
    m_frame->Command(IdMenuToggleNotesPane);
    // The rest only means something if the lower panel is really gone, so the test stops here
    // otherwise.
    ASSERT_FALSE(LowerPanelShown());
    m_frame->Command(IdMenuToggleDetailsPane);
    EXPECT_TRUE(LowerPanelShown());
    EXPECT_EQ(LowerPanes(), (std::vector<wxWindow*>{m_frame->m_paneldetails}));
    EXPECT_TRUE(m_frame->m_paneldetails->IsShown());
    EXPECT_TRUE(Pressed(IdToolToggleDetailsPane));
    EXPECT_FALSE(Pressed(IdToolToggleNotesPane));

    // Notes come back beside the details at the remembered divider.
    m_frame->Command(IdMenuToggleNotesPane);
    EXPECT_EQ(LowerPanes(), (std::vector<wxWindow*>{m_frame->m_panelnotes, m_frame->m_paneldetails}));
    // Notes and details were never side by side earlier in this test, so 700 is the starting
    // position and not one left by a previous split.
    EXPECT_EQ(m_frame->m_splitterlower->GetSashPosition(), 700);
}

TEST_F(PaneTest, GroupsPaneTwiceRestoresAMovedDivider)
{
    wxSplitterWindow* main = m_frame->m_splittermain;
    main->SetSashPosition(260);
    GuiTest::Pump();
    ASSERT_EQ(main->GetSashPosition(), 260);
    // Hiding goes through the toolbar id and showing through the menu id, so both ids must act on
    // the same pane state.
    m_frame->Command(IdToolToggleGroupsPane);
    EXPECT_FALSE(main->IsSplit());
    EXPECT_FALSE(m_frame->m_panelgroups->IsShown());
    EXPECT_FALSE(Pressed(IdToolToggleGroupsPane));
    m_frame->Command(IdMenuToggleGroupsPane);
    EXPECT_TRUE(main->IsSplit());
    // 260 differs from the starting 220, so a pane that came back at the default position would
    // fail here.
    EXPECT_EQ(main->GetSashPosition(), 260);
    EXPECT_TRUE(Pressed(IdToolToggleGroupsPane));
}
} // namespace
