#include <gtest/gtest.h>

#include "platform/UriList.h"

using platform::LocalFilesOfUriList;

namespace {

TEST(UriList, KeepsLocalFilesByAbsolutePath) {
    struct Case {
        const char* list;
        QStringList files;
        bool onlyFiles;
    };
    const std::vector<Case> cases{
        {"file:///home/u/a.txt\r\nfile:///tmp/b%20c.png\r\n",
         {"/home/u/a.txt", "/tmp/b c.png"},
         true},
        {"# copied by a file manager\r\nfile:///home/u/%C3%A4\r\n",
         {QString::fromUtf8("/home/u/ä")},
         true},
        {"file:///home/u/a\r\nhttps://example.org/\r\n", {"/home/u/a"}, false},
        // Relative and empty paths name no file: they would be resolved against whatever
        // folder the program runs in.
        {"file:relative\r\n", {}, false},
        {"file:\r\nfile:///etc/hosts\r\n", {"/etc/hosts"}, false},
        // Another machine's file is none of ours; Qt would give "//host/share/f".
        {"file://host/share/f\r\n", {}, false},
        {"file://localhost/etc/hosts\r\n", {"/etc/hosts"}, true},
        {"", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const platform::TUriListFiles read = LocalFilesOfUriList(QByteArray(c.list));
        EXPECT_EQ(read.files, c.files);
        EXPECT_EQ(read.onlyFiles, c.onlyFiles);
    }
}

}  // namespace
