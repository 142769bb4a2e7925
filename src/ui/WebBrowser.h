#pragma once
// The "Web Browser" tab of the viewer: the toolbar `webbar` with the address box `cboURL`,
// the page, and the status line `WebStatus`. The page engine is made on first use.

#include <QComboBox>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

#include "ui/BrowserEngine.h"
#include "ui/BrowserPane.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class QVBoxLayout;

// What the browser tab needs from the main window.
class IWebBrowserHost {
  public:
    virtual ~IWebBrowserHost() = default;
    // The folder of "_history" (it follows the data directory when that moves).
    virtual QString BrowserDataDir() const = 0;
    // The address of the clip selected in the list; nothing when no clip is selected.
    virtual std::optional<QString> SelectedClipURL() const = 0;
    virtual void FullPane() = 0;
};

// The address box: completion from its list, the "www." rule, Enter and the drop-down list.
class TAddressBox : public QComboBox {
    Q_OBJECT

  public:
    explicit TAddressBox(QWidget* parent = nullptr);

    // Replaces the list (sorted, each address once); the typed text stays.
    void SetAddresses(const QStringList& addresses);
    QStringList Addresses() const;
    // Sets the text without completion, the "www." rule or a navigation.
    void ShowAddress(const QString& text);
    bool DropDownFlag() const { return droppedDown_; }

    void showPopup() override;
    void hidePopup() override;

  signals:
    void NavigateRequested(const QString& text);

  protected:
    // The box keeps the keyboard focus and hands keys on to its line edit.
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // True when the key was used up.
    bool HandleKey(const QKeyEvent& key);
    void TextEdited(const QString& text);
    void TextChanged(const QString& text);

    QString focusText_;
    bool droppedDown_ = false;
    bool completes_ = true;
};

class TWebBrowser : public QWidget, public IBrowserPane {
    Q_OBJECT

  public:
    TWebBrowser(IWebBrowserHost& host, TBrowserEngineFactory factory, QWidget* parent = nullptr);
    ~TWebBrowser() override;

    // IBrowserPane
    QWidget* PaneWidget() override { return this; }
    bool Busy() const override;
    void CopySelection() override;
    void LoadHTMLIntoBrowser(const QString& html) override { LoadHtmlAndWait(html); }

    // Loads an HTML text as the document and waits, letting events run, until the engine
    // reports it complete or the wait limit passes. True when it completed.
    bool LoadHtmlAndWait(const QString& html);
    void SetLoadWaitLimit(int milliseconds) { waitLimitMs_ = milliseconds; }

    // Opens an address typed or stored; blank text does nothing. Makes the engine.
    void Navigate(const QString& address);
    void NavigateUrl(const QUrl& url);
    // Start-up: the address box's list from "_history", and the start page, which opens
    // once the engine is made.
    void LoadHistory();
    void OpenStartPage();
    // The history file was deleted: the address box's list empties.
    void ClearHistoryList();

    // The page shown, for capture; empty before the engine exists.
    QString CurrentURL() const;
    QString CurrentTitle() const;

    bool EngineCreated() const { return engine_ != nullptr; }
    // Makes the engine when it does not exist yet; false when it cannot be made.
    bool EnsureEngine();
    // Releases the engine (at the end of the run, or hidden and unused for a while).
    void ReleaseEngine();
    // How long the tab stays hidden and unused before its engine is released;
    // HOARDWELL_BROWSER_IDLE_MS overrides the default.
    static int DefaultIdleLimitMs();
    void SetIdleLimit(int milliseconds) { idle_.setInterval(milliseconds); }
    TBrowserEngine* Engine() { return engine_.get(); }

    void SetViewerPopup(QMenu* menu);
    void SetLaunchLocalEnabled(bool on);

    // Handlers named as in the window.
    void LaunchLocalClick();
    void NavigateComplete(const QUrl& url, bool ok);
    void StatusTextChange(const QString& text);

    QToolBar* webbar = nullptr;
    QAction* LaunchLocal = nullptr;
    QAction* tbWBBack = nullptr;
    QAction* tbWBForward = nullptr;
    TAddressBox* cboURL = nullptr;
    QAction* tbStop = nullptr;
    QAction* tbWBReload = nullptr;
    QAction* tbFS = nullptr;
    QStatusBar* WebStatus = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void EngineLost(const QString& why);
    // Hidden with an engine: the idle clock runs from the last use.
    void TouchIdle();
    void IdleTimeout();

    IWebBrowserHost& host_;
    TBrowserEngineFactory factory_;
    std::unique_ptr<TBrowserEngine> engine_;
    QVBoxLayout* pageLayout_ = nullptr;
    QWidget* pageHost_ = nullptr;
    QPointer<QMenu> popup_;
    QLabel* message_ = nullptr;
    QUrl pending_;
    // The last page opened by address, reopened when the engine is made again.
    QUrl lastPage_;
    QTimer idle_;
    bool engineFailed_ = false;
    bool iconsSet_ = false;
    bool waiting_ = false;
    int waitLimitMs_ = 10000;
};

// The browser tab, or null when the program was built without a page engine (the viewer
// then keeps two tabs).
TWebBrowser* CreateWebBrowser(IWebBrowserHost& host, QWidget* parent);
