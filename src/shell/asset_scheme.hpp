#pragma once
// The asset origin: the embedded page served on a custom scheme from memory.
#include <QWebEngineUrlSchemeHandler>

#include <string>

#include "lib/assets/asset_provider.hpp"
#include "shell/reply_store.hpp"

namespace morwick::shell {

inline constexpr const char* asset_scheme = "morwick";
inline constexpr const char* asset_host = "localhost";
// "morwick://localhost", the origin of the application's own page.
std::string asset_origin();

// Must run before the application object exists.
void register_asset_scheme();

class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    AssetSchemeHandler(const AssetProvider& assets, std::string policy, ReplyStore& replies,
                       QObject* parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    const AssetProvider& assets_;
    std::string policy_;
    ReplyStore& replies_;
};

}  // namespace morwick::shell
