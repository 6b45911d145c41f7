/*
 * Checks render_bridge_script: the key and the OS arrive as JSON-escaped string literals, every
 * placeholder is filled, the body-take function is defined, and substituted values are not scanned
 * again for placeholders.
 */
#include <gtest/gtest.h>

#include "shell/bridge_script.hpp"

namespace morwick::shell {
namespace {

TEST(BridgeScript, CarriesTheKeyAsAJsonStringAndFillsEveryPlaceholder) {
    // Z85 keys may hold quotes-adjacent characters; the key must arrive unchanged.
    const std::string script = render_bridge_script("linux", "a\"b\\c<>&");
    EXPECT_NE(script.find(R"(var KEY = "a\"b\\c<>&";)"), std::string::npos);
    EXPECT_NE(script.find(R"(var OS = "linux";)"), std::string::npos);
    EXPECT_NE(script.find(R"(var REPLY_PATH = "/__morwick__/reply/";)"), std::string::npos);
    EXPECT_EQ(script.find('@'), std::string::npos) << "every placeholder is filled";
}

TEST(BridgeScript, PublishesTheBodyTakeFunctionAndSendsNoBodyText) {
    const std::string script = render_bridge_script("linux", "k");
    EXPECT_NE(script.find(R"(defineProperty(window, "__MORWICK_TAKE__", {)"), std::string::npos);
    EXPECT_EQ(script.find("toBase64"), std::string::npos);
    EXPECT_EQ(script.find("QWebChannel"), std::string::npos) << "the channel client is the script's own";
}

TEST(BridgeScript, ValuesAreNeverReadAsPlaceholders) {
    // With a template first, the OS comes second and the key third. Each quoted placeholder
    // becomes its value as a JSON string. The OS value "@KEY@" is not expanded again, and the
    // unknown @NONE@ stays as it is.
    const std::string script = render_bridge_script(R"(a = "@KEY@"; b = "@OS@"; c = "@KEY@"; d = "@NONE@";)", "\"@KEY@\"", "@OS@");
    EXPECT_EQ(script, R"(a = "@OS@"; b = "\"@KEY@\""; c = "@OS@"; d = "@NONE@";)");
}

}  // namespace
}  // namespace morwick::shell
