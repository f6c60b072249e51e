/*
 * Repeats readSome until the requested size has arrived; a smaller count tells the caller that the
 * stream ended early.
 */
#include "transport/transport.h"

namespace tds {

std::size_t readExact(Transport& transport, std::uint8_t* out, std::size_t size,
                      Deadline deadline) {
    std::size_t got = 0;
    while (got < size) {
        std::size_t n = transport.readSome(out + got, size - got, deadline);
        if (n == 0) break;
        got += n;
    }
    return got;
}

}  // namespace tds
