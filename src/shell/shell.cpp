/*
 * Builds and runs the desktop shell around a Qt web view. ShellBuilder collects facilities, a
 * setup hook and a command handler. build creates the Parts (context, router and event hub), runs
 * the facility setups that must come before the QApplication, makes the QApplication from adjusted
 * arguments, then runs queued tasks and the remaining setups, and registers every facility with
 * the router. run_event_loop opens the profile, injects scripts, opens the page, creates and shows
 * the window, calls the setup hook and runs Qt's loop; the process ends when that loop returns.
 */
#include "shell/shell.hpp"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QPointer>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "lib/encoding/z85.hpp"
#include "lib/random/os_random.hpp"
#include "shell/app_page.hpp"
#include "shell/asset_scheme.hpp"
#include "shell/bridge_script.hpp"
#include "shell/command_bridge.hpp"
#include "shell/command_router.hpp"
#include "shell/core/app_facility.hpp"
#include "shell/core/event_hub.hpp"
#include "shell/core/window_facility.hpp"
#include "shell/core/window_frame.hpp"
#include "shell/download_prompt.hpp"
#include "shell/reply_store.hpp"
#include "shell/termination_signals.hpp"

namespace morwick::shell {
namespace {

// Recorded once by the entry function.
int process_argc = 0;
// set_process_arguments ignores every call after argv has been recorded non-null.
char** process_argv = nullptr;

// The web engine takes its own switches after this marker.
constexpr std::string_view engine_marker = "--webEngineArgs";
// Its script engine offers the page a collector: the bytes of outputs the page lets go of live in this
// process, out of sight of the page's collector, which on an idle page may not run for minutes, so the
// page asks for a collection then.
constexpr std::string_view engine_switch = "--js-flags=--expose-gc";

// Sixteen bytes is a multiple of four, the unit Z85 encodes, so the key comes out as 20
// characters.
std::string make_invoke_key() {
    std::array<std::uint8_t, 16> bytes{};
    os_random_fill(bytes);
    return *z85_encode(bytes);
}

// Keeps the page at its own zoom: the window's zoom hotkeys are off.
class ZoomBlocker : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows Ctrl+wheel and native gestures such as pinch; since the filter sits
    // on the application, it sees these events for every widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel &&
            static_cast<QWheelEvent*>(event)->modifiers().testFlag(Qt::ControlModifier))
            return true;
        if (event->type() == QEvent::NativeGesture) return true;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void set_process_arguments(int argc, char** argv) {
    if (process_argv) return;
    process_argc = argc;
    process_argv = argv;
}

std::vector<std::string> process_arguments() {
    std::vector<std::string> arguments;
    // Copying stops at argc, at a null entry, or at once when nothing was recorded.
    for (int i = 0; i < process_argc && process_argv && process_argv[i]; ++i) arguments.emplace_back(process_argv[i]);
    return arguments;
}

// The arguments the application object is made with; Qt keeps a reference to the count and the list,
// so they outlive it.
struct QtArguments {
    std::vector<std::string> text;
    std::vector<char*> list;
    int count = 0;

    // Example: ["app", "--x"] becomes ["app", "--x", "--webEngineArgs", "--js-flags=--expose-gc"]
    // with count 4 and five pointers ending in null. `list` is filled only after `text` stops
    // growing, because growth could move the strings' characters.
    QtArguments() {
        text = process_arguments();
        if (text.empty()) text.emplace_back("morwick");
        if (std::find(text.begin(), text.end(), engine_marker) == text.end()) text.emplace_back(engine_marker);
        text.emplace_back(engine_switch);
        for (auto& argument : text) list.push_back(argument.data());
        list.push_back(nullptr);
        count = static_cast<int>(text.size());
    }
};

// `arguments` is declared before `app`, so it is destroyed after the application that references
// it.
struct ShellApp::Parts {
    QtArguments arguments;
    std::unique_ptr<QApplication> app;
    AppContext context;
    std::string invoke_key;
    std::string bridge_script;
    std::vector<Facility> facilities;
    SetupHook setup_hook;
    std::unique_ptr<CommandRouter> router;
    ReplyStore replies;
    std::unique_ptr<EventHub> events;
    // Tasks from when_application_exists that arrived before the QApplication existed.
    std::vector<std::function<void()>> when_ready;
    NativeDialogs dialogs;

