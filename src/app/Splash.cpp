#include "Splash.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <cstdio>

namespace {
const QString kPicture = QStringLiteral("splash40.jpg");
}  // namespace

TfrmSplash::TfrmSplash(const QString& programFolder, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Beside the program in a build tree, in the shared data folder when installed.
    QPixmap picture;
    const QDir folder(programFolder);
    for (const QString& relative : {QString(), QStringLiteral(HOARDWELL_DATA_FROM_BIN "/")}) {
        if (picture.load(QDir::cleanPath(folder.filePath(relative + kPicture)), "JPG")) {
            break;
        }
    }
    pictureLoaded_ = !picture.isNull();
    if (!pictureLoaded_) {
        fprintf(stderr, "hoardwell: no splash picture: %s is neither in %s nor in %s\n",
                qPrintable(kPicture), qPrintable(QDir::toNativeSeparators(programFolder)),
                qPrintable(QDir::toNativeSeparators(
                    QDir::cleanPath(folder.filePath(QStringLiteral(HOARDWELL_DATA_FROM_BIN))))));
    }
    if (pictureLoaded_) {
        Image1_ = new QLabel;
        Image1_->setObjectName(QStringLiteral("Image1"));
        Image1_->setPixmap(
            picture.scaled(kWidth, kHeight - 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        layout->addWidget(Image1_, 1);
    } else {
        Panel1_ = new QLabel(QStringLiteral("Error loading splash image"));
        Panel1_->setObjectName(QStringLiteral("Panel1"));
        Panel1_->setAlignment(Qt::AlignCenter);
        layout->addWidget(Panel1_, 1);
    }
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(16);
    layout->addWidget(progress_);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->geometry().center() - rect().center());
    }
}

void TfrmSplash::SetProgress(int percent) {
    progress_->setValue(percent);
    progress_->repaint();
}
