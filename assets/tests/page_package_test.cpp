/*
 * Tests package_page and its helpers on a small page folder that the PageFolder fixture writes
 * fresh for each test. The folder holds two pages with inline scripts, a page without scripts, two
 * scripts and a binary favicon. TableView builds the run-time EmbeddedAssetTable straight from a
 * PagePackage, so table lookup, Brotli decoding and AssetProvider resolution run on packaged data
 * without generated source. The checks cover stream round trips, script-hash content and order,
 * script_hash_rank on build names, inline-script detection, request fallbacks and refusal of a
 * folder with no index.html.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lib/assets/asset_provider.hpp"
#include "lib/assets/brotli.hpp"
#include "page_package.hpp"
#include "test_support/temp_folder.hpp"

namespace fs = std::filesystem;

namespace morwick::packager {
namespace {

// SHA-256 of "abc" (FIPS 180-2 example) as a policy source.
const std::string abc_source = "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='";

class PageFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir = temp.path();
        // This page has one external module script, which is skipped, and one inline 'abc', which
        // is hashed.
        write("index.html",
              "<!doctype html><html><head><script type=\"module\" crossorigin src=\"/assets/app.js\"></script>"
              "<script>abc</script></head><body><div id=\"root\"></div></body></html>");
        // The only attribute is data-src, so this script must still count as inline.
        write("about.html", "<html><head></head><body><script data-src=\"x\">abc</script></body></html>");
        write("docs/index.html", "<html><head></head><body>docs</body></html>");
        write("assets/app.js", "abc");
        write("assets/worker.js", "self.onmessage = () => {};");
        // 1490 bytes from the low byte of i * 7919, zero bytes included, to check that binary
        // content survives packaging.
        std::string binary(1490, '\0');
        for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 7919) & 0xff);
        write("favicon.png", binary);
    }

    void write(const std::string& name, const std::string& text) {
        fs::create_directories((dir / name).parent_path());
        // A plain ofstream truncates, so a test can rewrite a file before it packages again.
        std::ofstream(dir / name, std::ios::binary) << text;
    }

    const testing::TempFolder temp{"page-package"};
    fs::path dir;
};

// The run-time table over a package, as the generated source lays it out.
struct TableView {
    // scripts holds string_views into p.script_hashes, so the package must outlive this view.
    explicit TableView(const PagePackage& p) {
        for (const auto& f : p.files) entries.push_back({f.request_path, f.stream, f.plain.size()});
        for (const auto& h : p.script_hashes) scripts.push_back(h);
        for (const auto& page : p.pages) {
            page_lists.emplace_back(page.hashes.begin(), page.hashes.end());
        }
        // A second loop, so page_lists is complete before any entry of pages refers into it.
        for (std::size_t i = 0; i < p.pages.size(); ++i) pages.push_back({p.pages[i].path, page_lists[i]});
        table = EmbeddedAssetTable{entries, p.hash_slots, p.seed, scripts, pages, {}};
    }
    std::vector<EmbeddedAsset> entries;
    std::vector<std::string_view> scripts;
    std::vector<std::vector<std::string_view>> page_lists;
    std::vector<PageScriptHashes> pages;
    EmbeddedAssetTable table;
};

TEST_F(PageFolder, EveryFileIsOneBrotliStreamFoundUnderItsPath) {
    const auto package = package_page(dir);
    TableView view(package);
    // The six files: three pages, two scripts and favicon.png.
    ASSERT_EQ(package.files.size(), 6u);
    for (const auto& f : package.files) {
        const auto* entry = view.table.find(f.request_path);
        ASSERT_NE(entry, nullptr) << f.request_path;
        EXPECT_EQ(entry->path, f.request_path);
        const auto plain = brotli_decode(entry->data, entry->plain_size);
        ASSERT_TRUE(plain) << f.request_path;
        EXPECT_EQ(*plain, f.plain) << f.request_path;
    }
    // An extension near-miss and a path without its leading '/' must both miss.
    EXPECT_EQ(view.table.find("/assets/app.jsx"), nullptr);
    EXPECT_EQ(view.table.find("assets/app.js"), nullptr);
}

TEST_F(PageFolder, ScriptHashesAreTheDigestsOfThePlainScriptsAndFollowTheirContent) {
    const auto first = package_page(dir);
    // app.js has rank 4 and worker.js rank 2, so the worker's hash comes first and app's 'abc'
    // second.
    ASSERT_EQ(first.script_hashes.size(), 2u);
    EXPECT_EQ(first.script_hashes[1], abc_source);  // the worker's name is listed, "app" is not
    // 53 characters: "'sha256-", 44 Base64 characters and the closing quote.
    EXPECT_EQ(first.script_hashes[1].size(), 53u);

    write("assets/app.js", "abd");
    const auto second = package_page(dir);
    // Rewriting app.js changes its own hash and leaves the worker's alone.
    EXPECT_NE(second.script_hashes[1], first.script_hashes[1]);
    EXPECT_EQ(second.script_hashes[0], first.script_hashes[0]);
}

TEST_F(PageFolder, ScriptHashesAreStoredDecoderPageWorkerDecoderWorkerThenTheRest) {
    write("assets/heic-worker-G7h8.js", "decoder worker");
    write("assets/index-A1b2.js", "page");
    write("assets/libheif-bundle-C3d4.js", "decoder");
    write("assets/worker-E5f6.js", "worker");
    // Ranks: libheif-bundle 0, index 1, both workers 2, heic-worker 3, app 4.
    // '/assets/worker-E5f6.js' sorts before '/assets/worker.js' because '-' is below '.', and the
    // stable sort keeps that order.
    const auto package = package_page(dir);
    // The folder's own assets/worker.js is a worker too.
    const std::vector<std::string> expected = {sha256_source("decoder"), sha256_source("page"), sha256_source("worker"),
                                               sha256_source("self.onmessage = () => {};"), sha256_source("decoder worker"),
                                               abc_source};
    EXPECT_EQ(package.script_hashes, expected);
}

TEST(ScriptHashRank, TakesTheNameBeforeTheBuildSuffix) {
    // Traced examples: 'libheif-DV8IZESR' loses its 9-character suffix and becomes 'libheif',
    // which is unlisted, so rank 4. 'worker-a-b_C-dE' has '-' 9 from its end and becomes 'worker',
    // rank 2.
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"/assets/libheif-bundle-B4MVN_tJ.js", 0}, {"/assets/index-fw3nezn_.js", 1}, {"/assets/worker-BYmtPeNm.js", 2},
        {"/assets/worker.js", 2},                  {"/assets/app.js", 4},            {"/assets/index-page-x1.js", 4},
        {"/libheif-bundle-AbCdEfGh.js", 0},        {"/assets/heif-x.js", 4},         {"/assets/libheif-bundle-D-6qLFik.js", 0},
        {"/assets/worker-a-b_C-dE.js", 2},         {"/assets/heic-worker-DCye0qoW.js", 3}, {"/assets/libheif-DV8IZESR.js", 4}};
    for (const auto& [path, rank] : cases) EXPECT_EQ(script_hash_rank(path), rank) << path;
}

TEST_F(PageFolder, InlineScriptsOfEachPageAreHashedAndExternalOnesAreNot) {
    const auto package = package_page(dir);
    std::map<std::string, std::vector<std::string>> pages;
    for (const auto& p : package.pages) pages[p.path] = p.hashes;
    EXPECT_EQ(pages["/index.html"], std::vector<std::string>{abc_source});
    EXPECT_EQ(pages["/about.html"], std::vector<std::string>{abc_source}) << "data-src is not a src";
    // A page with no inline scripts still gets an entry, with an empty hash list.
    EXPECT_TRUE(pages["/docs/index.html"].empty());
}

TEST_F(PageFolder, LookupFallsBackToHtmlThenFolderIndexThenStartPage) {
    const auto package = package_page(dir);
    TableView view(package);
    const AssetProvider provider(view.table);
    // Extensionless paths try '.html', folders try their index.html, and anything else unknown,
    // the empty path included, falls back to the start page.
    const std::pair<std::string, std::string> cases[] = {
        {"/", "/index.html"},
        {"/index.html", "/index.html"},
        {"/about", "/about.html"},
        {"/docs", "/docs/index.html"},
        {"/docs/", "/docs/index.html"},
        {"/favicon.png", "/favicon.png"},
        {"/missing/file.js", "/index.html"},
        {"", "/index.html"},
    };
    for (const auto& [request, expected] : cases) {
        const auto* entry = provider.resolve(request);
        ASSERT_NE(entry, nullptr) << request;
        EXPECT_EQ(entry->path, expected) << request;
    }
}

TEST_F(PageFolder, AFolderWithoutStartPageIsRefused) {
    fs::remove(dir / "index.html");
    EXPECT_THROW(package_page(dir), std::runtime_error);
    // A folder that does not exist fails the directory check and throws as well.
    EXPECT_THROW(package_page(dir / "nothing-here"), std::runtime_error);
}

}  // namespace
}  // namespace morwick::packager
