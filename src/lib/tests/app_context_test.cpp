/*
 * Tests the application context built from the embedded configuration: identity and package
 * values, the single window "main", the content security policy, the updater section, the default
 * window icon and strict version parsing. context() builds the context once, from an empty asset
 * table, and shares it. The icon test builds its own context from a table that holds a pixel
 * buffer.
 */
#include <gtest/gtest.h>

#include "lib/config/app_context.hpp"
#include "lib/encoding/base64.hpp"

namespace morwick {
namespace {

// Has static storage because the context keeps a reference to this table; the identity test checks
// this by comparing addresses.
const EmbeddedAssetTable empty_table{};

// Built once, on the first call; later tests reuse the same instance.
const AppContext& context() {
    static const AppContext c = create_app_context(AssetProvider(empty_table));
    return c;
}

TEST(AppContext, IdentityAndPackageValues) {
    const auto& c = context();
    EXPECT_EQ(c.config.product_name, "Zentrova");
    EXPECT_EQ(c.config.executable_name, "morwick");
    EXPECT_EQ(c.config.version, "0.4.7");
    EXPECT_EQ(c.config.identifier, "com.morwick.app");
    EXPECT_EQ(c.config.frontend_dist, "../dist");
    EXPECT_EQ(c.config.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                              "icons/128x128@2x.png", "icons/icon.ico"}));
    EXPECT_EQ(c.config.dev_url.scheme, "http");
    EXPECT_EQ(c.config.dev_url.host, "localhost");
    EXPECT_EQ(c.config.dev_url.port, 3052);
    EXPECT_EQ(c.package_info.name, "Zentrova");
    EXPECT_EQ(c.package_info.version, (SemVer{0, 4, 7, "", ""}));
    EXPECT_TRUE(c.package_info.authors.empty());
    EXPECT_EQ(c.package_info.description, "Zentrova —— 本地图片批处理工具");
    EXPECT_EQ(c.package_info.internal_name, "morwick-desktop");
    EXPECT_EQ(&c.assets.table(), &empty_table);
    EXPECT_FALSE(c.allowed_commands.empty());
    EXPECT_TRUE(c.global_scopes.contains("fs"));
}

TEST(AppContext, TheOnlyWindowIsMain) {
    const auto& c = context();
    ASSERT_EQ(c.config.windows.size(), 1u);
    const WindowConfig* w = c.window("main");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(c.window("other"), nullptr);
    EXPECT_EQ(w->url, "index.html");
    EXPECT_EQ(w->title, "Zentrova");
    EXPECT_EQ(w->width, 1100);
    EXPECT_EQ(w->height, 780);
    EXPECT_EQ(w->min_width, 860);
    EXPECT_EQ(w->min_height, 600);
    EXPECT_FALSE(w->decorations);
    EXPECT_FALSE(w->drag_drop_enabled);
    EXPECT_TRUE(w->resizable && w->maximizable && w->shadow && w->visible && w->create);
    EXPECT_FALSE(w->incognito || w->zoom_hotkeys_enabled || w->center || w->maximized || w->use_https_scheme);
    // Neither a maximum width nor a position is set.
    EXPECT_FALSE(w->max_width || w->x);
}

TEST(AppContext, PolicyText) {
    EXPECT_EQ(context().config.csp,
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
              "connect-src 'self' ipc: http://ipc.localhost; font-src 'self' data:; object-src 'none'; base-uri 'self'");
}

// The endpoint must be https and contain no '{', so no placeholder is left. The pubkey is base64
// of a two-line file: an untrusted comment line and then a base64 key line.
TEST(AppContext, UpdaterSectionHoldsOneHttpsEndpointAndATwoLinePublicKeyFile) {
    const auto& plugins = context().config.plugins;
    ASSERT_EQ(plugins.size(), 1u);
    const auto& updater = plugins.at("updater");
    ASSERT_EQ(updater.size(), 2u);
    ASSERT_EQ(updater["endpoints"].size(), 1u);
    const std::string endpoint = updater["endpoints"][0];
    EXPECT_TRUE(endpoint.starts_with("https://"));
    EXPECT_TRUE(endpoint.ends_with("/updates/zentrova/latest.json"));
    EXPECT_EQ(endpoint.find('{'), std::string::npos);

    const std::string pubkey = updater["pubkey"];
    ASSERT_EQ(pubkey.size(), 152u);
    const auto file = base64_decode(pubkey);
    ASSERT_TRUE(file);
    const std::string text(file->begin(), file->end());
    const auto newline = text.find('\n');
    ASSERT_NE(newline, std::string::npos);
    EXPECT_TRUE(text.starts_with("untrusted comment: "));
    // Keeps the text after the first newline minus the final newline: its length is size -
    // (newline + 1) - 1.
    const auto key_line = text.substr(newline + 1, text.size() - newline - 2);
    const auto key = base64_decode(key_line);
    ASSERT_TRUE(key);
    // 42 = a 2-byte algorithm tag, 32 bytes for the Ed25519 key, and the remaining 8 bytes for the
    // key id.
    ASSERT_EQ(key->size(), 42u) << "algorithm tag, key id, Ed25519 key";
    EXPECT_EQ(std::string(key->begin(), key->begin() + 2), "Ed");
    EXPECT_TRUE(text.ends_with("\n"));
}

TEST(AppContext, DefaultWindowIconIs32By32Rgba) {
    // 32 × 32 pixels × 4 bytes = 4096 zero bytes, which is the rgba size expected below.
    static const std::uint8_t pixels[32 * 32 * 4] = {};
    const EmbeddedAssetTable table{{}, {}, 0, {}, {}, pixels};
    const auto c = create_app_context(AssetProvider(table));
    EXPECT_EQ(c.default_window_icon.width, 32u);
    EXPECT_EQ(c.default_window_icon.height, 32u);
    EXPECT_EQ(c.default_window_icon.rgba.size(), 4096u);
}

struct VersionCase {
    std::string text;
    std::optional<SemVer> expected;
};

class Versions : public ::testing::TestWithParam<VersionCase> {};

// Compares optionals, so a text that is refused must give nullopt and not a partly filled version.
TEST_P(Versions, ParseStrictly) { EXPECT_EQ(parse_semver(GetParam().text), GetParam().expected) << GetParam().text; }

// Refused texts: a missing patch number, a leading zero, an empty prerelease after '-', and a part
// that is not a number.
INSTANTIATE_TEST_SUITE_P(Texts, Versions, ::testing::Values(
    VersionCase{"0.4.7", SemVer{0, 4, 7, "", ""}},
    VersionCase{"1.2.3-rc.1+build.5", SemVer{1, 2, 3, "rc.1", "build.5"}},
    VersionCase{"1.2", std::nullopt},
    VersionCase{"01.2.3", std::nullopt},
    VersionCase{"1.2.3-", std::nullopt},
    VersionCase{"1.2.x", std::nullopt}));

}  // namespace
}  // namespace morwick
