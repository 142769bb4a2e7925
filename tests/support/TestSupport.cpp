#include "TestSupport.h"

#include <sys/stat.h>
#include <QDir>
#include <QFile>

namespace testsupport {

QString FixturePath(const QString& relative) {
    QString root = qEnvironmentVariable("HOARDWELL_TEST_FIXTURES",
                                        QStringLiteral(HOARDWELL_SOURCE_DIR "/tests/fixtures"));
    return QDir(root).filePath(relative);
}

int UnixMode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return -1;
    }
    return int(st.st_mode & 0777);
}

TempDir::TempDir() : dir_(QDir::tempPath() + QStringLiteral("/hoardwell-test-XXXXXX")) {}

QString PrivateSessionBus::Start(const QString& folder) {
    const QDir dir(folder);
    QFile conf(dir.filePath(QStringLiteral("bus.conf")));
    if (!conf.open(QIODevice::WriteOnly)) {
        return {};
    }
    conf.write(QStringLiteral(
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                   "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                   "busconfig.dtd\">\n<busconfig><type>session</type>"
                   "<listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                   .arg(dir.filePath(QStringLiteral("bus")))
                   .toUtf8());
    conf.close();
    bus_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                QStringLiteral("--config-file=") + conf.fileName()});
    if (!bus_.waitForStarted(5000) || !bus_.waitForReadyRead(5000)) {
        return {};
    }
    return QString::fromUtf8(bus_.readLine().trimmed());
}

void PrivateSessionBus::Stop() {
    if (bus_.state() != QProcess::NotRunning) {
        bus_.terminate();
        bus_.waitForFinished(5000);
    }
}

}  // namespace testsupport
