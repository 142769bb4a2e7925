#pragma once
// Font family names as a person reads them in a font box.

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

// The families without the foundry tag the font database adds where one family comes from
// several foundries ("C059 [UKWN]" is "C059"), each once, in alphabetical order. Setting the
// bare name picks one of the foundries, which is what the box can offer anyway.
inline QStringList FontFamilyNames(const QStringList& families) {
    static const QRegularExpression kFoundry(QStringLiteral("\\s*\\[[^\\[\\]]*\\]$"));
    QStringList names;
    names.reserve(families.size());
    for (const QString& family : families) {
        QString name = family;
        name.remove(kFoundry);
        if (!name.isEmpty()) {
            names << name;
        }
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}
