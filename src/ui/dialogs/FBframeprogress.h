#pragma once

#include <wx/frame.h>

class wxGauge;
class wxPanel;

// Layout of the progress window: a white panel with the banner and a gauge in a caption-less box.
class FBframeprogress : public wxFrame
{
  public:
    FBframeprogress();

  protected:
    wxPanel* m_panel = nullptr;
    wxGauge* m_gauge = nullptr;
};
