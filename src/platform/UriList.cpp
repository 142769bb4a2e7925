#include "platform/UriList.h"

#include <QMimeData>
#include <QUrl>

namespace platform {

TUriListFiles LocalFilesOfUriList(const QByteArray& list) {
    // Qt splits and decodes the list but takes "#" comment lines for addresses.
    QByteArray entries;
    entries.reserve(list.size());
    for (const QByteArray& line : list.split('\n')) {
        if (!line.trimmed().startsWith('#')) {
            entries += line + '\n';
        }
    }
    QMimeData md;
    md.setData(QStringLiteral("text/uri-list"), entries);
    const QList<QUrl> urls = md.urls();
    TUriListFiles out;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) {
            continue;
        }
        // Qt gives "//host/path" for a file of another machine, which Linux would read as
        // "/host/path" here; "localhost" is this machine.
        const QString host = url.host();
        const QString path = host.isEmpty()                       ? url.toLocalFile()
                             : host == QLatin1String("localhost") ? url.path()
                                                                  : QString();
        if (path.startsWith(u'/')) {
            out.files << path;
        }
    }
    out.onlyFiles = !urls.isEmpty() && out.files.size() == urls.size();
    return out;
}

}  // namespace platform
