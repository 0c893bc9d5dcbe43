#pragma once

#include <QMarginsF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

// The UI panel's scaling: a reference resolution scaled to the screen by a match value between
// 0 (by width) and 1 (by height).
struct PanelSettings {
    QSizeF ReferenceResolution { 1080, 1920 };
    float Match = 0.5f;

    // The scale of the reference resolution on a screen of that size.
    double ScaleFor(QSizeF screen) const;
    // Reads the settings asset's text; none when it cannot be read.
    static std::optional<PanelSettings> Parse(const QByteArray &json);
};

// The numbers of fitting the UI to the screen.
namespace ScreenFit {

constexpr double CompactAspect = 0.62;
constexpr double WidthMatchedFrom = 1700;

struct AspectClasses {
    bool Wide = false;
    bool Compact = false;
    bool Tall = false;
};

// width ÷ height, or 0 without a height.
double Aspect(QSizeF root);
AspectClasses ClassesFor(double aspect);
// The match value for an aspect, or none when there is nothing to match.
std::optional<float> MatchFor(double aspect, QSizeF referenceResolution);
// Safe-area insets in root pixels, from the screen and safe area in device pixels (origin at the
// bottom left); none when a size is missing.
std::optional<QMarginsF> SafeInsets(QSize screen, QRectF safeArea, double rootWidth);

} // namespace ScreenFit
