/*
 * Asks getrandom for the missing remainder until the buffer is full.
 */
#include "platform/SecureRandom.h"

#include <cerrno>

#include <sys/random.h>

bool FillSecureRandom(unsigned char* buffer, std::size_t size)
{
    std::size_t filled = 0;
    while (filled < size)
    {
        ssize_t got = getrandom(buffer + filled, size - filled, 0);
        if (got < 0)
        {
            // A signal interrupted the call before it delivered anything, so the same remainder is
            // requested again.
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}
