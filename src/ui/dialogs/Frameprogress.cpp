/*
 * Keeps a gauge moving for as long as the window lives: the constructor starts a repeating timer
 * and binds the event handler, and the destructor undoes both.
 */
#include "ui/dialogs/Frameprogress.h"

#include "ground/Diagnostics.h"
#include "messaging/Event.h"
#include "ui/app/App.h"

#include <wx/gauge.h>
#include <wx/timer.h>

Frameprogress::Frameprogress() : FBframeprogress(TaskWindowParent())
{
    m_timer = std::make_unique<wxTimer>(this);
    Bind(wxEVT_TIMER, &Frameprogress::OnProgressTimer, this, m_timer->GetId());
    if (!m_timer->Start(TickMilliseconds, wxTIMER_CONTINUOUS))
        Error(false, "Could not start timer");
    Bind(wxEVT_BRIMEL, &Frameprogress::Events, this, ReceiverProgress);
}

Frameprogress::~Frameprogress()
{
    Unbind(wxEVT_BRIMEL, &Frameprogress::Events, this, ReceiverProgress);
    m_timer->Stop();
    m_timer.reset();
}

void Frameprogress::OnProgressTimer(wxTimerEvent& event)
{
    // The remainder makes the gauge start over instead of stopping: from 98, (98 + 2) % 100 gives
    // 0, so a sweep takes 50 ticks or 12.5 seconds.
    m_gauge->SetValue((m_gauge->GetValue() + 2) % 100);
    event.Skip();
}

void Frameprogress::Events(wxEVENT& event)
{
    wxString command = event.GetString("cmd");
    if (command != "xxx")
        Error(false, wxString::Format("Frameprogress::Events() - invalid event received.  cmd=%s", command));
    event.Skip();
}

int Frameprogress::GaugeValue() const
{
    return m_gauge->GetValue();
}
