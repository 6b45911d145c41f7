/*
 * Tests the hand-over pieces without a running application. It covers the text encoding and
 * decoding, the incremental frame reader, and the file lock both inside one process and across a
 * killed child. It checks the runtime-folder choice under different XDG_RUNTIME_DIR and TMPDIR
 * settings. It also runs send_handover against a FakeInstance that listens on a real Unix socket
 * in a helper thread. The folder tests change the process environment and unset those variables
 * again at their end.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "handover.hpp"
#include "handover_client.hpp"
#include "instance_lock.hpp"
#include "test_support/temp_folder.hpp"

namespace morwick::shell::single_instance {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using morwick::testing::TempFolder;

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(HandoverText, EncodesDirectoryAndArgumentsJoinedWithBarsAndOneNul) {
    // The working directory comes first, then each argument, joined by bars, with one trailing
    // NUL: 7 + 1 + 16 + 1 + 7 + 1 + 1 + 1 = 35 bytes.
    EXPECT_EQ(encode_handover_text("/home/u", {"/usr/bin/morwick", "a b.png", "c"}),
              bytes(std::string_view("/home/u|/usr/bin/morwick|a b.png|c\0", 35)));
    // Text that is not UTF-8 goes as empty text, keeping its place.
    EXPECT_EQ(encode_handover_text("/bad\xFF", {"p", "\xC3"}), bytes(std::string_view("|p|\0", 4)));
}

TEST(HandoverText, DecodesAtEveryBarUpToTheNul) {
    struct Case {
        std::string_view wire;
        std::string directory;
        std::vector<std::string> arguments;
    };
    // Each wire text is given with an explicit length, so embedded NULs and the bytes after them
    // stay part of the input.
    const std::vector<Case> cases = {
        {std::string_view("/home/u|/usr/bin/morwick|x.png\0ignored", 38), "/home/u", {"/usr/bin/morwick", "x.png"}},
        // A "|" inside the working directory splits it into more arguments.
        {std::string_view("/a|b|prog\0", 10), "/a", {"b", "prog"}},
        // No NUL: the whole data is the text.
        {"/d|p", "/d", {"p"}},
        {std::string_view("\0", 1), "", {}},
        // Invalid UTF-8 is replaced, never dropped.
        {std::string_view("/x\xFF|p\0", 6), "/x\xEF\xBF\xBD", {"p"}},
    };
    for (const auto& c : cases) {
        const Handover h = decode_handover_text(bytes(c.wire));
        EXPECT_EQ(h.working_directory, c.directory);
        EXPECT_EQ(h.arguments, c.arguments);
    }
}

TEST(FrameReader, CollectsAFrameFromChunksAndRefusesOversizedOnes) {
    const Bytes frame = encode_frame(kHandoverKind, encode_handover_text("/w", {"p"}));
    FrameReader reader;
    const std::string wire(frame.begin(), frame.end());
    // Feeds one byte at a time; every byte but the last must leave the reader waiting for more.
    for (std::size_t i = 0; i + 1 < wire.size(); ++i)
        ASSERT_EQ(reader.feed(wire.substr(i, 1)), FrameReader::State::NeedMore) << i;
    EXPECT_EQ(reader.feed(wire.substr(wire.size() - 1)), FrameReader::State::Complete);
    EXPECT_EQ(reader.kind(), kHandoverKind);
    EXPECT_EQ(decode_handover_text(reader.data()).arguments, std::vector<std::string>{"p"});

    Bytes huge = encode_frame(7, {});
    // Overwrites four bytes of an empty frame, so that on one feed of the whole buffer the reader
    // must refuse it as TooLarge.
    huge[4] = 0xFF, huge[5] = 0xFF, huge[6] = 0xFF, huge[7] = 0x7F;
    FrameReader refusing;
    EXPECT_EQ(refusing.feed(std::string(huge.begin(), huge.end())), FrameReader::State::TooLarge);
}

TEST(InstanceLock, OneHolderAtATimeAndFreedWithItsHolder) {
    TempFolder dir;
    // Only the file names are checked here; the folder is the test's own, not one returned by
    // runtime_folder.
    const auto names = instance_names(dir.path(), "com.example.app");
    EXPECT_EQ(names.lock.filename(), "com.example.app-sim");
    EXPECT_EQ(names.channel.filename(), "com.example.app-siw");
    {
        auto first = InstanceLock::acquire(names.lock);
        ASSERT_TRUE(first.ok()) << first.error();
        EXPECT_EQ(first->outcome(), InstanceLock::Outcome::Acquired);
        EXPECT_EQ(fs::status(names.lock).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        // flock conflicts between separate opens of one file even inside one process, so a second
        // acquire here behaves as a second start would.
        auto second = InstanceLock::acquire(names.lock);
        ASSERT_TRUE(second.ok());
        EXPECT_EQ(second->outcome(), InstanceLock::Outcome::HeldElsewhere);
    }
    // Both locks were destroyed at the end of the block, so the holder's descriptor is gone and
    // this acquire gets the lock.
    auto after = InstanceLock::acquire(names.lock);
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(after->outcome(), InstanceLock::Outcome::Acquired);
}

TEST(InstanceLock, ProcessKilledWhileHoldingLeavesNoLock) {
    TempFolder dir;
    const auto lock = dir.path() / "id-sim";
    // The pipe tells the parent when the child holds the lock, so the parent never checks too
    // early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        auto held = InstanceLock::acquire(lock);
        const char c = held.ok() && held->outcome() == InstanceLock::Outcome::Acquired ? 'y' : 'n';
        [[maybe_unused]] auto w = ::write(ready[1], &c, 1);
        // The child never returns into the test body; it waits until SIGKILL ends it.
        for (;;) ::pause();
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    // The lock object from this acquire is destroyed at once and takes nothing from the child.
    EXPECT_EQ(InstanceLock::acquire(lock)->outcome(), InstanceLock::Outcome::HeldElsewhere);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // After waitpid the child has ended, and the kernel has dropped its lock along with it.
    EXPECT_EQ(InstanceLock::acquire(lock)->outcome(), InstanceLock::Outcome::Acquired);
}

TEST(RuntimeFolder, UsesXdgRuntimeDirElseAPrivateFolderOfItsOwn) {
    TempFolder dir;
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    // With XDG_RUNTIME_DIR naming the test's folder, that folder is returned unchanged.
    EXPECT_EQ(*runtime_folder("id"), dir.path());

    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    // std::filesystem::temp_directory_path reads TMPDIR, so the folder of our own is made inside
    // the test's folder.
    const auto own = runtime_folder("id");
    ASSERT_TRUE(own.ok()) << own.error();
    EXPECT_EQ(own->parent_path(), dir.path());
    EXPECT_EQ(fs::status(*own).permissions() & fs::perms::all, fs::perms::owner_all);
    // A folder others may enter is refused rather than used.
    fs::permissions(*own, fs::perms::all);
    // The folder was just opened to everyone, so the next call finds group and other bits set and
    // fails.
    EXPECT_FALSE(runtime_folder("id").ok());
    ::unsetenv("TMPDIR");
}

TEST(RuntimeFolder, AnXdgRuntimeDirOthersCouldUseIsPassedOverForTheOwnFolder) {
    TempFolder dir;
    const fs::path private_one = dir / "private";
    fs::create_directory(private_one);
    fs::permissions(private_one, fs::perms::owner_all);
    struct Unsafe {
        const char* name;
        std::function<fs::path()> make;
    };
    // Each case makes an XDG_RUNTIME_DIR that private_folder rejects: one open to all, one
    // readable by the group, a link that lstat does not see as a directory, and a plain file.
    const std::vector<Unsafe> cases = {
        {"open to everyone", [&] {
             fs::create_directory(dir / "open");
             fs::permissions(dir / "open", fs::perms::all);
             return dir / "open";
         }},
        {"readable by the group", [&] {
             fs::create_directory(dir / "group");
             fs::permissions(dir / "group", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
             return dir / "group";
         }},
        {"a link to a private folder", [&] {
             fs::create_directory_symlink(private_one, dir / "link");
             return dir / "link";
         }},
        {"a file", [&] {
             std::ofstream(dir / "file") << "";
             return dir / "file";
         }},
    };
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    for (const auto& c : cases) {
        const fs::path unsafe = c.make();
        ::setenv("XDG_RUNTIME_DIR", unsafe.c_str(), 1);
        const auto folder = runtime_folder("id");
        // The first case makes <dir>/id-runtime-<uid>; later cases find it already there and still
        // private, and reuse it.
        ASSERT_TRUE(folder.ok()) << c.name << ": " << folder.error();
        EXPECT_EQ(folder->parent_path(), dir.path()) << c.name;
        EXPECT_NE(*folder, unsafe) << c.name;
    }
    ::setenv("XDG_RUNTIME_DIR", private_one.c_str(), 1);
    // A folder owned by the user with mode 0700 is taken as given.
    EXPECT_EQ(*runtime_folder("id"), private_one);
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("TMPDIR");
}

// A folder whose channels' paths fit a socket's address: under the temporary folder, or under /tmp
// where the temporary folder's path is too long for one.
TempFolder channel_folder() {
    const fs::path temp = fs::temp_directory_path();
    // The folder as made, with the longest channel name these tests give.
    const std::size_t longest = (temp / "channels-XXXXXX" / "other-siw").native().size();
    // sun_path must hold the whole name and its terminating NUL, hence the strict less-than.
    if (longest < sizeof(sockaddr_un::sun_path)) return TempFolder("channels", temp);
    return TempFolder("channels", "/tmp");
}

// A listening socket that answers one frame with `answer` (nothing when 0).
struct FakeInstance {
    int listener = -1;
    std::thread thread;
    Bytes received;

    // Binds and listens before the thread starts, so a sender can connect as soon as the
    // constructor returns. The thread accepts once, reads one frame and answers.
    FakeInstance(const fs::path& path, std::uint8_t answer) {
        listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.native().size() >= sizeof(address.sun_path)) {
            ADD_FAILURE() << "a socket's address cannot hold " << path;
            return;
        }
        std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(::listen(listener, 1), 0);
        thread = std::thread([this, answer] {
            const int peer = ::accept(listener, nullptr, nullptr);
            FrameReader reader;
            char buffer[256];
            // The loop feeds an empty chunk to ask the reader's state without adding data, so it
            // stops once a frame is complete.
            while (reader.feed({}) == FrameReader::State::NeedMore) {
                const ssize_t n = ::recv(peer, buffer, sizeof(buffer), 0);
                if (n <= 0) break;
                reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
            }
            received = reader.data();
            // An answer of 0 sends nothing, so the sender waits in vain and has to time out.
            if (answer != 0) [[maybe_unused]] auto w = ::send(peer, &answer, 1, 0);
            ::close(peer);
        });
    }
    ~FakeInstance() {
        // The thread is joined first, because it still uses listener and received.
        if (thread.joinable()) thread.join();
        ::close(listener);
    }
};

TEST(SendHandover, DeliversTheFrameAndWaitsForTheAnswer) {
    const TempFolder dir = channel_folder();
    const auto channel = dir.path() / "id-siw";
    const Bytes text = encode_handover_text("/w", {"p", "f.png"});
    {
        FakeInstance instance(channel, kHandledByte);
        const auto sent = send_handover(channel, encode_frame(kHandoverKind, text));
        EXPECT_TRUE(sent.ok()) << sent.error();
    }
    {
        FakeInstance silent(dir.path() / "other-siw", 0);
        // With no answer byte the send fails after its 200 ms wait, yet the frame's text still
        // arrived whole.
        EXPECT_FALSE(send_handover(dir.path() / "other-siw", encode_frame(kHandoverKind, text), {200ms, 200ms}).ok());
        EXPECT_EQ(silent.received, text);
    }
}

TEST(SendHandover, GivesUpOnAChannelNobodyListensOn) {
    const TempFolder dir = channel_folder();
    const auto started = std::chrono::steady_clock::now();
    // No socket exists at this path. Retries are bounded by the 150 ms connect timeout, and the
    // test checks that the whole call ends within 2 s.
    EXPECT_FALSE(send_handover(dir.path() / "none-siw", encode_frame(kHandoverKind, {}), {150ms, 150ms}).ok());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

}  // namespace
}  // namespace morwick::shell::single_instance
