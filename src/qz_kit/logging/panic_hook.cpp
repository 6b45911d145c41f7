#include "qz_kit/logging/panic_hook.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <typeinfo>

#include <cxxabi.h>
#include <signal.h>
#include <unistd.h>

#include "qz_kit/logging/process_logging.hpp"

namespace qz_kit::logging {

namespace {

constexpr std::chrono::milliseconds kLockBound{100};
constexpr std::chrono::milliseconds kDrainBound{500};
constexpr std::array kFatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The location of an escaped exception or a fault is not known in this build.
constexpr std::string_view kUnknownLocation = "<unknown>";

// The panic handlers replaced once, at set-up.
std::terminate_handler previous_terminate = nullptr;
std::array<struct sigaction, NSIG> previous_actions{};
// std::terminate ends in abort(): the one panic is logged once.
std::atomic_flag panicking = ATOMIC_FLAG_INIT;
alignas(16) std::array<char, 64 * 1024> alternate_stack{};

void log_panic(std::string_view text) {
    auto& system = detail::process_system();
    system.emit_panic("panic: " + panic_report(kUnknownLocation, text), kLockBound);
    system.drain_polling(kDrainBound);
}

std::string demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

std::string terminate_text() {
    const std::exception_ptr current = std::current_exception();
    if (!current) return "terminate called without an active exception";
    const std::type_info* type = abi::__cxa_current_exception_type();
    std::string text = "uncaught exception";
    if (type) text += " of type " + demangled(type->name());
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        text += ": ";
        text += e.what();
    } catch (...) {
    }
    return text;
}

[[noreturn]] void on_terminate() {
    if (!panicking.test_and_set()) log_panic(terminate_text());
    if (previous_terminate) previous_terminate();
    std::abort();
}

void on_fatal_signal(int sig, siginfo_t* info, void*) {
    if (!panicking.test_and_set()) {
        std::string text = "fatal signal ";
        const char* abbrev = sigabbrev_np(sig);
        text += abbrev ? std::string("SIG") + abbrev : std::to_string(sig);
        char detail[48] = "";
        if (info && info->si_code <= 0 && info->si_pid != getpid())
            std::snprintf(detail, sizeof detail, " sent by process %ld", static_cast<long>(info->si_pid));
        else if (info && info->si_code > 0)
            std::snprintf(detail, sizeof detail, " at address %p", info->si_addr);
        text += detail;
        log_panic(text);
    }
    // The previous handler takes over: it runs when this one returns (the signal is blocked
    // until then), or the faulting instruction raises it again.
    sigaction(sig, &previous_actions[static_cast<std::size_t>(sig)], nullptr);
    raise(sig);
}

}  // namespace

std::string panic_report(std::string_view location, std::string_view text) {
    std::string report = "panicked at ";
    report += location;
    if (!text.empty()) {
        report += ":\n";
        report += text;
    }
    return report;
}

void install_panic_hook() {
    previous_terminate = std::set_terminate(on_terminate);

    // A stack overflow on the main thread still gets its line.
    stack_t stack{};
    stack.ss_sp = alternate_stack.data();
    stack.ss_size = alternate_stack.size();
    sigaltstack(&stack, nullptr);

    struct sigaction action{};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kFatalSignals) sigaction(sig, &action, &previous_actions[static_cast<std::size_t>(sig)]);
}

}  // namespace qz_kit::logging
