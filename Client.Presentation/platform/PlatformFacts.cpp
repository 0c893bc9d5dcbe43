/*
 * Answers from Qt's application, screen and system globals and keeps no state of its own; the safe
 * area is derived from the screen size.
 */
#include "PlatformFacts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>

#ifndef KAVROLIN_VERSION
// Takes effect only when the build defines no version, and AppVersion uses it only when the
// application has set none.
#define KAVROLIN_VERSION "0.0.0"
#endif

QString QtPlatformFacts::AppVersion() const
{
    const QString set = QCoreApplication::applicationVersion();
    return set.isEmpty() ? QStringLiteral(KAVROLIN_VERSION) : set;
}

QString QtPlatformFacts::ProductName() const
{
    const QString set = QGuiApplication::applicationDisplayName();
    return set.isEmpty() ? QStringLiteral("Kavrolin") : set;
}

QString QtPlatformFacts::DeviceModel() const
{
    return QSysInfo::prettyProductName();
}

bool QtPlatformFacts::IsDebugBuild() const
{
#ifdef QT_DEBUG
    return true;
#else
    return false;
#endif
}

QStringList QtPlatformFacts::Arguments() const
{
    return QCoreApplication::arguments();
}

void QtPlatformFacts::OpenUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

QSize QtPlatformFacts::ScreenSize() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The empty result is Qt's invalid size of -1 by -1, not 0 by 0.
    if (!screen)
        return {};
    // Qt gives the size in device-independent pixels: 400 x 800 at a ratio of 2.5 becomes 1000 x
    // 2000.
    return (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize();
}

QRectF QtPlatformFacts::SafeArea() const
{
    // Qt 6.4 reports no cut-outs: the whole screen is clear.
    const QSize size = ScreenSize();
    return QRectF(0, 0, size.width(), size.height());
}