    std::unique_ptr<ZoomBlocker> zoom_blocker;
    std::unique_ptr<TerminationSignals> termination;
    std::unique_ptr<QWebEngineProfile> profile;
    std::unique_ptr<AssetSchemeHandler> scheme_handler;
    std::unique_ptr<AppPage> page;
    std::unique_ptr<QWebChannel> channel;
    std::unique_ptr<CommandBridge> bridge;
    std::unique_ptr<QWebEngineView> window;
    std::unique_ptr<WindowFrame> frame;
    // Decides whether exit() quits the loop or ends the process at once.
    bool loop_running = false;
    int exit_code = 0;

    explicit Parts(AppContext c) : context(std::move(c)) {}

    // The steps of run_event_loop, in their order.
    void open_profile(const WindowConfig& config);
    void inject_page_scripts();
    void open_page(const WindowConfig& config);
    void create_window(const WindowConfig& config);
    void load_and_show(const WindowConfig& config);
};

// One key and one rendered bridge script per builder; build copies both into the shell.
ShellBuilder::ShellBuilder() : invoke_key_(make_invoke_key()) {
    bridge_script_ = render_bridge_script("linux", invoke_key_);
}

ShellBuilder& ShellBuilder::add_facility(Facility facility) {
    facilities_.push_back(std::move(facility));
    return *this;
}

ShellBuilder& ShellBuilder::set_setup_hook(SetupHook hook) {
    setup_hook_ = std::move(hook);
    return *this;
}

ShellBuilder& ShellBuilder::set_command_handler(CommandHandler handler) {
    command_handler_ = std::move(handler);
    return *this;
}

Result<std::unique_ptr<ShellApp>> ShellBuilder::build(AppContext context) {
    const WindowConfig* window = context.window("main");
    if (!window) return error("the configuration has no window `main`");

    // The scheme registration and the shared OpenGL attribute both happen before the QApplication
    // is created below.
    register_asset_scheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto parts = std::make_unique<ShellApp::Parts>(std::move(context));

    parts->invoke_key = invoke_key_;
    parts->bridge_script = bridge_script_;
    parts->setup_hook = std::move(setup_hook_);
    parts->router = std::make_unique<CommandRouter>(invoke_key_, parts->context.allowed_commands, asset_origin());
    parts->router->set_handler(std::move(command_handler_));

    // The constructor is private and reached as a friend, so make_unique cannot be used.
    std::unique_ptr<ShellApp> shell(new ShellApp(std::move(parts)));
    auto& p = *shell->parts_;
    // The built-in facilities app, window and event come first, then the added ones; setups and
    // router registration follow this order.
    p.facilities.push_back(make_app_facility(p.context));
    p.facilities.push_back(make_window_facility(*shell));
    ShellApp* host = shell.get();
    // Events reach the page through send_to_channel, which drops messages until the bridge exists.
    p.events = std::make_unique<EventHub>([host](std::uint64_t channel, const Json& message) {
        host->send_to_channel(channel, message);
    });
    Facility events;
    events.name = "event";
    events.handler = make_event_handler(*p.events);
    p.facilities.push_back(std::move(events));
    for (auto& f : facilities_) p.facilities.push_back(std::move(f));
    facilities_.clear();
    // Runs only facilities that have a setup and whose flag matches. The first error stops the
    // build and names its facility.
    const auto set_up = [&](bool before_application) -> Result<void> {
        for (const auto& f : p.facilities) {
            if (!f.setup || f.set_up_before_application != before_application) continue;
            if (auto done = f.setup(*shell); !done) return error("facility " + f.name + ": " + done.error());
        }
        return {};
    };
    // A second start ends in here, before the display connection and its graphics context.
    if (auto done = set_up(true); !done) return error(done.error());

    // The QApplication keeps references to the count and the pointer list, and may remove its own
    // options from them.
    p.app = std::make_unique<QApplication>(p.arguments.count, p.arguments.list.data());
    // Per-user folders derived from the application name land under the identifier.
    QApplication::setApplicationName(QString::fromStdString(p.context.config.identifier));
    QApplication::setApplicationDisplayName(QString::fromStdString(p.context.config.product_name));
    QApplication::setApplicationVersion(QString::fromStdString(p.context.config.version));
    QApplication::setDesktopFileName(QString::fromStdString(p.context.config.identifier));
    // Queued tasks run once, in the order they were queued.
    for (auto& task : p.when_ready) task();
    p.when_ready.clear();

    if (auto done = set_up(false); !done) return error(done.error());
    // Handlers are registered only after every setup has succeeded, so a failed build leaves the
    // router empty.
    for (const auto& f : p.facilities) p.router->add_facility(f.name, f.handler);
    return shell;
}

ShellApp::ShellApp(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

// A null parts_ means everything has already been released.
ShellApp::~ShellApp() {
    // The web view goes before its page, the page before its profile.
    if (!parts_) return;
    // The frame goes before the window it wraps. Termination goes last, and its destructor
    // restores the default SIGTERM and SIGINT handling.
    parts_->frame.reset();
    parts_->window.reset();
    parts_->page.reset();
    parts_->bridge.reset();
    parts_->channel.reset();
    parts_->scheme_handler.reset();
    parts_->profile.reset();
    parts_->termination.reset();
}

const AppContext& ShellApp::context() const { return parts_->context; }

QWidget* ShellApp::main_window() const { return parts_->window.get(); }

// Runs the task now if the application exists; otherwise build runs it right after creating the
// QApplication.
void ShellApp::when_application_exists(std::function<void()> task) {
    if (parts_->app) task();
    else parts_->when_ready.push_back(std::move(task));
}

// Messages sent before the bridge exists are dropped.
void ShellApp::send_to_channel(std::uint64_t channel, const Json& message) {
    if (parts_->bridge) parts_->bridge->send_to_channel(channel, message);
}

// Events are delivered under the window label "main".
void ShellApp::emit_event(const std::string& event, const Json& payload) {
    if (parts_->events) parts_->events->deliver(event, "main", payload);
}

NativeDialogs& ShellApp::native_dialogs() { return parts_->dialogs; }

// Before the loop runs, everything is released and the process ends through _Exit, skipping static
// destructors. While the loop runs, the code is recorded, the window is closed and the loop is
// asked to quit.
void ShellApp::exit(int code) {
    if (!parts_->loop_running) {
        parts_.reset();
        std::fflush(nullptr);
        std::_Exit(code);
    }
    parts_->exit_code = code;
    if (parts_->window) parts_->window->close();
    QApplication::quit();
}

// A named profile keeps the page's stored data between runs, under the data folder of the
// application's identifier (the application name is the identifier, see build()). It serves the
// embedded page and asks the user where each page download (a saved output) goes.
void ShellApp::Parts::open_profile(const WindowConfig& config) {
    // The default-constructed profile is off the record, keeping nothing on disk; the one named
    // "main" keeps its data between runs.
    profile = config.incognito ? std::make_unique<QWebEngineProfile>()
                               : std::make_unique<QWebEngineProfile>(QStringLiteral("main"));
    scheme_handler = std::make_unique<AssetSchemeHandler>(context.assets, context.config.csp, replies);
    // The profile gets only a pointer; scheme_handler owns the handler, and the destructor
    // releases it before the profile.
    profile->installUrlSchemeHandler(asset_scheme, scheme_handler.get());
    QObject::connect(profile.get(), &QWebEngineProfile::downloadRequested, [this](QWebEngineDownloadRequest* download) {
        // The window is the dialog's parent; create_window runs before any page loads, so it
        // exists by the time a download comes.
        ask_where_to_save(window.get(), dialogs, *download);
    });
}

// The bridge script and then the facilities' scripts, in every page document at creation.
void ShellApp::Parts::inject_page_scripts() {
    // Injected at document creation into the main world, top frame only, so subframes receive
    // neither the bridge nor the invoke key.
    QWebEngineScript bridge_injection;
    bridge_injection.setName(QStringLiteral("morwick-bridge"));
    bridge_injection.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bridge_injection.setWorldId(QWebEngineScript::MainWorld);
    bridge_injection.setRunsOnSubFrames(false);
    std::string scripts = bridge_script;
    for (const auto& f : facilities)
        if (!f.init_script.empty()) scripts += "\n;" + f.init_script;
    bridge_injection.setSourceCode(QString::fromStdString(scripts));
    profile->scripts()->insert(bridge_injection);
}

// The page with its settings and the web channel carrying command calls to the router.
void ShellApp::Parts::open_page(const WindowConfig& config) {
    page = std::make_unique<AppPage>(profile.get());
    page->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, config.focus);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, !config.javascript_disabled);
    channel = std::make_unique<QWebChannel>();
    AppPage* app_page = page.get();
    // The script runner checks the QPointer and answers `done` with a null QVariant once the page
    // is gone, so pending callbacks still complete.
    QPointer<AppPage> script_page(app_page);
    bridge = std::make_unique<CommandBridge>(
        *router, replies, config.label,
        [app_page] {
            const QUrl url = app_page->url();
            return (url.scheme() + "://" + url.host()).toStdString();
        },
        [script_page](const QString& script, std::function<void(const QVariant&)> done) {
            if (!script_page) return done(QVariant());
            script_page->runJavaScript(script, QWebEngineScript::MainWorld, done);
        },
        dialogs);
    channel->registerObject(QStringLiteral("morwick"), bridge.get());
    ReplyStore* reply_store = &replies;
    CommandBridge* command_bridge = bridge.get();
    // Bodies still in the page go with the page: their calls fail.
    EventHub* event_hub = events.get();
    // Every new load clears waiting replies and event listeners and fails pending bodies. Using
    // app_page as context ends the connection with the page.
    QObject::connect(app_page, &QWebEnginePage::loadStarted, app_page, [reply_store, command_bridge, event_hub] {
        reply_store->clear();
        event_hub->clear();
        command_bridge->abandon_bodies("the page was reloaded");
    });
    QObject::connect(app_page, &QWebEnginePage::renderProcessTerminated, app_page, [command_bridge] {
        command_bridge->abandon_bodies("the page's process ended");
    });
    // The channel is set in the main world, the same world the bridge script is injected into.
    page->setWebChannel(channel.get(), QWebEngineScript::MainWorld);
}

