#pragma once

#include "messaging/Threads.h"

// The receive pool: parses the body a request worker received and answers the requesting window.
class ThreadReceive : public Threads
{
  public:
    ThreadReceive();
    ~ThreadReceive() override;

    // Takes the body from "__datavector" (and frees it); false for "exit".
    bool ProcessMsg(wxEVENT& message) override;
};
