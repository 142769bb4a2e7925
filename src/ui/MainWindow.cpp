#include "MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "ErrorReport.h"
#include "MainAdapters.h"
#include "store/SearchIndex.h"
#include "tools/ClipFilter.h"

namespace {
constexpr int kDefaultColumnWidths[7] = {200, 50, 75, 100, 50, 200, 50};
}

TfrmMain::TfrmMain(platform::IPlatform& platform, TStartupOptions options, QWidget* parent)
    : QMainWindow(parent),
      platform_(platform),
      options_(std::move(options)),
      sender_(platform.Keyboard(), platform.Messages()),
      clipHotkeys_(platform.Hotkeys(), platform.Keyboard(), settings_),
      delivery_(
          {store_, clips_, editCache_, imageCache_, platform, clipHotkeys_, sender_, settings_},
          *this),
      pipeline_({store_, clips_, editCache_, imageCache_, settings_, rulesSwitch_,
                 platform.Windows(), platform.Sound(), platform.Messages()},
                *this),
      monitor_(platform.ClipboardWatch(), platform.Clipboard(), platform.Windows(), store_,
               pipeline_, *this),
      picker_({store_, settings_, delivery_, clipHotkeys_, sender_, platform}, *this),
      windowTracker_(platform.Windows(),
                     [this] { Guarded(this, [this] { delivery_.Timer1Timer(); }); }) {
    setWindowTitle(QStringLiteral("Hoardwell"));
    memoryTimer_.setSingleShot(true);
    memoryTimer_.setInterval(kGiveMemoryBackMs);
    connect(&memoryTimer_, &QTimer::timeout, this,
            [this] { Guarded(this, [this] { GiveMemoryBack(); }); });
    resize(640, 480);
    BuildWidgets();
    CreateCommandHelpers();
    BuildMenus();
    RouteSessionEnd();
}

TfrmMain::~TfrmMain() {
    if (!closed_) {
        FormCloseQuery();
        FormClose();
    }
}

void TfrmMain::BuildWidgets() {
    etCategories_ = new TCategoryTree(store_, platform_.Shell(), *this);
    etCategories_->setObjectName(QStringLiteral("etCategories"));
    lstDetails_ = new TClipList(store_, platform_.Shell(), *this);
    lstDetails_->setObjectName(QStringLiteral("lstDetails"));
    viewer_ = new TClipViewer(clips_, *lstDetails_, *this);
    viewer_->setObjectName(QStringLiteral("tc1"));

    HSplit_ = new QSplitter(Qt::Vertical);
    HSplit_->setObjectName(QStringLiteral("HSplit"));
    HSplit_->addWidget(lstDetails_);
    HSplit_->addWidget(viewer_);
    HSplit_->setSizes({150, 300});

    Splitter1_ = new QSplitter(Qt::Horizontal);
    Splitter1_->setObjectName(QStringLiteral("Splitter1"));
    Splitter1_->addWidget(etCategories_);
    Splitter1_->addWidget(HSplit_);
    Splitter1_->setSizes({105, 535});
    Splitter1_->setStretchFactor(1, 1);
    setCentralWidget(Splitter1_);

    constexpr int kPanelWidths[3] = {200, 200, 322};
    for (int i = 0; i < 3; ++i) {
        statusPanels_[i] = new QLabel;
        statusPanels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // Panel 2 holds the list summary and keeps its width; the others give way in a
        // narrow window.
        statusPanels_[i]->setMinimumWidth(i == 2 ? kPanelWidths[i] : kPanelWidths[i] / 2);
        statusPanels_[i]->setAlignment(Qt::AlignVCenter |
                                       (i == 2 ? Qt::AlignRight : Qt::AlignLeft));
        statusBar()->addWidget(statusPanels_[i], i == 0 ? 1 : 0);
    }
    statusPanels_[0]->setText(QStringLiteral("Press F1 for Help"));
    for (QWidget* pane : {static_cast<QWidget*>(etCategories_), static_cast<QWidget*>(lstDetails_),
                          static_cast<QWidget*>(viewer_)}) {
        pane->setStatusTip(QStringLiteral("Press F1 for Help"));
    }

    tray_ = new QSystemTrayIcon(this);
    tray_->setToolTip(QStringLiteral("Hoardwell"));
    tray_->setIcon(ApplicationIcon());
    setWindowIcon(ApplicationIcon());
}

