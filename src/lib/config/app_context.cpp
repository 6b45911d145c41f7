/*
 * Builds the application's fixed configuration and the context the shell is built from, and
 * supplies the strict parsers for the address and version texts it holds. create_app_context fills
 * the configuration, then parses its own constant texts through required, so a bad built-in throws
 * before any window exists. The package version is parsed from the configuration's version string,
 * which keeps the two in step. Permission data come from the permissions module, and the window
 * icon comes from the asset table the caller passes in.
 */
#include "lib/config/app_context.hpp"

#include <cctype>
#include <charconv>
#include <stdexcept>

namespace morwick {
namespace {

// The stored policy, config.csp, is this text followed by policy_rest.
constexpr std::string_view policy_sources =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
    "connect-src 'self' ipc: http://ipc.localhost";
constexpr std::string_view policy_rest = "; font-src 'self' data:; object-src 'none'; base-uri 'self'";

// The public half of the update-signature key pair; the private half never enters the
// repository. A two-line public-key file (comment with the key id, then the Ed25519 key).
constexpr std::string_view update_public_key =
    "dW50cnVzdGVkIGNvbW1lbnQ6IHplbnRyb3ZhIHVwZGF0ZSBrZXk6IDVEOTg4Q0FCRTUwRTc1QjYK"
    "UldSZG1JeXI1UTUxdHFxOXB5M1ZWSUZwOFo4WERSQ1pXY243bldaM2Y2dW5lQ29BKzN6MTczdk8K";

constexpr std::string_view update_endpoint = "https://updates.morwick.app/updates/zentrova/latest.json";

// Turns a failed parse of a built-in text into a runtime_error naming that text.
template <class T>
T required(std::optional<T> value, std::string_view what) {
    if (!value) throw std::runtime_error("invalid built-in " + std::string(what));
    return std::move(*value);
}

// Plain decimal only: no sign, no leading zero except "0" itself, and nothing left over, so "07",
// "12a" and values above the uint64 range all give nothing.
std::optional<std::uint64_t> number(std::string_view text) {
    if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Dot-separated parts of letters, digits and '-'; "rc.1" passes, while "rc..1" and "rc." fail on
// the empty part.
bool identifiers_ok(std::string_view text) {
    if (text.empty()) return false;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto dot = text.find('.', start);
        const auto part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (part.empty()) return false;
        for (char c : part)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return false;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return true;
}

// Only the fields that differ from WindowConfig's defaults are set: no system frame, no file
// drops, and a minimum size of 860 x 600.
WindowConfig main_window() {
    WindowConfig w;
    w.label = "main";
    w.url = "index.html";
    w.title = "Zentrova";
    w.width = 1100;
    w.height = 780;
    w.min_width = 860;
    w.min_height = 600;
    w.decorations = false;
    w.drag_drop_enabled = false;
    return w;
}

}  // namespace

std::optional<Url> parse_url(std::string_view text) {
    const auto sep = text.find("://");
    if (sep == std::string_view::npos || sep == 0) return std::nullopt;
    Url url;
    url.scheme = std::string(text.substr(0, sep));
    for (char c : url.scheme)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return std::nullopt;
    std::string_view rest = text.substr(sep + 3);
    const auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    // An address with no slash after the host gets "/" as its path.
    url.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    // The last colon splits off the port; since brackets fail the host check, bracketed IPv6 hosts
    // are refused.
    const auto colon = authority.rfind(':');
    if (colon != std::string_view::npos) {
        const auto port = number(authority.substr(colon + 1));
        if (!port || *port > 65535) return std::nullopt;
        url.port = static_cast<std::uint16_t>(*port);
        authority = authority.substr(0, colon);
    }
    if (authority.empty()) return std::nullopt;
    for (char c : authority)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.')) return std::nullopt;
    url.host = std::string(authority);
    return url;
}

// Build metadata is split off first, at the first '+', and then the pre-release part at the first
// '-', so "1.2.3-rc.1+b.5" gives pre "rc.1" and build "b.5".
std::optional<SemVer> parse_semver(std::string_view text) {
    SemVer v;
    const auto plus = text.find('+');
    if (plus != std::string_view::npos) {
        v.build = std::string(text.substr(plus + 1));
        if (!identifiers_ok(v.build)) return std::nullopt;
        text = text.substr(0, plus);
    }
    const auto dash = text.find('-');
    if (dash != std::string_view::npos) {
        v.pre = std::string(text.substr(dash + 1));
        if (!identifiers_ok(v.pre)) return std::nullopt;
        text = text.substr(0, dash);
    }
    const auto d1 = text.find('.');
    const auto d2 = d1 == std::string_view::npos ? d1 : text.find('.', d1 + 1);
    if (d2 == std::string_view::npos) return std::nullopt;
    const auto major = number(text.substr(0, d1));
    const auto minor = number(text.substr(d1 + 1, d2 - d1 - 1));
    const auto patch = number(text.substr(d2 + 1));
    if (!major || !minor || !patch) return std::nullopt;
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

// Linear search; the first window with the label wins.
const WindowConfig* AppContext::window(std::string_view label) const {
    for (const auto& w : config.windows)
        if (w.label == label) return &w;
    return nullptr;
}

AppContext create_app_context(AssetProvider assets) {
    AppConfig config;
    config.product_name = "Zentrova";
    config.executable_name = "morwick";
    config.version = "0.4.7";
    config.identifier = "com.morwick.app";
    config.windows = {main_window()};
    config.csp = std::string(policy_sources) + std::string(policy_rest);
    config.dev_url = required(parse_url("http://localhost:3052/"), "development address");
    config.frontend_dist = "../dist";
    config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico"};

    nlohmann::json updater = nlohmann::json::object();
    updater["endpoints"] = nlohmann::json::array({std::string(update_endpoint)});
    updater["pubkey"] = std::string(update_public_key);
    config.plugins.emplace("updater", std::move(updater));

    PackageInfo package;
    package.name = "Zentrova";
    package.version = required(parse_semver(config.version), "version");
    package.description = "Zentrova —— 本地图片批处理工具";
    package.internal_name = "morwick-desktop";

    // The positional fields follow AppContext's member order; the icon and the permission sets
    // start empty and are filled below.
    AppContext context{std::move(config), std::move(package), {}, std::move(assets), {}, {}, {}};
    context.permission_manifests = permissions::build_permission_manifests();
    context.allowed_commands = permissions::main_allowed_commands();
    context.global_scopes = permissions::main_global_scopes();

    const auto icon = context.assets.table().window_icon_rgba;
    // The table stores the icon as 32 x 32 RGBA, so 4096 bytes; the span is copied as it is.
    context.default_window_icon = WindowIcon{{icon.begin(), icon.end()}, 32, 32};
    return context;
}

}  // namespace morwick
