#include "TestSupport.h"

#include <QDir>

namespace testsupport {

QString FixturePath(const QString& relative) {
    QString root = qEnvironmentVariable("HOARDWELL_TEST_FIXTURES",
                                        QStringLiteral(HOARDWELL_SOURCE_DIR "/tests/fixtures"));
    return QDir(root).filePath(relative);
}

TempDir::TempDir() : dir_(QDir::tempPath() + QStringLiteral("/hoardwell-test-XXXXXX")) {}

}  // namespace testsupport
