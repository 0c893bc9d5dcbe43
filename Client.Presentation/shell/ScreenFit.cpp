/*
 * Works out how the UI fits a screen, as plain calculations without shared state. A panel's
 * settings give the scale, the aspect picks layout classes and a match value, and safe areas
 * become margins.
 */
#include "ScreenFit.h"

#include "ui/Scale.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

double PanelSettings::ScaleFor(QSizeF screen) const
{
    return Scale::For(screen, ReferenceResolution, Match);
}

std::optional<PanelSettings> PanelSettings::Parse(const QByteArray &json)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    PanelSettings s;
    const double w = o.value(QStringLiteral("referenceWidth")).toDouble();
    const double h = o.value(QStringLiteral("referenceHeight")).toDouble();
    // A missing size reads as 0 and is refused.
    if (!(w > 0) || !(h > 0))
        return std::nullopt;
    s.ReferenceResolution = QSizeF(w, h);
    // A missing match gives 0.5; 1.4 becomes 1.
    s.Match = float(qBound(0.0, o.value(QStringLiteral("match")).toDouble(0.5), 1.0));
    return s;
}

namespace ScreenFit {

double Aspect(QSizeF root)
{
    return root.height() > 0 ? root.width() / root.height() : 0.0;
}

AspectClasses ClassesFor(double aspect)
{
    AspectClasses c;
    c.Wide = aspect >= 1;
    // Compact and tall overlap: 0.7 is both, 0.9 only compact, 0.5 only tall.
    c.Compact = aspect >= CompactAspect && aspect < 1;
    c.Tall = aspect > 0 && aspect < 0.8;
    return c;
}

std::optional<float> MatchFor(double aspect, QSizeF referenceResolution)
{
    if (!(aspect > 0))
        return std::nullopt;
    // With a reference width of 1080, aspect 0.6 gives 1800 and matches by width; 0.7 gives about
    // 1543 and stays at 0.5.
    return aspect < 1 && referenceResolution.width() / aspect >= WidthMatchedFrom ? 0.0f : 0.5f;
}

std::optional<QMarginsF> SafeInsets(QSize screen, QRectF safe, double rootWidth)
{
    if (screen.width() <= 0 || screen.height() <= 0 || !(rootWidth > 0))
        return std::nullopt;
    const double k = rootWidth / screen.width();
    const double left = safe.x() * k;
    // The origin is at the bottom: height 2000, safe y 50 and safe height 1850 leave 100 on top.
    const double top = (screen.height() - (safe.y() + safe.height())) * k;
    const double right = (screen.width() - (safe.x() + safe.width())) * k;
    const double bottom = safe.y() * k;
    return QMarginsF(left, top, right, bottom);
}

} // namespace ScreenFit
