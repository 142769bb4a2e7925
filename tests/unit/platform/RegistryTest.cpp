#include <gtest/gtest.h>
#include <QDir>
#include <QProcess>
#include <QSettings>

#include "platform/x11/SettingsRegistry.h"
#include "platform/x11/XdgAutostart.h"
#include "support/TestSupport.h"

TEST(SettingsRegistry, SettingsKeyMapsToItsGroup) {
    const QString key = "Software\\VORNEX\\Hoardwell\\Settings";
    testsupport::TempDir dir;
    platform::SettingsRegistry reg(dir.File("Hoardwell.conf"));
    EXPECT_FALSE(reg.ReadString(key, "DataDir").has_value());
    EXPECT_TRUE(reg.WriteString(key, "DataDir", "/home/u/data dir"));
    EXPECT_EQ(reg.ReadString(key, "DataDir"), "/home/u/data dir");
    EXPECT_EQ(platform::SettingsRegistry::SettingsKey(key, "DataDir"), "Settings/DataDir");
    EXPECT_TRUE(platform::SettingsRegistry::SettingsKey("Software\\Other", "X").isEmpty());
    EXPECT_TRUE(reg.DeleteValue(key, "DataDir"));
    EXPECT_FALSE(reg.ReadString(key, "DataDir").has_value());
}

TEST(SettingsRegistry, AValueThatIsNotAStringReadsAsMissing) {
    testsupport::TempDir dir;
    {
        QSettings s(dir.File("Hoardwell.conf"), QSettings::IniFormat);
        s.setValue("Settings/DataDir", QStringList{"a", "b"});
    }
    platform::SettingsRegistry reg(dir.File("Hoardwell.conf"));
    EXPECT_FALSE(reg.ReadString("Software\\VORNEX\\Hoardwell\\Settings", "DataDir").has_value());
}

namespace {

// A launcher's reading of a desktop-entry value: the string escapes first...
QString UnescapeString(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        const QString plain = next == 's'    ? QString(" ")
                              : next == 'n'  ? QString("\n")
                              : next == 't'  ? QString("\t")
                              : next == 'r'  ? QString("\r")
                              : next == '\\' ? QString("\\")
                                             : QString();
        if (plain.isEmpty()) {
            ADD_FAILURE() << "invalid escape \\" << QString(next).toStdString();
        }
        out += plain;
    }
    return out;
}

// ...then, for Exec, the arguments: quoted ones with their backslash escapes, and "%%".
QStringList ExecArguments(const QString& line) {
    QStringList args;
    QString arg;
    bool quoted = false;
    bool inArg = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted && c == '\\' && i + 1 < line.size()) {
            arg += line[++i];
        } else if (c == '"') {
            quoted = !quoted;
            inArg = true;
        } else if (c == '%' && i + 1 < line.size() && line[i + 1] == '%') {
            arg += line[++i];
            inArg = true;
        } else if (c == ' ' && !quoted) {
            if (inArg) {
                args << arg;
            }
            arg.clear();
            inArg = false;
        } else {
            arg += c;
            inArg = true;
        }
    }
    EXPECT_FALSE(quoted) << line.toStdString();
    if (inArg) {
        args << arg;
    }
    return args;
}

QString Value(const QString& text, const QString& key) {
    for (const QString& line : text.split('\n')) {
        if (line.startsWith(key + '=')) {
            return line.mid(key.size() + 1);
        }
    }
    return {};
}

}  // namespace

// The entry starts the very program it names, whatever characters its path holds, and a
// desktop skips it (TryExec) once that program is gone.
TEST(XdgAutostart, EntryStartsTheProgramWrittenAndIsRemoved) {
    for (const QString& program :
         {QString("/usr/bin/hoardwell"), QString("/opt/my apps/hoard$well"),
          QString("/home/u/100% \"odd\" `dir`/back\\slash/hoardwell")}) {
        SCOPED_TRACE(program.toStdString());
        testsupport::TempDir dir;
        platform::XdgAutostart autostart(dir.File("autostart"));
        EXPECT_FALSE(autostart.IsEnabled("Hoardwell"));
        ASSERT_TRUE(autostart.Enable("Hoardwell", program));
        EXPECT_TRUE(autostart.IsEnabled("Hoardwell"));
        QFile f(dir.File("autostart/hoardwell.desktop"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
        // Joined so that a path split into two arguments shows.
        const QStringList args = ExecArguments(UnescapeString(Value(text, "Exec")));
        EXPECT_EQ(args.join("\" \"").toStdString(), program.toStdString()) << text.toStdString();
        EXPECT_EQ(args.size(), 1);
        EXPECT_EQ(UnescapeString(Value(text, "TryExec")).toStdString(), program.toStdString());
        QProcess validate;
        validate.start("desktop-file-validate", {f.fileName()});
        ASSERT_TRUE(validate.waitForStarted())
            << "desktop-file-validate: scripts/bootstrap installs it";
        ASSERT_TRUE(validate.waitForFinished(20000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
        EXPECT_TRUE(autostart.Disable("Hoardwell"));
        EXPECT_FALSE(autostart.IsEnabled("Hoardwell"));
    }
}
