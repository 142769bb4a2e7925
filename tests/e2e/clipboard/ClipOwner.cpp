// Owns the X clipboard with several raw targets at once (xclip offers one):
//   hw_clip_owner TYPE FILE [TYPE FILE ...]
// Prints "ready" once it owns the clipboard and exits when another program takes it.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.size() % 2 != 0) {
        std::fprintf(stderr, "usage: hw_clip_owner TYPE FILE [TYPE FILE ...]\n");
        return 2;
    }
    auto* md = new QMimeData;
    for (int i = 0; i < args.size(); i += 2) {
        QFile f(args[i + 1]);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(args[i + 1]));
            return 2;
        }
        md->setData(args[i], f.readAll());
    }
    QClipboard* cb = QGuiApplication::clipboard();
    cb->setMimeData(md, QClipboard::Clipboard);
    if (!cb->ownsClipboard()) {
        std::fprintf(stderr, "could not take the clipboard\n");
        return 1;
    }
    QObject::connect(cb, &QClipboard::changed, &app, [cb](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !cb->ownsClipboard()) {
            QCoreApplication::quit();
        }
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
