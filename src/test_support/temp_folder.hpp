#pragma once
// A fresh folder of its own under the temporary folder (or the folder given) for one test, removed
// with everything in it when the object goes, even after the test has taken its own permissions away.
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace morwick::testing {

class TempFolder {
public:
    explicit TempFolder(std::string_view prefix = "morwick-test",
                        const std::filesystem::path& under = std::filesystem::temp_directory_path()) {
        std::string pattern = (under / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder from " + pattern);
        path_ = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace morwick::testing
