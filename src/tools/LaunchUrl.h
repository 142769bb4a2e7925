#pragma once
// Opening a clip's source address in the external browser or in the built-in one.

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

struct TSettings;

// The web address an address text stands for: http, https and ftp addresses as they are, a
// bare host such as "www.example.org/page" as http. Nothing for an empty text and for every
// other kind of address (files, programs' own schemes, scripts): a clip's address comes from
// outside and must not start anything but a browser.
std::optional<QUrl> WebAddressOf(const QString& address);

enum class TLaunchTarget { Nothing, ExternalBrowser, BuiltInBrowser };

struct TLaunchDecision {
    TLaunchTarget target = TLaunchTarget::Nothing;
    QUrl url;
};

// Where `address` opens: the built-in browser when `useBuiltInBrowser` (the URLLaunch choice
// with a browser available), else the external browser; nowhere when it is no web address.
TLaunchDecision DecideLaunch(const QString& address, bool useBuiltInBrowser);

// What opening an address can do. `builtInBrowser` navigates the built-in browser and shows
// its tab; either may be empty, and then that way opens nothing.
struct TUrlLaunchers {
    std::function<void(const QUrl&)> externalBrowser;
    std::function<void(const QUrl&)> builtInBrowser;
};

// Opens `address` as the settings choose (URLLaunchBrowser). Failures of the browsers are not
// reported. Answers what was decided.
TLaunchDecision LaunchURL(const QString& address, const TSettings& settings,
                          const TUrlLaunchers& launchers);

// The system's handler for web addresses, started as a program of its own with the address as
// its argument (never through a shell). False when it could not be started.
bool OpenInExternalBrowser(const QUrl& url);
