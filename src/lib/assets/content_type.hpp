#pragma once
#include <string_view>

namespace morwick {

// Content type chosen by the path's extension; "application/octet-stream" when unknown.
std::string_view content_type_for(std::string_view path);

}  // namespace morwick
