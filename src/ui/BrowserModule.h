#pragma once
// The page engine is built as a module of its own and loaded on first use: merely linking the
// engine's libraries costs a run that never opens the browser about 27 MiB resident.
// Only this plain interface crosses between the program and the module.

#include <QString>
#include <QUrl>
#include <functional>

class QMenu;
class QWidget;

class IBrowserBackend {
  public:
    struct TEvents {
        std::function<void(const QString&)> statusText;
        std::function<void()> loadStarted;
        std::function<void(const QUrl&, bool)> navigateComplete;
    };

    virtual ~IBrowserBackend() = default;
    virtual QWidget* View() = 0;
    virtual void Navigate(const QUrl& url) = 0;
    virtual void Back() = 0;
    virtual void Forward() = 0;
    virtual void Stop() = 0;
    virtual void Reload() = 0;
    virtual bool Busy() const = 0;
    virtual QUrl Url() const = 0;
    virtual QString Title() const = 0;
    virtual bool LoadHtml(const QString& html) = 0;
    virtual void CopySelection() = 0;
    virtual void SetContextMenu(QMenu* menu) = 0;
};

// The module's one entry point, looked up by this name.
using TCreateBrowserBackend = IBrowserBackend* (*)(QWidget* parent,
                                                   const IBrowserBackend::TEvents& events);
inline constexpr char kCreateBrowserBackendSymbol[] = "hoardwell_create_browser_backend";
// The module's file name, beside the program.
inline constexpr char kBrowserModuleFile[] = "hoardwell_webengine.so";
