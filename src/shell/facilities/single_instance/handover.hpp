#pragma once
// The message a second start hands to the running instance: its working directory, "|", then
// its arguments (the program path first) joined with "|", as UTF-8 text ending in one NUL byte,
// tagged with the data kind 1542. On the wire each message is a frame: the kind and the byte
// count (both 32-bit little-endian), then the bytes. The receiver answers one byte once it has
// handled the message.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/invoke.hpp"

namespace morwick::shell::single_instance {

inline constexpr std::uint32_t kHandoverKind = 1542;
// Far above any real command line; a larger frame is refused before anything is allocated.
inline constexpr std::uint32_t kMaxHandoverBytes = 1u << 20;
inline constexpr std::uint8_t kHandledByte = 1;

struct Handover {
    std::string working_directory;
    std::vector<std::string> arguments;
};

// The text with its NUL; a directory or argument that is not valid UTF-8 goes as empty text.
Bytes encode_handover_text(const std::string& working_directory, const std::vector<std::string>& arguments);

// Reads up to the first NUL (or the end), invalid UTF-8 replaced by U+FFFD, split at every "|":
// the first piece is the working directory, the rest the arguments in order.
Handover decode_handover_text(const Bytes& data);

Bytes encode_frame(std::uint32_t kind, const Bytes& data);

// Collects one frame from the bytes of a connection as they arrive.
class FrameReader {
public:
    enum class State { NeedMore, Complete, TooLarge };

    State feed(std::string_view chunk);
    std::uint32_t kind() const { return kind_; }
    const Bytes& data() const { return data_; }

private:
    std::string header_;
    std::uint32_t kind_ = 0;
    std::uint32_t length_ = 0;
    bool have_header_ = false;
    Bytes data_;
    State state_ = State::NeedMore;
};

// Text as it stands when it is valid UTF-8; empty otherwise.
std::string utf8_or_empty(std::string_view text);

}  // namespace morwick::shell::single_instance
