/*
 * Serves the updater's two commands. "check" fetches the manifest from the configured endpoint,
 * and when its version is newer than installed_version_ it keeps the manifest in pending_ under a
 * fresh resource id and answers a handle. "download_and_install" takes such an id and a channel,
 * streams the package into a PackageDownload, reports Started, Progress and Finished on the
 * channel and then finishes the install. Both transfers go through get(), which applies the
 * transport rules and a stall watchdog. downloading_ allows one download at a time, and a
 * successful install moves installed_version_ forward.
 */
#include "updater_facility.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

#include <filesystem>
#include <map>
#include <memory>

#include "lib/command_args.hpp"
#include "manifest.hpp"
#include "package_download.hpp"
#include "staged_package.hpp"
#include "updater_settings.hpp"
#include "version_order.hpp"

namespace morwick::shell {
namespace {

using namespace morwick::updater;

// Progress messages are gathered for this long, so a fast download does not flood the page.
constexpr qint64 progress_interval_ms = 50;

// Reply callbacks capture `this`, so this object must outlive its replies; make_updater_facility
// keeps it in a holder shared by the facility's lambdas.
class Updater {
public:
    // settings_ is kept even when reading failed, so set-up still succeeds and each command
    // answers with that error instead.
    Updater(ShellHost& host, Result<UpdaterSettings> settings)
        : host_(host),
          settings_(std::move(settings)),
          executable_(QCoreApplication::applicationFilePath().toStdString()),
          installed_version_(host.context().config.version) {
        // A staged package that no running instance holds locked belongs to a download that was killed.
        // Only here, once, before this process has locked a package of its own: where flock is a
        // byte-range lock (NFS) a process never conflicts with its own lock, and closing any of its
        // descriptors of the file drops that lock, so a clean-up during a download would remove it.
        remove_stale_packages(executable_);
    }

    // Returns true for both known commands, even when their arguments are refused; any other name
    // returns false, so the shell reports it as not found.
    bool handle(const CommandCall& call, const Respond& respond) {
        if (call.name == "check") {
            check(respond);
            return true;
        }
        if (call.name == "download_and_install") {
            const Json* on_event = arg(call, "onEvent");
            // The channel must be the bridge's "__CHANNEL__:<id>" text; anything else, or a
            // missing onEvent, leaves no channel.
            const auto channel = on_event ? channel_id(*on_event) : std::nullopt;
            const Json* rid = arg(call, "rid");
            if (!channel) {
                respond(CommandReply::fail("invalid args `onEvent` for command `download_and_install`: expected a channel"));
            } else if (!rid || !rid->is_number_unsigned()) {
                respond(CommandReply::fail("invalid args `rid` for command `download_and_install`: expected a resource id"));
            } else {
                download_and_install(*channel, rid->get<std::uint64_t>(), respond);
            }
            return true;
        }
        return false;
    }

private:
    // A GET under the updater's transport rules: https only and never redirected to a less safe
    // scheme, certificates checked, and aborted when nothing arrives for the stall time.
    QNetworkReply* get(const std::string& url, std::shared_ptr<bool> stalled) {
        QNetworkRequest request{QUrl(QString::fromStdString(url), QUrl::StrictMode)};
        // A redirect from https to http is refused and shows up as InsecureRedirectError, which
        // transfer_error reports in its own words.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(5);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        // The extra authority is added to the default ones, not in their place.
        if (settings_->trusted_ca_file)
            tls.addCaCertificates(QString::fromStdString(*settings_->trusted_ca_file), QSsl::Pem);
        request.setSslConfiguration(tls);
        QNetworkReply* reply = network_.get(request);
        // As a child of the reply, the timer is destroyed together with it.
        auto* watchdog = new QTimer(reply);  // owned by the reply
        watchdog->setSingleShot(true);
        watchdog->setInterval(settings_->limits.stall_timeout_ms);
        // stalled is set before abort, so the finished handler can tell this abort from any other
        // transfer error.
        QObject::connect(watchdog, &QTimer::timeout, reply, [reply, stalled] {
            *stalled = true;
            reply->abort();
        });
        // Each arrival of data or headers restarts the single-shot timer, so it measures silence,
        // not the length of the whole transfer.
        QObject::connect(reply, &QNetworkReply::readyRead, watchdog, qOverload<>(&QTimer::start));
        QObject::connect(reply, &QNetworkReply::metaDataChanged, watchdog, qOverload<>(&QTimer::start));
        // Started at once, so a server that never answers at all is also caught.
        watchdog->start();
        return reply;
    }

    std::string transfer_error(QNetworkReply* reply, bool stalled) const {
        // Checked first because an aborted reply carries only a generic cancellation error. The
        // seconds are whole: 60000 ms shows "60 s", and 1500 ms shows "1 s".
        if (stalled)
            return "update: the server sent nothing for " + std::to_string(settings_->limits.stall_timeout_ms / 1000) + " s";
        if (reply->error() == QNetworkReply::InsecureRedirectError)
            return "update: the server redirected to an address that is not https";
        return "update: " + reply->errorString().toStdString();
    }

