#pragma once
// The About box: version, credits and a small system-information panel.

#include <QByteArray>
#include <QDialog>
#include <QString>

struct TAboutInfo {
    QString version;
    qint64 copiesMade = 0;      // clipboard changes seen since start
    qint64 residentBytes = -1;  // of this process; -1 when unknown
    QString browserVersion;     // empty without the built-in browser
    QString dataDir;
};

class TfrmAbout : public QDialog {
    Q_OBJECT

  public:
    explicit TfrmAbout(const TAboutInfo& info, QWidget* parent = nullptr);

    // The system-information lines as shown, e.g. "Number of Copies Made : 12".
    QStringList SystemInfoLines() const { return lines_; }

  private:
    QStringList lines_;
};

// The program's version, as the build sets it.
QString ProgramVersion();
// The page engine the browser tab is built with, e.g. "Qt WebEngine 6.4.2"; empty without one.
QString BrowserEngineVersion();

// Resident memory of this process from /proc/self/status; -1 when it cannot be read.
qint64 ResidentMemoryBytes();

// The resident size named by the "VmRSS:" line of a /proc/<pid>/status text; -1 without one.
qint64 ResidentBytesFromStatus(const QByteArray& status);
