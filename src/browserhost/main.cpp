// hoardwell-browser: the page engine of Hoardwell's "Web Browser" tab, in a process of its own
// so that the program itself never loads OpenGL or the engine. Started by the program with
// the path of a private local socket; its window is embedded in the tab, and it ends with the
// program (the socket closing, or the program dying).
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCborMap>
#include <QChildEvent>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

#include "ui/BrowserChannel.h"

namespace {

namespace bc = browserchannel;

// A clip's HTML is shown as a document, not run as a page: the HTML came from whatever
// program was copied from, and showing it must not run its scripts or tell a server that the
// clip was looked at. Such a document is a data: or about: one (what setContent makes).
bool IsClipDocument(const QUrl& url) {
    return url.scheme() == QLatin1String("data") || url.scheme() == QLatin1String("about");
}

// Refuses every load a clip's document asks for, except what it carries in itself.
class TClipDocumentGuard : public QWebEngineUrlRequestInterceptor {
  public:
    void SetActive(bool on) { active_ = on; }
    bool Active() const { return active_; }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (!active_ || info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
            return;
        }
        const QString scheme = info.requestUrl().scheme();
        if (scheme != QLatin1String("data") && scheme != QLatin1String("blob")) {
            info.block(true);
        }
    }

  private:
    std::atomic<bool> active_{false};
};

// No dialogs from pages: script messages and questions are answered quietly. A clip's
// document runs without scripts and loads nothing; ordinary browsing has both.
class TSilentPage : public QWebEnginePage {
  public:
    TSilentPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
        setUrlRequestInterceptor(&guard_);
    }
    ~TSilentPage() override { setUrlRequestInterceptor(nullptr); }

    void ShowClipDocument(bool on) {
        guard_.SetActive(on);
        settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, !on);
        settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (!isMainFrame) {
            return true;
        }
        // A clip's document does not navigate by itself (a refresh tag, say); a link the
        // user clicks leaves it for ordinary browsing.
        if (guard_.Active() && IsClipDocument(this->url()) && !IsClipDocument(url) &&
            type != NavigationTypeLinkClicked && type != NavigationTypeTyped &&
            type != NavigationTypeBackForward && type != NavigationTypeReload) {
            return false;
        }
        ShowClipDocument(IsClipDocument(url));
        return true;
    }

    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}

  private:
    TClipDocumentGuard guard_;
};

// An address as sent: a data: address can be as long as its document.
QString AddressText(const QUrl& url) {
    const QString text = url.toString();
    return text.size() > bc::kMaxTextChars ? url.scheme() + QLatin1Char(':') : text;
}

// On X11 the window is shown once the program has taken it into its tab: shown before, it
// would be framed by the window manager as a window of its own.
class TEmbedWatch : public QAbstractNativeEventFilter {
  public:
    TEmbedWatch(xcb_window_t window, std::function<void()> embedded)
        : window_(window), embedded_(std::move(embedded)) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) == XCB_REPARENT_NOTIFY) {
            const auto* reparent = static_cast<const xcb_reparent_notify_event_t*>(message);
            if (reparent->window == window_ && reparent->parent != Root()) {
                embedded_();
            }
        }
        return false;
    }

  private:
    xcb_window_t Root() const {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->connection()) {
            return XCB_NONE;
        }
        return xcb_setup_roots_iterator(xcb_get_setup(x11->connection())).data->root;
    }

    xcb_window_t window_;
    std::function<void()> embedded_;
};

