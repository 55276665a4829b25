#pragma once

#include "messaging/Receivers.h"
#include "ui/dialogs/FBframeprogress.h"

#include <memory>

class wxEVENT;
class wxTimer;
class wxTimerEvent;

// The borderless waiting window: a gauge that a timer moves on by 2 every 250 ms. Opened and closed
// only through App (OpenProgressWindow / CloseProgressWindow).
class Frameprogress : public FBframeprogress
{
  public:
    static constexpr int TickMilliseconds = 250;

    Frameprogress();
    ~Frameprogress() override;

    void OnProgressTimer(wxTimerEvent& event);
    // Receiver 2: accepts only "xxx"; anything else is reported.
    void Events(wxEVENT& event);

    int GaugeValue() const;

  private:
    LiveReceiver m_receiver{this};
    std::unique_ptr<wxTimer> m_timer;
};
