#pragma once
// File names travel to the page as JSON text, which holds only UTF-8. A name with bytes that
// are not UTF-8 is listed with each such byte written as U+FFFD and two upper-case hex digits
// (a real U+FFFD is written the same way, byte by byte), and every path the page sends back is
// decoded, so the page can read back any name it was shown.
#include <string>
#include <string_view>

namespace morwick::fs_facility {

std::string listed_name(std::string_view raw);

std::string decoded_path(std::string_view listed);

}  // namespace morwick::fs_facility