QString TfrmMain::StatusPanelText(int panel) const {
    return panel >= 0 && panel < 3 ? statusPanels_[panel]->text() : QString();
}

void TfrmMain::SetStatusPanelText(int panel, const QString& text) {
    if (panel >= 0 && panel < 3) {
        statusPanels_[panel]->setText(text);
    }
}

// ---- Settings applied to the window --------------------------------------------------------

void TfrmMain::ApplyFonts(const TSettings& s) {
    viewer_->SetCommentFont(s.CommentFont, s.CommentSize);
    lstDetails_->SetListFont(s.ClipListFont, s.SizeClipListFont);
    etCategories_->SetCategoryFont(s.CatFont, s.SizeCatFont);
    editCache_.SetDefaultFont(s.DefFont, s.DefSize);
}

void TfrmMain::SetURLColor(int bgr) {
    urlColor_ = bgr;
    lstDetails_->SetURLColor(bgr);
}

void TfrmMain::SetAutoExpand(bool on) {
    autoExpand_ = on;
    etCategories_->SetAutoExpand(on);
}

void TfrmMain::SetMagicPasteChecked(bool on) {
    mnuMagicPaste_->setChecked(on);
    popMagicPaste_->setChecked(on);
    delivery_.SetMagicPaste(on);
    SetStatusPanelText(1, on ? QStringLiteral("MagicPaste On") : QStringLiteral("MagicPaste Off"));
}

void TfrmMain::SetCaptureChecked(bool on) {
    mnuCaptureOn_->setChecked(on);
    popCaptureOn_->setChecked(on);
    monitor_.SetCaptureOn(on);
}

