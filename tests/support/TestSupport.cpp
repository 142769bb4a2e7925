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

}  // namespace testsupport
