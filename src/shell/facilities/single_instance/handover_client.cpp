/*
 * Sends one frame to the running instance over a Unix stream socket and waits for its one-byte
 * answer. Connecting is retried every 10 ms until the connect timeout, in case the listener is not
 * ready yet. The whole frame is then sent, and the answer is polled for under a separate deadline.
 * `Fd` closes each socket on every return path.
 */
#include "handover_client.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

#include "handover.hpp"

namespace morwick::shell::single_instance {
namespace {

using Clock = std::chrono::steady_clock;

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Truncates to whole milliseconds and clamps a past deadline to 0, so poll returns at once.
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

Result<void> send_handover(const std::filesystem::path& channel, const Bytes& frame, HandoverTimeouts timeouts) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = channel.string();
    // `sun_path` needs room for the closing NUL that is copied with the path.
    if (path.size() >= sizeof(address.sun_path)) return error("the channel path is too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const auto connect_deadline = Clock::now() + timeouts.connect;
    std::unique_ptr<Fd> socket;
    for (;;) {
        // Each attempt uses a fresh socket; the failed one is closed when its owner is replaced.
        auto attempt = std::make_unique<Fd>(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (attempt->get() < 0) return error(std::string("socket: ") + std::strerror(errno));
        if (::connect(attempt->get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            socket = std::move(attempt);
            break;
        }
        // Checked after a failed attempt, so at least one attempt is made even with a zero
        // timeout, and the error reports that attempt's errno.
        if (Clock::now() >= connect_deadline)
            return error("cannot reach the running instance at " + path + ": " + std::strerror(errno));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    for (std::size_t sent = 0; sent < frame.size();) {
        // With `MSG_NOSIGNAL`, a peer that has closed gives an EPIPE error instead of a SIGPIPE
        // that would end the process.
        const ssize_t n = ::send(socket->get(), frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // A zero count is treated as failure so the loop cannot spin.
        if (n <= 0) return error(std::string("sending the hand-over failed: ") + std::strerror(errno));
        sent += static_cast<std::size_t>(n);
    }

    const auto answer_deadline = Clock::now() + timeouts.answer;
    for (;;) {
        pollfd p{socket->get(), POLLIN, 0};
        // The timeout is recomputed on each pass, so EINTR retries do not extend the deadline.
        const int ready = ::poll(&p, 1, remaining_ms(answer_deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return error("the running instance did not answer the hand-over");
        std::uint8_t byte = 0;
        const ssize_t n = ::recv(socket->get(), &byte, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        // Any other byte, end-of-file or error counts as not handled.
        if (n == 1 && byte == kHandledByte) return {};
        return error("the running instance closed the hand-over without handling it");
    }
}

}  // namespace morwick::shell::single_instance
