// The page engine on Qt WebEngine, built as the module "hoardwell_webengine".
#include <QMenu>
#include <QPointer>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "BrowserModule.h"

namespace {

// Chromium refuses data: addresses above 2 MB, and a document given as text travels as one.
constexpr qsizetype kMaxHtmlBytes = 1536 * 1024;

// No dialogs from pages: script messages and questions are answered quietly.
class TSilentPage : public QWebEnginePage {
  public:
    TSilentPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

  protected:
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}
};

class TWebBackend : public IBrowserBackend {
  public:
    TWebBackend(QWidget* parent, const TEvents& events) : events_(events) {
        // Off the record: no cache or cookies on disk, nothing left behind by a clip's page.
        profile_ = new QWebEngineProfile;
        view_ = new QWebEngineView(parent);
        view_->setObjectName(QStringLiteral("WebView"));
        page_ = new TSilentPage(profile_, view_);
        view_->setPage(page_);

        QObject::connect(page_, &QWebEnginePage::loadStarted, page_, [this] {
            busy_ = true;
            Status(QStringLiteral("Opening page..."));
            if (events_.loadStarted) {
                events_.loadStarted();
            }
        });
        QObject::connect(page_, &QWebEnginePage::loadProgress, page_, [this](int percent) {
            if (busy_) {
                Status(QStringLiteral("Loading page (%1%)...").arg(percent));
            }
        });
        QObject::connect(page_, &QWebEnginePage::loadFinished, page_, [this](bool ok) {
            busy_ = false;
            Status(ok ? QStringLiteral("Done") : QStringLiteral("The page could not be loaded."));
            if (events_.navigateComplete) {
                events_.navigateComplete(page_->url(), ok);
            }
        });
        QObject::connect(page_, &QWebEnginePage::linkHovered, page_, [this](const QString& url) {
            if (events_.statusText) {
                events_.statusText(url.isEmpty() ? status_ : url);
            }
        });
        // A link meant for a new window opens here: this browser has one page.
        QObject::connect(
            page_, &QWebEnginePage::newWindowRequested, page_,
            [this](QWebEngineNewWindowRequest& request) { page_->load(request.requestedUrl()); });
        QObject::connect(view_, &QWidget::customContextMenuRequested, view_,
                         [this](const QPoint& at) {
                             if (menu_) {
                                 menu_->popup(view_->mapToGlobal(at));
                             }
                         });
    }

    ~TWebBackend() override {
        // The page goes before its profile.
        delete view_;
        delete profile_;
    }

    QWidget* View() override { return view_; }
    void Navigate(const QUrl& url) override { page_->load(url); }
    void Back() override { page_->triggerAction(QWebEnginePage::Back); }
    void Forward() override { page_->triggerAction(QWebEnginePage::Forward); }
    void Stop() override { page_->triggerAction(QWebEnginePage::Stop); }
    void Reload() override { page_->triggerAction(QWebEnginePage::Reload); }
    bool Busy() const override { return busy_; }
    QUrl Url() const override { return page_->url(); }
    QString Title() const override { return page_->title(); }
    bool LoadHtml(const QString& html) override {
        const QByteArray bytes = html.toUtf8();
        if (bytes.size() > kMaxHtmlBytes) {
            return false;
        }
        page_->setContent(bytes, QStringLiteral("text/html;charset=UTF-8"),
                          QUrl(QStringLiteral("about:blank")));
        return true;
    }
    void CopySelection() override { page_->triggerAction(QWebEnginePage::Copy); }
    void SetContextMenu(QMenu* menu) override {
        menu_ = menu;
        view_->setContextMenuPolicy(menu ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    }

  private:
    void Status(const QString& text) {
        status_ = text;
        if (events_.statusText) {
            events_.statusText(text);
        }
    }

    TEvents events_;
    QWebEngineProfile* profile_ = nullptr;
    QPointer<QWebEngineView> view_;
    TSilentPage* page_ = nullptr;
    QPointer<QMenu> menu_;
    QString status_;
    bool busy_ = false;
};

}  // namespace

extern "C" Q_DECL_EXPORT IBrowserBackend* hoardwell_create_browser_backend(
    QWidget* parent, const IBrowserBackend::TEvents& events) {
    return new TWebBackend(parent, events);
}
