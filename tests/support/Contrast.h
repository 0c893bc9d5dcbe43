#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QWidget;

// Contrast of text against what lies behind it, as the accessibility guidelines measure it.
namespace Contrast {

// Relative luminance of an opaque colour (0 black to 1 white).
double Luminance(const QColor &c);
// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
double Ratio(const QColor &a, const QColor &b);
// A translucent colour blended over an opaque one.
QColor Over(const QColor &top, const QColor &under);
// The least ratio a text needs: 3 for large text (24 px, or bold from 18.66 px, at the
// reference scale), 4.5 otherwise.
double Needed(double referencePx, bool bold);

struct Finding {
    QString who; // object name or classes
    QString text;
    QColor ink;
    QColor back;
    double ratio = 0;
    double needed = 0;
    QString Describe() const;
};

// The shown, enabled text labels and buttons under root whose ink falls short against the
// colour that fills most of their text box in a picture of root (a box over a busy picture,
// where no colour fills a third of it, is left out). Only those under scope when one is given.
QList<Finding> ShortOf(QWidget *root, QWidget *scope = nullptr);

} // namespace Contrast
