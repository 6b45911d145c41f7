// The table packaged from the page build into this executable.
#include <gtest/gtest.h>

#include "lib/assets/asset_provider.hpp"
#include "lib/assets/brotli.hpp"
#include "page_package.hpp"

namespace morwick {
namespace {

// The base policy. In HTML answers, script-src gains the nonce and the script hashes, and
// style-src gains the nonce.
const std::string policy = "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'";

// Runs over the generated table. Each entry must be found at its own address and must decode. Each
// script's hash lands in the slot for its path prefix.
TEST(EmbeddedTable, EveryEntryDecodesAndEveryScriptHashMatchesItsPlainBytes) {
    const auto& table = embedded_asset_table();
    ASSERT_NE(table.find("/index.html"), nullptr);
    // Stored order: the HEIC decoder, the page script, the worker, the HEIC decoder's worker.
    std::vector<std::string> expected_hashes(4);
    for (const auto& entry : table.entries) {
        EXPECT_EQ(table.find(entry.path), &entry) << entry.path;
        const auto plain = brotli_decode(entry.data, entry.plain_size);
        ASSERT_TRUE(plain) << entry.path;
        if (!entry.path.ends_with(".js")) continue;
        const std::string hash = packager::sha256_source(std::string(plain->begin(), plain->end()));
        if (entry.path.starts_with("/assets/libheif-")) expected_hashes[0] = hash;
        else if (entry.path.starts_with("/assets/index-")) expected_hashes[1] = hash;
        else if (entry.path.starts_with("/assets/worker-")) expected_hashes[2] = hash;
        else if (entry.path.starts_with("/assets/heic-worker-")) expected_hashes[3] = hash;
        else ADD_FAILURE() << "unexpected script " << entry.path;
    }
    ASSERT_EQ(table.script_hashes.size(), expected_hashes.size());
    for (std::size_t i = 0; i < expected_hashes.size(); ++i) EXPECT_EQ(table.script_hashes[i], expected_hashes[i]);
    // The window icon is 32 × 32 pixels of 4 bytes each, 4096 in all.
    EXPECT_EQ(table.window_icon_rgba.size(), 32u * 32u * 4u);
}

TEST(EmbeddedTable, HtmlAnswersCarryThePolicyWithAFreshNonceAndTheScriptHashes) {
    const AssetProvider provider(embedded_asset_table());
    // '/' must resolve to the start page, which is served with the expanded policy.
    auto first = provider.serve("/", policy, "bm9uY2Ux");
    ASSERT_TRUE(first.ok());
    const auto& page = first.value();
    EXPECT_EQ(page.path, "/index.html");
    EXPECT_EQ(page.content_type, "text/html;charset=utf-8");
    std::string expected = "default-src 'self'; script-src 'self' 'nonce-bm9uY2Ux'";
    for (auto h : embedded_asset_table().script_hashes) expected += " " + std::string(h);
    expected += "; style-src 'self' 'unsafe-inline' 'nonce-bm9uY2Ux'";
    EXPECT_EQ(page.policy, expected);
    const std::string html(page.body.begin(), page.body.end());
    const auto meta = html.find("<meta http-equiv=\"Content-Security-Policy\" content=\"" + expected + "\">");
    ASSERT_NE(meta, std::string::npos);
    // The meta policy has to come before the first script tag in the body.
    EXPECT_LT(meta, html.find("<script")) << "the policy precedes every script";

    // A second request with another nonce must carry that nonce, not the first one.
    auto second = provider.serve("/index.html", policy, "bm9uY2Uy");
    EXPECT_NE(second.value().policy.find("'nonce-bm9uY2Uy'"), std::string::npos);
}

TEST(EmbeddedTable, OtherFilesAreServedAsPackagedWithTheirType) {
    const auto& table = embedded_asset_table();
    const AssetProvider provider(table);
    for (const auto& entry : table.entries) {
        if (entry.path.ends_with(".html")) continue;
        auto served = provider.serve(entry.path, policy, "n");
        ASSERT_TRUE(served.ok()) << entry.path;
        const auto& asset = served.value();
        EXPECT_EQ(asset.body.size(), entry.plain_size) << entry.path;
        // Only HTML answers carry a policy; every other asset comes back with an empty one.
        EXPECT_TRUE(asset.policy.empty());
        if (entry.path.ends_with(".js")) { EXPECT_EQ(asset.content_type, "text/javascript"); }
        if (entry.path.ends_with(".css")) { EXPECT_EQ(asset.content_type, "text/css"); }
        if (entry.path.ends_with(".png")) { EXPECT_EQ(asset.content_type, "image/png"); }
    }
}

TEST(EmbeddedTable, ADamagedStreamFailsOnlyItsOwnRequest) {
    // These bytes are not a valid Brotli stream for the declared 100-byte plain size.
    static const std::uint8_t junk[] = {0x1b, 0xff, 0x00, 0x42, 0x13};
    const EmbeddedAsset entries[] = {{"/index.html", junk, 100}};
    // Slot 0 points at the only entry, so the lookup reaches the damaged stream.
    const std::int32_t slots[] = {0};
    const EmbeddedAssetTable table{entries, slots, 0, {}, {}, {}};
    const AssetProvider provider(table);
    auto served = provider.serve("/index.html", policy, "n");
    ASSERT_FALSE(served.ok());
    // The error names the failing path rather than ending the whole table.
    EXPECT_EQ(served.error(), "failed to decompress asset /index.html");
}

}  // namespace
}  // namespace morwick
