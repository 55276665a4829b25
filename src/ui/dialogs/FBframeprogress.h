#pragma once

#include <wx/frame.h>

class wxGauge;
class wxPanel;

// Layout of the progress window: a white panel with the banner and a gauge in a caption-less box.
class FBframeprogress : public wxFrame
{
  public:
    // `parent`: the window it stands over (it floats on it); none in tests of the window alone.
    explicit FBframeprogress(wxWindow* parent = nullptr);

  protected:
    wxPanel* m_panel = nullptr;
    wxGauge* m_gauge = nullptr;
};
