/*
 * Maps raw file-name bytes to UTF-8 text and back: listed_name copies well-formed UTF-8 sequences
 * and escapes every other byte, and decoded_path turns each escape back into its byte. A name byte
 * 0xFF is listed as U+FFFD followed by "FF", and decoding restores 0xFF.
 */
#include "listed_names.hpp"

namespace morwick::fs_facility {

namespace {

constexpr std::string_view escape = "\xEF\xBF\xBD";  // U+FFFD
constexpr char hex_digits[] = "0123456789ABCDEF";

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0.
std::size_t sequence_length(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto cont = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
    const unsigned char c = b(0);
    if (c < 0x80) return 1;
    // Lead bytes 0xC0 and 0xC1 would only start overlong forms, so two-byte sequences begin at
    // 0xC2; lead bytes above 0xF4 fall to the end and are rejected.
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && b(1) < 0xA0) return 0;  // overlong
        if (c == 0xED && b(1) > 0x9F) return 0;  // surrogates
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && b(1) < 0x90) return 0;
        // A second byte above 0x8F after 0xF4 would pass U+10FFFF, the last code point.
        if (c == 0xF4 && b(1) > 0x8F) return 0;
        return 4;
    }
    return 0;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void put_escaped(std::string& out, unsigned char byte) {
    out += escape;
    out += hex_digits[byte >> 4];
    out += hex_digits[byte & 15];
}

}  // namespace

std::string listed_name(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    while (!raw.empty()) {
        const std::size_t n = sequence_length(raw);
        // A real U+FFFD is escaped byte by byte too, so every escape in the output stands for one
        // raw byte and decoding cannot mistake it.
        if (n == 0 || raw.substr(0, n) == escape) {
            for (std::size_t i = 0; i < (n == 0 ? 1 : n); ++i) put_escaped(out, static_cast<unsigned char>(raw[i]));
            raw.remove_prefix(n == 0 ? 1 : n);
            continue;
        }
        out += raw.substr(0, n);
        raw.remove_prefix(n);
    }
    return out;
}

std::string decoded_path(std::string_view listed) {
    std::string out;
    out.reserve(listed.size());
    while (!listed.empty()) {
        // Only upper-case digits count, as put_escaped writes them; a U+FFFD not followed by two
        // of them is copied as text.
        if (listed.size() >= escape.size() + 2 && listed.substr(0, escape.size()) == escape) {
            const int hi = hex_value(listed[escape.size()]);
            const int lo = hex_value(listed[escape.size() + 1]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                listed.remove_prefix(escape.size() + 2);
                continue;
            }
        }
        out += listed.front();
        listed.remove_prefix(1);
    }
    return out;
}

}  // namespace morwick::fs_facility
