#pragma once
// Resolving a path beneath an open folder so that nothing leads out of it: ".." stops at the
// folder and a symbolic link is followed only while it stays inside (an absolute link is taken
// when it points into the folder, named by its path as picked or resolved, or by any path that
// reaches the folder itself, its parts looked up one after the other). Magic links
// (/proc/self/root, /proc/self/fd/...) are never followed, not even on such a path. As in the
// kernel, one resolution follows at most 40 links in all, those on such a path included (ELOOP).
#include <filesystem>
#include <string>

#include "base/unique_fd.hpp"

namespace morwick::fs_facility {

// An entry beneath the folder: the folder that holds it (opened O_PATH) and its name there,
// which is never a symbolic link; "." when the entry is the folder itself.
struct Beneath {
    UniqueFd dir;
    std::string name;
};

// The paths an absolute link inside the folder names it by without a look at the disk: as picked (a
// home reached through a link, a picked link to a folder) and with every link resolved; any other
// spelling is known by the folder it reaches. Each only places the rest of the link beneath the
// folder's descriptor, so none makes anything outside reachable.
struct FolderPaths {
    std::filesystem::path picked;
    std::filesystem::path resolved;
};

// The outcome as an errno value: 0, EXDEV for a way out, or the system's reason.
struct Walked {
    int err = 0;
    Beneath entry;
};

// Walks `relative` (no leading "/") one component at a time with O_NOFOLLOW from `root_fd`,
// the folder at `root_paths`. When `last_may_be_missing`, a final component that does not
// exist is answered as it stands (a file about to be created).
Walked walk_beneath(int root_fd, const FolderPaths& root_paths, const std::filesystem::path& relative,
                    bool last_may_be_missing);

// Opens `relative` beneath the folder with `flags` (O_NOFOLLOW is added for the last step):
// openat2 with RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS, and the walk above where the kernel
// lacks openat2 or refuses a link that the walk can check (an absolute one). Answers an errno
// in `err` when it fails (the descriptor is then invalid). `kernel_first` is false only in tests of the walk alone.
UniqueFd open_beneath(int root_fd, const FolderPaths& root_paths, const std::filesystem::path& relative, int flags,
                 int& err, bool kernel_first = true);

}  // namespace morwick::fs_facility