    // Gives 0 when the reply has no HTTP status, for example after a failed connection.
    static int status(QNetworkReply* reply) { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

    void check(const Respond& respond) {
        // Every later step dereferences settings_, so an unread configuration must answer here.
        if (!settings_) return respond(CommandReply::fail(settings_.error()));
        // Held by shared pointers because the callbacks run after check has returned.
        auto stalled = std::make_shared<bool>(false);
        auto body = std::make_shared<QByteArray>();
        auto too_large = std::make_shared<bool>(false);
        QNetworkReply* reply = get(settings_->endpoint, stalled);
        const auto limit = settings_->limits.max_manifest_bytes;
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, too_large, limit] {
            body->append(reply->readAll());
            // With the default 1 MiB limit, a body that reaches 1048577 bytes is aborted and
            // flagged.
            if (static_cast<std::uint64_t>(body->size()) > limit) {
                *too_large = true;
                reply->abort();
            }
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, body, stalled, too_large, respond] {
            // deleteLater, not delete, because this runs inside the reply's own signal.
            reply->deleteLater();
            // Tested before the error, since the abort above also leaves the reply in error.
            if (*too_large) return respond(CommandReply::fail("update: the update manifest is too large"));
            if (reply->error() != QNetworkReply::NoError) return respond(CommandReply::fail(transfer_error(reply, *stalled)));
            // Picks up any bytes that arrived without a readyRead of their own.
            body->append(reply->readAll());
            // 204 means there is no update, which the page receives as null, the same as an older
            // version.
            if (status(reply) == 204) return respond(CommandReply::ok(nullptr));
            if (status(reply) != 200)
                return respond(CommandReply::fail("update: the update server answered " + std::to_string(status(reply))));
            auto manifest = parse_manifest(std::string_view(body->constData(), static_cast<std::size_t>(body->size())),
                                           platform_key, settings_->limits.max_manifest_depth);
            if (!manifest) return respond(CommandReply::fail(manifest.error()));
            // Compared against installed_version_, not the configured version, once an install has
            // happened; a text that is not a version in either place fails the check.
            auto newer = compare_versions(manifest->version, installed_version_);
            if (!newer) return respond(CommandReply::fail("update manifest: " + newer.error()));
            if (*newer <= 0) return respond(CommandReply::ok(nullptr));
            // Ids count up from 1, so each newer manifest found gets a new id; the same manifest
            // checked twice is stored twice under different ids.
            const std::uint64_t rid = next_rid_++;
            Json handle = {{"rid", rid},
                           {"currentVersion", installed_version_},
                           {"version", manifest->version},
                           {"date", manifest->pub_date.empty() ? Json(nullptr) : Json(manifest->pub_date)},
                           {"body", manifest->notes},
                           {"rawJson", manifest->raw}};
            pending_.insert_or_assign(rid, std::move(*manifest));
            respond(CommandReply::ok(std::move(handle)));
        });
    }

    // One download's state, shared by its readyRead and finished callbacks.
    struct Running {
        // Reset before the answer, so a failed download's file is gone when the page hears of it.
        std::optional<PackageDownload> package;
        std::uint64_t channel;
        // Becomes installed_version_ once finish succeeds.
        std::string version;
        // Whether start has run; it runs on the first data or, for an empty body, at the end.
        bool started = false;
        // Bytes received but not yet reported in a Progress event.
        std::uint64_t unsent = 0;
        QElapsedTimer since_progress;
        // The first error only; once set, later data is ignored and later errors do not replace
        // it.
        std::optional<std::string> failure;
    };

    void send_progress(Running& run) {
        // No event is sent when nothing new arrived, so the final flush after an already-reported
        // chunk stays silent.
        if (run.unsent == 0) return;
        host_.send_to_channel(run.channel, {{"event", "Progress"}, {"data", {{"chunkLength", run.unsent}}}});
        run.unsent = 0;
        run.since_progress.restart();
    }

    // The first bytes (or the end of an empty answer): the status must be a success.
    void start(Running& run, QNetworkReply* reply) {
        run.started = true;
        // Anything but 200 fails, 206 included; redirects have already been followed by this
        // point.
        if (status(reply) != 200) {
            run.failure = "update: the update server answered " + std::to_string(status(reply)) + " for the package";
            return;
        }
        bool known = false;
        // toLongLong clears known when the header is absent or not a number.
        const qlonglong length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        std::optional<std::uint64_t> content_length;
        // A negative length is treated as unknown and sent as null.
        if (known && length >= 0) content_length = static_cast<std::uint64_t>(length);
        // PackageDownload is told the announced length first; its error becomes the failure, and
        // the readyRead loop then aborts.
        if (auto ok = run.package->started(content_length); !ok) {
            run.failure = ok.error();
            return;
        }
        host_.send_to_channel(run.channel, {{"event", "Started"},
                                            {"data", {{"contentLength", content_length ? Json(*content_length) : Json(nullptr)}}}});
        // The interval starts counting here, so the first Progress event comes at least 50 ms
        // after Started.
        run.since_progress.start();
    }

