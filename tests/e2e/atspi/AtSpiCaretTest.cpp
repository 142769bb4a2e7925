// Drives a GTK entry with xdotool and reads its caret over the accessibility bus.
// usage: test_atspi_caret --no-bus | --entry GTK_ENTRY_SCRIPT  (see run_atspi.sh)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <functional>
#include <optional>

#include "platform/x11/AtSpiCaret.h"

namespace {

int Failures = 0;

#define EXPECT_TRUE(cond, what)                                           \
    do {                                                                  \
        if (!(cond)) {                                                    \
            std::fprintf(stderr, "FAIL line %d: %s\n", __LINE__, (what)); \
            ++Failures;                                                   \
        }                                                                 \
    } while (0)

using TCaret = std::optional<QPoint>;

QString Describe(const TCaret& p) {
    return p ? QStringLiteral("(%1,%2)").arg(p->x()).arg(p->y()) : QStringLiteral("none");
}

bool Xdotool(const QStringList& args, QByteArray* out = nullptr) {
    QProcess p;
    p.start("xdotool", args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "xdotool %s failed\n", qPrintable(args.join(' ')));
        return false;
    }
    if (out != nullptr) {
        *out = p.readAllStandardOutput();
    }
    return true;
}

std::optional<QRect> WindowGeometry(const QString& xid) {
    QByteArray out;
    if (!Xdotool({"getwindowgeometry", "--shell", xid}, &out)) {
        return std::nullopt;
    }
    int x = 0, y = 0, w = -1, h = -1;
    for (const QByteArray& line : out.split('\n')) {
        const int eq = line.indexOf('=');
        const QByteArray key = line.left(eq);
        const int value = line.mid(eq + 1).toInt();
        if (key == "X") {
            x = value;
        } else if (key == "Y") {
            y = value;
        } else if (key == "WIDTH") {
            w = value;
        } else if (key == "HEIGHT") {
            h = value;
        }
    }
    if (w <= 0 || h <= 0) {
        return std::nullopt;
    }
    return QRect(x, y, w, h);
}

// Polls until `wanted` holds for the caret (the toolkit updates its accessible state
// asynchronously after each key); the last answer either way.
TCaret WaitForCaret(std::optional<qint64> pid, const std::function<bool(const TCaret&)>& wanted) {
    TCaret last;
    QElapsedTimer clock;
    clock.start();
    do {
        last = platform::AtSpiCaretPosition(pid);
        if (wanted(last)) {
            break;
        }
        QThread::msleep(100);
    } while (clock.elapsed() < 8000);
    return last;
}

int NoBus() {
    for (const std::optional<qint64>& pid : {std::optional<qint64>(), std::optional<qint64>(1)}) {
        QElapsedTimer clock;
        clock.start();
        const TCaret caret = platform::AtSpiCaretPosition(pid);
        const qint64 ms = clock.elapsed();
        std::printf("without accessibility bus: %s after %lld ms\n", qPrintable(Describe(caret)),
                    static_cast<long long>(ms));
        EXPECT_TRUE(!caret, "no caret without an accessibility bus");
        // Far below any D-Bus default timeout; generous for a loaded machine.
        EXPECT_TRUE(ms < 1000, "gives up quickly without an accessibility bus");
    }
    return Failures == 0 ? 0 : 1;
}

