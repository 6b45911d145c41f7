#pragma once
// The single-instance lock and the names of the lock and the hand-over channel. Both live in
// the user's runtime folder, so only the same user's instances see each other. The lock is an
// advisory lock on the file "<identifier>-sim": the kernel drops it with its process however that
// process ends, so a crashed instance never leaves a lock behind.
#include <filesystem>
#include <string>
#include <utility>

#include "base/result.hpp"
#include "base/unique_fd.hpp"

namespace morwick::shell::single_instance {

struct InstanceNames {
    std::filesystem::path lock;     // <runtime folder>/<identifier>-sim
    std::filesystem::path channel;  // <runtime folder>/<identifier>-siw, the hand-over socket
};

// $XDG_RUNTIME_DIR when it names a private folder of this user (owned by the user, no access
// for others, not a link); otherwise a folder of our own in the temporary folder, made for this
// user only (mode 0700) and refused when it is not such a folder.
Result<std::filesystem::path> runtime_folder(const std::string& identifier);

InstanceNames instance_names(const std::filesystem::path& folder, const std::string& identifier);

class InstanceLock {
public:
    enum class Outcome { Acquired, HeldElsewhere };

    // Takes the lock without waiting: Acquired (this process is the first instance, the lock
    // lives as long as the object) or HeldElsewhere; an error when the file cannot be used.
    static Result<InstanceLock> acquire(const std::filesystem::path& path);

    Outcome outcome() const { return outcome_; }

private:
    InstanceLock(UniqueFd fd, Outcome outcome) : fd_(std::move(fd)), outcome_(outcome) {}
    UniqueFd fd_;
    Outcome outcome_ = Outcome::HeldElsewhere;
};

}  // namespace morwick::shell::single_instance
