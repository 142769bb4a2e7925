// The page engine from the module "hoardwell_webengine", loaded the first time it is needed.
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

#include "BrowserEngine.h"
#include "BrowserModule.h"

namespace {

// Beside the program; a build tree keeps it in its output folder.
QString ModulePath() {
    const QString name = QString::fromLatin1(kBrowserModuleFile);
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    if (QFileInfo::exists(beside)) {
        return beside;
    }
    const QString built = QStringLiteral(HOARDWELL_BROWSER_MODULE_DIR "/") + name;
    return QFileInfo::exists(built) ? built : QString();
}

// Turns the module's callbacks into the engine's signals.
class TModuleEngine : public TBrowserEngine {
  public:
    explicit TModuleEngine(TCreateBrowserBackend create, QWidget* parent) {
        IBrowserBackend::TEvents events;
        events.statusText = [this](const QString& text) { emit StatusTextChanged(text); };
        events.loadStarted = [this] { emit LoadStarted(); };
        events.navigateComplete = [this](const QUrl& url, bool ok) {
            emit NavigateComplete(url, ok);
        };
        backend_.reset(create(parent, events));
    }

    bool Made() const { return backend_ != nullptr; }

    QWidget* View() override { return backend_->View(); }
    void Navigate(const QUrl& url) override { backend_->Navigate(url); }
    void Back() override { backend_->Back(); }
    void Forward() override { backend_->Forward(); }
    void Stop() override { backend_->Stop(); }
    void Reload() override { backend_->Reload(); }
    bool Busy() const override { return backend_->Busy(); }
    QUrl Url() const override { return backend_->Url(); }
    QString Title() const override { return backend_->Title(); }
    bool LoadHtml(const QString& html) override { return backend_->LoadHtml(html); }
    void CopySelection() override { backend_->CopySelection(); }
    void SetContextMenu(QMenu* menu) override { backend_->SetContextMenu(menu); }

  private:
    std::unique_ptr<IBrowserBackend> backend_;
};

}  // namespace

bool BrowserEngineBuilt() {
    return !ModulePath().isEmpty();
}

std::unique_ptr<TBrowserEngine> CreateBrowserEngine(QWidget* parent) {
    const QString path = ModulePath();
    if (path.isEmpty()) {
        return nullptr;
    }
    // Never unloaded: the engine keeps threads and handlers of its own until the end.
    static QLibrary* module = nullptr;
    if (!module) {
        module = new QLibrary(path);
    }
    auto create =
        reinterpret_cast<TCreateBrowserBackend>(module->resolve(kCreateBrowserBackendSymbol));
    if (!create) {
        return nullptr;
    }
    auto engine = std::make_unique<TModuleEngine>(create, parent);
    if (!engine->Made()) {
        return nullptr;
    }
    return engine;
}

void PrepareBrowserEngine() {
    // The engine's sandbox will not start for root; it needs to be told before it starts.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // The engine shares OpenGL contexts with the window system; the flag must be set before
    // the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
