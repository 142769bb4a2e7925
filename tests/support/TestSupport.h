#pragma once
#include <QProcess>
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

// A private D-Bus session bus whose socket and configuration live in `folder`. It has no
// service folders: nothing is started on demand, so a service is there only when a test
// starts one, and nothing of the machine's own session is touched.
class PrivateSessionBus {
  public:
    ~PrivateSessionBus() { Stop(); }
    // The bus's address, or empty when dbus-daemon did not start.
    QString Start(const QString& folder);
    void Stop();

  private:
    QProcess bus_;
};

}  // namespace testsupport
