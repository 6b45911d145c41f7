#pragma once
// The file-system facility's scope: only paths inside folders the user chose with the folder
// picker during this run. A path is first checked as text (".." resolved), then resolved against
// a descriptor of the chosen folder opened when it was picked, so no symbolic link, and no
// folder replaced by one later, carries a read or a write outside it.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "base/unique_fd.hpp"
#include "beneath.hpp"

namespace morwick::fs_facility {

// A path the page named, placed beneath the chosen folder it lies in.
struct Placed {
    std::shared_ptr<const UniqueFd> root;  // the chosen folder, opened O_PATH
    FolderPaths root_paths;                // its paths, for absolute links inside it
    std::filesystem::path relative;        // the rest of the path; empty for the folder itself
};

// What a path names, as far as a write of a file there goes: a folder takes no file's bytes.
enum class EntryKind { file, directory, other };

class PickedFolders {
public:
    // Records a folder the picker answered. Relative paths are ignored: the picker never gives one.
    void add(const std::string& folder);

    // The folder a path lies in, checked as text; refused outside every chosen folder.
    Result<Placed> place(const std::string& path) const;

    // An existing file or folder to read, opened with `flags`; links are followed while they
    // stay inside. `what` names the reading in a failure ("read file").
    Result<UniqueFd> open_for_reading(const std::string& path, int flags, std::string_view what) const;

    // What is at `path`, a link at the end followed while it stays inside, as a write there would
    // follow it: nothing when nothing is; a way out, or any other failure, is an error.
    Result<std::optional<EntryKind>> kind_at(const std::string& path) const;

    // Where a write lands: the folder holding the file and the file's name, with a link at the
    // end followed while it stays inside. Never the chosen folder itself.
    Result<Beneath> locate_for_writing(const std::string& path) const;

private:
    struct Root {
        std::filesystem::path lexical;    // as picked, ".." resolved
        std::filesystem::path canonical;  // links resolved
        std::shared_ptr<const UniqueFd> fd;
    };
    mutable std::mutex mutex_;
    std::vector<Root> roots_;
};

// Absolute, ".." and "." resolved, no trailing separator.
std::filesystem::path normalized(const std::filesystem::path& p);
// True when `p` is `root` or lies below it (both normalized).
bool is_within(const std::filesystem::path& root, const std::filesystem::path& p);

// The refusal of a path carrying a NUL byte, which the system would cut short there; nothing
// for any other path.
std::optional<Error> nul_refusal(const std::string& path);

}  // namespace morwick::fs_facility