// Window `main` as configured, showing the page; not shown yet.
void ShellApp::Parts::create_window(const WindowConfig& config) {
    window = std::make_unique<QWebEngineView>();
    window->setPage(page.get());
    window->setWindowTitle(QString::fromStdString(config.title));
    Qt::WindowFlags flags = Qt::Window;
    if (!config.decorations) flags |= Qt::FramelessWindowHint;
    if (config.always_on_top) flags |= Qt::WindowStaysOnTopHint;
    window->setWindowFlags(flags);
    window->resize(static_cast<int>(config.width), static_cast<int>(config.height));
    // A minimum size is set when either bound is given; the missing one counts as 0.
    if (config.min_width || config.min_height)
        window->setMinimumSize(static_cast<int>(config.min_width.value_or(0)),
                               static_cast<int>(config.min_height.value_or(0)));
    const auto& icon = context.default_window_icon;
    // The icon is used only when the buffer holds exactly width×height×4 bytes, for example 4096
    // for 32×32. copy() gives the image its own pixels, since this QImage only borrows icon.rgba.
    if (icon.rgba.size() == std::size_t{icon.width} * icon.height * 4 && icon.width > 0) {
        const QImage image(icon.rgba.data(), static_cast<int>(icon.width), static_cast<int>(icon.height),
                           QImage::Format_RGBA8888);
        window->setWindowIcon(QIcon(QPixmap::fromImage(image.copy())));
    }
    // Drops reach the page as web drops; the window itself takes none over.
    window->setAcceptDrops(true);
    // The filter is installed on the whole application, so it also catches zoom gestures over the
    // web view's child widgets.
    if (!config.zoom_hotkeys_enabled) {
        zoom_blocker = std::make_unique<ZoomBlocker>();
        app->installEventFilter(zoom_blocker.get());
    }
}

