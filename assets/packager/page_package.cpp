/*
 * Turns a built page folder into a PagePackage. package_page reads every regular file under the
 * folder, sorts the files by request path and Brotli-compresses each one. It also collects a
 * SHA-256 policy source for every .js file and for each inline script of every .html page. The
 * script hashes are then reordered with script_hash_rank, and find_slots picks a seed and slot
 * table over the sorted files. The sort has to come first, because slot values are indices into
 * package.files.
 */
#include "page_package.hpp"

#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "lib/assets/embedded_assets.hpp"

namespace fs = std::filesystem;

namespace morwick::packager {
namespace {

// Opening failures throw; an empty file gives empty Bytes.
Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes brotli_encode(const Bytes& plain) {
    // Sized to Brotli's worst case for this input, so compression cannot run out of room.
    Bytes out(BrotliEncoderMaxCompressedSize(plain.size()) + 16);
    // In/out: the capacity on the way in, the bytes written on the way out, which the resize below
    // keeps.
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, plain.size(),
                               plain.data(), &size, out.data()))
        throw std::runtime_error("brotli compression failed");
    out.resize(size);
    return out;
}

std::string lower(std::string s) {
    // The unsigned char cast keeps bytes above 0x7f from reaching tolower as negative values.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A "src" counts only after whitespace and before optional whitespace and '='. So ' src ='
// matches, while 'data-src=' does not, because '-' precedes it. The tag arrives already
// lowercased.
bool has_src_attribute(const std::string& tag) {
    for (std::size_t at = tag.find("src"); at != std::string::npos; at = tag.find("src", at + 3)) {
        const bool starts = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
        std::size_t after = at + 3;
        while (after < tag.size() && std::isspace(static_cast<unsigned char>(tag[after]))) ++after;
        if (starts && after < tag.size() && tag[after] == '=') return true;
    }
    return false;
}

// The size starts at the smallest power of two at least twice the file count: 6 files give 16. An
// empty file list gives size 1 and succeeds at seed 0 with every slot -1, which marks an empty
// slot.
void find_slots(PagePackage& package) {
    std::size_t size = 1;
    while (size < package.files.size() * 2) size <<= 1;
    // The loop only ends on a clash-free seed; after 100000 failed seeds the table doubles and
    // seeds restart at 0.
    for (;; size <<= 1) {
        for (std::uint32_t seed = 0; seed < 100000; ++seed) {
            std::vector<std::int32_t> slots(size, -1);
            bool clash = false;
            for (std::size_t i = 0; i < package.files.size() && !clash; ++i) {
                auto& slot = slots[asset_path_hash(seed, package.files[i].request_path) % size];
                if (slot >= 0) clash = true;
                else slot = static_cast<std::int32_t>(i);
            }
            if (!clash) {
                package.seed = seed;
                package.hash_slots = std::move(slots);
                return;
            }
        }
    }
}

}  // namespace

std::size_t script_hash_rank(std::string_view request_path) {
    const auto slash = request_path.rfind('/');
    std::string_view name = request_path.substr(slash == std::string_view::npos ? 0 : slash + 1);
    // A name without '.' keeps all of it, since substr(0, npos) takes the whole view.
    std::string_view stem = name.substr(0, name.rfind('.'));
    // The build names scripts "<name>-<8-character hash>", and the hash may itself hold a "-"
    // ("libheif-bundle-D-6qLFik"); other names lose what follows their last hyphen.
    constexpr std::size_t kHashSuffix = 9;
    // Example: 'libheif-bundle-D-6qLFik' has 23 characters and '-' at index 14, so the last 9 go.
    // 'index-page-x1' has 'x' there and falls back to its last hyphen, giving 'index-page' and
    // rank 4.
    if (stem.size() > kHashSuffix && stem[stem.size() - kHashSuffix] == '-') stem.remove_suffix(kHashSuffix);
    else if (const auto hyphen = stem.rfind('-'); hyphen != std::string_view::npos) stem = stem.substr(0, hyphen);
    for (std::size_t i = 0; i < script_hash_order.size(); ++i)
        if (stem == script_hash_order[i]) return i;
    return script_hash_order.size();
}

std::string sha256_source(std::string_view bytes) {
    // For SHA-256, len comes back as 32. Its Base64 is 44 characters plus the NUL that
    // EVP_EncodeBlock appends, which fits in b64, and n excludes the NUL. The result is 8 + 44 + 1
    // = 53 characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
    unsigned char b64[64];
    const int n = EVP_EncodeBlock(b64, digest, static_cast<int>(len));
    return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n)) + "'";
}

std::vector<std::string> inline_scripts(const std::string& html) {
    std::vector<std::string> found;
    // lower changes no lengths, so positions found in the lowercase copy slice the original html.
    // Matching is case-insensitive, but script text keeps its case.
    const std::string low = lower(html);
    std::size_t at = 0;
    while ((at = low.find("<script", at)) != std::string::npos) {
        const auto tag_end = low.find('>', at);
        // An unterminated tag or a missing close tag ends the scan and keeps what was found so
        // far.
        if (tag_end == std::string::npos) break;
        const auto close = low.find("</script", tag_end);
        if (close == std::string::npos) break;
        if (!has_src_attribute(low.substr(at, tag_end - at)))
            found.push_back(html.substr(tag_end + 1, close - tag_end - 1));
        // The next search starts at '</script', which cannot match '<script'.
        at = close;
    }
    return found;
}

PagePackage package_page(const fs::path& page_dir) {
    if (!fs::is_directory(page_dir)) throw std::runtime_error("no page build at " + page_dir.string());
    if (!fs::exists(page_dir / "index.html")) throw std::runtime_error("the page build has no index.html");

    PagePackage package;
    for (const auto& item : fs::recursive_directory_iterator(page_dir)) {
        if (!item.is_regular_file()) continue;
        package.files.push_back({"/" + fs::relative(item.path(), page_dir).generic_string(), read_file(item.path()), {}});
    }
    // Sorting makes the order independent of directory iteration, so indices and slots stay the
    // same from run to run.
    std::sort(package.files.begin(), package.files.end(),
              [](const PackedFile& a, const PackedFile& b) { return a.request_path < b.request_path; });
    // These pointers into package.files stay valid because files is not resized after this point.
    std::vector<const PackedFile*> scripts;
    for (auto& f : package.files) {
        f.stream = brotli_encode(f.plain);
        const std::string plain(f.plain.begin(), f.plain.end());
        const std::string name = lower(f.request_path);
        // Suffixes are checked in lowercase, so '.JS' counts as a script too.
        if (name.ends_with(".js")) scripts.push_back(&f);
        if (name.ends_with(".html")) {
            PageHashes page{f.request_path, {}};
            for (const auto& script : inline_scripts(plain)) page.hashes.push_back(sha256_source(script));
            package.pages.push_back(std::move(page));
        }
    }
    // The stable sort keeps path order among equal ranks, so unlisted scripts follow in path
    // order.
    std::stable_sort(scripts.begin(), scripts.end(), [](const PackedFile* a, const PackedFile* b) {
        return script_hash_rank(a->request_path) < script_hash_rank(b->request_path);
    });
    for (const auto* f : scripts) package.script_hashes.push_back(sha256_source(std::string(f->plain.begin(), f->plain.end())));
    find_slots(package);
    return package;
}

}  // namespace morwick::packager
