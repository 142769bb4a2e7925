#include "AboutDialog.h"

#include <curl/curlver.h>
// Only the version numbers are read, none of the width-specific functions.
#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>
#include <sodium/version.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

#include "ui/ToolbarIcons.h"

namespace {

constexpr int kIconSide = 48;

QString MemoryText(qint64 bytes) {
    if (bytes < 0) {
        return QStringLiteral("unknown");
    }
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MiB");
}

QString CreditsText() {
    // Qt and SQLite are asked at run time: the shared libraries may be newer than the headers.
    return QStringLiteral(
               "Hoardwell, a clipboard manager.\n\n"
               "Built with Qt %1, SQLite %2, PCRE2 %3.%4, Hunspell, libcurl %5 and libsodium %6.")
        .arg(QString::fromLatin1(qVersion()), QString::fromLatin1(sqlite3_libversion()))
        .arg(PCRE2_MAJOR)
        .arg(PCRE2_MINOR)
        .arg(QStringLiteral(LIBCURL_VERSION), QStringLiteral(SODIUM_VERSION_STRING));
}

QLabel* Label(const QString& text, QWidget* parent, const char* name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

QString ProgramVersion() {
    return QStringLiteral(HOARDWELL_VERSION);
}

QString BrowserEngineVersion() {
#ifdef HOARDWELL_WEBENGINE_VERSION
    return QStringLiteral("Qt WebEngine " HOARDWELL_WEBENGINE_VERSION);
#else
    return {};
#endif
}

TfrmAbout::TfrmAbout(const TAboutInfo& info, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Hoardwell"));
    setWindowIcon(ApplicationIcon());
    setModal(true);

    lines_ << QStringLiteral("Number of Copies Made : ") + QString::number(info.copiesMade)
           << QStringLiteral("Memory in Use : ") + MemoryText(info.residentBytes);
    if (!info.browserVersion.isEmpty()) {
        lines_ << QStringLiteral("Browser Version : ") + info.browserVersion;
    }
    if (!info.dataDir.isEmpty()) {
        lines_ << QStringLiteral("Data Folder : ") + QDir::toNativeSeparators(info.dataDir);
    }
    lines_ << QStringLiteral("Operating System : ") + QSysInfo::prettyProductName();

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgIcon"));
    picture->setFixedSize(kIconSide, kIconSide);
    picture->setPixmap(ApplicationIcon().pixmap(QSize(kIconSide, kIconSide), devicePixelRatioF()));

    auto* name = Label(QStringLiteral("Hoardwell"), this, "lblName");
    QFont nameFont = name->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.6);
    name->setFont(nameFont);
    const QString version =
        info.version.isEmpty() ? QCoreApplication::applicationVersion() : info.version;
    auto* versionLabel = Label(
        QStringLiteral("Version ") + (version.isEmpty() ? QStringLiteral("unknown") : version),
        this, "lblVersion");
    auto* credits = Label(CreditsText(), this, "lblCredits");
    credits->setWordWrap(true);

    auto* heading = new QVBoxLayout;
    heading->addWidget(name);
    heading->addWidget(versionLabel);
    heading->addSpacing(6);
    heading->addWidget(credits);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addSpacing(8);
    top->addLayout(heading, 1);

    auto* systemBox = new QGroupBox(QStringLiteral("System Information"), this);
    systemBox->setObjectName(QStringLiteral("grpSystem"));
    auto* systemText = Label(lines_.join(QLatin1Char('\n')), systemBox, "lblSystem");
    // Selectable so that the facts can be copied into a report.
    systemText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    systemText->setWordWrap(true);
    auto* systemLayout = new QVBoxLayout(systemBox);
    systemLayout->addWidget(systemText);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setText(QStringLiteral("OK"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(systemBox);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(420);
    ok->setFocus();
}

qint64 ResidentBytesFromStatus(const QByteArray& status) {
    for (const QByteArray& line : status.split('\n')) {
        if (!line.startsWith("VmRSS:")) {
            continue;
        }
        const QList<QByteArray> fields = line.mid(6).simplified().split(' ');
        if (fields.size() != 2 || fields[1] != "kB") {
            return -1;
        }
        bool ok = false;
        const qint64 kib = fields[0].toLongLong(&ok);
        return ok && kib >= 0 ? kib * 1024 : -1;
    }
    return -1;
}

qint64 ResidentMemoryBytes() {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    return ResidentBytesFromStatus(file.readAll());
}