void ShellApp::Parts::load_and_show(const WindowConfig& config) {
    // Example: a config url "index.html" loads asset_origin() + "/index.html".
    window->load(QUrl(QString::fromStdString(asset_origin() + "/" + config.url)));
    if (config.visible) {
        if (config.maximized) window->showMaximized();
        else window->show();
    }
}

void ShellApp::run_event_loop() {
    auto& p = *parts_;
    const WindowConfig& config = *p.context.window("main");

    p.open_profile(config);
    p.inject_page_scripts();
    p.open_page(config);
    p.create_window(config);
    // The frame's resize callback becomes a kWindowResizedEvent to the page, carrying width and
    // height.
    p.frame = std::make_unique<WindowFrame>(*p.window, [this](int width, int height) {
        emit_event(kWindowResizedEvent, Json{{"width", width}, {"height", height}});
    });
    // A SIGTERM or SIGINT calls exit(0) while the loop runs, so it ends the same way as closing
    // the window.
    p.termination = std::make_unique<TerminationSignals>([this](int) { exit(0); });
    p.load_and_show(config);

    // The hook runs after the window is shown and the load has started; a failure ends the process
    // with 101, as run.cpp does.
    if (p.setup_hook) {
        if (auto done = p.setup_hook(*this); !done) {
            std::fprintf(stderr, "Failed to setup app: %s\n", done.error().c_str());
            std::fflush(stderr);
            std::_Exit(101);
        }
    }

    // From here on, exit() quits the loop instead of ending the process at once.
    p.loop_running = true;
    const int loop_code = QApplication::exec();
    // A non-zero code recorded by exit() wins over the loop's own result.
    const int code = p.exit_code != 0 ? p.exit_code : loop_code;
    // Closing down in order lets the web view write its stored data to disk.
    parts_.reset();
    std::fflush(nullptr);
    std::exit(code);
}

}  // namespace morwick::shell
