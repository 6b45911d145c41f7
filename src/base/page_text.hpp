#pragma once
// Text the page supplied (an address, a path, a command's name, a forwarded error) as the log and
// the answers show it: one line of bounded length, so no text can pass for a line of the program's
// own or fill the log. Printable text stays as it is; control characters and the characters that
// break or reorder a line are written as escapes ("\n", "\x1b", "\u{2028}"), bytes that are not
// UTF-8 as "\xHH"; a longer text is cut after whole characters, with a mark naming its full length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace morwick {

// Bytes of the shown text kept before the cut mark.
inline constexpr std::size_t kPageTextLimit = 2048;

namespace page_text_detail {

inline constexpr char kHex[] = "0123456789abcdef";

// The length of the UTF-8 character at the start of `s` and its code point; 0 when `s` starts
// with a byte that begins none (a stray continuation, an overlong form, a surrogate, past U+10FFFF).
inline std::size_t utf8_character(std::string_view s, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return code = lead, 1;
    std::size_t length = 0;
    char32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F, lowest = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F, lowest = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07, lowest = 0x10000;
    else return 0;
    if (s.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// Characters that end a line for some reader, or reorder what a reader sees of it.
inline bool breaks_the_line(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

inline std::string escaped(char32_t c) {
    switch (c) {
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '\t': return "\\t";
        default: break;
    }
    if (c < 0x80) return {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
    std::string out = "\\u{";
    bool digits = false;
    for (int shift = 20; shift >= 0; shift -= 4) {
        const char32_t digit = (c >> shift) & 0xF;
        if (digit == 0 && !digits && shift > 0) continue;
        digits = true;
        out += kHex[digit];
    }
    return out + "}";
}

}  // namespace page_text_detail

// `text` as one line of at most `limit` bytes of its own, plus the cut mark when it is longer.
inline std::string page_text(std::string_view text, std::size_t limit = kPageTextLimit) {
    using namespace page_text_detail;
    std::string out;
    out.reserve(text.size() < limit ? text.size() : limit);
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        const std::size_t length = utf8_character(text.substr(at), code);
        std::string unit;
        if (length == 0) unit = {'\\', 'x', kHex[static_cast<std::uint8_t>(text[at]) >> 4], kHex[text[at] & 0xF]};
        else if (breaks_the_line(code)) unit = escaped(code);
        else unit = std::string(text.substr(at, length));
        if (out.size() + unit.size() > limit)
            return out + "…[cut, " + std::to_string(text.size()) + " bytes in all]";
        out += unit;
        at += length == 0 ? 1 : length;
    }
    return out;
}

}  // namespace morwick
