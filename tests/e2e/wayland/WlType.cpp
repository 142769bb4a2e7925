// Pastes or types through the Wayland side of the platform, as the paste and typing paths of
// the program do, into whatever window is in front.
//
// usage: hw_wl_type type TEXT | paste TEXT | title | hold
// hold keeps a keyboard on the seat until standard input ends, as a desktop's own keyboard
// does: a seat without one makes every program bind its keyboard anew when one comes.
#include <QGuiApplication>
#include <QThread>
#include <cstdio>

#include "paste/SendKeys.h"
#include "platform/wayland/WaylandPlatform.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        return 2;
    }
    std::unique_ptr<platform::IPlatform> desktop = platform::CreateWaylandPlatform();
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString text = argc > 2 ? QString::fromUtf8(argv[2]) : QString();
    TSendKeys keys(desktop->Keyboard(), desktop->Messages());
    if (mode == QLatin1String("type")) {
        keys.TypeText(text);
        desktop->Windows().TopLevelWindows();  // a round trip: the keys were taken
    } else if (mode == QLatin1String("paste")) {
        platform::ClipboardWrite write;
        write.text = text;
        desktop->Clipboard().Write(write);
        // The paste waits until the compositor has made the copy ours, as the program does.
        for (int i = 0; i < 200 && !desktop->Clipboard().OwnedByUs(); ++i) {
            QThread::msleep(10);
        }
        keys.SendKeyString(keystroke::kPaste);
        // The receiver reads the copy from us after the keys: stay to serve it.
        QThread::msleep(1500);
    } else if (mode == QLatin1String("hold")) {
        desktop->Keyboard().InjectKey(0x10, true);  // the keyboard makes itself known
        desktop->Keyboard().InjectKey(0x10, false);
        std::printf("ready\n");
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
    } else if (mode == QLatin1String("title")) {
        const platform::WinId front = desktop->Windows().Foreground();
        std::printf("%s\n", desktop->Windows().Text(front).toUtf8().constData());
    } else {
        return 2;
    }
    return 0;
}
