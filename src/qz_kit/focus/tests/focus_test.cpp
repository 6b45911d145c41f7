/*
 * Tests focus_main_window and on_second_instance against Recorder, a fake that serves as both the
 * app and its window and records each call as a string. all_steps builds the full expected call
 * list, so each test compares the whole ordered sequence at once. Steps named in `failing` return
 * an error but are still recorded, which lets a test check that the later steps still run. The
 * last test points logging at a temporary folder, drains it, and reads back every file to find the
 * warning line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "qz_kit/focus/focus.hpp"
#include "qz_kit/logging/logging.hpp"
#include "test_support/temp_folder.hpp"

namespace qz_kit::focus {
namespace {

using morwick::Result;

// Records every operation in the order asked; fails the ones named in `failing`.
struct Recorder : FocusWindow, FocusApp {
    std::vector<std::string> steps;
    std::vector<std::string> failing;
    bool has_window = true;
    bool on_top = false;

    // The step is recorded before the result is chosen, so a refused step still appears in
    // `steps`. Refusal is decided by exact string match against `failing`.
    Result<void> done(std::string step) {
        const bool fails = std::find(failing.begin(), failing.end(), step) != failing.end();
        steps.push_back(std::move(step));
        if (fails) return morwick::error("refused");
        return {};
    }

    Result<bool> is_always_on_top() override {
        // The query goes through done like any other step. When it is refused, on_top is never
        // returned and the caller gets an error instead.
        if (done("is_always_on_top").ok()) return on_top;
        return morwick::error("refused");
    }
    Result<void> show() override { return done("show"); }
    Result<void> unminimize() override { return done("unminimize"); }
    Result<void> set_focus() override { return done("set_focus"); }
    Result<void> raise_native() override { return done("raise_native"); }
    // The argument is folded into the step name, so the expected list can tell setting apart from
    // clearing.
    Result<void> set_always_on_top(bool on) override { return done(on ? "on_top(true)" : "on_top(false)"); }
    Result<void> set_skip_taskbar(bool skip) override { return done(skip ? "skip(true)" : "skip(false)"); }

    // Returning `this` makes the same object stand for the window, so window calls and app calls
    // land in one ordered list. With has_window false the caller gets nullptr.
    FocusWindow* window(std::string_view label) override {
        steps.push_back("window(" + std::string(label) + ")");
        return has_window ? this : nullptr;
    }
    Result<void> allow_any_foreground() override { return done("allow_any_foreground"); }
};

// The last on-top step restores the queried state. For example, restore_on_top true expects
// on_top(true) twice: once in the middle of the sequence and once at the end.
std::vector<std::string> all_steps(bool restore_on_top) {
    return {"window(main)", "is_always_on_top", "show", "unminimize", "allow_any_foreground", "set_focus",
            "raise_native", "on_top(true)", "set_focus", restore_on_top ? "on_top(true)" : "on_top(false)",
            "skip(true)", "skip(false)"};
}

TEST(FocusMainWindow, RunsEveryStepInOrderAndRestoresAlwaysOnTop) {
    struct Case {
        bool on_top;
        std::vector<std::string> failing;
        bool restored_on_top;
    };
    // In the third case the query is refused, so the expected restore is on_top(false) even though
    // on_top is true. In the fourth case every mutating step is refused but the query succeeds, so
    // the full list is still expected, with true restored.
    const std::vector<Case> cases = {
        {false, {}, false},
        {true, {}, true},
        // A failed query counts as "not on top".
        {true, {"is_always_on_top"}, false},
        // Every step fails: the ones after it still run.
        {true,
         {"show", "unminimize", "allow_any_foreground", "set_focus", "raise_native", "on_top(true)", "skip(true)"},
         true},
    };
    for (const auto& c : cases) {
        Recorder r;
        r.on_top = c.on_top;
        r.failing = c.failing;
        focus_main_window(r);
        EXPECT_EQ(r.steps, all_steps(c.restored_on_top)) << "on_top=" << c.on_top << " failing=" << c.failing.size();
    }
}

TEST(FocusMainWindow, SecondInstanceIgnoresItsArguments) {
    Recorder with_args;
    // Arguments containing slashes and '|' must give the same steps as an empty argument list and
    // an empty folder text.
    on_second_instance(with_args, {"/usr/bin/morwick", "/tmp/a.png", "b|c"}, "/home/u|x");
    Recorder without;
    on_second_instance(without, {}, "");
    EXPECT_EQ(with_args.steps, all_steps(false));
    EXPECT_EQ(with_args.steps, without.steps);
}

// Joins every file of the folder in directory order, so the search below does not depend on the
// day file's name.
std::string folder_text(const std::filesystem::path& folder) {
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        all += s.str();
    }
    return all;
}

TEST(FocusMainWindow, MissingWindowWritesOneWarnLineAndTouchesNothing) {
    const morwick::testing::TempFolder temp("qzfocus");
    const std::filesystem::path& folder = temp.path();
    // The focus category starts with the morwick_desktop_lib prefix admitted at info, so its
    // warning passes this filter.
    logging::init_logging(folder, "morwick_desktop_lib=info,frontend=info", "0.0.0");

    Recorder r;
    r.has_window = false;
    focus_main_window(r);
    // Called before the folder is read, so the queued warning is expected to be in the file by
    // then.
    logging::drain_logs();

    // Only the lookup is recorded: no window or app call follows a missing window.
    EXPECT_EQ(r.steps, std::vector<std::string>{"window(main)"});
    const std::string text = folder_text(folder);
    EXPECT_NE(text.find(" WARN morwick_desktop_lib::focus: focus: window `main` not found\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace qz_kit::focus
