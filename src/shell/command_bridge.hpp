#pragma once
// The native end of the page's command bridge, published on the page's web channel as "morwick".
#include <QObject>
#include <QString>

#include <functional>
#include <string>

#include "shell/command_router.hpp"
#include "shell/reply_store.hpp"

namespace morwick::shell {

class CommandBridge : public QObject {
    Q_OBJECT
public:
    // `page_origin` answers the origin of the document currently shown ("morwick://localhost").
    CommandBridge(const CommandRouter& router, ReplyStore& replies, std::string window_label,
                  std::function<std::string()> page_origin, QObject* parent = nullptr);

    // Sends one message to a channel the page registered.
    void send_to_channel(std::uint64_t channel, const Json& message);

public slots:
    // One call as JSON text {id, key, cmd, args, headers, hasBody}, and its body in Base64.
    void post(const QString& text, const QString& body);

signals:
    // Answers and channel messages, as JSON text.
    void message(const QString& text);

private:
    void answer(const Json& id, CommandReply reply);

    const CommandRouter& router_;
    ReplyStore& replies_;
    std::string window_label_;
    std::function<std::string()> page_origin_;
};

}  // namespace morwick::shell
