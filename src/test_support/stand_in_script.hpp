#pragma once
// Stand-in programs that tests write as scripts: the paths written into them stay one path whatever
// the temporary folder's name holds (spaces, quotes).
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace morwick::testing {

/** `text` as one word of a shell command: single-quoted, each of its own single quotes closed, escaped and opened again. */
inline std::string shell_word(std::string_view text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string_view("'\\''") : std::string_view(&c, 1);
    return out + "'";
}

/** `text` as an awk string, quotes included. */
inline std::string awk_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

/**
 * Writes at `script` a program that writes its own "SigBlk" and "SigIgn" lines to `record`, which
 * appears whole. An awk script: a shell would clear its mask as it starts.
 */
inline void write_signal_recorder(const std::filesystem::path& script, const std::filesystem::path& record) {
    const std::string part = record.string() + ".part";
    std::ofstream(script) << "#!/usr/bin/awk -f\nBEGIN {\n"
                          << "  while ((getline line < \"/proc/self/status\") > 0) if (line ~ /^Sig(Blk|Ign):/) print line > "
                          << awk_string(part) << "\n  close(" << awk_string(part) << ")\n  system("
                          << awk_string("mv " + shell_word(part) + " " + shell_word(record.string())) << ")\n}\n";
    std::filesystem::permissions(script, std::filesystem::perms(0755));
}

}  // namespace morwick::testing
