#pragma once
// The file-system facility's scope: only paths inside folders the user chose with the
// folder picker during this run. Reads are checked on the path as given (".." resolved);
// writes also resolve symbolic links, so a link inside a chosen folder cannot carry a
// write outside it.
#include <filesystem>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace morwick::fs_facility {

struct Refusal {
    std::string text;
};

// A checked path, or the reason it was refused.
using Checked = std::variant<std::filesystem::path, Refusal>;

class PickedFolders {
public:
    // Records a folder the picker answered. Relative paths are ignored: the picker never gives one.
    void add(const std::string& folder);

    Checked check_read(const std::string& path) const;
    // On success the path to write to, with every symbolic link resolved.
    Checked check_write(const std::string& path) const;

private:
    struct Root {
        std::filesystem::path lexical;    // as picked, ".." resolved
        std::filesystem::path canonical;  // links resolved
    };
    mutable std::mutex mutex_;
    std::vector<Root> roots_;
};

// Absolute, ".." and "." resolved, no trailing separator.
std::filesystem::path normalized(const std::filesystem::path& p);
// True when `p` is `root` or lies below it (both normalized).
bool is_within(const std::filesystem::path& root, const std::filesystem::path& p);

}  // namespace morwick::fs_facility
