#pragma once

#include "support/GuiTestMain.h"
#include "ui/main/Frame.h"
#include "ui/main/SiteList.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>

#include <vector>

// A real main window whose parts the tests can reach.
class FrameProbe : public Frame
{
  public:
    using Frame::AddSite;
    using Frame::m_buttonreveal;
    using Frame::m_imagesGroups;
    using Frame::m_imagesSites;
    using Frame::m_listdetails;
    using Frame::m_listgroups;
    using Frame::m_listsites;
    using Frame::m_menubar;
    using Frame::m_menufile;
    using Frame::m_paneldetails;
    using Frame::m_panelgroups;
    using Frame::m_panellower;
    using Frame::m_panelnotes;
    using Frame::m_panelreprompt;
    using Frame::m_panelsites;
    using Frame::m_searchctrl;
    using Frame::m_splitterlower;
    using Frame::m_splittermain;
    using Frame::m_splittersites;
    using Frame::m_textnotes;
    using Frame::m_toolbar;
    using Frame::m_vault;
    using Frame::RecordsChanged;
    using Frame::VaultChanged;

    // Shown at a fixed size, not maximised, so that every test sees the same lists. Rows have no
    // places on screen before the lists have their sizes.
    template <typename Probe = FrameProbe> static Probe* Create()
    {
        auto* frame = new Probe();
        frame->SetSize(1400, 900);
        GuiTest::ShowSized(frame, frame->m_listgroups);
        return frame;
    }

    void Close() { Destroy(); }

    // Sends a command as the menu or the tool bar does; a disabled or missing item fails the test.
    void Command(int id) { GuiTest::Choose(this, id); }

    // A header click on a list.
    static void ClickHeader(wxListCtrl* list, int column)
    {
        wxListEvent event(wxEVT_LIST_COL_CLICK, list->GetId());
        event.SetEventObject(list);
        event.m_col = column;
        list->GetEventHandler()->ProcessEvent(event);
    }

    static int HeaderImage(wxListCtrl* list, int column)
    {
        wxListItem item;
        item.SetMask(wxLIST_MASK_IMAGE);
        list->GetColumn(column, item);
        return item.GetImage();
    }

    // Selects exactly the rows given (the list's own selection events run).
    static void Select(wxListCtrl* list, const std::vector<long>& rows)
    {
        for (long row = 0; row < list->GetItemCount(); ++row)
            list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
        for (long row : rows)
            list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        GuiTest::Pump();
    }

    static long FindRow(wxListCtrl* list, const wxString& text, int column = 0)
    {
        for (long row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemText(row, column) == text)
                return row;
        return -1;
    }

    static std::vector<wxString> Column(wxListCtrl* list, int column)
    {
        std::vector<wxString> texts;
        for (long row = 0; row < list->GetItemCount(); ++row)
            texts.push_back(list->GetItemText(row, column));
        return texts;
    }
};

// A test with a shown main window of kind `Probe`, closed after each test.
template <typename Probe = FrameProbe> class FrameFixture : public testing::Test
{
  protected:
    void SetUp() override { m_frame = FrameProbe::Create<Probe>(); }
    void TearDown() override
    {
        m_frame->Close();
        GuiTest::Pump();
    }

    Probe* m_frame = nullptr;
};
