#include "lib/memory/memory_setting.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "base/unique_fd.hpp"

extern char** environ;

namespace morwick::memory_setting {

namespace {

// Pixel buffers of several megabytes come and go with every photo of a run. glibc raises its mmap
// threshold after the first such buffer is freed, so the later ones land in the arenas and stay
// with the process after the run. A fixed threshold keeps each buffer of this size or more mapped
// on its own and unmapped when freed; smaller ones stay in the arenas, where reuse costs nothing.
constexpr int kMmapThreshold = 4 * 1024 * 1024;
// Free memory at the top of an arena goes back beyond this much. Measured on 300-photo runs, a small
// value hands back about 50 MiB more of the web engine's processes after Clear all than 8 MiB did, with
// no run CPU that the runs' own spread could show.
constexpr int kTrimThreshold = 128 * 1024;

// Free memory the arenas may hold before it is handed back; below it the next photos reuse it.
constexpr std::size_t kHeldFreeLimit = 32 * 1024 * 1024;

constexpr std::string_view kMmapVariable = "MALLOC_MMAP_THRESHOLD_";
constexpr std::string_view kTrimVariable = "MALLOC_TRIM_THRESHOLD_";

// Set once in apply_at_start, before any thread runs.
std::atomic<bool> g_applied{false};
std::atomic<bool> g_own_setting{false};
// The environment the user gave, kept in apply_at_start before any thread runs; read-only after.
std::vector<std::string> g_users_environment;
// The lowest resident memory not in use since the last trim, none before it; read and written on
// the main thread only.
std::optional<std::int64_t> g_floor;

bool names(std::string_view entry, std::string_view name) {
    return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
}

// The process's resident memory that no file backs, where the allocator's memory lies: the second
// figure of /proc/self/statm less the third (file pages and shared memory), in pages. The library
// pages the web engine brings in as it goes are not the allocator's growth.
std::optional<std::size_t> resident_bytes() {
    const UniqueFd statm(::open("/proc/self/statm", O_RDONLY | O_CLOEXEC));
    if (!statm.valid()) return std::nullopt;
    char text[128];
    const ssize_t n = ::read(statm.get(), text, sizeof text - 1);
    if (n <= 0) return std::nullopt;
    const char* const begin = text;
    const char* const end = begin + n;
    const char* second = std::find(begin, end, ' ');
    if (second == end) return std::nullopt;
    std::size_t pages = 0;
    std::size_t shared = 0;
    const auto read_pages = std::from_chars(second + 1, end, pages);
    if (read_pages.ec != std::errc{} || read_pages.ptr == end ||
        std::from_chars(read_pages.ptr + 1, end, shared).ec != std::errc{})
        return std::nullopt;
    return (pages > shared ? pages - shared : 0) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Without the resident size, free memory alone decides (there is no floor); a trim of what is
// already handed back costs little.
MemoryLevels levels_now() {
    const struct mallinfo2 info = ::mallinfo2();
    return {info.fordblks, info.uordblks + info.hblkhd, resident_bytes()};
}

}  // namespace

Decision decide(const Lookup& lookup) {
    const bool users = std::ranges::any_of(kUserVariables, [&](std::string_view name) {
        return lookup(std::string(name).c_str()) != nullptr;
    });
    return users ? Decision::users_own : Decision::own_setting;
}

std::vector<std::string> engine_variables() {
    return {std::string(kMmapVariable) + "=" + std::to_string(kMmapThreshold),
            std::string(kTrimVariable) + "=" + std::to_string(kTrimThreshold)};
}

std::vector<std::string> for_started_programs(const char* const* environment, Decision decision) {
    std::vector<std::string> kept;
    for (const char* const* entry = environment; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const bool added = decision == Decision::own_setting && (names(text, kMmapVariable) || names(text, kTrimVariable));
        const bool token = std::ranges::any_of(kStartupTokens, [&](std::string_view name) { return names(text, name); });
        if (!added && !token) kept.emplace_back(text);
    }
    return kept;
}

void apply_at_start() {
    if (g_applied.exchange(true)) return;
    const Decision decision = decide([](const char* name) { return std::getenv(name); });
    if (decision == Decision::own_setting) {
        ::mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
        ::mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
        for (const auto& entry : engine_variables()) {
            const auto equals = entry.find('=');
            ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
        }
        g_own_setting = true;
    }
    // Kept now: the web engine sets variables of its own later (for its graphics drivers).
    g_users_environment = for_started_programs(environ, decision);
}

bool own_setting_in_place() { return g_own_setting; }

std::optional<std::int64_t> resident_not_in_use(MemoryLevels levels) {
    if (!levels.resident) return std::nullopt;
    return static_cast<std::int64_t>(*levels.resident) - static_cast<std::int64_t>(levels.in_use);
}

bool worth_trimming(MemoryLevels now, std::optional<std::int64_t> floor) {
    if (now.free <= kHeldFreeLimit) return false;
    const auto level = resident_not_in_use(now);
    return !level || !floor || *level - *floor > static_cast<std::int64_t>(kHeldFreeLimit);
}

void release_free_memory() {
    if (!g_own_setting) return;
    const MemoryLevels now = levels_now();
    if (const auto level = resident_not_in_use(now); level && g_floor) g_floor = std::min(*g_floor, *level);
    if (!worth_trimming(now, g_floor)) return;
    ::malloc_trim(0);
    g_floor = resident_not_in_use(levels_now());
}

Environment::Environment(std::vector<std::string> entries) : entries_(std::move(entries)) {
    pointers_.reserve(entries_.size() + 1);
    for (auto& entry : entries_) pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
}

Environment environment_for_started_programs() {
    if (g_applied) return Environment(g_users_environment);
    return Environment(for_started_programs(environ, Decision::users_own));
}

}  // namespace morwick::memory_setting
