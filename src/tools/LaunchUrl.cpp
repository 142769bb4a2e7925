#include "LaunchUrl.h"

#include <QDesktopServices>
#include <QRegularExpression>

#include "store/Settings.h"

std::optional<QUrl> WebAddressOf(const QString& address) {
    const QString text = address.trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control) {
            return std::nullopt;
        }
    }
    // In "host:8080/page" the colon starts a port, not a scheme.
    static const QRegularExpression kScheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(\\d*)"));
    const QRegularExpressionMatch m = kScheme.match(text);
    QUrl url;
    if (m.hasMatch() && m.capturedLength(2) == 0) {
        const QString scheme = m.captured(1).toLower();
        if (scheme != u"http" && scheme != u"https" && scheme != u"ftp") {
            return std::nullopt;
        }
        url = QUrl(text, QUrl::TolerantMode);
    } else {
        if (text.startsWith(u'/') || text.startsWith(u'\\') || text.startsWith(u'.')) {
            return std::nullopt;
        }
        url = QUrl(QStringLiteral("http://") + text, QUrl::TolerantMode);
    }
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

TLaunchDecision DecideLaunch(const QString& address, bool useBuiltInBrowser) {
    std::optional<QUrl> url = WebAddressOf(address);
    if (!url) {
        return {};
    }
    return {useBuiltInBrowser ? TLaunchTarget::BuiltInBrowser : TLaunchTarget::ExternalBrowser,
            *url};
}

TLaunchDecision LaunchURL(const QString& address, const TSettings& settings,
                          const TUrlLaunchers& launchers) {
    const TLaunchDecision decision = DecideLaunch(address, settings.URLLaunchBrowser);
    switch (decision.target) {
        case TLaunchTarget::ExternalBrowser:
            if (launchers.externalBrowser) {
                launchers.externalBrowser(decision.url);
            }
            break;
        case TLaunchTarget::BuiltInBrowser:
            if (launchers.builtInBrowser) {
                launchers.builtInBrowser(decision.url);
            }
            break;
        case TLaunchTarget::Nothing:
            break;
    }
    return decision;
}

bool OpenInExternalBrowser(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}
