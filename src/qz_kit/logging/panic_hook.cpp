#include "qz_kit/logging/panic_hook.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>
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

// The signal path may run while this thread holds the allocator's lock (a corrupted heap makes
// free() abort with it held), so it neither allocates nor locks: fixed buffers and write(2).
struct FixedText {
    char data[256];
    std::size_t size = 0;
    void put(std::string_view s) {
        for (char c : s) {
            if (size < sizeof data) data[size++] = c;
        }
    }
    void put_decimal(unsigned long value) {
        char digits[24];
        std::size_t n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0) put(std::string_view(&digits[--n], 1));
    }
    void put_address(const void* address) {
        auto value = reinterpret_cast<std::uintptr_t>(address);
        if (value == 0) return put("(nil)");  // as printf's %p writes it
        char digits[2 * sizeof value];
        std::size_t n = 0;
        for (; value != 0; value >>= 4) digits[n++] = "0123456789abcdef"[value & 15];
        put("0x");
        while (n > 0) put(std::string_view(&digits[--n], 1));
    }
    std::string_view view() const { return {data, size}; }
};

std::string_view signal_name(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
    }
    return {};
}

void on_fatal_signal(int sig, siginfo_t* info, void*) {
    if (!panicking.test_and_set()) {
        FixedText text;
        text.put("panic: panicked at ");
        text.put(kUnknownLocation);
        text.put(":\nfatal signal ");
        if (const auto name = signal_name(sig); !name.empty()) text.put(name);
        else text.put_decimal(static_cast<unsigned long>(sig));
        if (info && info->si_code <= 0 && info->si_pid != getpid()) {
            text.put(" sent by process ");
            text.put_decimal(static_cast<unsigned long>(info->si_pid));
        } else if (info && info->si_code > 0) {
            text.put(" at address ");
            text.put_address(info->si_addr);
        }
        detail::process_system().write_panic_from_signal(text.view(), kDrainBound);
    }
    // The default action ends the process: at once for a raised signal (it is blocked until this
    // handler returns), or when the faulting instruction runs again.
    struct sigaction default_action{};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(sig, &default_action, nullptr);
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
    for (int sig : kFatalSignals) sigaction(sig, &action, nullptr);
}

}  // namespace qz_kit::logging
