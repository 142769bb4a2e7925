#pragma once
// The page engine behind the browser tab. It is made only when the tab is first shown or an
// address first opened: the engine costs far more memory than the rest of the program, and
// runs in a process of its own so that this one never loads it or OpenGL.

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QMenu;
class QWidget;

class TBrowserEngine : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;
    ~TBrowserEngine() override = default;

    // The page view, a child of the widget given at creation.
    virtual QWidget* View() = 0;
    virtual void Navigate(const QUrl& url) = 0;
    virtual void Back() = 0;
    virtual void Forward() = 0;
    virtual void Stop() = 0;
    virtual void Reload() = 0;
    virtual bool Busy() const = 0;
    virtual QUrl Url() const = 0;
    virtual QString Title() const = 0;
    // Shows an HTML text as the document, with "about:blank" as its address. False when the
    // text cannot be shown (too large for the engine).
    virtual bool LoadHtml(const QString& html) = 0;
    virtual void CopySelection() = 0;
    // The menu the page's context click opens; null for none.
    virtual void SetContextMenu(QMenu* menu) = 0;

  signals:
    void StatusTextChanged(const QString& text);
    void LoadStarted();
    // A navigation ended; ok is false for a page that could not be loaded.
    void NavigateComplete(const QUrl& url, bool ok);
    // The engine is gone (could not start, stopped, or misbehaved) and does nothing more;
    // the text says so to the user.
    void EngineLost(const QString& why);
};

using TBrowserEngineFactory = std::function<std::unique_ptr<TBrowserEngine>(QWidget* parent)>;

// True when the program was built with a page engine and its module is in place.
bool BrowserEngineBuilt();

// Makes the real engine; null when the program was built without one. Its process starts in
// the background; a start that fails is told by EngineLost.
std::unique_ptr<TBrowserEngine> CreateBrowserEngine(QWidget* parent);

#ifdef HOARDWELL_HAS_WEBENGINE
// The engine in the browser process started from the program file given.
std::unique_ptr<TBrowserEngine> CreateChildBrowserEngine(const QString& program, QWidget* parent);
#endif
