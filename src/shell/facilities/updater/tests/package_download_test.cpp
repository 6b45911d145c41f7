/*
 * Runs PackageDownload and StagedPackage against a real temporary folder that holds a small shell
 * script named morwick, mode 0755, and uses a key from a freshly made TestSigner. A download is
 * fed as create, then started with the announced length, then received for each chunk, then
 * finish, and it stops at the first failure. A good download must install the new bytes and keep
 * the mode. Every refusal must leave the old script and no other entry in the folder. The later
 * tests check which names, file kinds, owners and locks make remove_stale_packages delete a staged
 * file.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/unique_fd.hpp"
#include "package_download.hpp"
#include "test_signer.hpp"
#include "test_support/temp_folder.hpp"

using namespace morwick;
using namespace morwick::updater;
using morwick::updater::testing::TestSigner;
namespace fs = std::filesystem;

namespace {

class PackageDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = temp.path();
        exe = dir / "morwick";
        std::ofstream(exe) << old_program;
        fs::permissions(exe, fs::perms(0755));
        key = *parse_public_key(signer.public_key_file());
    }

    std::string read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Counts the folder's entries: 1 means only the executable is left, so no staged file remains.
    std::size_t entries() { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})); }

    // The span points into the characters of s, so it is valid only while they live.
    static std::span<const std::uint8_t> bytes(std::string_view s) {
        return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
    }

    // Feeds `parts` as the transfer's chunks after announcing `length`; answers the first failure.
    Result<void> download(const std::string& signature, std::optional<std::uint64_t> length,
                          std::initializer_list<std::string_view> parts, UpdateLimits limits = {}) {
        auto d = PackageDownload::create(exe, signature, key, limits);
        if (!d) return Error{d.error()};
        if (auto ok = d->started(length); !ok) return ok;
        for (auto part : parts)
            if (auto ok = d->received(bytes(part)); !ok) return ok;
        return d->finish();
    }

    const morwick::testing::TempFolder temp{"updater-test"};
    TestSigner signer;
    PublicKey key;
    fs::path dir, exe;
    const std::string old_program = "#!/bin/sh\necho old\n";
    const std::string new_program = "#!/bin/sh\necho new version\n";
};

TEST_F(PackageDownloadTest, AGoodPackageReplacesTheExecutableWithItsMode) {
    // Splitting at byte 7 feeds two chunks, so the package is put together across received calls;
    // 0755 is the mode SetUp gave the executable.
    auto ok = download(signer.sign(new_program), new_program.size(), {new_program.substr(0, 7), new_program.substr(7)});
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(read(exe), new_program);
    EXPECT_EQ(fs::status(exe).permissions(), fs::perms(0755));
    EXPECT_EQ(entries(), 1u);
}

TEST_F(PackageDownloadTest, WithoutAnnouncedLengthTheWholeBodyIsThePackage) {
    // With no announced length, nothing limits the body except the size limit, and all of it is
    // installed.
    auto ok = download(signer.sign(new_program), std::nullopt, {new_program});
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(read(exe), new_program);
}

struct Refusal {
    const char* name;
    const char* error;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class Refused : public PackageDownloadTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refused, LeavesTheExecutableWholeAndNoFileBehind) {
    const std::string name = GetParam().name;
    // A default Result<void> holds success, so a name with no branch below fails the ASSERT_FALSE.
    Result<void> outcome;
    // stranger has the default key id, the same as signer's, so its case passes the id check and
    // fails on the signature itself, with the same message as the altered case.
    TestSigner stranger;
    if (name == "altered") {
        std::string altered = new_program;
        altered.back() = '!';
        outcome = download(signer.sign(new_program), altered.size(), {altered});
    } else if (name == "other key") {
        outcome = download(stranger.sign(new_program), new_program.size(), {new_program});
    } else if (name == "malformed signature") {
        outcome = download("bm90IGEgc2lnbmF0dXJl", new_program.size(), {new_program});
    } else if (name == "truncated") {
        outcome = download(signer.sign(new_program), new_program.size(), {new_program.substr(0, 10)});
    } else if (name == "longer than announced") {
        // The 27-byte program goes beyond the announced 5 bytes.
        outcome = download(signer.sign(new_program), 5, {new_program});
    } else if (name == "announced too large") {
        // 513 MiB is above the default limit of 536870912 bytes (512 MiB), and the case is refused
        // with no chunk sent.
        outcome = download(signer.sign(new_program), 513ull * 1024 * 1024, {});
    } else if (name == "grows too large") {
        UpdateLimits small;
        small.max_package_bytes = 16;
        // With no length announced, only the growing size can trip the limit: the 27-byte program
        // passes 16.
        outcome = download(signer.sign(new_program), std::nullopt, {new_program}, small);
    } else if (name == "empty") {
        // The empty text is correctly signed, so the refusal comes from the package being empty.
        outcome = download(signer.sign(""), 0, {});
    }
    ASSERT_FALSE(outcome) << name;
    EXPECT_NE(outcome.error().find(GetParam().error), std::string::npos) << outcome.error();
    EXPECT_EQ(read(exe), old_program);
    EXPECT_EQ(entries(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, Refused,
                         ::testing::Values(Refusal{"altered", "signature does not match"},
                                           Refusal{"other key", "signature does not match"},
                                           Refusal{"malformed signature", "signature is malformed"},
                                           Refusal{"truncated", "incomplete (10 of"},
                                           Refusal{"longer than announced", "more than the announced length"},
                                           Refusal{"announced too large", "larger than 536870912 bytes"},
                                           Refusal{"grows too large", "larger than 16 bytes"},
                                           Refusal{"empty", "empty"}));

// Creates or truncates the file at path with fixed text and returns the path, for files the
// clean-up is to judge.
fs::path make_file(const fs::path& path) {
    std::ofstream(path) << "left by a killed download";
    return path;
}

TEST_F(PackageDownloadTest, StalePackagesOfThisUserGoAndEverythingElseStays) {
    // The prefix .morwick.update- plus exactly six letters or digits makes this the one name here
    // that is well-formed and also a regular file of this user.
    const fs::path stale = make_file(dir / ".morwick.update-a1B2c3");
    const fs::path outside = temp / "outside";
    fs::create_directory(outside);
    const fs::path target = make_file(outside / "kept");
    // The link has a well-formed name, but the clean-up opens with O_NOFOLLOW, so it neither
    // removes the link nor touches kept outside the folder.
    fs::create_symlink(target, dir / ".morwick.update-link01");
    // A folder with a well-formed name fails the regular-file check and stays.
    fs::create_directory(dir / ".morwick.update-dir001");
    // Each name misses the pattern one way: three or seven letters instead of six, another
    // program's name, no leading dot, or a dot among the six.
    const std::vector<std::string> unlike = {".morwick.update-abc", ".morwick.update-abcdefg", ".other.update-abcdef",
                                             "morwick.update-abcdef", ".morwick.update-ab.def"};
    for (const auto& name : unlike) make_file(dir / name);

    remove_stale_packages(exe);

    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::is_symlink(dir / ".morwick.update-link01"));
    EXPECT_TRUE(fs::exists(target)) << "a link is not followed";
    EXPECT_TRUE(fs::is_directory(dir / ".morwick.update-dir001"));
    for (const auto& name : unlike) EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_EQ(read(exe), old_program);
}

TEST_F(PackageDownloadTest, AnotherUsersStagedFileStays) {
    const fs::path other_user = make_file(dir / ".morwick.update-Zz9Yy8");
    // Handing a file to another owner needs privilege; without it the test is skipped rather than
    // failed.
    if (::chown(other_user.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "only root can hand a file to another user";
    remove_stale_packages(exe);
    // The name matches the pattern, so only the owner check against getuid keeps this file.
    EXPECT_TRUE(fs::exists(other_user));
}

// What holds a staged file decides whether a clean-up removes it: only the exclusive lock its
// downloading owner takes keeps it. The clean-up asks for no more than a read-only descriptor
// can get where flock is a byte-range lock (NFS): a shared lock, which a reader's shared lock
// (another instance's clean-up looking at the same file) does not refuse.
TEST_F(PackageDownloadTest, OnlyTheOwnersExclusiveLockKeepsAStagedFile) {
    struct Case {
        const char* label;
        fs::perms mode;
        int held;  // the lock another open file description holds on it, 0 for none
        bool kept;
    };
    const Case cases[] = {
        {"unlocked", fs::perms(0644), 0, false},
        {"read-only, unlocked", fs::perms(0444), 0, false},
        {"read-only, looked at by another clean-up", fs::perms(0444), LOCK_SH, false},
        {"locked by its downloading owner", fs::perms(0600), LOCK_EX, true},
    };
    for (const auto& c : cases) {
        // Each case remakes the same staged name and removes it at the end, so a kept file cannot
        // carry over into the next case.
        const fs::path staged = make_file(dir / ".morwick.update-k3Y7p0");
        fs::permissions(staged, c.mode);
        // The holder is read-only even in the LOCK_EX case, so only the lock it takes differs
        // between cases; the 0444 cases show that removal does not depend on the file's own write
        // permission.
        morwick::UniqueFd holder(::open(staged.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(holder.valid()) << c.label;
        // LOCK_NB makes a lock that cannot be had fail the assert instead of hanging the test.
        if (c.held) ASSERT_EQ(::flock(holder.get(), c.held | LOCK_NB), 0) << c.label;

        remove_stale_packages(exe);

        EXPECT_EQ(fs::exists(staged), c.kept) << c.label;
        fs::remove(staged);
    }
}

// A second instance starts while the first one downloads: its clean-up leaves the package being
// written, which then still installs.
TEST_F(PackageDownloadTest, APackageBeingDownloadedSurvivesAnotherInstancesCleanUp) {
    // create takes LOCK_EX and keeps it while staged lives, and that lock is what the clean-up
    // leaves alone.
    auto staged = StagedPackage::create(exe);
    ASSERT_TRUE(staged) << staged.error();
    // Five bytes are written first, so the clean-up runs against a partly written package.
    ASSERT_TRUE(staged->write(bytes(new_program.substr(0, 5))));
    const fs::path stale = make_file(dir / ".morwick.update-q1W2e3");

    remove_stale_packages(exe);

    EXPECT_TRUE(fs::exists(staged->path()));
    EXPECT_FALSE(fs::exists(stale));
    ASSERT_TRUE(staged->write(bytes(new_program.substr(5))));
    // The signature covers the whole program, so the bytes written before and after the clean-up
    // must join up unaltered.
    auto installed = staged->verify_and_install(signer.sign(new_program), key);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(read(exe), new_program);
    EXPECT_EQ(entries(), 1u);
}

}  // namespace
