/*
 * Catches the application's own addresses from the system or the command line and passes those
 * arriving at run time to listeners through one signal.
 */
#include "DeepLinks.h"

#include "Platform.h"

#include <QDesktopServices>

namespace {

const QString Scheme = QStringLiteral("kavrolin");

} // namespace

DeepLinks &DeepLinks::Instance()
{
    static DeepLinks *links = new DeepLinks; // lives for the process, like the system handler
    return *links;
}

DeepLinks::DeepLinks()
{
    // Qt calls the slot by this name, so renaming Open means changing the string too.
    QDesktopServices::setUrlHandler(Scheme, this, "Open");
}

QString DeepLinks::LaunchAddress() const
{
    if (_launch)
        return *_launch;
    const QStringList args = Platform::Facts().Arguments();
    // Starts at 1 because argument 0 is the program.
    for (qsizetype i = 1; i < args.size(); ++i)
        if (args[i].startsWith(Scheme + QLatin1Char(':'), Qt::CaseInsensitive))
            return args[i];
    return QString();
}

void DeepLinks::SetLaunchAddress(std::optional<QString> url)
{
    _launch = std::move(url);
}

void DeepLinks::Deliver(const QString &url)
{
    emit Arrived(url);
}

void DeepLinks::Open(const QUrl &url)
{
    Deliver(url.toString(QUrl::FullyEncoded));
}
