#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "opener_commands.hpp"

using namespace morwick;

namespace {

struct Opened {
    std::string url;
    bool allowed;
};

void PrintTo(const Opened& o, std::ostream* os) { *os << '"' << o.url << '"'; }

class OpenUrl : public ::testing::TestWithParam<Opened> {
protected:
    std::optional<CommandReply> call(Json args) {
        CommandCall c;
        c.name = "open_url";
        c.args = std::move(args);
        std::optional<CommandReply> reply;
        EXPECT_TRUE(handler(c, [&](CommandReply r) { reply = std::move(r); }));
        return reply;
    }
    permissions::GlobalScopes scopes = permissions::main_global_scopes();
    std::vector<std::string> launched;
    std::optional<std::string> launch_failure;
    CommandHandler handler = opener_facility::make_opener_handler(scopes, [this](const std::string& url) -> Result<void> {
        launched.push_back(url);
        if (launch_failure) return error(*launch_failure);
        return {};
    });
};

TEST_P(OpenUrl, OnlyTheDefaultKindsReachTheSystem) {
    auto reply = call({{"url", GetParam().url}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(!reply->is_error(), GetParam().allowed) << reply->error;
    EXPECT_EQ(launched, GetParam().allowed ? std::vector<std::string>{GetParam().url} : std::vector<std::string>{});
    if (!GetParam().allowed) { EXPECT_EQ(reply->error, "Not allowed to open url " + GetParam().url); }
}

INSTANTIATE_TEST_SUITE_P(Urls, OpenUrl,
                         ::testing::Values(Opened{"https://example.com/terms", true},
                                           Opened{"http://example.com", true},
                                           Opened{"mailto:support@example.com?subject=Zentrova%20Problem%20Report", true},
                                           Opened{"tel:+4930123456", true},
                                           Opened{"file:///etc/passwd", false},
                                           Opened{"javascript:alert(1)", false},
                                           Opened{"data:text/html,hi", false},
                                           Opened{"/usr/bin/xterm", false},
                                           Opened{"", false}));

TEST_F(OpenUrl, RefusesAChosenProgramAndReportsALaunchFailure) {
    auto with = call({{"url", "https://example.com"}, {"with", "firefox"}});
    ASSERT_TRUE(with && with->is_error());
    EXPECT_TRUE(launched.empty());
    launch_failure = "No such file or directory";
    auto failed = call({{"url", "https://example.com"}});
    ASSERT_TRUE(failed && failed->is_error());
    EXPECT_EQ(failed->error, "Failed to open url https://example.com: No such file or directory");
}

}  // namespace
