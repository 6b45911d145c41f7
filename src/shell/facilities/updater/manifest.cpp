#include "manifest.hpp"

namespace morwick::updater {
namespace {

Result<std::string> text_field(const Json& object, const char* key, bool required, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        if (required) return error("update manifest: " + where + "`" + key + "` is missing");
        return std::string();
    }
    if (!it->is_string()) return error("update manifest: " + where + "`" + key + "` is not a text");
    return it->get<std::string>();
}

}  // namespace

Result<Manifest> parse_manifest(std::string_view text, std::string_view platform) {
    Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded()) return error("update manifest: the answer is not JSON");
    if (!json.is_object()) return error("update manifest: the answer is not a JSON object");

    Manifest m;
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
    if (url->rfind("https://", 0) != 0) return error("update manifest: the package address is not https: " + *url);
    m.url = *url;
    m.signature = *signature;
    return m;
}

}  // namespace morwick::updater
