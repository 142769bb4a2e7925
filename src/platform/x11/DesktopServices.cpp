#include "DesktopServices.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPrinterInfo>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QUrl>
#include <cstdio>

#include "platform/Modules.h"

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
        QString error;
        const auto make = reinterpret_cast<QObject* (*)()>(
            ModuleSymbol(QStringLiteral("hoardwell-sound"), "hoardwell_sound_effect", &error));
        if (!make) {
            if (!missingSaid_) {
                missingSaid_ = true;
                std::fprintf(stderr, "hoardwell: no sounds: %s\n", qPrintable(error));
            }
            return;
        }
        effect_.reset(make());
    }
    // A QSoundEffect, known here only as an object: its type lives in the module.
    effect_->setProperty("source", QUrl::fromLocalFile(path));
    QMetaObject::invokeMethod(effect_.get(), "play");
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
