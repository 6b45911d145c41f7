#pragma once
// The second start's side of the hand-over: plain sockets, so it runs before (and without) any
// event loop.
#include <chrono>
#include <filesystem>
#include <string>

#include "base/result.hpp"
#include "lib/invoke.hpp"

namespace morwick::shell::single_instance {

struct HandoverTimeouts {
    // The first instance holds the lock a moment before it listens: connecting is retried.
    std::chrono::milliseconds connect{1000};
    // Waiting for the first instance to say it has handled the message.
    std::chrono::milliseconds answer{1500};
};

// Connects to the channel socket, sends one frame and waits for the answer byte.
Result<void> send_handover(const std::filesystem::path& channel, const Bytes& frame, HandoverTimeouts timeouts = {});

}  // namespace morwick::shell::single_instance
