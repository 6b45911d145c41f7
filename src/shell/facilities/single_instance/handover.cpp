/*
 * Encodes and decodes the hand-over text and its frames. Encoding joins the directory and the
 * arguments with "|" after emptying any piece that is not valid UTF-8; decoding reads up to the
 * first NUL, replaces invalid bytes and splits at every bar. A frame is an 8-byte little-endian
 * header holding the kind and the length, followed by the data. `FrameReader` gathers the header
 * across chunks and then the data, and after Complete or TooLarge it ignores any further input.
 */
#include "handover.hpp"

#include <algorithm>

namespace morwick::shell::single_instance {
namespace {

// Length of the valid UTF-8 sequence at `at`, or 0 when the bytes there are not one.
std::size_t utf8_sequence(std::string_view s, std::size_t at) {
    // Expects `at < s.size()`. Lead bytes 110xxxxx, 1110xxxx and 11110xxx start 2, 3 and 4 byte
    // sequences; any other non-ASCII lead gives 0.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(at);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07;
    else return 0;
    // A sequence cut off by the end of the text is invalid.
    if (at + n > s.size()) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(at + i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(at + i) & 0x3F);
    }
    // C0 80 decodes to 0 in two bytes, so it is overlong and rejected; ED A0 80 decodes to D800, a
    // surrogate, and is rejected too.
    const bool overlong = (n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

std::string utf8_replacing(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t at = 0; at < s.size();) {
        const std::size_t n = utf8_sequence(s, at);
        // Advances one byte only, so the bytes that follow are tried again as starts: "\xE2\x82A"
        // gives two replacements, then "A".
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++at;
        } else {
            out.append(s.substr(at, n));
            at += n;
        }
    }
    return out;
}

void put_u32(Bytes& out, std::uint32_t v) {
    // Little-endian: 1542 = 0x0606 is written as 06 06 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t get_u32(std::string_view s) {
    std::uint32_t v = 0;
    // Expects at least 4 bytes and rebuilds the value from s[3] down to s[0].
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
    return v;
}

}  // namespace

std::string utf8_or_empty(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = utf8_sequence(text, at);
        // One bad sequence empties the whole text; nothing is repaired.
        if (n == 0) return {};
        at += n;
    }
    return std::string(text);
}

Bytes encode_handover_text(const std::string& working_directory, const std::vector<std::string>& arguments) {
    // The bar follows even an empty directory, so decoding always finds the directory as the first
    // piece.
    std::string text = utf8_or_empty(working_directory);
    text += '|';
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) text += '|';
        text += utf8_or_empty(arguments[i]);
    }
    Bytes out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

Handover decode_handover_text(const Bytes& data) {
    // The text ends at the first NUL, or at the end of the data when there is none.
    const auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
    const std::string text = utf8_replacing(std::string(data.begin(), end));
    std::vector<std::string> pieces;
    std::size_t from = 0;
    // At least one piece is always pushed, so `front()` exists: "/home|prog|-x" gives directory
    // "/home" and arguments {prog, -x}, while "/d|" gives one empty argument.
    for (;;) {
        const std::size_t bar = text.find('|', from);
        pieces.push_back(text.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    Handover handover;
    handover.working_directory = std::move(pieces.front());
    handover.arguments.assign(std::make_move_iterator(pieces.begin() + 1), std::make_move_iterator(pieces.end()));
    return handover;
}

Bytes encode_frame(std::uint32_t kind, const Bytes& data) {
    Bytes out;
    out.reserve(8 + data.size());
    put_u32(out, kind);
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

FrameReader::State FrameReader::feed(std::string_view chunk) {
    // Once the frame is Complete or TooLarge, later chunks are ignored and the same state is
    // returned.
    if (state_ != State::NeedMore) return state_;
    if (!have_header_) {
        // The header may arrive split across several feeds; only the missing bytes are taken.
        const std::size_t take = std::min<std::size_t>(8 - header_.size(), chunk.size());
        header_.append(chunk.substr(0, take));
        chunk.remove_prefix(take);
        if (header_.size() < 8) return state_;
        kind_ = get_u32(header_);
        length_ = get_u32(std::string_view(header_).substr(4));
        have_header_ = true;
        // Checked before reserving, so a large length allocates nothing.
        if (length_ > kMaxHandoverBytes) return state_ = State::TooLarge;
        data_.reserve(length_);
    }
    // Bytes past `length_` in this chunk are dropped, not kept for a next frame.
    const std::size_t take = std::min<std::size_t>(length_ - data_.size(), chunk.size());
    data_.insert(data_.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(take));
    // A zero length completes as soon as the header is in.
    if (data_.size() == length_) state_ = State::Complete;
    return state_;
}

}  // namespace morwick::shell::single_instance
