#pragma once
// A page engine that records what the browser tab asks of it; a test completes navigations.
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "ui/BrowserEngine.h"
#include "ui/WebBrowser.h"

class TFakeBrowserEngine : public TBrowserEngine {
  public:
    enum class THtmlCompletion { Queued, Never };

    explicit TFakeBrowserEngine(QWidget* parent) : view_(new QLabel(parent)) {}
    ~TFakeBrowserEngine() override { delete view_; }

    QWidget* View() override { return view_; }
    void Navigate(const QUrl& url) override {
        calls << QStringLiteral("navigate ") + url.toString();
        url_ = url;
        busy_ = true;
    }
    void Back() override { calls << QStringLiteral("back"); }
    void Forward() override { calls << QStringLiteral("forward"); }
    void Stop() override { calls << QStringLiteral("stop"); }
    void Reload() override { calls << QStringLiteral("reload"); }
    bool Busy() const override { return busy_; }
    QUrl Url() const override { return url_; }
    QString Title() const override { return title_; }
    bool LoadHtml(const QString& html) override {
        calls << QStringLiteral("html");
        html_ = html;
        url_ = QUrl(QStringLiteral("about:blank"));
        if (htmlCompletion == THtmlCompletion::Queued) {
            QTimer::singleShot(0, this, [this] { Complete(true); });
        }
        return true;
    }
    void CopySelection() override { calls << QStringLiteral("copy"); }
    void SetContextMenu(QMenu* menu) override { menu_ = menu; }

    // The engine finishes the current navigation.
    void Complete(bool ok) {
        busy_ = false;
        emit NavigateComplete(url_, ok);
    }
    void SetTitle(const QString& title) { title_ = title; }
    void SayStatus(const QString& text) { emit StatusTextChanged(text); }

    QStringList calls;
    QString html_;
    QMenu* menu_ = nullptr;
    THtmlCompletion htmlCompletion = THtmlCompletion::Queued;

  private:
    QLabel* view_;
    QUrl url_;
    QString title_;
    bool busy_ = false;
};

// Makes fake engines and remembers the last one; `fail` makes creation fail.
struct TFakeEngineFactory {
    TFakeBrowserEngine* last = nullptr;
    int made = 0;
    bool fail = false;

    TBrowserEngineFactory Factory() {
        return [this](QWidget* parent) -> std::unique_ptr<TBrowserEngine> {
            if (fail) {
                return nullptr;
            }
            auto engine = std::make_unique<TFakeBrowserEngine>(parent);
            last = engine.get();
            ++made;
            return engine;
        };
    }
};

class TRecordingBrowserHost : public IWebBrowserHost {
  public:
    QString dataDir;
    std::optional<QString> selectedUrl;
    int fullPane = 0;

    QString BrowserDataDir() const override { return dataDir; }
    std::optional<QString> SelectedClipURL() const override { return selectedUrl; }
    void FullPane() override { ++fullPane; }
};
