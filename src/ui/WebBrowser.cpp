#include "WebBrowser.h"

#include <QAbstractItemView>
#include <QEventLoop>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <utility>

#include "ui/BrowserLogic.h"

namespace {

const QString kHelpHint = QStringLiteral("Press F1 for Help");
// A few minutes: long enough to come back to a page, short enough not to hold the engine's
// memory for days in the tray.
constexpr int kIdleLimitMs = 5 * 60 * 1000;

QAction* AddButton(QToolBar* bar, const QString& name, const QIcon& icon, const QString& text,
                   const QString& tip, const QString& status) {
    QAction* action = bar->addAction(icon, text);
    action->setObjectName(name);
    action->setToolTip(tip);
    action->setStatusTip(status);
    return action;
}

}  // namespace

// ---- address box

TAddressBox::TAddressBox(QWidget* parent) : QComboBox(parent) {
    setObjectName(QStringLiteral("cboURL"));
    setEditable(true);
    // Our own completion runs instead of the combo box's.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    setFont(QFont(QStringLiteral("Arial")));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumContentsLength(30);
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TAddressBox::TextEdited);
    connect(lineEdit(), &QLineEdit::textChanged, this, &TAddressBox::TextChanged);
    // Choosing the entry the box already shows changes no text, yet it is a choice.
    connect(this, &QComboBox::textActivated, this, [this](const QString& text) {
        if (droppedDown_) {
            droppedDown_ = false;
            emit NavigateRequested(text);
        }
    });
}

void TAddressBox::SetAddresses(const QStringList& addresses) {
    const QString text = currentText();
    const QSignalBlocker quiet(this);
    const QSignalBlocker quietEdit(lineEdit());
    clear();
    addItems(browser::AddressList(addresses));
    setCurrentIndex(-1);
    setEditText(text);
}

QStringList TAddressBox::Addresses() const {
    QStringList out;
    for (int i = 0; i < count(); ++i) {
        out << itemText(i);
    }
    return out;
}

void TAddressBox::ShowAddress(const QString& text) {
    const QSignalBlocker quiet(this);
    const QSignalBlocker quietEdit(lineEdit());
    setEditText(text);
}

void TAddressBox::showPopup() {
    droppedDown_ = true;
    QComboBox::showPopup();
}

void TAddressBox::hidePopup() {
    QComboBox::hidePopup();
    // A choice from the list reaches the text right after the list closes; a list closed
    // without a choice must not turn the next keystroke into a navigation.
    QTimer::singleShot(0, this, [this] { droppedDown_ = false; });
}

void TAddressBox::focusInEvent(QFocusEvent* event) {
    focusText_ = currentText();
    QComboBox::focusInEvent(event);
}

void TAddressBox::keyPressEvent(QKeyEvent* event) {
    if (!HandleKey(*event)) {
        QComboBox::keyPressEvent(event);
    }
}

