/*
 * Carries out listing, whole-file reading and atomic writing on descriptors already opened beneath
 * a chosen folder, turning each errno into a message naming the page's path. list_dir takes its
 * descriptor over through a directory stream, read_whole_file checks kind and size with fstat
 * before reading, and write_file_atomic fills a temporary file beside the target and renames it
 * over the target.
 */
#include "fs_operations.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

namespace morwick::fs_facility {

namespace {

std::string reason(int err) { return std::generic_category().message(err); }

std::string random_suffix() {
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device rd;
    std::string s;
    for (int i = 0; i < 10; ++i) s += digits[rd() % 36];
    return s;
}

bool write_all(int fd, const Bytes& bytes, int& err) {
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than asked; the loop moves past what it took and retries
        // after a signal interruption.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

class DirStream {
public:
    explicit DirStream(DIR* d) : d_(d) {}
    DirStream(const DirStream&) = delete;
    DirStream& operator=(const DirStream&) = delete;
    // closedir also closes the descriptor the stream was made from.
    ~DirStream() { if (d_) ::closedir(d_); }
    DIR* get() const { return d_; }
private:
    DIR* d_;
};

}  // namespace

Result<std::vector<DirEntry>> list_dir(UniqueFd dir, const std::string& shown) {
    auto fail = [&](int err) { return error("failed to read directory " + shown + ": " + reason(err)); };
    DirStream stream(::fdopendir(dir.get()));
    if (!stream.get()) return fail(errno);
    // Released only after fdopendir succeeds: on failure the UniqueFd still closes the descriptor
    // on return, and once the stream owns it a second close must not happen.
    dir.release();  // the stream owns it now
    std::vector<DirEntry> entries;
    for (;;) {
        // readdir returns null both at the end and on error; only errno, cleared before each call,
        // tells them apart.
        errno = 0;
        const dirent* d = ::readdir(stream.get());
        if (!d) {
            if (errno != 0) return fail(errno);
            break;
        }
        const std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        mode_t type = 0;
        // When d_type is DT_UNKNOWN the entry is looked up without following a link; if that
        // lookup fails, all three flags stay false.
        if (d->d_type != DT_UNKNOWN) {
            type = DTTOIF(d->d_type);
        } else if (::fstatat(::dirfd(stream.get()), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            type = st.st_mode & S_IFMT;
        }
        DirEntry e;
        e.name = name;
        e.is_symlink = S_ISLNK(type);
        e.is_directory = S_ISDIR(type);
        e.is_file = S_ISREG(type);
        entries.push_back(std::move(e));
    }
    return entries;
}

Result<Bytes> read_whole_file(const UniqueFd& file, const std::string& shown) {
    auto fail = [&](const std::string& why) { return error("failed to read file " + shown + ": " + why); };
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) return fail(reason(errno));
    if (S_ISDIR(st.st_mode)) return fail(reason(EISDIR));
    if (!S_ISREG(st.st_mode)) return fail("not a regular file");
    const auto too_large = [&] { return fail("the file is larger than 1 GiB, the most one read takes"); };
    // Checked before reserve, so a huge st_size never asks for that much memory.
    if (static_cast<std::uint64_t>(st.st_size) > max_file_bytes) return too_large();
    Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(file.get(), buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(reason(errno));
        }
        // The file may grow while it is read.
        if (bytes.size() + static_cast<std::size_t>(n) > max_file_bytes) return too_large();
        bytes.insert(bytes.end(), buf, buf + n);
    }
    return bytes;
}

Result<void> write_file_atomic(const Beneath& target, const std::string& shown, const Bytes& bytes) {
    auto fail = [&](int err) { return error("failed to write file " + shown + ": " + reason(err)); };
    const int dir = target.dir.get();
    const std::string& name = target.name;

    std::string temp;
    UniqueFd fd;
    for (int attempt = 0; attempt < 16 && !fd.valid(); ++attempt) {
        // Named after the target so a leftover is recognisable, but short enough for any name.
        temp = "." + name.substr(0, 100) + "." + random_suffix() + ".part";
        // O_EXCL with O_NOFOLLOW fails with EEXIST on any existing entry, a link included, instead
        // of reusing it; EEXIST retries with a new suffix up to 16 times, and any other error
        // stops at once.
        fd = UniqueFd(::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!fd.valid() && errno != EEXIST) return fail(errno);
    }
    if (!fd.valid()) return fail(EEXIST);
    // Each failure after the temporary file exists removes it, leaving the target untouched.
    auto abandon = [&](int err) {
        ::unlinkat(dir, temp.c_str(), 0);
        return fail(err);
    };

    int err = 0;
    if (!write_all(fd.get(), bytes, err)) return abandon(err);
    struct stat old {};
    // Only a regular file counts as replaced, and its mode bits are copied over; otherwise the new
    // file keeps 0666 as reduced by the umask.
    const bool replacing = ::fstatat(dir, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    if (replacing && ::fchmod(fd.get(), old.st_mode & 07777) != 0) return abandon(errno);
    // A file that replaces another is on disk before the rename, so a crash keeps one of the two
    // whole. A new file has nothing to lose and is left to the system's write-back, as a copy is.
    if (replacing && ::fsync(fd.get()) != 0) return abandon(errno);
    // close can report a deferred write error, so its failure abandons the write too.
    if (fd.close() != 0) return abandon(errno);
    // Within one folder renameat swaps the target in one step, so readers see either the old file
    // or the new one.
    if (::renameat(dir, temp.c_str(), dir, name.c_str()) != 0) return abandon(errno);

    // Make the replacing rename itself durable; the data is already safe, so a failure here is not
    // reported.
    if (replacing) {
        UniqueFd dfd(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dfd.valid()) ::fsync(dfd.get());
    }
    return {};
}

}  // namespace morwick::fs_facility
