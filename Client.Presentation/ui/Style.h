#pragma once

#include "Placement.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

// The inline style of one element: style-sheet properties that apply to this element
// only (not its children), plus the layout settings that Qt keeps outside style sheets
// (fixed sizes, grow, absolute placement). Lengths are in reference pixels: the panel scale
// turns them into window pixels now and whenever it changes (see Scale.h).
class Style {
public:
    static Style Of(QWidget *w) { return Style(w); }
    QWidget *Element() const { return _w; }

    // A raw style-sheet property, e.g. Set("border-style", "solid"); an empty value unsets it.
    Style &Set(const QString &property, const QString &value);
    QString Get(const QString &property) const;

    Style &FontSize(double px);
    Style &Bold(bool on = true);
    Style &Colour(const QColor &c);
    Style &Background(const QColor &c);
    Style &Radius(double topLeft, double topRight, double bottomRight, double bottomLeft);
    Style &Radius(double r) { return Radius(r, r, r, r); }
    Style &BorderWidth(double top, double right, double bottom, double left);
    Style &BorderWidth(double w) { return BorderWidth(w, w, w, w); }
    Style &BorderColour(const QColor &c);
    Style &Padding(double top, double right, double bottom, double left);
    Style &Margin(double top, double right, double bottom, double left);
    Style &MinHeight(double px);

    // Fixed, least and largest sizes; Inset and Spacing set the element's own layout.
    Style &Width(double px);
    Style &Height(double px);
    Style &Size(double width, double height);
    Style &MinSize(double width, double height);
    Style &MaxSize(double width, double height);
    Style &Inset(double top, double right, double bottom, double left);
    Style &Spacing(double px);
    Style &Grow(int factor);
    Style &NoShrink();
    // Absolute position against the parent; Fill covers it.
    Style &Place(const Edges &edges);
    Style &Fill();
    // A label's text breaks onto further lines.
    Style &Wrap(bool on = true);

    static QString Css(const QColor &c);
    // "Npx" for a reference length (scaled when the style applies).
    static QString Px(double v);
    // Applies the element's inline style again (at a new scale).
    static void Refresh(QWidget *w);

private:
    explicit Style(QWidget *w)
        : _w(w)
    {
    }
    void Apply();
    QPointer<QWidget> _w;
};
