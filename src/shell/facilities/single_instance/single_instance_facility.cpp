/*
 * Runs the single-instance check while the shell host is set up. It finds the runtime folder and
 * tries the lock. A later start sends its working directory and arguments as one frame to the
 * holder and exits, while the holder keeps the lock in a shared State and starts a local server
 * once the application exists. Each accepted connection is read frame by frame, passed to the
 * callback and answered with one byte. If the folder cannot be found or the lock cannot be taken,
 * only a note is printed and this start runs alone.
 */
#include "single_instance_facility.hpp"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>

#include "handover.hpp"
#include "handover_client.hpp"
#include "instance_lock.hpp"
#include "shell/facilities/process/own_arguments.hpp"

namespace morwick::shell {
namespace {

using namespace single_instance;

// A sender that stops half-way is dropped after this long.
constexpr int kIdleSenderMs = 5000;

// Shared by the setup lambda, the listen step and every connection handler. The lock lives here,
// so it stays held as long as anything keeps State alive.
struct State {
    SecondInstanceCallback callback;
    std::vector<std::string> main_arguments;
    ShellHost* host = nullptr;
    std::optional<InstanceLock> lock;
    std::unique_ptr<QLocalServer> server;
};

void note(const std::string& what) {
    std::fprintf(stderr, "single instance: %s\n", what.c_str());
    std::fflush(stderr);
}

std::string working_directory() {
    std::string buffer(4096, '\0');
    // Doubles the buffer on ERANGE, starting from 4096 bytes. After a try at 2 MiB fails, or on
    // any other error, the directory is sent as empty text.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
    // getcwd wrote a NUL-terminated path into a larger buffer, so the string is cut at that NUL.
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

void serve(const std::shared_ptr<State>& state, QLocalSocket* socket) {
    auto reader = std::make_shared<FrameReader>();
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // The timer is bound to the socket, so it is dropped along with it. An abort after the
    // deadline ends in disconnected and then deleteLater.
    QTimer::singleShot(kIdleSenderMs, socket, [socket] { socket->abort(); });
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [state, socket, reader] {
        const QByteArray chunk = socket->readAll();
        const auto status = reader->feed(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size())));
        if (status == FrameReader::State::NeedMore) return;
        if (status == FrameReader::State::Complete) {
            // Other kinds of message are ignored; the sender is answered either way.
            if (reader->kind() == kHandoverKind) {
                const Handover handover = decode_handover_text(reader->data());
                state->callback(*state->host, handover.arguments, handover.working_directory);
            }
            const char handled = static_cast<char>(kHandledByte);
            socket->write(&handled, 1);
            socket->flush();
        }
        // Reached on Complete and on any other state that is not NeedMore, so an unreadable or
        // oversized frame also closes the connection, with no answer sent.
        socket->disconnectFromServer();
    });
}

void listen(const std::shared_ptr<State>& state, const std::filesystem::path& path) {
    // Holding the lock, any socket left there is a crashed instance's: take its place.
    const QString channel = QString::fromStdString(path.string());
    // removeServer deletes whatever file is at that path, so this step may only run while the lock
    // is held.
    QLocalServer::removeServer(channel);
    state->server = std::make_unique<QLocalServer>();
    state->server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!state->server->listen(channel)) {
        note("cannot listen on " + path.string() + ": " + state->server->errorString().toStdString());
        state->server.reset();
        return;
    }
    ::chmod(path.c_str(), 0600);
    QLocalServer* server = state->server.get();
    QObject::connect(server, &QLocalServer::newConnection, server, [state] {
        while (QLocalSocket* socket = state->server->nextPendingConnection()) serve(state, socket);
    });
}

Result<void> setup(const std::shared_ptr<State>& state, ShellHost& host) {
    state->host = &host;
    const std::string& identifier = host.context().config.identifier;
    const auto folder = runtime_folder(identifier);
    // note returns nothing, so the comma yields an empty success and the facility does not fail
    // the start.
    if (!folder) return note(folder.error() + "; this start runs on its own"), Result<void>{};
    const InstanceNames names = instance_names(*folder, identifier);
    auto lock = InstanceLock::acquire(names.lock);
    if (!lock) return note(lock.error() + "; this start runs on its own"), Result<void>{};

    if (lock->outcome() == InstanceLock::Outcome::HeldElsewhere) {
        const Bytes frame = encode_frame(
            kHandoverKind,
            encode_handover_text(working_directory(), process_facility::own_arguments(state->main_arguments)));
        // Exit code 0 whether or not the running instance handles it.
        if (auto sent = send_handover(names.channel, frame); !sent) note(sent.error());
        host.exit(0);
        return {};
    }

    state->lock = std::move(*lock);
    // QLocalServer needs the application object, so listening waits for it while the lock is
    // already held.
    host.when_application_exists([state, path = names.channel] { listen(state, path); });
    return {};
}

}  // namespace

Facility make_single_instance_facility(SecondInstanceCallback on_second_instance,
                                       std::vector<std::string> main_arguments) {
    auto state = std::make_shared<State>();
    state->callback = std::move(on_second_instance);
    state->main_arguments = std::move(main_arguments);
    Facility facility;
    facility.name = "single-instance";
    facility.setup = [state](ShellHost& host) { return setup(state, host); };
    facility.set_up_before_application = true;
    return facility;
}

}  // namespace morwick::shell
