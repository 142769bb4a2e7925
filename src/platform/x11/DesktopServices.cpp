#include "DesktopServices.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPrinterInfo>
#include <QScreen>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QUrl>

namespace platform {

bool QtShell::OpenWithDefaultHandler(const QString& addressOrFile) {
    QUrl url = QUrl::fromUserInput(addressOrFile);
    return url.isValid() && QDesktopServices::openUrl(url);
}

// The taskbar is whatever the desktop keeps out of the available area; its edge is the side
// with the largest strip.
TaskbarEdge QtShell::TaskbarEdgeOf() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return TaskbarEdge::None;
    }
    QRect g = screen->geometry();
    QRect a = screen->availableGeometry();
    int top = a.top() - g.top();
    int bottom = g.bottom() - a.bottom();
    int left = a.left() - g.left();
    int right = g.right() - a.right();
    int best = std::max({top, bottom, left, right});
    if (best <= 0) {
        return TaskbarEdge::None;
    }
    if (best == bottom)
        return TaskbarEdge::Bottom;
    if (best == top)
        return TaskbarEdge::Top;
    if (best == left)
        return TaskbarEdge::Left;
    return TaskbarEdge::Right;
}

QRect QtShell::TaskbarRect() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return {};
    }
    QRect g = screen->geometry();
    QRect a = screen->availableGeometry();
    switch (TaskbarEdgeOf()) {
        case TaskbarEdge::Bottom:
            return QRect(QPoint(g.left(), a.bottom() + 1), g.bottomRight());
        case TaskbarEdge::Top:
            return QRect(g.topLeft(), QPoint(g.right(), a.top() - 1));
        case TaskbarEdge::Left:
            return QRect(g.topLeft(), QPoint(a.left() - 1, g.bottom()));
        case TaskbarEdge::Right:
            return QRect(QPoint(a.right() + 1, g.top()), g.bottomRight());
        case TaskbarEdge::None:
            break;
    }
    return {};
}

QString QtShell::AppDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString QtShell::ProgramFolder() {
    return QCoreApplication::applicationDirPath();
}

QString QtShell::BrowseForFolder(QWidget* parent, const QString& caption, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

QtSound::QtSound() = default;
QtSound::~QtSound() = default;

void QtSound::PlayWav(const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    if (!effect_) {
        effect_ = std::make_unique<QSoundEffect>();
    }
    effect_->setSource(QUrl::fromLocalFile(path));
    effect_->play();
}

void QtMessages::ProcessPending() {
    QCoreApplication::processEvents();
}

bool QtNotificationArea::Available() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool QtPrinting::HasPrinter() {
    return !QPrinterInfo::availablePrinters().isEmpty();
}

}  // namespace platform
