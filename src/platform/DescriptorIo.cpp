/*
 * Both functions share one loop that continues after partial transfers, so a result below `length`
 * means end of file or an error.
 */
#include "platform/DescriptorIo.h"

#include <cerrno>
#include <unistd.h>

namespace
{
template <typename Bytes, typename Transfer>
std::size_t TransferFully(int fd, Bytes* bytes, std::size_t length, Transfer transfer)
{
    std::size_t done = 0;
    while (done < length)
    {
        ssize_t moved = transfer(fd, bytes + done, length - done);
        // A signal interrupted the call before any byte moved, so the same range is tried again.
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved <= 0)
            break;
        done += static_cast<std::size_t>(moved);
    }
    return done;
}
} // namespace

std::size_t ReadFully(int fd, unsigned char* bytes, std::size_t length)
{
    return TransferFully(fd, bytes, length, ::read);
}

std::size_t WriteFully(int fd, const unsigned char* bytes, std::size_t length)
{
    return TransferFully(fd, bytes, length, ::write);
}
