#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fs_commands.hpp"
#include "fs_operations.hpp"

namespace stdfs = std::filesystem;
using namespace morwick;
using namespace morwick::fs_facility;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

namespace {

class FsCommands : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        base = stdfs::temp_directory_path() / ("fs-facility-" + std::to_string(rd()));
        picked = base / "picked";
        outside = base / "picked2";
        stdfs::create_directories(picked / "sub");
        stdfs::create_directories(outside);
        scope = std::make_shared<PickedFolders>();
        scope->add(picked.string() + "/");
        handler = make_fs_handler(scope);
    }
    void TearDown() override { stdfs::remove_all(base); }

    CommandReply call(const std::string& name, Json args = Json::object(), Bytes body = {},
                      std::map<std::string, std::string> headers = {}) {
        CommandCall c;
        c.name = name;
        c.args = std::move(args);
        c.body = std::move(body);
        c.headers = std::move(headers);
        c.window_label = "main";
        std::optional<CommandReply> reply;
        EXPECT_TRUE(handler(c, [&](CommandReply r) { reply = std::move(r); })) << name;
        EXPECT_TRUE(reply.has_value());
        return reply.value_or(CommandReply::fail("no reply"));
    }
    CommandReply write(const std::string& path, Bytes body, std::string options = "{}") {
        return call("write_file", Json::object(), std::move(body),
                    {{"path", encode(path)}, {"options", std::move(options)}});
    }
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
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static void put(const stdfs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

    stdfs::path base, picked, outside;
    std::shared_ptr<PickedFolders> scope;
    CommandHandler handler;
};

