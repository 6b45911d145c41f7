/*
 * Tests how CommandBridge handles command calls that carry a body. A Fixture wires a real
 * CommandRouter, ReplyStore and NativeDialogs to a FakePage, which records each script the bridge
 * runs and holds the completion callbacks until the test answers them. Calls enter through post as
 * JSON text, and the test collects the handled calls and the bridge's JSON answers. The cases
 * cover slicing, refusals, empty bodies, memory use, failed slices, page loss, the watchdog and
 * session echoing.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "lib/permissions/permissions.hpp"
#include "shell/command_bridge.hpp"

namespace morwick::shell {
namespace {

// The router in the Fixture is built with this key; a call carrying any other key is refused.
constexpr const char* key = "rE3=fxQv0a[7w&kZ+b.P";
constexpr const char* origin = "morwick://localhost";

// Statics keep argc and argv alive while Qt references them, and no second application is made
// when one already exists.
void ensure_app() {
    static int argc = 1;
    static char name[] = "command_bridge_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

struct Pull {
    QString script;
    std::function<void(const QVariant&)> done;
};

// A page that holds one body and answers take calls when told to.
struct FakePage {
    Bytes body;
    std::vector<Pull> waiting;
    std::vector<QString> scripts;
    std::size_t most_in_flight = 0;

    // Each script is recorded and its callback held, while the largest number pending at once is
    // tracked.
    void run(const QString& script, std::function<void(const QVariant&)> done) {
        scripts.push_back(script);
        waiting.push_back({script, std::move(done)});
        most_in_flight = std::max(most_in_flight, waiting.size());
    }
    QVariant slice_for(const QString& script) const {
        // For `__MORWICK_TAKE__(id,offset,length)` it answers the bytes from offset, cut at the
        // body's end. Example: a 3670019-byte body, offset 3145728 and length 1048576 gives 524291
        // bytes. A script that does not match gets a null QVariant.
        static const QRegularExpression call(R"(^__MORWICK_TAKE__\((\d+),(\d+),(\d+)\)$)");
        const auto m = call.match(script);
        if (!m.hasMatch()) return {};
        const auto offset = m.captured(2).toULongLong();
        const auto length = std::min<qulonglong>(m.captured(3).toULongLong(), body.size() - offset);
        return QByteArray(reinterpret_cast<const char*>(body.data() + offset), static_cast<qsizetype>(length));
    }
    // Answers the waiting take calls, the last asked first.
    void answer_all() {
        // Answering the last request first means a body that arrives whole shows the slices were
        // placed by their offsets.
        while (!waiting.empty()) {
            Pull p = std::move(waiting.back());
            waiting.pop_back();
            p.done(slice_for(p.script));
        }
    }
};

struct Fixture {
    permissions::AllowedCommands allowed = permissions::main_allowed_commands();
    CommandRouter router{key, allowed, origin};
    ReplyStore replies;
    FakePage page;
    std::string page_origin = origin;
    std::vector<CommandCall> handled;
    std::vector<Json> answers;
    NativeDialogs dialogs;
    std::unique_ptr<CommandBridge> bridge;

    explicit Fixture(BodyWatchdog watchdog = {}) {
        ensure_app();
        // The handler answers ok with the body's size, so an answer's "value" carries the received
        // length.
        router.set_handler([this](const CommandCall& call, const Respond& respond) {
            handled.push_back(call);
            respond(CommandReply::ok(static_cast<std::uint64_t>(call.body.size())));
            return true;
        });
        bridge = std::make_unique<CommandBridge>(
            router, replies, "main", [this] { return page_origin; },
            [this](const QString& s, std::function<void(const QVariant&)> done) { page.run(s, std::move(done)); },
            dialogs, watchdog);
        QObject::connect(bridge.get(), &CommandBridge::message, [this](const QString& text) {
            answers.push_back(Json::parse(text.toStdString()));
        });
    }
    // Each call is debug_log, with bodyId equal to the call id.
    void post(const std::string& call_key, std::uint64_t id, std::uint64_t length) {
        const Json call = {{"id", id}, {"key", call_key}, {"cmd", "debug_log"}, {"args", Json::object()},
                           {"headers", Json::object()}, {"bodyId", id}, {"bodyLength", length}};
        bridge->post(QString::fromStdString(call.dump()));
    }
};

Bytes pattern(std::size_t n) {
    Bytes b(n);
    // A pattern that varies with position, so a missing or misplaced slice changes the body.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    return b;
}

TEST(CommandBridgeBody, IsTakenInSlicesAtMostThreeAtATimeAndArrivesWhole) {
    Fixture f;
    // 3 MiB + 512 KiB + 3 bytes needs four 1 MiB slices. Three are asked for at once, and the
    // fourth only after one of them is answered.
    f.page.body = pattern(3 * 1024 * 1024 + 512 * 1024 + 3);
    f.post(key, 7, f.page.body.size());
    ASSERT_EQ(f.page.waiting.size(), 3u);
    EXPECT_EQ(f.page.scripts[0], "__MORWICK_TAKE__(7,0,1048576)");
    while (!f.page.waiting.empty()) f.page.answer_all();
    EXPECT_EQ(f.page.scripts.size(), 4u);
    EXPECT_EQ(f.page.most_in_flight, 3u);
    ASSERT_EQ(f.handled.size(), 1u);
    EXPECT_EQ(f.handled[0].body, f.page.body);
    ASSERT_EQ(f.answers.size(), 1u);
    EXPECT_EQ(f.answers[0]["id"], 7);
    EXPECT_EQ(f.answers[0]["ok"], true);
}

TEST(CommandBridgeBody, OfARefusedCallIsNeverTaken) {
    Fixture f;
    f.page.body = pattern(100);
    // This call fails the key check. The next one has the right key, but its page origin is not
    // the asset origin, so the ACL refuses debug_log.
    f.post("wrong key", 1, 100);
    f.page_origin = "https://example.com";
    f.post(key, 2, 100);
    EXPECT_TRUE(f.page.scripts.empty());
    EXPECT_TRUE(f.handled.empty());
    ASSERT_EQ(f.answers.size(), 2u);
    EXPECT_EQ(f.answers[0]["error"], "Invalid invoke key");
    EXPECT_EQ(f.answers[1]["error"], "Command debug_log not allowed by ACL");
}

TEST(CommandBridgeBody, ThatIsEmptyNeedsNoTaking) {
    Fixture f;
    // A zero length is handled at once without any take script.
    f.post(key, 3, 0);
    EXPECT_TRUE(f.page.scripts.empty());
    ASSERT_EQ(f.handled.size(), 1u);
    EXPECT_TRUE(f.handled[0].body.empty());
}

// The first call declares a zero-length body and the second declares none; has_body keeps them
// apart.
TEST(CommandBridgeBody, IsKnownApartFromNoBodyEvenWhenEmpty) {
    Fixture f;
    f.post(key, 3, 0);
    f.bridge->post(QString::fromStdString(
        Json({{"id", 4}, {"key", key}, {"cmd", "debug_log"}, {"args", Json::object()}}).dump()));
    ASSERT_EQ(f.handled.size(), 2u);
    EXPECT_TRUE(f.handled[0].has_body);
    EXPECT_FALSE(f.handled[1].has_body);
}

// Resident memory of this process, in bytes.
std::uint64_t resident_bytes() {
    // The second field of statm is the count of resident pages, multiplied below by the page size.
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

TEST(CommandBridgeBody, OfADeclaredLengthReservesNothingBeforeItsBytesArrive) {
    Fixture f;
    const std::uint64_t before = resident_bytes();
    f.post(key, 8, std::uint64_t{1} << 30);  // the largest allowed, from a page that never sends it
    EXPECT_EQ(f.page.waiting.size(), 3u);
    // std::min turns a shrinking resident size into 0 instead of letting the unsigned subtraction
    // wrap; staying under 64 MiB shows no gigabyte buffer was made in advance.
    EXPECT_LT(resident_bytes() - std::min(before, resident_bytes()), std::uint64_t{64} << 20);
    // One byte over the largest allowed length is refused before any take.
    f.post(key, 9, (std::uint64_t{1} << 30) + 1);
    ASSERT_EQ(f.answers.size(), 1u);
    EXPECT_EQ(f.answers[0]["error"], "body too large for command debug_log");
}

TEST(CommandBridgeBody, ThatFailsToArriveFailsTheCallOnce) {
    Fixture f;
    // 2 MiB + 1 byte needs three slices. After the first fails, the call fails once, and no
    // request is repeated.
    f.page.body = pattern(2 * 1024 * 1024 + 1);
    f.post(key, 4, f.page.body.size());
    ASSERT_EQ(f.page.waiting.size(), 3u);
    f.page.waiting[0].done(QVariant());  // the page threw
    f.page.waiting[1].done(f.page.slice_for(f.page.waiting[1].script));
    f.page.waiting[2].done(f.page.slice_for(f.page.waiting[2].script));
    EXPECT_TRUE(f.handled.empty());
    ASSERT_EQ(f.answers.size(), 1u);
    EXPECT_EQ(f.answers[0]["ok"], false);
    EXPECT_EQ(f.page.scripts.size(), 3u);
}

TEST(CommandBridgeBody, OfAPageThatGoesAwayFailsItsCall) {
    Fixture f;
    f.page.body = pattern(5 * 1024 * 1024);
    f.post(key, 5, f.page.body.size());
    // Abandoning answers the pending call as failed at once; slices that arrive afterwards are
    // ignored.
    f.bridge->abandon_bodies("the page was reloaded");
    ASSERT_EQ(f.answers.size(), 1u);
    EXPECT_EQ(f.answers[0]["id"], 5);
    EXPECT_EQ(f.answers[0]["ok"], false);
    f.page.answer_all();  // late slices change nothing
    EXPECT_TRUE(f.handled.empty());
    EXPECT_EQ(f.answers.size(), 1u);
    EXPECT_EQ(f.page.scripts.size(), 3u);
}

// Runs the event loop (and so the watchdog) for `span`.
void run_events_for(std::chrono::milliseconds span) {
    // Events are processed for at most 5 ms per round until the span has passed.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < span.count()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A page that stops sending fails its call after the watchdog's limit; while a native dialog is
// open (the save dialog holds the web engine) the watchdog's clock stands, however long it stays.
TEST(CommandBridgeBody, ThatStandsStillFailsAfterTheLimitUnlessANativeDialogIsOpen) {
    struct Case {
        const char* name;
        bool dialog_open;
    };
    // 10 ms times 5 gives the 50 ms limit that the 300 ms run below passes six times.
    constexpr BodyWatchdog quick{std::chrono::milliseconds(10), 5};
    for (const Case c : {Case{"no dialog", false}, Case{"dialog open", true}}) {
        Fixture f(quick);
        f.page.body = pattern(2 * 1024 * 1024 + 1);
        f.post(key, 11, f.page.body.size());
        {
            // The Open guard marks a native dialog as open until the end of this scope, so the
            // dialog is closed again before the checks.
            std::optional<NativeDialogs::Open> open;
            if (c.dialog_open) open.emplace(f.dialogs.opened());
            run_events_for(std::chrono::milliseconds(300));  // six times the limit
        }
        if (!c.dialog_open) {
            ASSERT_EQ(f.answers.size(), 1u) << c.name;
            EXPECT_EQ(f.answers[0]["error"], "failed to take the body of command debug_log: the page stopped answering");
            continue;
        }
        EXPECT_TRUE(f.answers.empty()) << c.name;
        while (!f.page.waiting.empty()) f.page.answer_all();
        ASSERT_EQ(f.answers.size(), 1u) << c.name;
        EXPECT_EQ(f.answers[0]["ok"], true) << c.name;
        EXPECT_EQ(f.handled.at(0).body, f.page.body) << c.name;
    }
}

TEST(CommandBridgeBody, WithANonIntegerLengthIsRefused) {
    Fixture f;
    f.bridge->post(QString::fromStdString(
        Json({{"id", 6}, {"key", key}, {"cmd", "debug_log"}, {"bodyId", 6}, {"bodyLength", "1e9"}}).dump()));
    EXPECT_TRUE(f.page.scripts.empty());
    ASSERT_EQ(f.answers.size(), 1u);
    EXPECT_EQ(f.answers[0]["error"], "invalid body for command debug_log");
}

TEST(CommandBridgeAnswer, NamesTheSessionOfItsCallSoAReloadedPageCanTellItsOwn) {
    struct Case {
        Json session;
        Json expected;  // null: the answer names none
    };
    // Only a lowercase hex session is named back: the 32- and 16-character forms pass, while upper
    // case, four characters, stray quotes, a number and absence do not.
    const Case cases[] = {
        {"0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef"},
        {"0123456789ABCDEF", nullptr},  // not lower-case hex
        {"0123", nullptr},              // too short
        {"0123456789abcdef\"}", nullptr},
        {42, nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases) {
        Fixture f;
        Json call = {{"id", 9}, {"key", key}, {"cmd", "debug_log"}, {"args", Json::object()}};
        if (!c.session.is_null()) call["session"] = c.session;
        f.bridge->post(QString::fromStdString(call.dump()));
        // a refused call answers too, and names the session the same way
        call["key"] = "wrong";
        f.bridge->post(QString::fromStdString(call.dump()));
        ASSERT_EQ(f.answers.size(), 2u) << c.session;
        // value() answers null for an answer without a session, which matches the null
        // expectations.
        for (const auto& answer : f.answers) EXPECT_EQ(answer.value("session", Json()), c.expected) << c.session;
    }
}

TEST(CommandBridgeAnswer, OfABodyCallNamesItsSessionAfterTheBodyArrives) {
    Fixture f;
    f.page.body = pattern(1500);
    const Json call = {{"id", 3}, {"session", "feedfacefeedface"}, {"key", key}, {"cmd", "debug_log"},
                       {"args", Json::object()}, {"bodyId", 3}, {"bodyLength", 1500}};
    f.bridge->post(QString::fromStdString(call.dump()));
    // A 1500-byte body fits in one slice, so a single answer_all completes the call.
    f.page.answer_all();
    ASSERT_EQ(f.answers.size(), 1u);
    EXPECT_EQ(f.answers[0]["session"], "feedfacefeedface");
    EXPECT_EQ(f.answers[0]["value"], 1500);
}

}  // namespace
}  // namespace morwick::shell
