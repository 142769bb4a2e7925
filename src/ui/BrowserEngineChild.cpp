// The page engine in the process "hoardwell-browser": started when first needed, its window
// embedded in the tab, driven over a private local socket. This process never loads the
// engine or OpenGL, and whatever the browser process sends is treated as outside input.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "BrowserChannel.h"
#include "BrowserEngine.h"

namespace {

namespace bc = browserchannel;

constexpr char kBrowserProgram[] = "hoardwell-browser";
// Time for the browser process to start and show its window.
constexpr int kStartLimitMs = 30000;
// Writes the browser process leaves unread beyond this mean it no longer answers.
constexpr qint64 kMaxUnreadBytes = 8 * 1024 * 1024;

const QString kCannotStart = QStringLiteral("The web browser could not be started.");
const QString kStopped =
    QStringLiteral("The web browser stopped unexpectedly. It starts again when next used.");

// Beside the program in a build tree, in its private folder when installed (any prefix); test
// programs elsewhere in the build tree take it from the output folder.
QString ProgramPath() {
    const QString name = QString::fromLatin1(kBrowserProgram);
    const QDir program(QCoreApplication::applicationDirPath());
    for (const QString& relative : {QString(), QStringLiteral(HOARDWELL_BROWSER_FROM_BIN "/")}) {
        const QString path = QDir::cleanPath(program.filePath(relative + name));
        if (QFileInfo(path).isExecutable()) {
            return path;
        }
    }
    // Only for programs inside the build tree: an installed program without its browser
    // package must not pick up a build tree left on the machine.
    const QString buildTree =
        QFileInfo(QStringLiteral(HOARDWELL_BROWSER_PROGRAM_DIR)).canonicalFilePath();
    if (buildTree.isEmpty() ||
        !(program.canonicalPath() + QLatin1Char('/')).startsWith(buildTree + QLatin1Char('/'))) {
        return {};
    }
    const QString built = buildTree + QLatin1Char('/') + name;
    return QFileInfo(built).isExecutable() ? built : QString();
}

// A socket name nobody else can guess, in the private runtime folder.
QString SocketPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        dir = QDir::tempPath();
    }
    return QStringLiteral("%1/hoardwell-browser-%2-%3")
        .arg(dir)
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

// Holds a browser process that was told to end until it has, for a few seconds at most.
class TEndingProcess : public QObject {
  public:
    explicit TEndingProcess(QProcess* process)
        : QObject(QCoreApplication::instance()), process_(process) {
        process_->setParent(this);
        connect(process_, &QProcess::finished, this, &QObject::deleteLater);
        QTimer::singleShot(3000, this, [this] { process_->kill(); });
    }
    ~TEndingProcess() override {
        // At the program's end: a moment to close down cleanly, then the hard way.
        if (process_->state() != QProcess::NotRunning && !process_->waitForFinished(1000)) {
            process_->kill();
            process_->waitForFinished(1000);
        }
    }

  private:
    QProcess* process_;
};