void TfrmMain::ReportCapture(const QString& text, bool problem) {
    // Copies happen while the user works elsewhere: the report waits in the status bar rather
    // than in a box, and reaches a hidden window's user through the notification area.
    SetStatusPanelText(0, text.isEmpty() ? QStringLiteral("Press F1 for Help") : text);
    if (!text.isEmpty() && (hiddenToTray_ || !isVisible() || isMinimized()) && tray_->isVisible()) {
        tray_->showMessage(QStringLiteral("Hoardwell"), text,
                           problem ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
    }
    if (problem) {
        qWarning("Hoardwell: %s", qUtf8Printable(text));
    }
}

void TfrmMain::SetWordWrap(bool on) {
    mnuWordWrap_->setChecked(on);
    viewer_->SetWordWrap(on);
}

void TfrmMain::SetURLsActive(bool on) {
    urlsActive_ = on;
    lstDetails_->SetLinksEnabled(on);
}

void TfrmMain::RegisterPickerHotkey(const QString&) {
    clipHotkeys_.RegisterPickerHotkey();
}

void TfrmMain::SetImageScale(int mode) {
    imageScale_ = mode;
    viewer_->SetImageScale(mode);
}

void TfrmMain::SetLiveSpelling(bool on) {
    liveSpelling_ = on;
    viewer_->SetLiveSpelling(on);
}

// ---- Layout ---------------------------------------------------------------------------------

void TfrmMain::RestoreLayout() {
    auto readInt = [this](const char* key) -> std::optional<int> {
        QString v = store_.GetSetting(QString::fromLatin1(key));
        if (v.isEmpty()) {
            return std::nullopt;
        }
        return StrToInt(v);
    };
    QRect g = geometry();
    g.setHeight(readInt("Height").value_or(480));
    g.setWidth(readInt("Width").value_or(640));
    if (auto top = readInt("Top")) {
        g.moveTop(*top);
    }
    g.moveLeft(readInt("Left").value_or(savedLeftEdge_));
    setGeometry(g);

    QList<int> v = HSplit_->sizes();
    if (auto h = readInt("HSplit")) {
        int total = v.value(0) + v.value(1);
        HSplit_->setSizes({*h, std::max(0, total - *h)});
    }
    QList<int> hs = Splitter1_->sizes();
    int treeWidth = readInt("VSplit").value_or(105);
    int total = hs.value(0) + hs.value(1);
    Splitter1_->setSizes({treeWidth, std::max(0, total - treeWidth)});

    for (int i = 0; i < 7; ++i) {
        int w = readInt(QStringLiteral("Col%1").arg(i).toLatin1().constData())
                    .value_or(kDefaultColumnWidths[i]);
        lstDetails_->horizontalHeader()->resizeSection(i, w);
    }
}

void TfrmMain::SaveLayout() {
    auto put = [this](const QString& key, int value) {
        store_.PutSetting(key, QString::number(value));
    };
    QRect g = geometry();
    put(QStringLiteral("Top"), g.top());
    put(QStringLiteral("Left"), g.left());
    put(QStringLiteral("Height"), g.height());
    put(QStringLiteral("Width"), g.width());
    put(QStringLiteral("HSplit"), HSplit_->sizes().value(0));
    put(QStringLiteral("VSplit"), Splitter1_->sizes().value(0));
    for (int i = 0; i < 7; ++i) {
        int w = lstDetails_->model() ? lstDetails_->horizontalHeader()->sectionSize(i)
                                     : kDefaultColumnWidths[i];
        put(QStringLiteral("Col%1").arg(i), w);
    }
}

void TfrmMain::RePosition() {
    viewer_->FitImageToPane();
}

void TfrmMain::FullPane(bool on) {
    if (on == fullPane_) {
        return;
    }
    setUpdatesEnabled(false);
    if (on) {
        savedTreeWidth_ = Splitter1_->sizes().value(0);
        savedListHeight_ = HSplit_->sizes().value(0);
        etCategories_->hide();
        lstDetails_->hide();
    } else {
        etCategories_->show();
        lstDetails_->show();
        QList<int> hs = Splitter1_->sizes();
        Splitter1_->setSizes(
            {savedTreeWidth_, std::max(0, hs.value(0) + hs.value(1) - savedTreeWidth_)});
        QList<int> vs = HSplit_->sizes();
        HSplit_->setSizes(
            {savedListHeight_, std::max(0, vs.value(0) + vs.value(1) - savedListHeight_)});
    }
    fullPane_ = on;
    mnuFullPane_->setChecked(on);
    setUpdatesEnabled(true);
}

// ---- Window events --------------------------------------------------------------------------

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
    if (pictureReleased_) {
        pictureReleased_ = false;
        lstDetailsClick();
    }
}

void TfrmMain::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    memoryTimer_.start();
}

void TfrmMain::GiveMemoryBack() {
    // A capture waiting on a dialog still needs its picture.
    if (capturesRunning_ > 0) {
        memoryTimer_.start();
        return;
    }
    imageCache_.Clear();
    if (!isVisible() && viewer_->ReleasePicture()) {
        lstDetails_->SetLastShownIndex(-1);
        pictureReleased_ = true;
    }
#if defined(__GLIBC__)
    // What was freed in the middle of the heap stays with the process until trimmed.
    malloc_trim(0);
#endif
}

void TfrmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        FormActivate();
    }
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    RePosition();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    const bool hideInstead = settings_.CloseButton == 1 && !closing_ &&
                             !QApplication::closingDown() && creationComplete_;
    if (hideInstead) {
        event->ignore();
        if (platform_.NotificationArea().Available()) {
            hide();
            hiddenToTray_ = true;
        } else {
            showMinimized();  // with no notification area a hidden window could not come back
        }
        return;
    }
    FormCloseQuery();
    FormClose();
    event->accept();
    QApplication::quit();
}
