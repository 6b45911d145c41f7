// Build step: packages the page build (dist/) into the executable's asset table.
//   pack_assets <page dir> <output dir>
// Writes <output dir>/embedded_asset_table.cpp and one Brotli stream per file under
// <output dir>/streams/, which the generated source includes with .incbin.
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "lib/assets/embedded_assets.hpp"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct PackedFile {
    std::string request_path;
    Bytes plain;
    Bytes stream;
};

Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes brotli_encode(const Bytes& plain) {
    Bytes out(BrotliEncoderMaxCompressedSize(plain.size()) + 16);
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC,
                               plain.size(), plain.data(), &size, out.data()))
        throw std::runtime_error("brotli compression failed");
    out.resize(size);
    return out;
}

std::string sha256_source(std::string_view bytes) {
    unsigned char digest[32];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
    unsigned char b64[64];
    const int n = EVP_EncodeBlock(b64, digest, static_cast<int>(len));
    return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n)) + "'";
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The contents of the document's inline scripts (script elements without a src attribute).
std::vector<std::string> inline_scripts(const std::string& html) {
    std::vector<std::string> found;
    const std::string low = lower(html);
    std::size_t at = 0;
    while ((at = low.find("<script", at)) != std::string::npos) {
        const auto tag_end = low.find('>', at);
        if (tag_end == std::string::npos) break;
        const auto close = low.find("</script", tag_end);
        if (close == std::string::npos) break;
        const std::string tag = low.substr(at, tag_end - at);
        const bool external = tag.find(" src=") != std::string::npos ||
                              tag.find("\tsrc=") != std::string::npos ||
                              tag.find("\nsrc=") != std::string::npos;
        if (!external) found.push_back(html.substr(tag_end + 1, close - tag_end - 1));
        at = close;
    }
    return found;
}

std::string cpp_string(std::string_view text) {
    std::ostringstream out;
    out << '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') out << '\\' << c;
        else if (c < 0x20 || c >= 0x7f) out << "\\x" << std::hex << int(c) << std::dec << "\"\"";
        else out << c;
    }
    out << '"';
    return out.str();
}

// 32 x 32 RGBA of the page icon; a plain square when the page build has none.
Bytes window_icon(const fs::path& page_dir) {
    QImage image;
    if (fs::exists(page_dir / "favicon.png")) image.load(QString::fromStdString((page_dir / "favicon.png").string()));
    if (image.isNull()) {
        image = QImage(32, 32, QImage::Format_RGBA8888);
        image.fill(QColor(0x2f, 0x6f, 0xeb));
    }
    image = image.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGBA8888);
    Bytes rgba;
    for (int y = 0; y < 32; ++y) {
        const auto* line = image.constScanLine(y);
        rgba.insert(rgba.end(), line, line + 32 * 4);
    }
    return rgba;
}

