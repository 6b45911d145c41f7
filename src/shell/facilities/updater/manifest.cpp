#include "manifest.hpp"

namespace morwick::updater {
namespace {

// A missing key and a JSON null are treated alike: empty text when optional, an error when
// required. `where` goes in front of the key in messages, as in "platforms.linux-x86_64.`url` is
// missing".
Result<std::string> text_field(const Json& object, const char* key, bool required, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        if (required) return error("update manifest: " + where + "`" + key + "` is missing");
        return std::string();
    }
    if (!it->is_string()) return error("update manifest: " + where + "`" + key + "` is not a text");
    return it->get<std::string>();
}

// Reads the answer without building anything and stops at the first array or object beyond the
// limit: the parsed value is copied and written out recursively later, so depth must be bounded.
class NestingGuard : public nlohmann::json_sax<Json> {
public:
    explicit NestingGuard(std::size_t limit) : limit_(limit) {}
    bool too_deep() const { return too_deep_; }

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool key(string_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    // The real parse that follows reports what is wrong.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool enter() {
        // Depth counts open arrays and objects. With a limit of 2, {"a":{"b":[1]}} reaches depth 3
        // at the array and stops the pass.
        too_deep_ = ++depth_ > limit_;
        return !too_deep_;
    }
    bool leave() {
        --depth_;
        return true;
    }
    std::size_t limit_;
    std::size_t depth_ = 0;
    bool too_deep_ = false;
};

}  // namespace

Result<Manifest> parse_manifest(std::string_view text, std::string_view platform, std::size_t max_depth) {
    NestingGuard guard(max_depth);
    // The return value is ignored: a syntax error also stops this pass but leaves too_deep false,
    // so the full parse below reports it.
    Json::sax_parse(text.begin(), text.end(), &guard);
    if (guard.too_deep())
        return error("update manifest: the answer is nested deeper than " + std::to_string(max_depth) + " levels");
    // allow_exceptions is false, so bad input yields a discarded value instead of throwing.
    Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded()) return error("update manifest: the answer is not JSON");
    if (!json.is_object()) return error("update manifest: the answer is not a JSON object");

    Manifest m;
    // Kept whole, including members this function does not read.
    m.raw = json;
    auto version = text_field(json, "version", true, "");
    if (!version) return Error{version.error()};
    auto notes = text_field(json, "notes", false, "");
    if (!notes) return Error{notes.error()};
    auto date = text_field(json, "pub_date", false, "");
    if (!date) return Error{date.error()};
    m.version = *version;
    m.notes = *notes;
    m.pub_date = *date;

    const Json* source = &json;
    std::string where;
    const auto platforms = json.find("platforms");
    // An explicit null for platforms counts as absent, so the top-level url and signature are read
    // instead.
    if (platforms != json.end() && !platforms->is_null()) {
        if (!platforms->is_object()) return error("update manifest: `platforms` is not an object");
        const auto entry = platforms->find(platform);
        if (entry == platforms->end())
            return error("update manifest: no entry for the platform " + std::string(platform));
        if (!entry->is_object()) return error("update manifest: the entry for " + std::string(platform) + " is not an object");
        source = &*entry;
        where = "platforms." + std::string(platform) + ".";
    }
    auto url = text_field(*source, "url", true, where);
    if (!url) return Error{url.error()};
    auto signature = text_field(*source, "signature", true, where);
    if (!signature) return Error{signature.error()};
    // rfind at position 0 is a prefix test, so an http or scheme-less address is refused.
    if (url->rfind("https://", 0) != 0) return error("update manifest: the package address is not https: " + *url);
    m.url = *url;
    m.signature = *signature;
    return m;
}

}  // namespace morwick::updater
