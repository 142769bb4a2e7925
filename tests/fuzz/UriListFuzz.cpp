// Fuzzes the reading of a "text/uri-list" offer into the names of a dropped-files clip.
// Qt's QMimeData::urls splits and decodes the list; ours is the choice of names. Besides
// crashes it checks that every name is an absolute path, that no name comes from elsewhere
// than a local-file address, and that a list is called a file copy exactly when every entry
// of it (comments aside) is a file kept.
#include <QByteArray>
#include <QMimeData>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/UriList.h"

namespace {

[[noreturn]] void Fail(const char* what, const QString& name) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, name.toUtf8().constData());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const platform::TUriListFiles read = platform::LocalFilesOfUriList(bytes);
    for (const QString& name : read.files) {
        if (!name.startsWith(u'/')) {
            Fail("a file name that is not an absolute path", name);
        }
    }

    // Qt's own reading of the list, without our choice of names.
    QMimeData md;
    md.setData(QStringLiteral("text/uri-list"), bytes);
    const QList<QUrl> urls = md.urls();
    qsizetype localFiles = 0;
    for (const QUrl& url : urls) {
        localFiles += url.isLocalFile() ? 1 : 0;
    }
    if (read.files.size() > localFiles) {
        Fail("more names than the list has local files", read.files.join(u'|'));
    }
    // One address a line that is neither blank nor a comment.
    qsizetype entries = 0;
    for (const QByteArray& line : bytes.split('\n')) {
        const QByteArray entry = line.trimmed();
        entries += !entry.isEmpty() && !entry.startsWith('#') ? 1 : 0;
    }
    if (read.onlyFiles != (entries > 0 && read.files.size() == entries)) {
        Fail("a list is called a file copy wrongly", read.files.join(u'|'));
    }
    return 0;
}