int Entry(const QString& script) {
    QProcess app;
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start("/usr/bin/python3", {script, "hoardwell-atspi-entry"});
    QString xid;
    QElapsedTimer clock;
    clock.start();
    while (xid.isEmpty() && clock.elapsed() < 20000 && app.state() != QProcess::NotRunning) {
        app.waitForReadyRead(200);
        while (xid.isEmpty() && app.canReadLine()) {
            const QByteArray line = app.readLine().trimmed();
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 2 && words[0] == "ready") {
                xid = QString::fromLatin1(words[1]);
            } else {
                std::printf("entry said: %s\n", line.constData());
            }
        }
    }
    if (xid.isEmpty()) {
        std::fprintf(stderr, "FAIL: the GTK entry did not come up\n");
        app.kill();
        app.waitForFinished();
        return 1;
    }
    const qint64 pid = app.processId();
    EXPECT_TRUE(Xdotool({"windowactivate", "--sync", xid}), "activate the entry's window");
    const std::optional<QRect> window = WindowGeometry(xid);
    EXPECT_TRUE(window.has_value(), "window geometry");
    const auto inside = [&](const TCaret& p) { return p && window && window->contains(*p); };

    // Empty entry: the caret sits at the entry's own box.
    const TCaret empty = WaitForCaret(pid, [](const TCaret& p) { return p.has_value(); });
    std::printf("empty entry: %s, window (%d,%d %dx%d)\n", qPrintable(Describe(empty)),
                window ? window->x() : 0, window ? window->y() : 0, window ? window->width() : 0,
                window ? window->height() : 0);
    EXPECT_TRUE(inside(empty), "caret of the empty entry inside its window");

    Xdotool({"type", "--delay", "30", "--", "hello"});
    const TCaret typed =
        WaitForCaret(pid, [&](const TCaret& p) { return p && empty && p->x() > empty->x(); });
    std::printf("after \"hello\": %s\n", qPrintable(Describe(typed)));
    EXPECT_TRUE(inside(typed), "caret after typing inside the window");
    EXPECT_TRUE(typed && empty && typed->x() > empty->x(), "typing moves the caret right");

    Xdotool({"type", "--delay", "30", "--", " world"});
    const TCaret more =
        WaitForCaret(pid, [&](const TCaret& p) { return p && typed && p->x() > typed->x(); });
    std::printf("after \" world\": %s\n", qPrintable(Describe(more)));
    EXPECT_TRUE(inside(more), "caret after more typing inside the window");
    EXPECT_TRUE(more && typed && more->x() > typed->x(), "more typing moves it further right");
    EXPECT_TRUE(more && typed && qAbs(more->y() - typed->y()) <= 2, "same line, same height");

    // Without a pid the application with the active window is the one asked.
    const TCaret anyApp = platform::AtSpiCaretPosition(std::nullopt);
    std::printf("without pid: %s\n", qPrintable(Describe(anyApp)));
    EXPECT_TRUE(anyApp == more, "the active application is found without a pid");

    // Processes without an accessible text focus, this one included, have no caret.
    QProcess sleeper;
    sleeper.start("sleep", {"30"});
    sleeper.waitForStarted();
    EXPECT_TRUE(!platform::AtSpiCaretPosition(sleeper.processId()), "no caret for a stranger");
    sleeper.kill();
    sleeper.waitForFinished();
    EXPECT_TRUE(!platform::AtSpiCaretPosition(QCoreApplication::applicationPid()),
                "no caret for this process");

    // A caret in the middle of the text: the box of the character after it.
    Xdotool({"key", "Home"});
    const TCaret home =
        WaitForCaret(pid, [&](const TCaret& p) { return p && typed && p->x() < typed->x(); });
    std::printf("after Home: %s\n", qPrintable(Describe(home)));
    EXPECT_TRUE(inside(home), "caret at the start inside the window");
    EXPECT_TRUE(home && typed && home->x() < typed->x(), "Home moves the caret back left");
    EXPECT_TRUE(home && empty && qAbs(home->x() - empty->x()) <= 12,
                "Home puts the caret near the entry's left edge");

    // The focus on the button: no text, no caret.
    Xdotool({"key", "Tab"});
    const TCaret button = WaitForCaret(pid, [](const TCaret& p) { return !p; });
    std::printf("focus on the button: %s\n", qPrintable(Describe(button)));
    EXPECT_TRUE(!button, "no caret while a button has the focus");

    app.kill();
    app.waitForFinished();
    return Failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    const QStringList args = qapp.arguments();
    if (args.size() == 2 && args[1] == "--no-bus") {
        return NoBus();
    }
    if (args.size() == 3 && args[1] == "--entry") {
        return Entry(args[2]);
    }
    std::fprintf(stderr, "usage: test_atspi_caret --no-bus | --entry GTK_ENTRY_SCRIPT\n");
    return 2;
}