bool TAddressBox::eventFilter(QObject* watched, QEvent* event) {
    // Events that reach the line edit without passing through the box.
    if (watched == lineEdit()) {
        if (event->type() == QEvent::FocusIn && !hasFocus()) {
            focusText_ = lineEdit()->text();
        } else if (event->type() == QEvent::KeyPress &&
                   HandleKey(*static_cast<QKeyEvent*>(event))) {
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

bool TAddressBox::HandleKey(const QKeyEvent& key) {
    switch (key.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit NavigateRequested(lineEdit()->text());
            return true;
        case Qt::Key_Escape:
            lineEdit()->setText(focusText_);
            lineEdit()->end(false);
            return true;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
            completes_ = false;
            return false;
        default:
            completes_ = true;
            return false;
    }
}

void TAddressBox::TextEdited(const QString& text) {
    if (browser::ExpandWww(text) != text) {
        return;  // TextChanged has put the expansion in
    }
    if (!completes_) {
        return;
    }
    const QString completed = browser::CompleteAddress(Addresses(), text);
    if (!completed.isEmpty()) {
        const QSignalBlocker quietEdit(lineEdit());
        lineEdit()->setText(completed);
        lineEdit()->setSelection(int(completed.size()), -int(completed.size() - text.size()));
    }
}

void TAddressBox::TextChanged(const QString& text) {
    const QString expanded = browser::ExpandWww(text);
    if (expanded != text) {
        lineEdit()->setText(expanded);
        lineEdit()->end(false);
        return;
    }
    if (droppedDown_) {
        droppedDown_ = false;
        emit NavigateRequested(text);
    }
}

// ---- browser tab

TWebBrowser::TWebBrowser(IWebBrowserHost& host, TBrowserEngineFactory factory, QWidget* parent)
    : QWidget(parent), host_(host), factory_(std::move(factory)) {
    setObjectName(QStringLiteral("WebBrowser"));
    webbar = new QToolBar(this);
    webbar->setObjectName(QStringLiteral("webbar"));
    webbar->setIconSize(QSize(16, 16));
    webbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The style draws its icons when asked, which is a noticeable part of start-up: they are
    // fetched when the tab is first shown.
    LaunchLocal =
        AddButton(webbar, QStringLiteral("LaunchLocal"), QIcon(), QStringLiteral("Launch"),
                  QStringLiteral("Launch Clip URL"), QStringLiteral("Launch Clip URL"));
    LaunchLocal->setEnabled(false);
    tbWBBack = AddButton(webbar, QStringLiteral("tbWBBack"), QIcon(), QStringLiteral("Back"),
                         QStringLiteral("Back"), QStringLiteral("Previous Page"));
    tbWBForward =
        AddButton(webbar, QStringLiteral("tbWBForward"), QIcon(), QStringLiteral("Forward"),
                  QStringLiteral("Forward"), QStringLiteral("Next Page"));
    webbar->addSeparator();
    cboURL = new TAddressBox(webbar);
    webbar->addWidget(cboURL);
    webbar->addSeparator();
    tbStop = AddButton(webbar, QStringLiteral("tbStop"), QIcon(), QStringLiteral("Stop"),
                       QStringLiteral("Stop"), QStringLiteral("Stop Loading page"));
    tbWBReload = AddButton(webbar, QStringLiteral("tbWBReload"), QIcon(), QStringLiteral("Refresh"),
                           QStringLiteral("Refresh"), QStringLiteral("Refresh page"));
    webbar->addSeparator();
    tbFS = AddButton(webbar, QStringLiteral("tbFS"), QIcon(), QStringLiteral("Full view"),
                     QStringLiteral("Toggle full view"), QStringLiteral("Zoom to full view"));

    pageHost_ = new QWidget(this);
    pageHost_->setObjectName(QStringLiteral("WebPage"));
    pageHost_->setStatusTip(kHelpHint);
    pageLayout_ = new QVBoxLayout(pageHost_);
    pageLayout_->setContentsMargins(0, 0, 0, 0);
    message_ = new QLabel(pageHost_);
    message_->setObjectName(QStringLiteral("WebMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->hide();
    pageLayout_->addWidget(message_);

    idle_.setSingleShot(true);
    idle_.setInterval(DefaultIdleLimitMs());
    connect(&idle_, &QTimer::timeout, this, &TWebBrowser::IdleTimeout);

    WebStatus = new QStatusBar(this);
    WebStatus->setObjectName(QStringLiteral("WebStatus"));
    WebStatus->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(webbar);
    layout->addWidget(pageHost_, 1);
    layout->addWidget(WebStatus);

    connect(LaunchLocal, &QAction::triggered, this, &TWebBrowser::LaunchLocalClick);
    connect(tbWBBack, &QAction::triggered, this, [this] {
        if (engine_) {
            engine_->Back();
        }
    });
    connect(tbWBForward, &QAction::triggered, this, [this] {
        if (engine_) {
            engine_->Forward();
        }
    });
    connect(tbStop, &QAction::triggered, this, [this] {
        if (engine_) {
            engine_->Stop();
        }
    });
    connect(tbWBReload, &QAction::triggered, this, [this] {
        if (engine_) {
            engine_->Reload();
        } else if (message_->isVisible()) {
            EnsureEngine();  // after the engine was lost: start it again with its last page
        }
    });
    connect(tbFS, &QAction::triggered, this, [this] { host_.FullPane(); });
    connect(cboURL, &TAddressBox::NavigateRequested, this, &TWebBrowser::Navigate);
}

TWebBrowser::~TWebBrowser() {
    // The page view lives among our children: the engine goes first.
    ReleaseEngine();
}

bool TWebBrowser::EnsureEngine() {
    if (engine_) {
        return true;
    }
    if (engineFailed_ || !factory_) {
        return false;
    }
    engine_ = factory_(pageHost_);
    if (!engine_) {
        engineFailed_ = true;
        StatusTextChange(QStringLiteral("The web browser could not be started."));
        return false;
    }
    message_->hide();
    QWidget* view = engine_->View();
    view->setStatusTip(kHelpHint);
    pageLayout_->addWidget(view);
    engine_->SetContextMenu(popup_);
    connect(engine_.get(), &TBrowserEngine::StatusTextChanged, this,
            &TWebBrowser::StatusTextChange);
    connect(engine_.get(), &TBrowserEngine::NavigateComplete, this, &TWebBrowser::NavigateComplete);
    connect(engine_.get(), &TBrowserEngine::EngineLost, this, &TWebBrowser::EngineLost);
    if (!pending_.isValid()) {
        pending_ = lastPage_;
    }
    TouchIdle();
    if (pending_.isValid()) {
        const QUrl url = pending_;
        pending_.clear();
        engine_->Navigate(url);
    }
    return true;
}

void TWebBrowser::ReleaseEngine() {
    idle_.stop();
    engine_.reset();
}

int TWebBrowser::DefaultIdleLimitMs() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("HOARDWELL_BROWSER_IDLE_MS", &ok);
    return ok && ms > 0 ? ms : kIdleLimitMs;
}

void TWebBrowser::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!iconsSet_) {
        iconsSet_ = true;
        QStyle* s = style();
        const std::pair<QAction*, QStyle::StandardPixmap> icons[] = {
            {LaunchLocal, QStyle::SP_DirOpenIcon},  {tbWBBack, QStyle::SP_ArrowBack},
            {tbWBForward, QStyle::SP_ArrowForward}, {tbStop, QStyle::SP_BrowserStop},
            {tbWBReload, QStyle::SP_BrowserReload}, {tbFS, QStyle::SP_TitleBarMaxButton},
        };
        for (const auto& [action, icon] : icons) {
            action->setIcon(s->standardIcon(icon));
        }
    }
    idle_.stop();
    EnsureEngine();
}

void TWebBrowser::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    TouchIdle();
}

void TWebBrowser::TouchIdle() {
    if (engine_ && !isVisible()) {
        idle_.start();
    }
}

void TWebBrowser::IdleTimeout() {
    if (!engine_ || isVisible()) {
        return;
    }
    if (waiting_) {
        idle_.start();
        return;
    }
    ReleaseEngine();
}

void TWebBrowser::EngineLost(const QString& why) {
    // Called from the engine's own signal: it goes once that has returned.
    if (engine_) {
        engine_.release()->deleteLater();
    }
    idle_.stop();
    message_->setText(why);
    message_->show();
    StatusTextChange(why);
}

bool TWebBrowser::Busy() const {
    return engine_ && engine_->Busy();
}

void TWebBrowser::CopySelection() {
    if (engine_) {
        engine_->CopySelection();
    }
}

void TWebBrowser::Navigate(const QString& address) {
    NavigateUrl(browser::AddressFromText(address));
}

void TWebBrowser::NavigateUrl(const QUrl& url) {
    if (!url.isValid()) {
        return;
    }
    if (!engine_) {
        pending_ = url;
        EnsureEngine();
        return;
    }
    TouchIdle();
    engine_->Navigate(url);
}

void TWebBrowser::LoadHistory() {
    cboURL->SetAddresses(browser::ReadHistory(browser::HistoryPath(host_.BrowserDataDir())));
}

void TWebBrowser::OpenStartPage() {
    const QUrl start = browser::StartPageUrl(host_.BrowserDataDir());
    if (engine_) {
        engine_->Navigate(start);
    } else {
        pending_ = start;
    }
}

void TWebBrowser::ClearHistoryList() {
    cboURL->SetAddresses({});
}

QString TWebBrowser::CurrentURL() const {
    return engine_ ? browser::AddressText(engine_->Url()) : QString();
}

QString TWebBrowser::CurrentTitle() const {
    return engine_ ? engine_->Title() : QString();
}

void TWebBrowser::SetViewerPopup(QMenu* menu) {
    popup_ = menu;
    if (engine_) {
        engine_->SetContextMenu(menu);
    }
}

void TWebBrowser::SetLaunchLocalEnabled(bool on) {
    LaunchLocal->setEnabled(on);
}

void TWebBrowser::LaunchLocalClick() {
    const auto address = host_.SelectedClipURL();
    if (!address) {
        return;
    }
    // The clip's address came from outside: it opens only as a web page.
    const QUrl url = browser::AddressFromText(*address);
    if (browser::IsWebAddress(url)) {
        NavigateUrl(url);
    }
}

void TWebBrowser::NavigateComplete(const QUrl& url, bool ok) {
    const QString address = browser::AddressText(url);
    if (url.scheme() != QLatin1String("about") && url.scheme() != QLatin1String("data")) {
        lastPage_ = url;
    }
    cboURL->ShowAddress(address);
    // A page that failed to load is not a visit: typing mistakes stay out of the history.
    if (!ok) {
        return;
    }
    const QString path = browser::HistoryPath(host_.BrowserDataDir());
    if (browser::AppendToHistory(path, address) == browser::THistoryAppend::Added) {
        cboURL->SetAddresses(browser::ReadHistory(path));
    }
}

void TWebBrowser::StatusTextChange(const QString& text) {
    WebStatus->showMessage(text);
}

bool TWebBrowser::LoadHtmlAndWait(const QString& html) {
    if (!EnsureEngine()) {
        return false;
    }
    if (waiting_) {
        // Already waiting further up the stack: replace the document, but never nest waits.
        engine_->LoadHtml(html);
        return false;
    }
    TouchIdle();
    QEventLoop loop;
    bool done = false;
    const auto connection = connect(engine_.get(), &TBrowserEngine::NavigateComplete, &loop,
                                    [&done, &loop](const QUrl&, bool) {
                                        done = true;
                                        loop.quit();
                                    });
    const auto lost = connect(engine_.get(), &TBrowserEngine::EngineLost, &loop, &QEventLoop::quit);
    if (!engine_->LoadHtml(html)) {
        disconnect(connection);
        disconnect(lost);
        StatusTextChange(QStringLiteral("The text is too large to show as a page."));
        return false;
    }
    if (!done) {
        const QPointer<TWebBrowser> self(this);
        waiting_ = true;
        QTimer::singleShot(waitLimitMs_, &loop, &QEventLoop::quit);
        loop.exec();
        if (!self) {
            return false;
        }
        waiting_ = false;
    }
    disconnect(connection);
    disconnect(lost);
    return done;
}

TWebBrowser* CreateWebBrowser(IWebBrowserHost& host, QWidget* parent) {
    if (!BrowserEngineBuilt()) {
        return nullptr;
    }
    return new TWebBrowser(host, &CreateBrowserEngine, parent);
}
