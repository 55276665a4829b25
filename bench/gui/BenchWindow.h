#pragma once

#include "ui/main/Frame.h"

// The main window with the members the window figures drive made reachable.
class BenchWindow : public Frame
{
  public:
    using Frame::m_listsites;
    using Frame::m_searchctrl;
    using Frame::m_vault;
    using Frame::OnSearchUpdated;
    using Frame::ShowSitesForGroups;

    BenchWindow()
    {
        SetSize(1400, 900);
        Show();
    }
};

// Lets the window handle what is pending (layout, painting) before a measurement ends.
void SettleWindows();
