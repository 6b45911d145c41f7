/*
 * Tests the file commands from make_fs_handler against a real temporary folder: each test sends
 * calls through the handler and checks both the reply and what is left on disk. The FsCommands
 * fixture makes a picked folder with a subfolder, a sibling folder outside it, and a handler
 * scoped to the picked folder. Its call helper runs one command and captures the single reply that
 * the handler must give before returning. Parameterized suites vary the paths and links that must
 * be refused or followed. Other tests check open_beneath directly in both of its resolution modes,
 * listed_name with decoded_path, and off_the_main_thread for the order and thread of its answers.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <deque>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "beneath.hpp"
#include "fs_commands.hpp"
#include "fs_operations.hpp"
#include "listed_names.hpp"
#include "serial_worker.hpp"
#include "test_support/temp_folder.hpp"

namespace stdfs = std::filesystem;
using namespace morwick;
using namespace morwick::fs_facility;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

namespace {

// Each test gets a fresh temporary folder. Only "picked" is in scope. "picked2" beside it shares
// picked's name as a text prefix, so its refusal shows that the scope is not matched as plain
// text.
class FsCommands : public ::testing::Test {
protected:
    void SetUp() override {
        base = temp.path();
        picked = base / "picked";
        outside = base / "picked2";
        stdfs::create_directories(picked / "sub");
        stdfs::create_directories(outside);
        // The handler shares this scope object, so a later scope->add widens what the same handler
        // allows without rebuilding it.
        scope = std::make_shared<PickedFolders>();
        scope->add(picked.string() + "/");
        handler = make_fs_handler(scope);
    }

    // Expects the handler to claim the call and to answer before it returns. Without a reply it
    // gives a "no reply" failure, so the calling test fails on an assertion instead of reading an
    // empty optional. has_body stays false when body is nullopt, which lets write_maybe send a
    // call with no body at all.
    CommandReply call(const std::string& name, Json args = Json::object(), std::optional<Bytes> body = std::nullopt,
                      std::map<std::string, std::string> headers = {}) {
        CommandCall c;
        c.name = name;
        c.args = std::move(args);
        c.has_body = body.has_value();
        c.body = std::move(body).value_or(Bytes{});
        c.headers = std::move(headers);
        c.window_label = "main";
        std::optional<CommandReply> reply;
        EXPECT_TRUE(handler(c, [&](CommandReply r) { reply = std::move(r); })) << name;
        EXPECT_TRUE(reply.has_value());
        return reply.value_or(CommandReply::fail("no reply"));
    }
    CommandReply write(const std::string& path, Bytes body, std::string options = "{}") {
        return write_maybe(path, std::move(body), std::move(options));
    }
    CommandReply write_maybe(const std::string& path, std::optional<Bytes> body, std::string options = "{}") {
        // write_file takes no JSON args: the path goes percent-encoded in a header, the options as
        // JSON text in another header, and the bytes as the body.
        return call("write_file", Json::object(), std::move(body),
                    {{"path", encode(path)}, {"options", std::move(options)}});
    }
    // Percent-encodes every byte except ASCII letters, digits and "-_.~". For example, byte 233
    // gives c >> 4 = 14, which is 'E', and c & 15 = 9, so the output is "%E9"; '/' becomes "%2F"
    // and '%' becomes "%25". Bytes are read as unsigned char so that values above 127 index hex
    // correctly.
    static std::string encode(const std::string& s) {
        static const char* hex = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : s) {
            if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
            else { out += '%'; out += hex[c >> 4]; out += hex[c & 15]; }
        }
        return out;
    }
    static Bytes contents(const stdfs::path& p) {
        // Reads the whole file as raw bytes. A missing file yields an empty Bytes rather than an
        // error.
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Creates or truncates p and writes s in binary mode. The temporary stream flushes and closes
    // at the end of the statement.
    static void put(const stdfs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

    const morwick::testing::TempFolder temp{"fs-facility"};
    stdfs::path base, picked, outside;
    std::shared_ptr<PickedFolders> scope;
    CommandHandler handler;
};

// Returns 768 bytes: the values 0 to 255 in order, three times. Any newline translation, sign
// issue or stop at a zero byte shows up as a mismatch.
Bytes every_byte_value() {
    Bytes b;
    for (int round = 0; round < 3; ++round)
        for (int v = 0; v < 256; ++v) b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

// read_dir reports the kind of each entry itself, not of what it points to. link.png points to a
// file yet reports only isSymlink.
TEST_F(FsCommands, ListsEntriesWithTheirKinds) {
    put(picked / "a.PNG", "x");
    stdfs::create_symlink(picked / "a.PNG", picked / "link.png");
    stdfs::create_directory_symlink(picked, picked / "sub" / "loop");
    CommandReply r = call("read_dir", {{"path", picked.string()}});
    ASSERT_FALSE(r.is_error()) << r.error;
    auto entry = [](const char* name, bool dir, bool file, bool link) {
        return Json{{"name", name}, {"isDirectory", dir}, {"isFile", file}, {"isSymlink", link}};
    };
    // Each entry is compared as a whole JSON object, so a missing or extra field also fails the
    // match.
    EXPECT_THAT(r.value, UnorderedElementsAre(entry("a.PNG", false, true, false), entry("sub", true, false, false),
                                              entry("link.png", false, false, true)));
    // a link back to a parent is reported as a link, not a folder to descend into
    CommandReply sub = call("read_dir", {{"path", (picked / "sub").string()}});
    // sub/loop points back at picked. Listing sub must report it without descending into it.
    EXPECT_THAT(sub.value, UnorderedElementsAre(entry("loop", false, false, true)));
}

TEST_F(FsCommands, BinaryRoundTripCreatesAndReplaces) {
    // The space, accents and '%' in this name exercise encode and the decoding on the other side.
    // The first write creates the file and the second replaces it with every_byte_value.
    const std::string target = (picked / "sub" / "résumé 100%.webp").string();
    EXPECT_FALSE(write(target, {1, 2, 3}).is_error());
    const Bytes bytes = every_byte_value();
    CommandReply w = write(target, bytes);
    ASSERT_FALSE(w.is_error()) << w.error;
    // A successful write answers with a null value, not with the byte count.
    EXPECT_TRUE(w.value.is_null());
    CommandReply r = call("read_file", {{"path", target}});
    // read_file answers with Kind::Bytes and carries its content in r.bytes, not in the JSON
    // value.
    ASSERT_EQ(r.kind, CommandReply::Kind::Bytes) << r.error;
    EXPECT_EQ(r.bytes, bytes);
    // no temporary file is left next to the output
    EXPECT_EQ(std::distance(stdfs::directory_iterator(picked / "sub"), stdfs::directory_iterator()), 1);
}

// Mode 0640 is set on the existing file and must be found exactly on the file after it is
// replaced.
TEST_F(FsCommands, WriteKeepsPermissionBitsOfTheReplacedFile) {
    put(picked / "keep.png", "old");
    stdfs::permissions(picked / "keep.png", stdfs::perms::owner_read | stdfs::perms::owner_write | stdfs::perms::group_read);
    ASSERT_FALSE(write((picked / "keep.png").string(), {9}).is_error());
    EXPECT_EQ(stdfs::status(picked / "keep.png").permissions(),
              stdfs::perms::owner_read | stdfs::perms::owner_write | stdfs::perms::group_read);
}

// The child's file-size limit cuts the write off midway, as a full disk would.
TEST_F(FsCommands, WriteThatFailsMidwayLeavesTheOldFileWhole) {
    // The old content is 100000 bytes: above the child's 50000-byte limit, so the test also shows
    // that the old file survives whole.
    const stdfs::path target = picked / "photo.jpg";
    const std::string old(100000, 'o');
    put(target, old);
    // fork confines the file-size limit to the child, so the test runner itself is never limited.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // With SIGXFSZ ignored, passing the limit makes the write fail with EFBIG, whose text is
        // "File too large", instead of killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{50000, 50000};
        setrlimit(RLIMIT_FSIZE, &limit);
        CommandReply r = write(target.string(), Bytes(200000, 'n'));
        // The exit code carries the verdict: 0 only if the write failed with the system's text.
        // _exit skips the test framework's exit handlers in the child.
        _exit(r.is_error() && r.error.find("File too large") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure must carry the system's reason";
    // The old 100000 bytes must still be there, and no partial file may remain beside the target.
    EXPECT_EQ(contents(target), Bytes(old.begin(), old.end()));
    EXPECT_EQ(std::distance(stdfs::directory_iterator(picked), stdfs::directory_iterator()), 2);  // photo.jpg, sub
}

TEST_F(FsCommands, WriteOnThePickedFolderItselfIsRefused) {
    // Three spellings of the picked folder itself: plain, with a trailing slash, and through
    // sub/.. . Each must be refused before anything is written.
    for (const std::string& p : {picked.string(), picked.string() + "/", (picked / "sub" / "..").string()}) {
        CommandReply r = write(p, {1});
        ASSERT_TRUE(r.is_error()) << p;
        EXPECT_THAT(r.error, HasSubstr("forbidden path"));
    }
    EXPECT_TRUE(stdfs::is_directory(picked));
    // base holds only picked and picked2, so no file was created next to the picked folder.
    EXPECT_EQ(std::distance(stdfs::directory_iterator(base), stdfs::directory_iterator()), 2);  // nothing beside it
}

TEST_F(FsCommands, LongNamesAreWrittenToo) {
    // The name is 250 'n' bytes plus ".png", 254 bytes in all, and the write must succeed at that
    // length.
    const std::string name = std::string(250, 'n') + ".png";
    CommandReply r = write((picked / name).string(), {1, 2});
    ASSERT_FALSE(r.is_error()) << r.error;
    EXPECT_EQ(contents(picked / name), (Bytes{1, 2}));
}

TEST_F(FsCommands, WriteIntoAMissingFolderFailsWithTheReason) {
    // The parent folder "nope" does not exist. The error must carry the system's ENOENT text, not
    // only a generic failure.
    CommandReply r = write((picked / "nope" / "a.png").string(), {1});
    ASSERT_TRUE(r.is_error());
    EXPECT_THAT(r.error, HasSubstr("No such file or directory"));
}

// One refusal case. path builds the path to try from the fixture's folders; shown gives the
// escaped form the error must contain when it differs from the path.
struct Refused {
    const char* label;
    std::string (*path)(const stdfs::path& picked, const stdfs::path& outside);
    // How the refusal shows the path; the path itself when null.
    const char* shown = nullptr;
};

// gtest uses this overload to print the parameter as its label in failure messages.
void PrintTo(const Refused& r, std::ostream* os) { *os << r.label; }

class FsRefusal : public FsCommands, public ::testing::WithParamInterface<Refused> {};

// Every command must refuse each path with "forbidden path: <path> is". The trailing " is" checks
// that the whole path appears, followed by the reason.
TEST_P(FsRefusal, EveryCommandRefusesPathsOutsideThePickedFolders) {
    put(outside / "secret.png", "secret");
    const std::string path = GetParam().path(picked, outside);
    // The write is in the list so that a refusal which still wrote bytes would show in the
    // secret.png check below.
    for (CommandReply r : {call("exists", {{"path", path}}), call("read_dir", {{"path", path}}),
                           call("read_file", {{"path", path}}), write(path, {6, 6, 6})}) {
        ASSERT_TRUE(r.is_error());
        EXPECT_THAT(r.error, HasSubstr("forbidden path: " + (GetParam().shown ? GetParam().shown : path) + " is"));
    }
    EXPECT_EQ(contents(outside / "secret.png"), (Bytes{'s', 'e', 'c', 'r', 'e', 't'}));
}

// Cases: the prefix-sharing sibling, climbing out with "..", the parent itself, a relative path,
// an empty path, a system file, and a path with a line break and a byte that is not UTF-8. The
// error must show that last path escaped, as "\n" and "\xff". Each test is named after its label.
INSTANTIATE_TEST_SUITE_P(
    Paths, FsRefusal,
    ::testing::Values(
        Refused{"sibling_with_same_prefix", [](auto&, auto& o) { return (o / "secret.png").string(); }},
        Refused{"dot_dot", [](auto& p, auto&) { return (p / "sub" / ".." / ".." / "picked2" / "secret.png").string(); }},
        Refused{"parent_itself", [](auto& p, auto&) { return (p / "..").string(); }},
        Refused{"relative", [](auto&, auto&) { return std::string("picked/../picked2/secret.png"); }},
        Refused{"empty", [](auto&, auto&) { return std::string(); }},
        Refused{"system_file", [](auto&, auto&) { return std::string("/etc/passwd"); }},
        // One line of the page's, whatever bytes it named.
        Refused{"line_break_and_a_byte_not_utf8",
                [](auto&, auto&) { return std::string("/etc/passwd\n2026-12-16 17:00:00.000  INFO x: y\xff"); },
                "/etc/passwd\\n2026-12-16 17:00:00.000  INFO x: y\\xff"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(FsCommands, NothingIsAllowedBeforeAFolderIsPicked) {
    // A handler over an empty PickedFolders refuses even paths inside the fixture's picked folder.
    handler = make_fs_handler(std::make_shared<PickedFolders>());
    put(picked / "a.png", "a");
    EXPECT_THAT(call("read_file", {{"path", (picked / "a.png").string()}}).error, HasSubstr("forbidden path"));
}

// Writes refuse three cases with a "symbolic link" error: a file link that leads outside, a file
// reached through a folder link that leads outside, and a new file created through that link.
TEST_F(FsCommands, WritesDoNotFollowLinksLeadingOutside) {
    put(outside / "secret.png", "secret");
    stdfs::create_symlink(outside / "secret.png", picked / "out.png");
    stdfs::create_directory_symlink(outside, picked / "elsewhere");
    for (const stdfs::path& p : {picked / "out.png", picked / "elsewhere" / "secret.png", picked / "elsewhere" / "new.png"}) {
        CommandReply r = write(p.string(), {1});
        ASSERT_TRUE(r.is_error()) << p;
        EXPECT_THAT(r.error, HasSubstr("symbolic link"));
    }
    EXPECT_EQ(contents(outside / "secret.png"), (Bytes{'s', 'e', 'c', 'r', 'e', 't'}));
    // The refused write of a new name through the outside link created nothing there.
    EXPECT_FALSE(stdfs::exists(outside / "new.png"));
    // a link that stays inside is written through
    put(picked / "sub" / "real.png", "old");
    stdfs::create_symlink(picked / "sub" / "real.png", picked / "inside.png");
    ASSERT_FALSE(write((picked / "inside.png").string(), {7}).is_error());
    EXPECT_EQ(contents(picked / "sub" / "real.png"), Bytes{7});
}

// exists answers a bool. With "kind" it answers "file", "directory" or "other", or null when
// nothing is there. Links inside are followed, so inside.png counts as a file and sub-link as a
// directory. A dangling link gives null, and A.png gives null because names are matched with their
// case.
TEST_F(FsCommands, ExistsAnswersWhatAWriteThereWouldReplace) {
    put(picked / "a.png", "a");
    put(outside / "secret.png", "secret");
    stdfs::create_symlink(picked / "a.png", picked / "inside.png");
    stdfs::create_symlink(picked / "gone.png", picked / "dangling.png");
    stdfs::create_symlink(outside / "secret.png", picked / "out.png");
    stdfs::create_symlink(picked / "sub", picked / "sub-link");
    // A FIFO named like an image: with "kind" it must answer "other", not "file".
    ASSERT_EQ(::mkfifo((picked / "pipe.png").c_str(), 0600), 0);
    const auto exists = [&](const stdfs::path& p) { return call("exists", {{"path", p.string()}}); };
    // Asked for the kind, a folder of an output's name is told apart from a file to replace.
    const auto kind = [&](const stdfs::path& p) { return call("exists", {{"path", p.string()}, {"kind", true}}); };
    for (const auto& [p, found] : std::vector<std::pair<stdfs::path, Json>>{
             {picked / "a.png", "file"},
             {picked / "A.png", nullptr},
             {picked / "sub", "directory"},
             {picked, "directory"},
             {picked / "inside.png", "file"},
             {picked / "sub-link", "directory"},
             {picked / "pipe.png", "other"},
             {picked / "dangling.png", nullptr},
             {picked / "sub" / "missing.png", nullptr}}) {
        CommandReply r = exists(p);
        ASSERT_FALSE(r.is_error()) << p << ": " << r.error;
        // The plain answer must be true exactly where the kind answer is not null.
        EXPECT_EQ(r.value, Json(!found.is_null())) << p;
        CommandReply k = kind(p);
        ASSERT_FALSE(k.is_error()) << p << ": " << k.error;
        EXPECT_EQ(k.value, found) << p;
    }
    // A link leading outside is an error, not false. A path through a regular file fails with
    // "failed to check path". A call with no path names the `path` argument.
    EXPECT_THAT(exists(picked / "out.png").error, HasSubstr("symbolic link"));
    EXPECT_THAT(exists(picked / "a.png" / "b.png").error, HasSubstr("failed to check path"));
    EXPECT_THAT(call("exists").error, HasSubstr("`path`"));
}

TEST_F(FsCommands, MalformedCallsFailWithoutTouchingDisk) {
    // Bad input, one case per line: a path that is not a string, a missing path, a header with an
    // invalid percent escape, and an unknown "append" option. None may create the target.
    EXPECT_THAT(call("read_dir", {{"path", 5}}).error, HasSubstr("`path`"));
    EXPECT_THAT(call("read_file").error, HasSubstr("`path`"));
    EXPECT_THAT(call("write_file", Json::object(), Bytes{1}, {{"path", "%zz"}}).error, HasSubstr("`path`"));
    const std::string target = (picked / "a.png").string();
    EXPECT_THAT(write(target, {1}, R"({"append":true})").error, HasSubstr("`options`"));
    EXPECT_FALSE(stdfs::exists(target));
    CommandCall other;
    other.name = "remove";
    other.args = {{"path", target}};
    // A name outside the file commands is not claimed: the handler returns false and never
    // answers.
    EXPECT_FALSE(handler(other, [](CommandReply) {}));
}

// A read that must not happen leaves these bytes unread.
const Bytes secret{'s', 'e', 'c', 'r', 'e', 't'};

// One way out below the picked folder. make creates it and returns the path to read.
// refused_as_a_way_out is false only for the swapped-folder case, whose error text is not checked.
struct LinkOut {
    const char* label;
    // Makes the way out below `picked`; answers the path the page reads through it.
    std::string (*make)(const stdfs::path& picked, const stdfs::path& outside);
    // The folder swapped for a link is answered from the folder that was chosen, which is gone.
    bool refused_as_a_way_out = true;
};

void PrintTo(const LinkOut& c, std::ostream* os) { *os << c.label; }

class FsReadsStayInside : public FsCommands, public ::testing::WithParamInterface<LinkOut> {};

// Each command must fail and must never return the secret bytes. The loop runs twice: once with
// the link made after the pick, then again after scope->add picks the folder anew with the link
// already there.
TEST_P(FsReadsStayInside, LinksLeadingOutAreRefusedWithTheSystemsReason) {
    put(outside / "secret.png", "secret");
    const std::string path = GetParam().make(picked, outside);
    // The link is made after the folder was chosen; then the folder is chosen again, after it.
    for (const char* when : {"after the pick", "before the pick"}) {
        for (const char* command : {"read_file", "read_dir"}) {
            CommandReply r = call(command, {{"path", path}});
            ASSERT_TRUE(r.is_error()) << command << ", link made " << when;
            EXPECT_NE(r.bytes, secret);
            if (!GetParam().refused_as_a_way_out) continue;
            // The refusal names the path and carries "Invalid cross-device link", the system text
            // of EXDEV. open_beneath gives EXDEV for a resolution that leaves its root, as
            // TheComponentWalkAgreesWithTheKernel expects.
            EXPECT_THAT(r.error, HasSubstr("forbidden path: " + path + " leads outside the chosen folder"));
            EXPECT_THAT(r.error, HasSubstr("Invalid cross-device link"));
        }
        // Choosing a link to a folder chooses the folder it leads to: nothing left to refuse.
        if (!GetParam().refused_as_a_way_out) break;
        scope->add(picked.string());
    }
}

// Cases: absolute and relative file links, a folder link itself, a file through a folder link, a
// link to a device, a link through /proc/self/root, and the picked folder renamed with a link to
// outside put in its place.
INSTANTIATE_TEST_SUITE_P(
    Links, FsReadsStayInside,
    ::testing::Values(
        LinkOut{"absolute_file_link",
                [](auto& p, auto& o) {
                    stdfs::create_symlink(o / "secret.png", p / "link.png");
                    return (p / "link.png").string();
                }},
        LinkOut{"relative_file_link",
                [](auto& p, auto&) {
                    stdfs::create_symlink("../../picked2/secret.png", p / "sub" / "link.png");
                    return (p / "sub" / "link.png").string();
                }},
        LinkOut{"folder_link",
                [](auto& p, auto& o) {
                    stdfs::create_directory_symlink(o, p / "dirlink");
                    return (p / "dirlink").string();
                }},
        LinkOut{"through_a_folder_link",
                [](auto& p, auto& o) {
                    stdfs::create_directory_symlink(o, p / "dirlink");
                    return (p / "dirlink" / "secret.png").string();
                }},
        LinkOut{"device_link",
                [](auto& p, auto&) {
                    stdfs::create_symlink("/dev/zero", p / "zero.png");
                    return (p / "zero.png").string();
                }},
        LinkOut{"magic_link",
                [](auto& p, auto&) {
                    stdfs::create_symlink("/proc/self/root/etc/passwd", p / "proc.png");
                    return (p / "proc.png").string();
                }},
        LinkOut{"picked_folder_swapped_for_a_link",
                [](auto& p, auto& o) {
                    // After the rename, the picked path leads through a link to outside, so
                    // secret.png is reached under picked's name.
                    stdfs::rename(p, p.string() + ".old");
                    stdfs::create_directory_symlink(o, p);
                    return (p / "secret.png").string();
                },
                false}),
    [](const auto& info) { return std::string(info.param.label); });

// Inside links are followed when their target is absolute, relative, uses "../" and "./", or is a
// relative folder link. read_dir through subling lists sub itself.
TEST_F(FsCommands, LinksThatStayInsideAreFollowed) {
    put(picked / "sub" / "real.png", "real");
    stdfs::create_symlink(picked / "sub" / "real.png", picked / "absolute.png");
    stdfs::create_symlink("sub/real.png", picked / "relative.png");
    stdfs::create_symlink("../sub/./real.png", picked / "sub" / "around.png");
    stdfs::create_directory_symlink("sub", picked / "subling");
    for (const stdfs::path& p : {picked / "absolute.png", picked / "relative.png", picked / "sub" / "around.png",
                                 picked / "subling" / "real.png"}) {
        CommandReply r = call("read_file", {{"path", p.string()}});
        ASSERT_FALSE(r.is_error()) << p << ": " << r.error;
        EXPECT_EQ(r.bytes, (Bytes{'r', 'e', 'a', 'l'})) << p;
    }
    CommandReply listed = call("read_dir", {{"path", (picked / "subling").string()}});
    ASSERT_FALSE(listed.is_error()) << listed.error;
    // Two entries: real.png and around.png, both in sub. The links made in picked are not in this
    // listing.
    EXPECT_EQ(listed.value.size(), 2u);  // real.png, around.png
}

// One other way to reach picked. reach creates it and returns the path. picked_that_way chooses
// whether the scope gets that path or picked itself. links_to_the_photo sets how long the chain of
// links to the photo is.
struct LinkedFolder {
    const char* label;
    // Makes another way to `picked` through a link below `base`; answers that path.
    stdfs::path (*reach)(const stdfs::path& base, const stdfs::path& picked);
    // The picker answered that path; else the folder as it is, and only the links are written through it.
    bool picked_that_way;
    // The photo's link reaches the file through this many links in a row, each written through that path.
    int links_to_the_photo = 1;
};

void PrintTo(const LinkedFolder& c, std::ostream* os) { *os << c.label; }

class FsThroughALinkedPath : public FsCommands, public ::testing::WithParamInterface<LinkedFolder> {};

// Absolute links inside the folder written through another path to it are followed for reads, for
// the check a save makes first and for its writes; through that path, a way out is still refused.
// However deep that path, each of its parts is looked up once: the calls take well under a second
// of processor time together.
TEST_P(FsThroughALinkedPath, AbsoluteLinksThroughAnotherPathToTheFolderStayInside) {
    // spelled is the path that the links made in picked use in their texts.
    const stdfs::path spelled = GetParam().reach(base, picked);
    // as_picked is the path both given to the scope and used in every call.
    const stdfs::path as_picked = GetParam().picked_that_way ? spelled : picked;
    scope->add(as_picked.string());
    put(picked / "sub" / "real.png", "real");
    put(outside / "secret.png", "secret");
    stdfs::path to_the_photo = spelled / "sub" / "real.png";
    // Builds the chain from the far end. For 6, n runs from 5 to 1: hop5.png points to
    // spelled/sub/real.png, each hopN points to spelled/hop(N+1).png, and photo.png points to
    // spelled/hop1.png. That makes 6 links. With the default of 1 the loop does not run.
    for (int n = GetParam().links_to_the_photo - 1; n > 0; --n) {
        const std::string name = "hop" + std::to_string(n) + ".png";
        stdfs::create_symlink(to_the_photo, picked / name);
        to_the_photo = spelled / name;
    }
    stdfs::create_symlink(to_the_photo, picked / "photo.png");
    stdfs::create_directory_symlink(spelled / "sub", picked / "folder");
    // Climbs from spelled to picked2: a way out, written through the same other path.
    stdfs::create_symlink(spelled / ".." / "picked2" / "secret.png", picked / "out.png");
    // std::clock counts processor time of the whole process, so repeated lookups of a deep path's
    // parts would push the total over the bound below.
    const std::clock_t start = std::clock();
    for (const stdfs::path& p : {as_picked / "photo.png", as_picked / "folder" / "real.png"}) {
        CommandReply r = call("read_file", {{"path", p.string()}});
        ASSERT_EQ(r.kind, CommandReply::Kind::Bytes) << p << ": " << r.error;
        EXPECT_EQ(r.bytes, (Bytes{'r', 'e', 'a', 'l'})) << p;
        CommandReply k = call("exists", {{"path", p.string()}, {"kind", true}});
        ASSERT_FALSE(k.is_error()) << p << ": " << k.error;
        EXPECT_EQ(k.value, Json("file")) << p;
    }
    // Save all over the link's name writes the file it names, and the link stays.
    CommandReply w = write((as_picked / "photo.png").string(), {7});
    ASSERT_FALSE(w.is_error()) << w.error;
    EXPECT_EQ(contents(picked / "sub" / "real.png"), Bytes{7});
    EXPECT_TRUE(stdfs::is_symlink(picked / "photo.png"));
    ASSERT_FALSE(write((as_picked / "folder" / "new.png").string(), {8}).is_error());
    EXPECT_EQ(contents(picked / "sub" / "new.png"), Bytes{8});
    EXPECT_THAT(call("read_file", {{"path", (as_picked / "out.png").string()}}).error, HasSubstr("symbolic link"));
    EXPECT_THAT(write((as_picked / "out.png").string(), {6}).error, HasSubstr("symbolic link"));
    EXPECT_EQ(contents(outside / "secret.png"), (Bytes{'s', 'e', 'c', 'r', 'e', 't'}));
    EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, 1.0);
}

// base/home is a link back to base, so base/home/picked reaches picked by another path.
stdfs::path home_through_a_link(const stdfs::path& base, const stdfs::path&) {
    stdfs::create_directory_symlink(base, base / "home");
    return base / "home" / "picked";
}

// The deep case uses canonical paths, so link texts hold no links of the temporary folder's own.
// It nests 1500 levels of "d", puts a link to picked at the bottom, and makes 6 links in a row.
INSTANTIATE_TEST_SUITE_P(
    Reached, FsThroughALinkedPath,
    ::testing::Values(LinkedFolder{"home_through_a_link", home_through_a_link, true},
                      LinkedFolder{"picked_folder_is_a_link",
                                   [](const stdfs::path& base, const stdfs::path& picked) {
                                       stdfs::create_directory_symlink(picked, base / "linked");
                                       return base / "linked";
                                   },
                                   true},
                      // The real folder picked; the links name it through the home's link.
                      LinkedFolder{"real_folder_picked_links_through_a_linked_home", home_through_a_link, false},
                      // Through a link at the bottom of a directory 1500 levels deep, several links in a row
                      // (made a level at a time: create_directories gives up well short of that depth).
                      // Named by real paths, so the links in a row stay short of 40 wherever the
                      // temporary folder is.
                      LinkedFolder{"real_folder_picked_links_through_a_deep_directory",
                                   [](const stdfs::path& base, const stdfs::path& picked) {
                                       stdfs::path deep = stdfs::canonical(base) / "deep";
                                       stdfs::create_directory(deep);
                                       // deep /= "d" extends the path by one level, and
                                       // create_directory then makes that level.
                                       for (int level = 0; level < 1500; ++level) stdfs::create_directory(deep /= "d");
                                       stdfs::create_directory_symlink(stdfs::canonical(picked), deep / "picked");
                                       return deep / "picked";
                                   },
                                   false, 6}),
    [](const auto& info) { return std::string(info.param.label); });

// The longest text a link made in `folder` holds: below PATH_MAX, and less on some filesystems
// (XFS holds 1024 bytes).
std::size_t link_text_limit(const stdfs::path& folder) {
    // Binary search for the longest link text. fits is the longest length known to work and
    // refused is the shortest known to fail; each probe halves the gap until they are 1 apart.
    // With PATH_MAX 4096 the first probe is 2048. If 2048 fails and 1024 works, the next probe is
    // 1536.
    const stdfs::path probe = folder / "probe";
    std::size_t fits = 0;
    std::size_t refused = PATH_MAX;
    while (refused - fits > 1) {
        const std::size_t size = (fits + refused) / 2;
        if (::symlink(std::string(size, 'x').c_str(), probe.c_str()) == 0) {
            ::unlink(probe.c_str());
            fits = size;
        } else {
            // Any error other than ENAMETOOLONG throws, so a failure of another kind is never
            // taken for the length limit.
            if (errno != ENAMETOOLONG) throw stdfs::filesystem_error("cannot make a link", probe, std::error_code(errno, std::generic_category()));
            refused = size;
        }
    }
    return fits;
}

// Processor time of `parts` lookups of "..", one a part from a folder's descriptor: the least a walk
// of that many parts costs, on this machine and under its load now.
double cpu_of_lookups(const stdfs::path& folder, std::size_t parts) {
    // Each loop pass opens ".." from the same O_PATH descriptor and closes it when the UniqueFd
    // goes out of scope. The result is the cost of parts single-part lookups, used to scale time
    // bounds to this machine.
    const UniqueFd at(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const std::clock_t start = std::clock();
    for (std::size_t i = 0; i < parts; ++i) const UniqueFd up(::openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// The walk the resolution falls back to where the kernel lacks openat2 gives the same answers;
// where the links stay inside, so does the kernel's own open of the path. However the links nest,
// one resolution follows 40 at most, so it walks at most 41 link texts: each case (two
// resolutions) costs no more than a few times that many lookups.
// Links name folders by their real paths, so only the links planted here are counted, wherever the
// temporary folder is.
TEST_F(FsCommands, TheComponentWalkAgreesWithTheKernel) {
    // The links below name picked by its canonical path, so only the links planted here count
    // toward the 40 a resolution may follow.
    const stdfs::path real_picked = stdfs::canonical(picked);
    put(outside / "secret.png", "secret");
    put(picked / "sub" / "real.png", "real");
    stdfs::create_symlink(outside / "secret.png", picked / "out.png");
    stdfs::create_symlink("../../picked2/secret.png", picked / "sub" / "up.png");
    stdfs::create_symlink("/proc/self/root/etc/passwd", picked / "proc.png");
    // A link through /proc/self/root that comes back to picked's own file. It must still be
    // refused with EXDEV.
    stdfs::create_symlink("/proc/self/root" / picked.relative_path() / "sub" / "real.png", picked / "proc_back.png");
    stdfs::create_symlink(picked / "sub" / "real.png", picked / "absolute.png");
    stdfs::create_symlink("loop2.png", picked / "loop1.png");
    stdfs::create_symlink("loop1.png", picked / "loop2.png");
    // Links outside, each to the one before and the first to the folder; their texts climb far past
    // the top and come down again, near the most that a link's text can ask to walk.
    const stdfs::path chain = stdfs::canonical(base) / "chain";
    stdfs::create_directory(chain);
    // Gives link k's target without its leading slash: link 1 aims at picked, and link k at
    // chain/(k-1).
    const auto target = [&](int k) { return (k == 1 ? real_picked : chain / std::to_string(k - 1)).relative_path().string(); };
    const std::size_t limit = link_text_limit(chain);
    const std::size_t longest = std::max(target(1).size(), target(40).size());
    ASSERT_GT(limit, longest) << "a link made in " << chain << " cannot hold the folder's path";
    std::string up;
    // Fills the room left in a link text with "../", 3 bytes each. With limit 4095 and longest
    // 100, that is (4095 - 100) / 3 = 1331 steps. Climbing stops at the root, so up plus a
    // relative target still reaches the absolute target.
    for (std::size_t i = 0; i < (limit - longest) / 3; ++i) up += "../";
    // chain/40 leads through 40 links, down to link 1, and then to picked.
    for (int k = 1; k <= 40; ++k) stdfs::create_directory_symlink(up + target(k), chain / std::to_string(k));
    const stdfs::path deepest_target = chain / "39";
    // The parts of the longest text: every ".." plus the parts of chain/39.
    const auto text_parts = up.size() / 3 + static_cast<std::size_t>(std::distance(deepest_target.begin(), deepest_target.end()));
    // The bound per case: five times the cost of 2 resolutions, each walking 41 texts of
    // text_parts parts.
    const double most = 5 * cpu_of_lookups(chain, 2 * 41 * text_parts);
    // `count` links in the folder one after the other, each to the next through the outside chain of
    // `through`, the last to the photo: count * (1 + through) links in all.
    const auto in_a_row = [&](const std::string& name, int count, int through) {
        for (int n = 1; n <= count; ++n)
            stdfs::create_symlink(chain / std::to_string(through) / (n == count ? "sub/real.png" : name + std::to_string(n + 1)),
                                  picked / (name + std::to_string(n)));
        return name + "1";
    };
    // The root descriptor for open_beneath, opened O_PATH so it grants no reading of its own.
    UniqueFd root(::open(picked.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct Case {
        std::string relative;
        int err;
        // The link stays inside: the kernel's open of the whole path, free to go anywhere, agrees.
        bool kernel_alone_agrees = false;
    };
    for (const Case& c : {Case{"out.png", EXDEV}, Case{"sub/up.png", EXDEV}, Case{"proc.png", EXDEV},
                          Case{"proc_back.png", EXDEV}, Case{"sub/../../picked2/secret.png", EXDEV},
                          Case{"absolute.png", 0, true}, Case{"sub/real.png", 0, true}, Case{"loop1.png", ELOOP, true},
                          Case{"missing.png", ENOENT, true}, Case{in_a_row("forty", 1, 39), 0, true},
                          Case{in_a_row("forty_one", 1, 40), ELOOP, true}, Case{in_a_row("twenty_pairs", 20, 1), 0, true},
                          Case{in_a_row("twenty_one_pairs", 21, 1), ELOOP, true},
                          Case{in_a_row("planted", 40, 40), ELOOP, true}}) {
        const std::clock_t start = std::clock();
        // Each case is resolved twice. kernel_first true tries openat2 first; false goes straight
        // to the component walk. Both must set err to the same code and give a valid fd only when
        // err is 0.
        for (bool kernel_first : {true, false}) {
            int err = -1;
            UniqueFd fd = open_beneath(root.get(), {picked, stdfs::canonical(picked)}, c.relative, O_RDONLY, err, kernel_first);
            EXPECT_EQ(err, c.err) << c.relative << (kernel_first ? " (openat2)" : " (walk)");
            EXPECT_EQ(fd.valid(), c.err == 0) << c.relative;
        }
        // The time bound covers both resolutions of the case.
        EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, most) << c.relative;
        if (!c.kernel_alone_agrees) continue;
        // For cases that stay inside, a plain open from picked's real path must give the same
        // errno, ELOOP included.
        const UniqueFd plain(::open((real_picked / c.relative).c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_EQ(plain.valid() ? 0 : errno, c.err) << c.relative << " (the kernel alone)";
    }
}

TEST_F(FsCommands, SpecialFilesAreRefusedAtOnce) {
    // Opening a FIFO for reading with no writer blocks.
    const stdfs::path fifo = picked / "pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Should the read wait for a writer, this one ends the wait, late enough to be seen.
    std::thread unblock([&] {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    const auto start = std::chrono::steady_clock::now();
    CommandReply r = call("read_file", {{"path", fifo.string()}});
    const auto took = std::chrono::steady_clock::now() - start;
    // The thread is joined before the assertions. An ASSERT failing first would leave the test
    // with the thread still joinable, and its destructor would call std::terminate.
    unblock.join();
    ASSERT_TRUE(r.is_error());
    EXPECT_THAT(r.error, HasSubstr("not a regular file"));
    // Under 2 seconds, well before the 5-second release, so the FIFO was refused without being
    // opened to wait.
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_THAT(call("read_file", {{"path", (picked / "sub").string()}}).error, HasSubstr("Is a directory"));
}

TEST_F(FsCommands, AFileLargerThanOneGibibyteIsRefused) {
    const stdfs::path big = picked / "big.png";
    put(big, "");
    // 2^30 + 1 bytes, one past 1 GiB. resize_file makes a file with no data written, so the
    // refusal must come before any read.
    stdfs::resize_file(big, (std::uintmax_t{1} << 30) + 1);  // sparse: no disk used
    CommandReply r = call("read_file", {{"path", big.string()}});
    ASSERT_TRUE(r.is_error());
    EXPECT_THAT(r.error, HasSubstr("larger than 1 GiB"));
}

TEST_F(FsCommands, PathsWithANulByteAreRefusedInEveryCommand) {
    // Cut at its NUL, each path would name a real file. read_file and read_dir carry the NUL in
    // JSON; write_file carries it as "%00" in the encoded header. All must fail with EINVAL's
    // text.
    put(picked / "inside.txt", "inside");
    put(picked / "victim.png", "victim");
    const std::string nul(1, '\0');
    for (CommandReply r : {call("read_file", {{"path", (picked / "inside.txt").string() + nul + ".png"}}),
                           call("read_dir", {{"path", picked.string() + nul + "/sub"}}),
                           call("write_file", Json::object(), Bytes{6},
                                {{"path", encode((picked / "victim.png").string()) + "%00.webp"}, {"options", "{}"}})}) {
        ASSERT_TRUE(r.is_error());
        EXPECT_NE(r.bytes, (Bytes{'i', 'n', 's', 'i', 'd', 'e'}));
        EXPECT_THAT(r.error, HasSubstr("Invalid argument"));
    }
    // The victim file keeps its content, so the write never reached the name before the NUL.
    EXPECT_EQ(contents(picked / "victim.png"), (Bytes{'v', 'i', 'c', 't', 'i', 'm'}));
}

TEST_F(FsCommands, AWriteWithoutABodyIsRefusedAndAnEmptyBodyIsWritten) {
    put(picked / "out.webp", "earlier output");
    // With no body the write fails with "missing", and the file keeps all 14 bytes of "earlier
    // output".
    CommandReply r = write_maybe((picked / "out.webp").string(), std::nullopt);
    ASSERT_TRUE(r.is_error());
    EXPECT_THAT(r.error, HasSubstr("missing"));
    EXPECT_EQ(stdfs::file_size(picked / "out.webp"), 14u);
    // An empty body is a real write: it truncates the file to 0 bytes.
    ASSERT_FALSE(write((picked / "out.webp").string(), Bytes{}).is_error());
    EXPECT_EQ(stdfs::file_size(picked / "out.webp"), 0u);
}

TEST_F(FsCommands, NamesThatAreNotUtf8AreListedInAFormThatReadsBack) {
    // Two of these names are not valid UTF-8, and one is valid but shaped like a listed form. Each
    // file holds "bytes of " plus its raw name, so the read back shows which file each listed name
    // reached.
    const std::string raw_names[] = {"caf\xE9.png", "good.png", "real \xEF\xBF\xBD" "E9.png", "\xFF\xFE.png"};
    for (const std::string& name : raw_names) put(picked / "sub" / name, "bytes of " + name);
    CommandReply listed = call("read_dir", {{"path", (picked / "sub").string()}});
    ASSERT_FALSE(listed.is_error()) << listed.error;
    ASSERT_EQ(listed.value.size(), 4u);
    std::set<std::string> read_back;
    for (const Json& entry : listed.value) {
        const std::string name = entry["name"];
        const std::string path = (picked / "sub").string() + "/" + name;
        CommandReply r = call("read_file", {{"path", path}});
        ASSERT_FALSE(r.is_error()) << r.error;
        read_back.insert(std::string(r.bytes.begin(), r.bytes.end()));
        // the same name written back lands on the same file
        ASSERT_FALSE(write(path, Bytes{'x'}).is_error());
    }
    std::set<std::string> expected;
    for (const std::string& name : raw_names) {
        expected.insert("bytes of " + name);
        EXPECT_EQ(contents(picked / "sub" / name), Bytes{'x'});
    }
    EXPECT_EQ(read_back, expected);
    // Still exactly four files, so no write through a listed name created a new file.
    EXPECT_EQ(std::distance(stdfs::directory_iterator(picked / "sub"), stdfs::directory_iterator()), 4);
}

TEST(ListedNames, RoundTripEveryName) {
    // Every name must survive listed_name and decoded_path byte for byte, whether or not it is
    // valid UTF-8.
    for (const std::string& raw : {std::string("plain.png"), std::string("résumé 汉字.jpg"), std::string("caf\xE9.png"),
                                  std::string("\xEF\xBF\xBD"), std::string("\xC3"), std::string("\xED\xA0\x80.png"),
                                  std::string("\xC0\xAF"), std::string("a\xF4\x90\x80\x80")}) {
        const std::string listed = listed_name(raw);
        // The strict error handler throws on invalid UTF-8, so a dump that succeeds shows the
        // listed form is valid UTF-8.
        EXPECT_FALSE(Json(listed).dump(-1, ' ', false, Json::error_handler_t::strict).empty());
        EXPECT_EQ(decoded_path(listed), raw);
    }
    EXPECT_EQ(listed_name("caf\xE9.png"), "caf\xEF\xBF\xBD" "E9.png");
    // A name that is already valid UTF-8 is listed unchanged.
    EXPECT_EQ(listed_name("résumé.png"), "résumé.png");
}

// The window's thread only hands calls over: a read that takes long holds up no other work
// there, and the answers come back to it in the order of the calls.
TEST(FsOffTheMainThread, CallsReturnAtOnceAndAnswerInOrderOnTheMainThread) {
    // mutex guards released, main_queue and ran_on. changed signals both the release of the slow
    // call and each new piece of work for this thread.
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    std::deque<std::function<void()>> main_queue;
    const auto main_thread = std::this_thread::get_id();
    std::vector<std::thread::id> ran_on;
    // Records which thread runs each call. Call 0 blocks on the worker until released, so calls 1
    // to 3 wait behind it in the worker's queue.
    CommandHandler inner = [&](const CommandCall& call, const Respond& respond) {
        {
            std::unique_lock lock(mutex);
            ran_on.push_back(std::this_thread::get_id());
            if (call.args.value("slow", false)) changed.wait(lock, [&] { return released; });
        }
        respond(CommandReply::ok(call.args["n"]));
        return true;
    };
    // to_main appends each answer's work to main_queue, which the loop below drains on this
    // thread.
    CommandHandler handler = off_the_main_thread(inner, is_fs_command, std::make_shared<SerialWorker>(),
                                                 [&](std::function<void()> work) {
                                                     std::lock_guard lock(mutex);
                                                     main_queue.push_back(std::move(work));
                                                     changed.notify_all();
                                                 });
    std::vector<Json> answers;
    // Four calls, alternating write_file and read_file. Each must return true at once, even though
    // call 0 stays blocked until the release below.
    for (int n = 0; n < 4; ++n) {
        CommandCall c;
        c.name = n % 2 ? "read_file" : "write_file";
        c.args = {{"n", n}, {"slow", n == 0}};
        EXPECT_TRUE(handler(c, [&](CommandReply r) {
            EXPECT_EQ(std::this_thread::get_id(), main_thread);
            answers.push_back(r.value);
        }));
    }
    CommandCall other;
    other.name = "remove";
    // "remove" fails is_fs_command, so the wrapper does not claim it and posts nothing.
    EXPECT_FALSE(handler(other, [](CommandReply) {}));
    {
        // The slow call is released only after all four are posted, so each of those calls
        // returned without waiting for the worker.
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    // Waits up to 30 seconds for each piece of work and runs it outside the lock, so the worker
    // can keep queueing answers meanwhile.
    while (answers.size() < 4) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return !main_queue.empty(); }));
            work = std::move(main_queue.front());
            main_queue.pop_front();
        }
        work();
    }
    // The answers arrive in call order, even though call 0 was the slow one.
    EXPECT_EQ(answers, (std::vector<Json>{0, 1, 2, 3}));
    // inner never ran on this thread: every call went to the worker.
    for (const auto& id : ran_on) EXPECT_NE(id, main_thread);
}

}  // namespace
