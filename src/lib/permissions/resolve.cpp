/*
 * Resolves a capability against the manifests. Each named entry is split into a facility and an
 * identifier, and Expander walks permissions and sets down to plain permissions. resolve then
 * turns those into command grants and global scope entries, and every grant carries the same
 * window and webview patterns compiled from the capability. Problems never abort resolution; they
 * are collected as text in Resolution::errors and whatever does resolve is still recorded, so
 * callers must check errors before trusting the table.
 */
#include "lib/permissions/resolve.hpp"

#include <algorithm>
#include <utility>

namespace morwick::permissions {

namespace {

struct Name {
    std::string facility;
    std::string identifier;
};

// Identifiers hold no colon, facility names may ("core:window:allow-close").
std::optional<Name> split_qualified(std::string_view qualified) {
    // The last colon splits: "core:window:allow-close" gives facility "core:window" and identifier
    // "allow-close"; no colon, a leading colon or a trailing colon yields nothing.
    const auto colon = qualified.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == qualified.size()) return std::nullopt;
    return Name{std::string(qualified.substr(0, colon)), std::string(qualified.substr(colon + 1))};
}

std::string_view plugin_name(std::string_view facility) {
    constexpr std::string_view core = "core:";
    // Only a leading "core:" is removed: "core:window" gives "window", "fs" stays "fs", and a bare
    // "core" is unchanged.
    return facility.substr(0, core.size()) == core ? facility.substr(core.size()) : facility;
}

// A plain permission reached by expansion, together with the facility whose manifest holds it; the
// pointer points into the manifests given to Expander, so they must outlive the results.
struct Found {
    std::string facility;
    const Permission* permission;
};

// Holds the chain of sets being expanded, so one Expander serves every entry; each push is matched
// by a pop, so the chain is empty again after each top-level call.
class Expander {
public:
    Expander(const PermissionManifests& manifests, std::vector<std::string>& errors)
        : manifests_(manifests), errors_(errors) {}

    // Appends the permissions `name` stands for, sets followed down in member order.
    void expand(const Name& name, std::vector<Found>& out) {
        const std::string qualified = name.facility + ":" + name.identifier;
        const auto m = manifests_.find(name.facility);
        // A failure records a message and drops only this name; the sibling members of an
        // enclosing set are still expanded.
        if (m == manifests_.end()) return fail("unknown facility in " + qualified);
        const PermissionManifest& manifest = m->second;

        const PermissionSet* set = nullptr;
        // "default" is tested before the maps, so a permission or set with that identifier would
        // never be reached.
        if (name.identifier == "default") {
            if (!manifest.default_set) return fail("no default set in " + name.facility);
            set = &*manifest.default_set;
        } else if (const auto p = manifest.permissions.find(name.identifier); p != manifest.permissions.end()) {
            // A permission is a leaf: it is appended and nothing goes onto the chain.
            out.push_back({name.facility, &p->second});
            return;
        } else if (const auto s = manifest.sets.find(name.identifier); s != manifest.sets.end()) {
            set = &s->second;
        } else {
            return fail("unknown permission " + qualified);
        }

        // Only the current chain is searched, so a set reached twice along different paths is
        // expanded both times and its permissions are appended twice.
        if (std::find(stack_.begin(), stack_.end(), qualified) != stack_.end())
            return fail("permission set " + qualified + " contains itself");
        stack_.push_back(qualified);
        for (const std::string& member : set->members) {
            // An unqualified member belongs to the facility of its set; a qualified one is looked
            // up in its own facility, so "core:app:default" reaches the app default set.
            if (member.find(':') == std::string::npos) {
                expand(Name{name.facility, member}, out);
            } else if (auto q = split_qualified(member)) {
                expand(*q, out);
            } else {
                // Reached for a member such as "fs:" or ":x", whose colon leaves one part empty.
                fail("malformed member " + member + " of " + qualified);
            }
        }
        stack_.pop_back();
    }

private:
    void fail(std::string text) { errors_.push_back(std::move(text)); }

    const PermissionManifests& manifests_;
    std::vector<std::string>& errors_;
    std::vector<std::string> stack_;
};

void add_grant(AllowedCommands& table, std::string key, const CommandGrant& grant) {
    // operator[] creates the entry on first use, so every key present has at least one grant; an
    // equal grant is stored only once.
    auto& grants = table[std::move(key)];
    if (std::find(grants.begin(), grants.end(), grant) == grants.end()) grants.push_back(grant);
}

std::vector<GlobPattern> compile_all(const std::vector<std::string>& patterns, std::vector<std::string>& errors) {
    std::vector<GlobPattern> out;
    for (const auto& p : patterns) {
        // A bad pattern is reported and left out of the list rather than stopping the compilation.
        if (auto g = GlobPattern::compile(p)) out.push_back(std::move(*g));
        else errors.push_back("bad label pattern \"" + p + "\"");
    }
    return out;
}

void append(std::vector<Json>& to, const std::vector<Json>& entries) {
    to.insert(to.end(), entries.begin(), entries.end());
}

}  // namespace

std::string command_key(std::string_view facility, std::string_view command) {
    std::string key = "plugin:";
    key += plugin_name(facility);
    key += '|';
    key += command;
    return key;
}

Resolution resolve(const PermissionManifests& manifests, const Capability& capability, Platform platform) {
    Resolution r;
    // One grant serves the whole capability: both pattern lists are compiled once and then copied
    // into every table entry.
    const CommandGrant grant{GrantOrigin::Local, compile_all(capability.windows, r.errors),
                             compile_all(capability.webviews, r.errors)};
    Expander expander(manifests, r.errors);

    for (const CapabilityEntry& entry : capability.permissions) {
        // Capability identifiers must be qualified; a bare "default" is malformed here, although
        // set members may be bare.
        const auto name = split_qualified(entry.identifier);
        if (!name) {
            r.errors.push_back("malformed permission name " + entry.identifier);
            continue;
        }
        std::vector<Found> found;
        expander.expand(*name, found);
        for (const auto& [facility, p] : found) {
            // A permission whose platform list lacks the target adds neither commands nor scope; a
            // permission with no list applies everywhere.
            if (p->platforms && std::find(p->platforms->begin(), p->platforms->end(), platform) == p->platforms->end())
                continue;
            for (const auto& c : p->allow_commands) add_grant(r.allowed, command_key(facility, c), grant);
            // Denials get the same grant as allowances, so a denial is limited to the same windows
            // and webviews.
            for (const auto& c : p->deny_commands) add_grant(r.denied, command_key(facility, c), grant);
            // A scope entry is created only for permissions that carry a scope, which keeps
            // facilities without scopes out of r.scopes.
            if (p->allow_scope || p->deny_scope) {
                // Scopes are keyed by plugin name, so entries of "core:window" land under
                // "window".
                GlobalScope& scope = r.scopes[std::string(plugin_name(facility))];
                if (p->allow_scope) append(scope.allow, *p->allow_scope);
                if (p->deny_scope) append(scope.deny, *p->deny_scope);
            }
        }
        // Inline entries go to the facility named in the entry, after the scopes its permissions
        // brought; they are added even when the expansion reported errors.
        if (!entry.allow.empty() || !entry.deny.empty()) {
            GlobalScope& scope = r.scopes[std::string(plugin_name(name->facility))];
            append(scope.allow, entry.allow);
            append(scope.deny, entry.deny);
        }
    }
    return r;
}

}  // namespace morwick::permissions
