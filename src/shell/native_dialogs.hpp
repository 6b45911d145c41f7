#pragma once
// Whether one of the program's native dialogs (save dialog, folder picker, message box) is open.
// A modal dialog opened inside a web-engine callback holds the engine's work until it closes,
// so the page cannot answer meanwhile; the command bridge's watchdog does not count that time.
// Main thread only.
#include <QObject>

#include <memory>
#include <utility>

namespace morwick::shell {

class NativeDialogs {
public:
    // Held for as long as one dialog is open.
    class Open {
    public:
        Open(Open&& other) noexcept : count_(std::move(other.count_)) {}
        Open& operator=(Open&&) = delete;
        Open(const Open&) = delete;
        ~Open() {
            if (count_) --*count_;
        }

    private:
        friend class NativeDialogs;
        explicit Open(std::shared_ptr<int> count) : count_(std::move(count)) { ++*count_; }
        std::shared_ptr<int> count_;
    };

    // Call as the dialog opens; keep the answer until it has closed.
    Open opened() { return Open(count_); }
    bool any_open() const { return *count_ > 0; }

private:
    // Shared with the open scopes, so one that outlives this object stays harmless.
    std::shared_ptr<int> count_ = std::make_shared<int>(0);
};

// For a dialog that answers after returning: `open` lasts until `dialog` is destroyed.
inline void hold_until_destroyed(QObject* dialog, NativeDialogs::Open open) {
    auto held = std::make_shared<NativeDialogs::Open>(std::move(open));
    QObject::connect(dialog, &QObject::destroyed, [held]() mutable { held.reset(); });
}

}  // namespace morwick::shell
