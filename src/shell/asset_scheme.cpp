/*
 * Registers the custom scheme as secure, local and CORS-enabled, and answers GET requests on the
 * asset host. Paths under the reply prefix hand out a stored byte answer, and only to the page's
 * own origin. Every other path is served from the asset provider with the content security policy
 * and a fresh nonce. Each reply body is an in-memory buffer owned by its job.
 */
#include "shell/asset_scheme.hpp"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "lib/assets/content_security_policy.hpp"
#include "shell/bridge_script.hpp"

namespace morwick::shell {
namespace {

void answer(QWebEngineUrlRequestJob* job, const QByteArray& type, QByteArray body) {
    // The buffer is parented to the job, so it is freed with the job; it is opened read-only
    // before reply reads it.
    auto* buffer = new QBuffer(job);
    buffer->setData(std::move(body));
    buffer->open(QIODevice::ReadOnly);
    job->reply(type, buffer);
}

}  // namespace

std::string asset_origin() { return std::string(asset_scheme) + "://" + asset_host; }

void register_asset_scheme() {
    QWebEngineUrlScheme scheme(asset_scheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

AssetSchemeHandler::AssetSchemeHandler(const AssetProvider& assets, std::string policy,
                                       ReplyStore& replies, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), assets_(assets), policy_(std::move(policy)), replies_(replies) {}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    // Any other host or method is denied before the path is looked at.
    if (url.host() != QLatin1String(asset_host) || job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const std::string path = url.path(QUrl::FullyDecoded).toStdString();

    if (path.starts_with(reply_path_prefix)) {
        // Only the application's own page takes command answers.
        if (job->initiator().toString().toStdString() != asset_origin()) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        // The id after the prefix selects the stored answer; an unknown id answers UrlNotFound.
        auto bytes = replies_.take(path.substr(reply_path_prefix.size()));
        if (!bytes) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        answer(job, "application/octet-stream",
               QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size())));
        return;
    }

    // A new nonce is made for each request and passed along with the policy.
    auto served = assets_.serve(path, policy_, fresh_nonce());
    if (!served) {
        qWarning("asset %s: %s", path.c_str(), served.error().c_str());
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    const ServedAsset& asset = served.value();
    answer(job, QByteArray::fromStdString(asset.content_type),
           QByteArray(reinterpret_cast<const char*>(asset.body.data()), static_cast<qsizetype>(asset.body.size())));
}

}  // namespace morwick::shell
