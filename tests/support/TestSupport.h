#pragma once
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// The folder of committed test data (tests/fixtures).
QString FixturePath(const QString& relative);

// The permission bits of a file (st_mode & 0777); -1 when it does not exist.
int UnixMode(const QString& path);

// A private temporary folder that is removed at the end of the test.
class TempDir {
  public:
    TempDir();
    QString Path() const { return dir_.path(); }
    QString File(const QString& name) const { return dir_.filePath(name); }

  private:
    QTemporaryDir dir_;
};

}  // namespace testsupport