Bytes every_byte_value() {
    Bytes b;
    for (int round = 0; round < 3; ++round)
        for (int v = 0; v < 256; ++v) b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

TEST_F(FsCommands, ListsEntriesWithTheirKinds) {
    put(picked / "a.PNG", "x");
    stdfs::create_symlink(picked / "a.PNG", picked / "link.png");
    stdfs::create_directory_symlink(picked, picked / "sub" / "loop");
    CommandReply r = call("read_dir", {{"path", picked.string()}});
    ASSERT_FALSE(r.is_error()) << r.error;
    auto entry = [](const char* name, bool dir, bool file, bool link) {
        return Json{{"name", name}, {"isDirectory", dir}, {"isFile", file}, {"isSymlink", link}};
    };
    EXPECT_THAT(r.value, UnorderedElementsAre(entry("a.PNG", false, true, false), entry("sub", true, false, false),
                                              entry("link.png", false, false, true)));
    // a link back to a parent is reported as a link, not a folder to descend into
    CommandReply sub = call("read_dir", {{"path", (picked / "sub").string()}});
    EXPECT_THAT(sub.value, UnorderedElementsAre(entry("loop", false, false, true)));
}

TEST_F(FsCommands, BinaryRoundTripCreatesAndReplaces) {
    const std::string target = (picked / "sub" / "résumé 100%.webp").string();
    EXPECT_FALSE(write(target, {1, 2, 3}).is_error());
    const Bytes bytes = every_byte_value();
    CommandReply w = write(target, bytes);
    ASSERT_FALSE(w.is_error()) << w.error;
    EXPECT_TRUE(w.value.is_null());
    CommandReply r = call("read_file", {{"path", target}});
    ASSERT_EQ(r.kind, CommandReply::Kind::Bytes) << r.error;
    EXPECT_EQ(r.bytes, bytes);
    // no temporary file is left next to the output
    EXPECT_EQ(std::distance(stdfs::directory_iterator(picked / "sub"), stdfs::directory_iterator()), 1);
}

TEST_F(FsCommands, WriteKeepsPermissionBitsOfTheReplacedFile) {
    put(picked / "keep.png", "old");
    stdfs::permissions(picked / "keep.png", stdfs::perms::owner_read | stdfs::perms::owner_write | stdfs::perms::group_read);
    ASSERT_FALSE(write((picked / "keep.png").string(), {9}).is_error());
    EXPECT_EQ(stdfs::status(picked / "keep.png").permissions(),
              stdfs::perms::owner_read | stdfs::perms::owner_write | stdfs::perms::group_read);
}

// The child's file-size limit cuts the write off midway, as a full disk would.
TEST_F(FsCommands, WriteThatFailsMidwayLeavesTheOldFileWhole) {
    const stdfs::path target = picked / "photo.jpg";
    const std::string old(100000, 'o');
    put(target, old);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{50000, 50000};
        setrlimit(RLIMIT_FSIZE, &limit);
        CommandReply r = write(target.string(), Bytes(200000, 'n'));
        _exit(r.is_error() && r.error.find("File too large") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure must carry the system's reason";
    EXPECT_EQ(contents(target), Bytes(old.begin(), old.end()));
    EXPECT_EQ(std::distance(stdfs::directory_iterator(picked), stdfs::directory_iterator()), 2);  // photo.jpg, sub
}

TEST_F(FsCommands, WriteOnThePickedFolderItselfIsRefused) {
    for (const std::string& p : {picked.string(), picked.string() + "/", (picked / "sub" / "..").string()}) {
        CommandReply r = write(p, {1});
        ASSERT_TRUE(r.is_error()) << p;
        EXPECT_THAT(r.error, HasSubstr("forbidden path"));
    }
    EXPECT_TRUE(stdfs::is_directory(picked));
    EXPECT_EQ(std::distance(stdfs::directory_iterator(base), stdfs::directory_iterator()), 2);  // nothing beside it
}

TEST_F(FsCommands, LongNamesAreWrittenToo) {
    const std::string name = std::string(250, 'n') + ".png";
    CommandReply r = write((picked / name).string(), {1, 2});
    ASSERT_FALSE(r.is_error()) << r.error;
    EXPECT_EQ(contents(picked / name), (Bytes{1, 2}));
}

TEST_F(FsCommands, WriteIntoAMissingFolderFailsWithTheReason) {
    CommandReply r = write((picked / "nope" / "a.png").string(), {1});
    ASSERT_TRUE(r.is_error());
    EXPECT_THAT(r.error, HasSubstr("No such file or directory"));
}

struct Refused {
    const char* label;
    std::string (*path)(const stdfs::path& picked, const stdfs::path& outside);
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.label; }

class FsRefusal : public FsCommands, public ::testing::WithParamInterface<Refused> {};

TEST_P(FsRefusal, EveryCommandRefusesPathsOutsideThePickedFolders) {
    put(outside / "secret.png", "secret");
    const std::string path = GetParam().path(picked, outside);
    for (CommandReply r : {call("read_dir", {{"path", path}}), call("read_file", {{"path", path}}),
                           write(path, {6, 6, 6})}) {
        ASSERT_TRUE(r.is_error());
        EXPECT_THAT(r.error, HasSubstr("forbidden path: " + path));
    }
    EXPECT_EQ(contents(outside / "secret.png"), (Bytes{'s', 'e', 'c', 'r', 'e', 't'}));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FsRefusal,
    ::testing::Values(
        Refused{"sibling_with_same_prefix", [](auto&, auto& o) { return (o / "secret.png").string(); }},
        Refused{"dot_dot", [](auto& p, auto&) { return (p / "sub" / ".." / ".." / "picked2" / "secret.png").string(); }},
        Refused{"parent_itself", [](auto& p, auto&) { return (p / "..").string(); }},
        Refused{"relative", [](auto&, auto&) { return std::string("picked/../picked2/secret.png"); }},
        Refused{"empty", [](auto&, auto&) { return std::string(); }},
        Refused{"system_file", [](auto&, auto&) { return std::string("/etc/passwd"); }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(FsCommands, NothingIsAllowedBeforeAFolderIsPicked) {
    handler = make_fs_handler(std::make_shared<PickedFolders>());
    put(picked / "a.png", "a");
    EXPECT_THAT(call("read_file", {{"path", (picked / "a.png").string()}}).error, HasSubstr("forbidden path"));
}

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
    EXPECT_FALSE(stdfs::exists(outside / "new.png"));
    // a link that stays inside is written through
    put(picked / "sub" / "real.png", "old");
    stdfs::create_symlink(picked / "sub" / "real.png", picked / "inside.png");
    ASSERT_FALSE(write((picked / "inside.png").string(), {7}).is_error());
    EXPECT_EQ(contents(picked / "sub" / "real.png"), Bytes{7});
}

TEST_F(FsCommands, MalformedCallsFailWithoutTouchingDisk) {
    EXPECT_THAT(call("read_dir", {{"path", 5}}).error, HasSubstr("`path`"));
    EXPECT_THAT(call("read_file").error, HasSubstr("`path`"));
    EXPECT_THAT(call("write_file", Json::object(), {1}, {{"path", "%zz"}}).error, HasSubstr("`path`"));
    const std::string target = (picked / "a.png").string();
    EXPECT_THAT(write(target, {1}, R"({"append":true})").error, HasSubstr("`options`"));
    EXPECT_FALSE(stdfs::exists(target));
    CommandCall other;
    other.name = "remove";
    other.args = {{"path", target}};
    EXPECT_FALSE(handler(other, [](CommandReply) {}));
}

}  // namespace
