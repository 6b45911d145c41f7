/*
 * Main-frame navigation is allowed only to the asset scheme on the asset host; subframes may also
 * load about, blob and data URLs.
 */
#include "shell/app_page.hpp"

#include <QUrl>

#include "shell/asset_scheme.hpp"

namespace morwick::shell {

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) {
    if (!is_main_frame) return url.scheme() == QLatin1String(asset_scheme) || url.scheme() == "about" ||
                                url.scheme() == "blob" || url.scheme() == "data";
    return url.scheme() == QLatin1String(asset_scheme) && url.host() == QLatin1String(asset_host);
}

}  // namespace morwick::shell
