#include <gtest/gtest.h>

#include "shell/bridge_script.hpp"

namespace morwick::shell {
namespace {

TEST(BridgeScript, CarriesTheKeyAsAJsonStringAndKeepsTheChannelClientPrivate) {
    // Z85 keys may hold quotes-adjacent characters; the key must arrive unchanged.
    const std::string script = render_bridge_script("linux", "a\"b\\c<>&", "var QWebChannel = function () {};");
    EXPECT_NE(script.find(R"(const KEY = "a\"b\\c<>&";)"), std::string::npos);
    EXPECT_NE(script.find(R"(const OS = "linux";)"), std::string::npos);
    EXPECT_NE(script.find("var QWebChannel = function () {};"), std::string::npos);
    EXPECT_EQ(script.find('@'), std::string::npos) << "every placeholder is filled";
}

TEST(BridgeScript, PublishesTheBodyTakeFunctionAndSendsNoBodyText) {
    const std::string script = render_bridge_script("linux", "k", "");
    EXPECT_NE(script.find(R"(Object.defineProperty(window, "__MORWICK_TAKE__",)"), std::string::npos);
    EXPECT_EQ(script.find("toBase64"), std::string::npos);
}

}  // namespace
}  // namespace morwick::shell
