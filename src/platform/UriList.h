#pragma once
// The local files named by a "text/uri-list" offer, which file managers put on the clipboard.

#include <QByteArray>
#include <QStringList>

namespace platform {

struct TUriListFiles {
    QStringList files;       // absolute paths, in the list's order
    bool onlyFiles = false;  // the list names at least one entry and every entry is a file here
};

// Reads the list with QMimeData::urls, "#" comment lines skipped, and keeps the addresses that
// name a file of this machine by an absolute path. "file:name" and "file:" name no file (a
// relative path would be resolved against whatever folder the program runs in), nor does
// "file://otherhost/path"; "file://localhost/path" does.
TUriListFiles LocalFilesOfUriList(const QByteArray& list);

}  // namespace platform
