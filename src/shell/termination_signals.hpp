#pragma once
// SIGTERM and SIGINT (logout, shutdown, Ctrl+C) delivered to the event loop, so the program
// ends the same way as when its window is closed.
#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace morwick::shell {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(std::function<void(int signal)> on_signal, QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    void drain();
    std::function<void(int)> on_signal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace morwick::shell
