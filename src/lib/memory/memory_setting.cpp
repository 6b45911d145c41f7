#include "lib/memory/memory_setting.hpp"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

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
// What the arenas held free right after the last trim; read and written on the main thread only.
std::size_t g_free_after_last_trim = 0;

bool names(std::string_view entry, std::string_view name) {
    return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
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

std::vector<std::string> without_added(const char* const* environment, Decision decision) {
    std::vector<std::string> kept;
    for (const char* const* entry = environment; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const bool added = decision == Decision::own_setting && (names(text, kMmapVariable) || names(text, kTrimVariable));
        if (!added) kept.emplace_back(text);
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
    g_users_environment = without_added(environ, decision);
}

bool own_setting_in_place() { return g_own_setting; }

bool worth_trimming(std::size_t free_now, std::size_t free_after_last_trim) {
    return free_now > free_after_last_trim && free_now - free_after_last_trim > kHeldFreeLimit;
}

void release_free_memory() {
    if (!g_own_setting || !worth_trimming(::mallinfo2().fordblks, g_free_after_last_trim)) return;
    ::malloc_trim(0);
    g_free_after_last_trim = ::mallinfo2().fordblks;
}

Environment::Environment(std::vector<std::string> entries) : entries_(std::move(entries)) {
    pointers_.reserve(entries_.size() + 1);
    for (auto& entry : entries_) pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
}

Environment environment_for_started_programs() {
    if (g_applied) return Environment(g_users_environment);
    return Environment(without_added(environ, Decision::users_own));
}

}  // namespace morwick::memory_setting
