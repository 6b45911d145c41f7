/*
 * Fills a buffer from the kernel's getrandom, looping because one call may return fewer bytes than
 * asked for, and retrying the call when a signal interrupts it.
 */
#include "lib/random/os_random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

namespace morwick {

void os_random_fill(std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace morwick
