// Program entry: one copy per user, the splash window, the main window, the message loop.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <memory>

#include "CommandClient.h"
#include "EndSignals.h"
#include "Splash.h"
#include "cli/CommandLine.h"
#include "cli/StoreCommands.h"
#include "platform/wayland/WaylandPlatform.h"
#include "platform/x11/X11Platform.h"
#include "store/Settings.h"
#include "ui/MainWindow.h"

namespace {

const QString kInstanceName = QStringLiteral("Hoardwell_Single_Instance");
const QString kActivateMessage = QStringLiteral("Hoardwell_Activate_Message");

QString RawCommandLine(int argc, char** argv) {
    QStringList parts;
    for (int i = 0; i < argc; ++i) {
        parts << QString::fromLocal8Bit(argv[i]);
    }
    return parts.join(QLatin1Char(' '));
}

// Without the Wayland protocols we use, global hotkeys and key injection are X11 services:
// under Wayland use XWayland when it runs.
bool PreferX11(const platform::PlatformChoice& choice) {
    if (choice.wayland || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        return true;
    }
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // The command line is read before anything needs a display.
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
    }
    const cli::TParsedCommandLine parsed = cli::ParseCommandLine(args);
    switch (parsed.kind) {
        case cli::TParsedCommandLine::Kind::Help:
            fputs(qPrintable(cli::HelpText()), stdout);
            return 0;
        case cli::TParsedCommandLine::Kind::Version:
            printf("%s\n", qPrintable(cli::VersionText()));
            return 0;
        case cli::TParsedCommandLine::Kind::Usage: {
            const cli::TCliAnswer answer = cli::UsageFailed(parsed.json, parsed.problem);
            fwrite(answer.out.constData(), 1, size_t(answer.out.size()), stdout);
            fwrite(answer.err.constData(), 1, size_t(answer.err.size()), stderr);
            return answer.exitCode;
        }
        case cli::TParsedCommandLine::Kind::Command:
            return RunCommand(argc, argv, parsed.request, kInstanceName);
        case cli::TParsedCommandLine::Kind::Start:
            break;
    }

    const platform::PlatformChoice choice =
        platform::ChooseDesktop(!qEnvironmentVariableIsEmpty("DISPLAY"));
    const bool x11 = PreferX11(choice);
    const QString commandLine = RawCommandLine(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Hoardwell"));
    QApplication::setOrganizationName(QStringLiteral("VORNEX"));
    QApplication::setApplicationVersion(QStringLiteral(HOARDWELL_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);  // the program lives on in the tray

    std::unique_ptr<platform::IPlatform> desktop =
        choice.wayland ? platform::CreateWaylandPlatform() : platform::CreateX11Platform();
    if (!desktop->Instance().Acquire(kInstanceName)) {
        if (desktop->Instance().Broadcast(kInstanceName, kActivateMessage)) {
            return 0;
        }
        // Started from a menu nobody reads the terminal: say it in a window as well.
        const QString text = QStringLiteral(
            "Hoardwell is already running, but it does not answer. Wait a moment and start it "
            "again, or end the running copy and start Hoardwell anew.");
        fprintf(stderr, "hoardwell: %s\n", qPrintable(text));
        QMessageBox::warning(nullptr, QStringLiteral("Hoardwell"), text);
        return 1;
    }
    // From here a termination signal ends the program through its closing sequence.
    TEndSignals endSignals;
    QApplication::setApplicationDisplayName(QStringLiteral("Hoardwell"));
    if (!choice.notice.isEmpty()) {
        fprintf(stderr, "hoardwell: %s\n", qPrintable(choice.notice));
        QMessageBox::warning(nullptr, QStringLiteral("Hoardwell"), choice.notice);
    } else if (!x11) {
        QMessageBox::warning(nullptr, QStringLiteral("Hoardwell"),
                             QStringLiteral("This desktop session offers no X11 display. Clips are "
                                            "still recorded, but global hotkeys and pasting into "
                                            "other programs need an X11 or XWayland session."));
    }

    const QString splashSetting =
        desktop->Registry()
            .ReadString(kRegistrySettingsKey, QStringLiteral("SplashScreen4"))
            .value_or(QString());
    std::unique_ptr<TfrmSplash> splash;
    TStartupOptions options;
    options.rawCommandLine = commandLine;
    if (splashSetting != QLatin1String("N")) {
        splash = std::make_unique<TfrmSplash>(QCoreApplication::applicationDirPath());
        splash->show();
        splash->repaint();
        QApplication::processEvents();
        options.splashProgress = [s = splash.get()](int percent) { s->SetProgress(percent); };
    }

    int status = 0;
    {
        TfrmMain window(*desktop, options);
        window.FormCreate();
        splash.reset();
        endSignals.Listen([&window](int) { window.EndProgram(); });
        window.ShowAtStart();
        status = QApplication::exec();
    }
    desktop->Instance().Release();
    return status;
}
