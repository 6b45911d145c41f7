#include "fs_operations.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

namespace morwick::fs_facility {

namespace stdfs = std::filesystem;

namespace {

std::string reason(int err) { return std::generic_category().message(err); }

// Closes on every path out of the write.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    int get() const { return fd_; }
    // Closing can report a late write error (for example on a network or full disk).
    int release_and_close() {
        int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }
private:
    int fd_;
};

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

}  // namespace

std::variant<std::vector<DirEntry>, Failure> list_dir(const stdfs::path& dir) {
    std::error_code ec;
    stdfs::directory_iterator it(dir, ec);
    if (ec) return Failure{"failed to read directory " + dir.string() + ": " + ec.message()};
    std::vector<DirEntry> entries;
    for (; it != stdfs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code sec;
        stdfs::file_status st = it->symlink_status(sec);
        DirEntry e;
        e.name = it->path().filename().string();
        e.is_symlink = stdfs::is_symlink(st);
        e.is_directory = stdfs::is_directory(st);
        e.is_file = stdfs::is_regular_file(st);
        entries.push_back(std::move(e));
    }
    if (ec) return Failure{"failed to read directory " + dir.string() + ": " + ec.message()};
    return entries;
}

std::variant<Bytes, Failure> read_whole_file(const stdfs::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Failure{"failed to read file " + file.string() + ": " + reason(errno)};
    Fd guard(fd);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        return Failure{"failed to read file " + file.string() + ": " + reason(EISDIR)};
    Bytes bytes;
    if (st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return Failure{"failed to read file " + file.string() + ": " + reason(errno)};
        }
        bytes.insert(bytes.end(), buf, buf + n);
    }
    return bytes;
}

std::variant<std::monostate, Failure> write_file_atomic(const stdfs::path& file, const Bytes& bytes) {
    const std::string shown = file.string();
    auto fail = [&](int err) { return Failure{"failed to write file " + shown + ": " + reason(err)}; };

    const stdfs::path dir = file.parent_path();
    stdfs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // Named after the target so a leftover is recognisable, but short enough for any name.
        temp = dir / ("." + file.filename().string().substr(0, 100) + "." + random_suffix() + ".part");
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return fail(errno);
    }
    if (fd < 0) return fail(EEXIST);
    Fd guard(fd);
    auto abandon = [&](int err) {
        ::unlink(temp.c_str());
        return fail(err);
    };

    int err = 0;
    if (!write_all(fd, bytes, err)) return abandon(err);
    struct stat old {};
    const bool replacing = ::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0) return abandon(errno);
    // A file that replaces another is on disk before the rename, so a crash keeps one of the two
    // whole. A new file has nothing to lose and is left to the system's write-back, as a copy is.
    if (replacing && ::fsync(fd) != 0) return abandon(errno);
    if (guard.release_and_close() != 0) return abandon(errno);
    if (::rename(temp.c_str(), file.c_str()) != 0) return abandon(errno);

    // Make the replacing rename itself durable; the data is already safe, so a failure here is not
    // reported.
    if (replacing) {
        int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    return std::monostate{};
}

}  // namespace morwick::fs_facility