class TBrowserHost : public QObject {
  public:
    explicit TBrowserHost(QLocalSocket* socket) : socket_(socket), reader_(bc::kMaxToChildBytes) {
        // Off the record: no cache or cookies on disk, nothing left behind by a clip's page.
        profile_ = new QWebEngineProfile(this);
        view_ = new QWebEngineView;
        view_->setObjectName(QStringLiteral("WebView"));
        view_->setWindowFlag(Qt::FramelessWindowHint);
        page_ = new TSilentPage(profile_, view_);
        view_->setPage(page_);
        view_->setContextMenuPolicy(Qt::CustomContextMenu);

        connect(page_, &QWebEnginePage::loadStarted, this, [this] {
            busy_ = true;
            Status(QStringLiteral("Opening page..."));
            Send({{QStringLiteral("t"), QStringLiteral("started")}});
        });
        connect(page_, &QWebEnginePage::loadProgress, this, [this](int percent) {
            if (busy_) {
                Status(QStringLiteral("Loading page (%1%)...").arg(percent));
            }
        });
        connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
            busy_ = false;
            Status(ok ? QStringLiteral("Done") : QStringLiteral("The page could not be loaded."));
            Send({{QStringLiteral("t"), QStringLiteral("done")},
                  {QStringLiteral("url"), AddressText(page_->url())},
                  {QStringLiteral("title"), page_->title().left(bc::kMaxTextChars)},
                  {QStringLiteral("ok"), ok}});
        });
        connect(page_, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
            Send({{QStringLiteral("t"), QStringLiteral("title")},
                  {QStringLiteral("title"), title.left(bc::kMaxTextChars)}});
        });
        connect(page_, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
            Send({{QStringLiteral("t"), QStringLiteral("url")},
                  {QStringLiteral("url"), AddressText(url)}});
        });
        connect(page_, &QWebEnginePage::linkHovered, this,
                [this](const QString& url) { SendStatus(url.isEmpty() ? status_ : url); });
        // A link meant for a new window opens here: this browser has one page.
        connect(
            page_, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) { page_->load(request.requestedUrl()); });
        connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            Send({{QStringLiteral("t"), QStringLiteral("menu")},
                  {QStringLiteral("x"), at.x()},
                  {QStringLiteral("y"), at.y()}});
        });
        connect(socket_, &QLocalSocket::readyRead, this, &TBrowserHost::Read);
        connect(socket_, &QLocalSocket::disconnected, qApp, &QCoreApplication::quit);

        // The page draws through a child that needs an OpenGL window; a window made before
        // that child exists is made anew when shown, and the program would hold a dead one.
        // So the window is made, and offered to the program, once the child is there.
        view_->installEventFilter(this);
        page_->setUrl(QUrl(QStringLiteral("about:blank")));
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_ && event->type() == QEvent::ChildAdded &&
            static_cast<QChildEvent*>(event)->child()->isWidgetType() && !offered_) {
            offered_ = true;
            QTimer::singleShot(0, this, &TBrowserHost::Offer);
        } else if (watched == view_ && event->type() == QEvent::WinIdChange && offered_) {
            QTimer::singleShot(0, this, &TBrowserHost::Offer);  // made anew after all
        }
        return false;
    }

    ~TBrowserHost() override {
        if (watch_) {
            qApp->removeNativeEventFilter(watch_.get());
        }
        // The page goes before its profile.
        delete view_;
    }

  private:
    // The window, unmapped, for the program to take into its tab.
    void Offer() {
        if (!view_) {
            return;
        }
        const WId win = view_->winId();
        if (win == offeredWin_) {
            return;
        }
        offeredWin_ = win;
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            if (watch_) {
                qApp->removeNativeEventFilter(watch_.get());
            }
            watch_ = std::make_unique<TEmbedWatch>(xcb_window_t(win), [this] {
                if (view_) {
                    view_->show();
                }
            });
            qApp->installNativeEventFilter(watch_.get());
        }
        Send(
            {{QStringLiteral("t"), QStringLiteral("ready")}, {QStringLiteral("win"), qint64(win)}});
    }

    void Read() {
        reader_.Append(socket_->readAll());
        QCborMap message;
        for (;;) {
            switch (reader_.Next(&message)) {
                case bc::TFrameReader::TResult::None:
                    return;
                case bc::TFrameReader::TResult::Bad:
                    std::fprintf(stderr, "hoardwell-browser: a malformed message; ending\n");
                    QCoreApplication::exit(1);
                    return;
                case bc::TFrameReader::TResult::Message:
                    Handle(message);
                    break;
            }
        }
    }

    void Handle(const QCborMap& message) {
        const QString kind = bc::Kind(message);
        if (kind == QLatin1String("embedded")) {
            // Without X11 nothing embeds the window; shown, it renders unseen.
            if (!watch_) {
                view_->show();
            }
        } else if (kind == QLatin1String("navigate")) {
            page_->ShowClipDocument(false);
            page_->load(QUrl(message.value(QLatin1String("url")).toString()));
        } else if (kind == QLatin1String("html")) {
            const QByteArray html = message.value(QLatin1String("html")).toByteArray();
            page_->ShowClipDocument(true);
            page_->setContent(html.left(bc::kMaxHtmlBytes),
                              QStringLiteral("text/html;charset=UTF-8"),
                              QUrl(QStringLiteral("about:blank")));
        } else if (kind == QLatin1String("back")) {
            page_->triggerAction(QWebEnginePage::Back);
        } else if (kind == QLatin1String("forward")) {
            page_->triggerAction(QWebEnginePage::Forward);
        } else if (kind == QLatin1String("stop")) {
            page_->triggerAction(QWebEnginePage::Stop);
        } else if (kind == QLatin1String("reload")) {
            page_->triggerAction(QWebEnginePage::Reload);
        } else if (kind == QLatin1String("copy")) {
            page_->triggerAction(QWebEnginePage::Copy);
        }
    }

    void Status(const QString& text) {
        status_ = text;
        SendStatus(text);
    }

    void SendStatus(const QString& text) {
        Send({{QStringLiteral("t"), QStringLiteral("status")},
              {QStringLiteral("text"), text.left(bc::kMaxTextChars)}});
    }

    void Send(const QCborMap& message) { socket_->write(bc::Frame(message)); }

    QLocalSocket* socket_;
    bc::TFrameReader reader_;
    QWebEngineProfile* profile_ = nullptr;
    QPointer<QWebEngineView> view_;
    TSilentPage* page_ = nullptr;
    std::unique_ptr<TEmbedWatch> watch_;
    WId offeredWin_ = 0;
    bool offered_ = false;
    QString status_;
    bool busy_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    // Only the program starts us: the socket it made, and nothing after the parent is gone.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (argc != 3 || qstrcmp(argv[1], "--socket") != 0 || ::getppid() != parent) {
        std::fprintf(stderr, "hoardwell-browser: started by Hoardwell only\n");
        return 2;
    }
    const QString socketPath = QString::fromLocal8Bit(argv[2]);

    // The engine's sandbox will not start for root; it needs to be told before it starts.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // The engine shares OpenGL contexts with the window system; set before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Hoardwell"));
    QApplication::setQuitOnLastWindowClosed(false);

    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(10000) ||
        browserchannel::PeerPid(socket.socketDescriptor()) != parent) {
        std::fprintf(stderr, "hoardwell-browser: no line to the program that started it\n");
        return 2;
    }
    int status = 0;
    {
        TBrowserHost host(&socket);
        status = app.exec();
    }
    return status;
}
