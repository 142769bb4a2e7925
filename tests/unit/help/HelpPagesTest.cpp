#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "support/TestSupport.h"
#include "ui/HelpPages.h"

namespace {

QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool HasAnchor(const QString& page, const QString& anchor) {
    return ReadText(page).contains(QStringLiteral("id=\"%1\"").arg(anchor));
}

void Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// The pages as the program finds them in the build tree, beside its binary.
QString BuiltHelp() {
    return FindHelpFolder(QCoreApplication::applicationDirPath());
}

TEST(HelpPages, EveryContextOpensAnExistingPageOrAnchor) {
    const QString folder = BuiltHelp();
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_FALSE(HelpTopics().empty());
    for (const int context : {10, 50}) {
        EXPECT_TRUE(std::any_of(HelpTopics().begin(), HelpTopics().end(), [&](const THelpTopic& t) {
            return t.context == context;
        })) << context;
    }
    for (const THelpTopic& topic : HelpTopics()) {
        SCOPED_TRACE(topic.context);
        const QUrl url = HelpPageUrl(folder, topic.context);
        ASSERT_TRUE(url.isLocalFile());
        EXPECT_TRUE(QFileInfo::exists(url.toLocalFile())) << url.toString().toStdString();
        if (url.hasFragment()) {
            EXPECT_TRUE(HasAnchor(url.toLocalFile(), url.fragment()));
        }
    }
    // A context without a page of its own opens the contents.
    EXPECT_EQ(QFileInfo(HelpPageUrl(folder, 9999).toLocalFile()).fileName(), "index.html");
}

// Every link between the pages leads to a page, and to an anchor on it, that exists.
TEST(HelpPages, LinksBetweenThePagesLeadSomewhere) {
    const QString folder = BuiltHelp();
    ASSERT_FALSE(folder.isEmpty());
    const QStringList pages = QDir(folder).entryList({"*.html"}, QDir::Files);
    ASSERT_GE(pages.size(), 9);
    static const QRegularExpression kLink(QStringLiteral("href=\"([^\"#]*)(?:#([^\"]*))?\""));
    int links = 0;
    for (const QString& page : pages) {
        const QString text = ReadText(folder + "/" + page);
        EXPECT_TRUE(text.contains("<title>")) << page.toStdString();
        auto it = kLink.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            const QString target = m.captured(1).isEmpty() ? page : m.captured(1);
            const QString path = folder + "/" + target;
            EXPECT_TRUE(QFileInfo::exists(path))
                << page.toStdString() << " -> " << target.toStdString();
            if (!m.captured(2).isEmpty()) {
                EXPECT_TRUE(HasAnchor(path, m.captured(2)))
                    << page.toStdString() << " -> " << m.captured(0).toStdString();
            }
            ++links;
        }
    }
    EXPECT_GT(links, pages.size());
}

TEST(HelpPages, FoundBesideTheProgramOrInTheInstalledTree) {
    testsupport::TempDir dir;
    const QString bin = dir.File("bin");
    QDir().mkpath(bin);
    EXPECT_TRUE(FindHelpFolder(bin).isEmpty());
    EXPECT_TRUE(FindHelpFolder(QString()).isEmpty());

    Touch(dir.File("share/hoardwell/help/index.html"));
    EXPECT_EQ(FindHelpFolder(bin), QDir::cleanPath(dir.File("share/hoardwell/help")));

    // A folder beside the program wins; one without its contents page does not count.
    Touch(bin + "/help/style.css");
    EXPECT_EQ(FindHelpFolder(bin), QDir::cleanPath(dir.File("share/hoardwell/help")));
    Touch(bin + "/help/index.html");
    EXPECT_EQ(FindHelpFolder(bin), QDir::cleanPath(bin + "/help"));
}

TEST(HelpPages, OpenInTheBuiltInBrowserElseOnTheDesktop) {
    const QString folder = BuiltHelp();
    ASSERT_FALSE(folder.isEmpty());
    QList<QUrl> browsed;
    QStringList desktop;
    bool desktopWorks = true;
    THelpOpeners both{[&](const QUrl& u) { browsed << u; },
                      [&](const QString& s) {
                          desktop << s;
                          return desktopWorks;
                      }};
    EXPECT_TRUE(OpenHelpTopic(folder, 50, both).isEmpty());
    ASSERT_EQ(browsed.size(), 1);
    EXPECT_EQ(browsed[0], HelpPageUrl(folder, 50));
    EXPECT_TRUE(desktop.isEmpty());

    THelpOpeners desktopOnly{{}, both.desktop};
    EXPECT_TRUE(OpenHelpTopic(folder, 10, desktopOnly).isEmpty());
    ASSERT_EQ(desktop.size(), 1);
    EXPECT_EQ(QUrl(desktop[0]), HelpPageUrl(folder, 10));

    desktopWorks = false;
    EXPECT_TRUE(OpenHelpTopic(folder, 10, desktopOnly).contains("could not be opened"));

    // Missing pages are said, and nothing is opened.
    testsupport::TempDir empty;
    browsed.clear();
    desktop.clear();
    EXPECT_FALSE(OpenHelpTopic(empty.Path(), 50, both).isEmpty());
    EXPECT_FALSE(OpenHelpTopic(QString(), 50, both).isEmpty());
    EXPECT_TRUE(browsed.isEmpty());
    EXPECT_TRUE(desktop.isEmpty());
}

}  // namespace
