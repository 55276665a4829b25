#include "session/ChangeOutcome.h"

#include <atomic>

namespace
{
std::atomic<long> changeTimeoutSeconds{30};
} // namespace

void SetChangeTimeoutSeconds(long seconds)
{
    changeTimeoutSeconds = seconds;
}

void SetChangeControls(wxEVENT& request, const wxString& /*command*/)
{
    request.SetLong("_sendtimeout", changeTimeoutSeconds);
    request.SetLong("_rcvtimeout", changeTimeoutSeconds);
}
