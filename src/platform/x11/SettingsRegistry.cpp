#include "SettingsRegistry.h"

#include <QSettings>
#include <memory>

namespace platform {

namespace {
const QString kRoot = QStringLiteral("Software\\VORNEX\\Hoardwell");
}

SettingsRegistry::SettingsRegistry(QString file) : file_(std::move(file)) {}

static std::unique_ptr<QSettings> Open(const QString& file) {
    if (!file.isEmpty()) {
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("VORNEX"), QStringLiteral("Hoardwell"));
}

QString SettingsRegistry::SettingsKey(const QString& key, const QString& name) {
    QString k = key;
    while (k.endsWith(QLatin1Char('\\'))) {
        k.chop(1);
    }
    if (k.compare(kRoot, Qt::CaseInsensitive) == 0) {
        return name;
    }
    if (!k.startsWith(kRoot + QLatin1Char('\\'), Qt::CaseInsensitive) || name.isEmpty()) {
        return {};
    }
    QString group = k.mid(kRoot.size() + 1);
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return group + QLatin1Char('/') + name;
}

std::optional<QString> SettingsRegistry::ReadString(const QString& key, const QString& name) {
    QString k = SettingsKey(key, name);
    if (k.isEmpty()) {
        return std::nullopt;
    }
    auto settings = Open(file_);
    QVariant v = settings->value(k);
    if (!v.isValid() || v.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return v.toString();
}

bool SettingsRegistry::WriteString(const QString& key, const QString& name, const QString& value) {
    QString k = SettingsKey(key, name);
    if (k.isEmpty()) {
        return false;
    }
    auto settings = Open(file_);
    settings->setValue(k, value);
    settings->sync();
    return settings->status() == QSettings::NoError;
}

bool SettingsRegistry::DeleteValue(const QString& key, const QString& name) {
    QString k = SettingsKey(key, name);
    if (k.isEmpty()) {
        return false;
    }
    auto settings = Open(file_);
    settings->remove(k);
    settings->sync();
    return settings->status() == QSettings::NoError;
}

}  // namespace platform
