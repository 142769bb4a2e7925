// Prints the resident memory of a process holding the browser tab before and after its page
// engine starts, and of the engine's helper processes. A measuring tool, not a test:
//   cmake --build <build> --target browser_memory_probe && <build>/browser_memory_probe
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <optional>

#include "ui/WebBrowser.h"

namespace {

class TProbeHost : public IWebBrowserHost {
  public:
    QString dir;
    QString BrowserDataDir() const override { return dir; }
    std::optional<QString> SelectedClipURL() const override { return std::nullopt; }
    void FullPane() override {}
};

// A /proc/<pid>/status field in kB; -1 when absent.
long StatusKb(const QString& pid, const char* field) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// Resident memory of every descendant of this process, in kB, and how many there are.
std::pair<long, int> DescendantsKb() {
    QStringList parents = {QString::number(QCoreApplication::applicationPid())};
    long total = 0;
    int count = 0;
    for (int i = 0; i < parents.size(); ++i) {
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            if (pid.toLong() > 0 && StatusKb(pid, "PPid") == parents[i].toLong()) {
                parents << pid;
                total += std::max(0L, StatusKb(pid, "VmRSS"));
                ++count;
            }
        }
    }
    return {total, count};
}

void Settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

void Report(const char* when) {
    const auto [children, count] = DescendantsKb();
    std::printf("%-34s main VmRSS %7.1f MiB, %d helper processes %7.1f MiB\n", when,
                StatusKb(QStringLiteral("self"), "VmRSS") / 1024.0, count, children / 1024.0);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }
    QApplication app(argc, argv);
    QTemporaryDir dir;
    {
        QFile page(dir.filePath(QStringLiteral("index.html")));
        page.open(QIODevice::WriteOnly);
        page.write(
            "<html><head><title>Probe</title></head><body><h1>Probe page</h1></body></html>");
    }
    TProbeHost host;
    host.dir = dir.path();
    QWidget window;
    window.resize(800, 600);
    TWebBrowser* browser = CreateWebBrowser(host, &window);
    const bool engineBuilt = browser != nullptr;
    if (!engineBuilt) {
        // The same tab without an engine: the baseline of a build without one.
        browser = new TWebBrowser(host, {}, &window);
    }
    browser->resize(800, 600);
    browser->hide();
    browser->LoadHistory();
    browser->OpenStartPage();
    window.show();
    Settle(2000);
    Report("tab never shown:");
    if (!engineBuilt) {
        return 0;
    }

    browser->show();
    QElapsedTimer t;
    t.start();
    while (browser->CurrentTitle() != QLatin1String("Probe") && t.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    Settle(2000);
    Report("tab shown, start page loaded:");

    browser->ReleaseEngine();
    Settle(2000);
    Report("engine released:");
    return 0;
}