class TChildEngine : public TBrowserEngine {
  public:
    TChildEngine(const QString& program, QWidget* parent)
        : view_(new QWidget(parent)), reader_(bc::kMaxFromChildBytes) {
        view_->setObjectName(QStringLiteral("WebView"));
        auto* layout = new QVBoxLayout(view_);
        layout->setContentsMargins(0, 0, 0, 0);

        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        process_ = new QProcess(this);
        process_->setProgram(program);
        process_->setProcessChannelMode(QProcess::ForwardedChannels);
        connect(server_, &QLocalServer::newConnection, this, &TChildEngine::Accept);
        connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            Lose(error == QProcess::FailedToStart ? kCannotStart : kStopped);
        });
        connect(process_, &QProcess::finished, this,
                [this] { Lose(ready_ ? kStopped : kCannotStart); });
        startLimit_.setSingleShot(true);
        startLimit_.setInterval(kStartLimitMs);
        connect(&startLimit_, &QTimer::timeout, this, [this] { Lose(kCannotStart); });

        if (program.isEmpty() || !server_->listen(SocketPath())) {
            // Told once the tab has connected to us.
            QTimer::singleShot(0, this, [this] { Lose(kCannotStart); });
            return;
        }
        process_->setArguments({QStringLiteral("--socket"), server_->fullServerName()});
        startLimit_.start();
        process_->start();
    }

    ~TChildEngine() override {
        // Unmapped first: a foreign window let go of goes back to the desktop's root.
        if (container_) {
            container_->hide();
        }
        delete view_;
        if (process_->state() == QProcess::NotRunning) {
            return;
        }
        // The browser process ends when its line closes; it is not waited for here. One
        // that lingers is ended hard, at the latest when the application object goes.
        disconnect(process_, nullptr, this, nullptr);
        new TEndingProcess(process_);  // owned by the application object
        if (socket_) {
            socket_->disconnect(this);
            socket_->disconnectFromServer();
        } else {
            process_->kill();
        }
    }

    QWidget* View() override { return view_; }
    void Navigate(const QUrl& url) override {
        Send({{QStringLiteral("t"), QStringLiteral("navigate")},
              {QStringLiteral("url"), url.toString()}});
    }
    void Back() override { Send({{QStringLiteral("t"), QStringLiteral("back")}}); }
    void Forward() override { Send({{QStringLiteral("t"), QStringLiteral("forward")}}); }
    void Stop() override { Send({{QStringLiteral("t"), QStringLiteral("stop")}}); }
    void Reload() override { Send({{QStringLiteral("t"), QStringLiteral("reload")}}); }
    bool Busy() const override { return busy_; }
    QUrl Url() const override { return url_; }
    QString Title() const override { return title_; }
    bool LoadHtml(const QString& html) override {
        const QByteArray bytes = html.toUtf8();
        if (bytes.size() > bc::kMaxHtmlBytes) {
            return false;
        }
        Send({{QStringLiteral("t"), QStringLiteral("html")}, {QStringLiteral("html"), bytes}});
        return true;
    }
    void CopySelection() override { Send({{QStringLiteral("t"), QStringLiteral("copy")}}); }
    void SetContextMenu(QMenu* menu) override { menu_ = menu; }

  private:
    void Accept() {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            // Only the process we started may speak for the browser.
            if (socket_ || bc::PeerPid(socket->socketDescriptor()) != process_->processId()) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            socket_ = socket;
            server_->close();
            connect(socket_, &QLocalSocket::readyRead, this, &TChildEngine::Read);
            connect(socket_, &QLocalSocket::disconnected, this, [this] { Lose(kStopped); });
            socket_->write(outbox_);
            outbox_.clear();
        }
    }

    void Read() {
        reader_.Append(socket_->readAll());
        QCborMap message;
        for (;;) {
            switch (reader_.Next(&message)) {
                case bc::TFrameReader::TResult::None:
                    return;
                case bc::TFrameReader::TResult::Bad:
                    qWarning("hoardwell: the browser process sent a malformed message");
                    Lose(kStopped);
                    return;
                case bc::TFrameReader::TResult::Message:
                    Handle(message);
                    if (lost_) {
                        return;
                    }
                    break;
            }
        }
    }

    void Handle(const QCborMap& message) {
        const QString kind = bc::Kind(message);
        if (kind == QLatin1String("ready")) {
            // Again when the browser had to make its window anew.
            ready_ = true;
            startLimit_.stop();
            Embed(message.value(QLatin1String("win")).toInteger());
        } else if (kind == QLatin1String("status")) {
            emit StatusTextChanged(bc::Text(message, "text"));
        } else if (kind == QLatin1String("started")) {
            busy_ = true;
            emit LoadStarted();
        } else if (kind == QLatin1String("done")) {
            busy_ = false;
            url_ = QUrl(bc::Text(message, "url"));
            title_ = bc::Text(message, "title");
            emit NavigateComplete(url_, message.value(QLatin1String("ok")).toBool());
        } else if (kind == QLatin1String("title")) {
            title_ = bc::Text(message, "title");
        } else if (kind == QLatin1String("url")) {
            url_ = QUrl(bc::Text(message, "url"));
        } else if (kind == QLatin1String("menu")) {
            if (menu_ && container_) {
                const auto within = [&message](const char* key, int size) {
                    return int(
                        std::clamp<qint64>(message.value(QLatin1String(key)).toInteger(), 0, size));
                };
                const QPoint at(within("x", container_->width()),
                                within("y", container_->height()));
                menu_->popup(container_->mapToGlobal(at));
            }
        }
    }

    // The browser's window goes into the tab; on a platform without foreign windows
    // (offscreen) the page runs unseen.
    void Embed(qint64 win) {
        if (container_) {
            container_->hide();
            delete container_;
        }
        if (QGuiApplication::platformName() == QLatin1String("xcb") && win > 0 &&
            win <= 0xffffffff) {
            QWindow* window = QWindow::fromWinId(WId(win));
            if (window) {
                container_ = QWidget::createWindowContainer(window, view_);
                container_->setObjectName(QStringLiteral("WebViewWindow"));
                container_->setFocusPolicy(Qt::StrongFocus);
                view_->layout()->addWidget(container_);
            }
        }
        Send({{QStringLiteral("t"), QStringLiteral("embedded")}});
    }

    void Send(const QCborMap& message) {
        if (lost_) {
            return;
        }
        const QByteArray frame = bc::Frame(message);
        if (!socket_) {
            outbox_ += frame;
            if (outbox_.size() > kMaxUnreadBytes) {
                Lose(kCannotStart);
            }
            return;
        }
        socket_->write(frame);
        if (socket_->bytesToWrite() > kMaxUnreadBytes) {
            qWarning("hoardwell: the browser process stopped reading");
            Lose(kStopped);
        }
    }

    // The browser process is gone or no longer trusted: it is ended and the tab told once.
    void Lose(const QString& why) {
        if (lost_) {
            return;
        }
        lost_ = true;
        busy_ = false;
        startLimit_.stop();
        server_->close();
        if (socket_) {
            socket_->disconnect(this);
            socket_->abort();
        }
        if (process_->state() != QProcess::NotRunning) {
            process_->kill();
        }
        delete container_;
        emit EngineLost(why);
    }

    QPointer<QWidget> view_;
    QPointer<QWidget> container_;
    QLocalServer* server_ = nullptr;
    QLocalSocket* socket_ = nullptr;
    QProcess* process_ = nullptr;
    QTimer startLimit_;
    bc::TFrameReader reader_;
    QByteArray outbox_;
    QPointer<QMenu> menu_;
    QUrl url_;
    QString title_;
    bool busy_ = false;
    bool ready_ = false;
    bool lost_ = false;
};

}  // namespace

bool BrowserEngineBuilt() {
    return !ProgramPath().isEmpty();
}

std::unique_ptr<TBrowserEngine> CreateChildBrowserEngine(const QString& program, QWidget* parent) {
    return std::make_unique<TChildEngine>(program, parent);
}

std::unique_ptr<TBrowserEngine> CreateBrowserEngine(QWidget* parent) {
    const QString program = ProgramPath();
    if (program.isEmpty()) {
        return nullptr;
    }
    return CreateChildBrowserEngine(program, parent);
}
