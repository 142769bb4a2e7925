#include <gtest/gtest.h>
#include <QDir>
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

TEST(XdgAutostart, EntryIsWrittenQuotedAndRemoved) {
    testsupport::TempDir dir;
    platform::XdgAutostart autostart(dir.File("autostart"));
    EXPECT_FALSE(autostart.IsEnabled("Hoardwell"));
    ASSERT_TRUE(autostart.Enable("Hoardwell", "/opt/my apps/hoard$well"));
    EXPECT_TRUE(autostart.IsEnabled("Hoardwell"));
    QFile f(dir.File("autostart/hoardwell.desktop"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("Exec=\"/opt/my apps/hoard\\$well\"")) << text.toStdString();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(autostart.Disable("Hoardwell"));
    EXPECT_FALSE(autostart.IsEnabled("Hoardwell"));
}