    void download_and_install(std::uint64_t channel, std::uint64_t rid, const Respond& respond) {
        if (!settings_) return respond(CommandReply::fail(settings_.error()));
        const auto found = pending_.find(rid);
        if (found == pending_.end()) return respond(CommandReply::fail("update: no update with this resource id"));
        // Tested after the id lookup, so an unknown id is reported even while a download runs.
        if (downloading_) return respond(CommandReply::fail("update: a download is already running"));
        const Manifest& manifest = found->second;
        auto package = PackageDownload::create(executable_, manifest.signature, settings_->key, settings_->limits);
        // Returns before downloading_ is set, so a failed create never blocks later downloads.
        if (!package) return respond(CommandReply::fail(package.error()));

        // Set before the request and cleared at the top of the finished callback, so every ending
        // frees the slot.
        downloading_ = true;
        // Fields in declaration order: the package, the channel, the version, not yet started,
        // nothing unsent, and no timer start or failure yet.
        auto run = std::make_shared<Running>(Running{std::move(*package), channel, manifest.version, false, 0, {}, {}});
        auto stalled = std::make_shared<bool>(false);
        QNetworkReply* reply = get(manifest.url, stalled);
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, reply, run] {
            if (run->failure) return;
            // The status and length are checked on the first bytes, before any of them reach the
            // package.
            if (!run->started) start(*run, reply);
            while (!run->failure && reply->bytesAvailable() > 0) {
                // Reads at most 1 << 20 = 1048576 bytes at a time, so a large buffered backlog
                // reaches the package in bounded pieces.
                const QByteArray chunk = reply->read(1 << 20);
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(chunk.constData());
                if (auto ok = run->package->received({bytes, static_cast<std::size_t>(chunk.size())}); !ok) {
                    run->failure = ok.error();
                    break;
                }
                run->unsent += static_cast<std::uint64_t>(chunk.size());
            }
            // The abort leads to finished, which keeps this failure instead of the cancellation
            // error.
            if (run->failure) return reply->abort();
            // Chunks arriving every 10 ms are batched into about one Progress event per 50 ms.
            if (run->since_progress.elapsed() >= progress_interval_ms) send_progress(*run);
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, run, stalled, respond] {
            reply->deleteLater();
            downloading_ = false;
            // A failure recorded earlier wins over the error the abort left behind.
            if (!run->failure && reply->error() != QNetworkReply::NoError) run->failure = transfer_error(reply, *stalled);
            // An empty body never fires readyRead, so its status is checked here; a 404 with no
            // body fails this way.
            if (!run->failure && !run->started) start(*run, reply);
            if (run->failure) {
                // Reset before the answer, as the field's comment requires.
                run->package.reset();
                return respond(CommandReply::fail(*run->failure));
            }
            // Bytes that arrived within the last interval are reported before Finished.
            send_progress(*run);
            host_.send_to_channel(run->channel, {{"event", "Finished"}});
            // The package is released whether or not finish succeeds.
            auto installed = run->package->finish();
            run->package.reset();
            if (!installed) return respond(CommandReply::fail(installed.error()));
            // Later checks compare against what is now on disk, not against the running version.
            installed_version_ = run->version;
            respond(CommandReply::ok(nullptr));
        });
    }

    ShellHost& host_;
    // May hold an error instead of settings; every command checks it first.
    Result<UpdaterSettings> settings_;
    std::filesystem::path executable_;
    std::string installed_version_;
    QNetworkAccessManager network_;
    // Manifests found by check, by resource id; download_and_install reads them and leaves them in
    // place.
    std::map<std::uint64_t, Manifest> pending_;
    std::uint64_t next_rid_ = 1;
    bool downloading_ = false;
};

}  // namespace

Facility make_updater_facility() {
    // The setup and handler lambdas share this holder; it stays empty until setup runs.
    auto updater = std::make_shared<std::unique_ptr<Updater>>();
    Facility facility;
    facility.name = "updater";
    facility.setup = [updater](ShellHost& host) -> Result<void> {
        const auto& plugins = host.context().config.plugins;
        const auto section = plugins.find("updater");
        *updater = std::make_unique<Updater>(
            host, read_updater_settings(section == plugins.end() ? Json(nullptr) : section->second));
        return {};
    };
    facility.handler = [updater](const CommandCall& call, const Respond& respond) {
        // Before set-up there is no Updater, so every call returns false and is refused as not
        // found.
        return *updater && (*updater)->handle(call, respond);
    };
    return facility;
}

}  // namespace morwick::shell