std::pair<std::uint32_t, std::vector<std::int32_t>> perfect_slots(const std::vector<PackedFile>& files) {
    std::size_t size = 1;
    while (size < files.size() * 2) size <<= 1;
    for (std::uint32_t seed = 0;; ++seed) {
        std::vector<std::int32_t> hash_slots(size, -1);
        bool clash = false;
        for (std::size_t i = 0; i < files.size() && !clash; ++i) {
            auto& slot = hash_slots[morwick::asset_path_hash(seed, files[i].request_path) % size];
            if (slot >= 0) clash = true;
            else slot = static_cast<std::int32_t>(i);
        }
        if (!clash) return {seed, hash_slots};
        if (seed > 100000) {
            size <<= 1;
            seed = 0;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: pack_assets <page dir> <output dir>\n";
        return 2;
    }
    try {
        const fs::path page_dir = argv[1];
        const fs::path out_dir = argv[2];
        if (!fs::is_directory(page_dir)) throw std::runtime_error("no page build at " + page_dir.string() + " (run npm run build)");
        if (!fs::exists(page_dir / "index.html")) throw std::runtime_error("the page build has no index.html");
        fs::create_directories(out_dir / "streams");

        std::vector<PackedFile> files;
        for (const auto& item : fs::recursive_directory_iterator(page_dir)) {
            if (!item.is_regular_file()) continue;
            PackedFile f;
            f.request_path = "/" + fs::relative(item.path(), page_dir).generic_string();
            f.plain = read_file(item.path());
            files.push_back(std::move(f));
        }
        std::sort(files.begin(), files.end(),
                  [](const PackedFile& a, const PackedFile& b) { return a.request_path < b.request_path; });
        for (auto& f : files) f.stream = brotli_encode(f.plain);

        const auto [seed, hash_slots] = perfect_slots(files);

        std::ostringstream src;
        src << "// Generated by pack_assets from the page build; do not edit.\n"
               "#include <cstdint>\n#include <string_view>\n\n"
               "#include \"lib/assets/embedded_assets.hpp\"\n\n";
        for (std::size_t i = 0; i < files.size(); ++i) {
            const auto stream_path = fs::absolute(out_dir / "streams" / (std::to_string(i) + ".br"));
            write_file(stream_path, files[i].stream.data(), files[i].stream.size());
            const std::string plain_text(files[i].plain.begin(), files[i].plain.end());
            src << "// " << files[i].request_path << " " << sha256_source(plain_text) << "\n"
                << "__asm__(\".section .rodata\\n.balign 16\\n.type morwick_asset_stream_" << i
                << ", @object\\nmorwick_asset_stream_" << i << ":\\n.incbin \\\""
                << stream_path.string() << "\\\"\\n.previous\\n\");\n"
                << "extern \"C\" const std::uint8_t morwick_asset_stream_" << i << "[];\n";
        }

        src << "\nnamespace morwick {\nnamespace {\n\nconstexpr EmbeddedAsset entries[] = {\n";
        for (std::size_t i = 0; i < files.size(); ++i)
            src << "    {" << cpp_string(files[i].request_path) << ", {morwick_asset_stream_" << i << ", "
                << files[i].stream.size() << "u}, " << files[i].plain.size() << "u},\n";
        src << "};\n\nconstexpr std::int32_t hash_slots[] = {";
        for (std::size_t i = 0; i < hash_slots.size(); ++i) src << (i ? ", " : "") << hash_slots[i];
        src << "};\n\nconstexpr std::string_view script_hashes[] = {\n";
        std::size_t script_count = 0;
        for (const auto& f : files) {
            if (lower(f.request_path).ends_with(".js")) {
                src << "    " << cpp_string(sha256_source(std::string(f.plain.begin(), f.plain.end()))) << ",\n";
                ++script_count;
            }
        }
        if (script_count == 0) src << "    \"\",\n";
        src << "};\n\n";

        std::vector<std::pair<std::string, std::vector<std::string>>> pages;
        for (const auto& f : files) {
            if (!lower(f.request_path).ends_with(".html")) continue;
            std::vector<std::string> hashes;
            for (const auto& script : inline_scripts(std::string(f.plain.begin(), f.plain.end())))
                hashes.push_back(sha256_source(script));
            pages.emplace_back(f.request_path, std::move(hashes));
        }
        for (std::size_t p = 0; p < pages.size(); ++p) {
            src << "constexpr std::string_view page_hashes_" << p << "[] = {";
            for (const auto& h : pages[p].second) src << cpp_string(h) << ", ";
            src << "\"\"};\n";
        }
        src << "\nconstexpr PageScriptHashes pages[] = {\n";
        for (std::size_t p = 0; p < pages.size(); ++p)
            src << "    {" << cpp_string(pages[p].first) << ", {page_hashes_" << p << ", "
                << pages[p].second.size() << "u}},\n";
        src << "};\n\n";

        const Bytes icon = window_icon(page_dir);
        src << "constexpr std::uint8_t icon_rgba[] = {";
        for (std::size_t i = 0; i < icon.size(); ++i) src << (i % 32 ? "" : "\n    ") << int(icon[i]) << ",";
        src << "\n};\n\n}  // namespace\n\n"
            << "const EmbeddedAssetTable& embedded_asset_table() {\n"
            << "    static constexpr EmbeddedAssetTable table{entries, hash_slots, " << seed << "u, "
            << "{script_hashes, " << script_count << "u}, pages, icon_rgba};\n"
            << "    return table;\n}\n\n"
            << "}  // namespace morwick\n";

        const std::string text = src.str();
        write_file(out_dir / "embedded_asset_table.cpp", text.data(), text.size());
        std::cout << "packed " << files.size() << " page files, " << script_count << " scripts\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "pack_assets: " << e.what() << "\n";
        return 1;
    }
}
