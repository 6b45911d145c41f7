#pragma once
// The page of window `main`: it stays on the application's own origin.
#include <QWebEnginePage>

namespace morwick::shell {

class AppPage : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // A main-frame navigation away from the asset origin would hand the bridge to a foreign
    // page; links meant for the browser go through the opener facility instead.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
};

}  // namespace morwick::shell
