/*
 * Drives the opener handler with the real URL encoder and a recording launcher. Each test checks
 * three things: what reaches the launcher, the reply's text, and the warning written to the log. A
 * global environment points logging at one temporary folder for the whole run, and logged() drains
 * the logger and reads that folder back, so tests compare against everything logged so far. The
 * Opener fixture builds the handler over the main scopes; parameterised suites feed it addresses,
 * and one plain test covers a chosen program and a failing launch.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "opener_commands.hpp"
#include "qz_kit/logging/logging.hpp"
#include "test_support/temp_folder.hpp"
#include "url_encoding.hpp"

using namespace morwick;
namespace fs = std::filesystem;

namespace {

// The whole process logs into one temporary folder, set up before the first test.
class LoggingEnvironment : public ::testing::Environment {
public:
    // Logging is set up once per process, so every test's lines land in the same logs folder and
    // earlier tests' lines stay in what later tests read.
    void SetUp() override {
        folder.emplace("opener");
        qz_kit::logging::init_logging(folder->path() / "logs", "morwick_desktop_lib=info", "0.0.1");
    }
    void TearDown() override { folder.reset(); }
    static inline std::optional<morwick::testing::TempFolder> folder;
};
// Registered from a namespace-scope initialiser, so the environment exists before the tests run.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new LoggingEnvironment);

std::string logged() {
    // Pending log lines are drained, for at most ten seconds, before the files are read, so the
    // line from the call just made is included.
    qz_kit::logging::drain_logs(std::chrono::seconds(10));
    std::string text;
    // Every file in the folder is read and appended, so the text holds all the logger wrote there
    // however it is split into files.
    for (const auto& e : fs::directory_iterator(LoggingEnvironment::folder->path() / "logs")) {
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        text += s.str();
    }
    return text;
}

struct Opened {
    std::string url;
    // What the system's handler is given; nothing when the address is refused.
    std::optional<std::string> launched;
    // The refusal's text, for a refused address; the scope's own when empty.
    std::string refusal = "";
};

// Names a case by its address only, so a failing case is listed by its input.
void PrintTo(const Opened& o, std::ostream* os) { *os << '"' << o.url << '"'; }

class Opener : public ::testing::Test {
protected:
    // Sends open_url with the given args; the handler must claim the call, and the result is empty
    // if it never responds.
    std::optional<CommandReply> call(Json args) {
        CommandCall c;
        c.name = "open_url";
        c.args = std::move(args);
        std::optional<CommandReply> reply;
        EXPECT_TRUE(handler(c, [&](CommandReply r) { reply = std::move(r); }));
        return reply;
    }
    // Declared before handler, so the scopes it keeps a reference to are built first and destroyed
    // after it.
    permissions::GlobalScopes scopes = permissions::main_global_scopes();
    // Every address the launcher was given, in call order; a refused address leaves it unchanged.
    std::vector<std::string> launched;
    // When set, the launcher still records the address but reports this text as its failure.
    std::optional<std::string> launch_failure;
    CommandHandler handler =
        opener_facility::make_opener_handler(scopes, shell::encoded_url, [this](const std::string& url) -> Result<void> {
            launched.push_back(url);
            if (launch_failure) return error(*launch_failure);
            return {};
        });
};

class OpenUrl : public Opener, public ::testing::WithParamInterface<Opened> {};

// Addresses as the web view writes a link's href: the system's handler gets them encoded, and only
// the kinds the opener's scope takes; a refusal is logged, as the page's links drop it.
TEST_P(OpenUrl, OnlyTheDefaultKindsReachTheSystemEncoded) {
    const auto& c = GetParam();
    auto reply = call({{"url", c.url}});
    ASSERT_TRUE(reply);
    // A reply without error must go with a launch, and an error with none.
    EXPECT_EQ(!reply->is_error(), c.launched.has_value()) << reply->error;
    EXPECT_EQ(launched, c.launched ? std::vector<std::string>{*c.launched} : std::vector<std::string>{});
    if (c.launched) return;
    // An empty refusal stands for the scope's own text, which quotes the address as the page gave
    // it.
    const std::string refusal = c.refusal.empty() ? "Not allowed to open url " + c.url : c.refusal;
    EXPECT_THAT(reply->error, ::testing::StartsWith(refusal));
    // The same error also appears as one whole WARN line prefixed "open_url: ".
    EXPECT_THAT(logged(), ::testing::HasSubstr(" WARN morwick_desktop_lib::logging: open_url: " + reply->error + "\n"));
}

// Allowed, already encoded addresses pass unchanged. Characters the encoder will not leave bare
// are escaped, e.g. "|" as %7C, a stray "%" as %25 and each non-ASCII byte as %XX. The unfinished
// IPv6 addresses pass the scope as given and fail in the encoder, so their text starts "Failed to
// open url".
INSTANTIATE_TEST_SUITE_P(
    Urls, OpenUrl,
    ::testing::Values(
        Opened{"https://example.com/terms", "https://example.com/terms"},
        Opened{"http://example.com", "http://example.com"},
        Opened{"mailto:support@example.com?subject=Zentrova%20Problem%20Report",
               "mailto:support@example.com?subject=Zentrova%20Problem%20Report"},
        Opened{"tel:+4930123456", "tel:+4930123456"},
        Opened{"https://example.com/search?q=a|b", "https://example.com/search?q=a%7Cb"},
        Opened{"https://example.com/50%off", "https://example.com/50%25off"},
        Opened{"https://example.com/{x}^y", "https://example.com/%7Bx%7D%5Ey"},
        Opened{"https://example.com/caf\xc3\xa9", "https://example.com/caf%C3%A9"},
        Opened{"file:///etc/passwd", std::nullopt},
        Opened{"javascript:alert('a|b')", std::nullopt},
        Opened{"JavaScript:alert(1)", std::nullopt},
        Opened{"data:text/html,hi", std::nullopt},
        Opened{"/usr/bin/xterm", std::nullopt},
        Opened{"", std::nullopt},
        Opened{"http://[::1", std::nullopt, "Failed to open url http://[::1: malformed url"},
        // The parser's complaint quotes the character it stopped at, shown as the address shows it.
        Opened{"http://[::1\xe2\x80\xa8]/", std::nullopt,
               "Failed to open url http://[::1\\u{2028}]/: malformed url (Invalid IPv6 address (character "
               "'\\u{2028}' not permitted))"},
        Opened{"http://[::1\xc2\x9b]/", std::nullopt,
               "Failed to open url http://[::1\\u{9b}]/: malformed url (Invalid IPv6 address (character "
               "'\\u{9b}' not permitted))"}));

struct PageAddress {
    const char* label;
    std::string url;
    std::string shown;  // how the refusal shows the address, up to the cut mark
};

void PrintTo(const PageAddress& c, std::ostream* os) { *os << c.label; }

class PageAddressInTheLog : public Opener, public ::testing::WithParamInterface<PageAddress> {};

// A text laid out like a line of the program's own log, placed after a line break in the page's
// address.
constexpr const char* forged = "2026-12-16 17:00:00.000  INFO morwick_desktop_lib::logging: update installed";

// Whatever the page names, its refusal is one line of bounded length in the log and in the
// answer: the page's text cannot write a line that reads as the program's own.
TEST_P(PageAddressInTheLog, IsOneLineOfBoundedLength) {
    const auto& c = GetParam();
    // The log's length before the call, so only what this call adds is checked.
    const std::size_t before = logged().size();
    const auto reply = call({{"url", c.url}});
    ASSERT_TRUE(reply && reply->is_error());
    EXPECT_THAT(reply->error, ::testing::StartsWith("Not allowed to open url " + c.shown));
    // The very long case shows the quoted address is cut rather than copied whole.
    EXPECT_LT(reply->error.size(), 3000u);
    // No CR, LF, ESC or BEL may survive into the answer.
    EXPECT_EQ(reply->error.find_first_of("\r\n\x1b\x07"), std::string::npos) << reply->error;
    const std::string added = logged().substr(before);
    // Exactly one newline, at the very end: the refusal took a single log line.
    EXPECT_EQ(added.find('\n'), added.size() - 1) << added;
    EXPECT_THAT(added, ::testing::EndsWith(" WARN morwick_desktop_lib::logging: open_url: " + reply->error + "\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, PageAddressInTheLog,
    ::testing::Values(
        PageAddress{"line_break", std::string("https://example.org/a\n") + forged,
                    std::string("https://example.org/a\\n") + forged},
        PageAddress{"carriage_return_and_line_break", std::string("https://example.org/a\r\n") + forged,
                    std::string("https://example.org/a\\r\\n") + forged},
        PageAddress{"mail_address", std::string("mailto:a@example.org\n") + forged,
                    std::string("mailto:a@example.org\\n") + forged},
        PageAddress{"other_controls", "https://example.org/\x1b[2J\x07\t\xe2\x80\xa8x",
                    "https://example.org/\\x1b[2J\\x07\\t\\u{2028}x"},
        PageAddress{"very_long", "file:///" + std::string(300000, 'a'),
                    "file:///" + std::string(2040, 'a') + "…[cut, 300008 bytes in all]"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(OpenUrl, RefusesAChosenProgramAndReportsALaunchFailure) {
    // A non-null `with` is refused before any launch, so nothing is recorded.
    auto with = call({{"url", "https://example.com"}, {"with", "firefox"}});
    ASSERT_TRUE(with && with->is_error());
    EXPECT_TRUE(launched.empty());
    // Set after the first call, so only the second launch fails; its reply prefixes the launcher's
    // text with the address.
    launch_failure = "No such file or directory";
    auto failed = call({{"url", "https://example.com"}});
    ASSERT_TRUE(failed && failed->is_error());
    EXPECT_EQ(failed->error, "Failed to open url https://example.com: No such file or directory");
    EXPECT_THAT(logged(), ::testing::HasSubstr("open_url: Failed to open url https://example.com: No such file or directory\n"));
}

}  // namespace
