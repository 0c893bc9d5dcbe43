#pragma once

#include <QMarginsF>
#include <QObject>
#include <QSizeF>
#include <QString>

class QWidget;

// The panel scale. Every length of the UI (sizes, fonts, radii, borders, margins, paddings,
// spacings, positions) is written in pixels of the reference resolution (1080x1920) and drawn
// at scale × that many window pixels, where
//     scale = (W / refW)^(1 - match) × (H / refH)^match
// for the root's window size W × H. The root recomputes it when its size has settled.
//
// Lengths set in code go through Style (Width, Height, Size, MinSize, MaxSize, Inset, Spacing,
// FontSize, ...) or the setters below: they keep the reference length and follow every change of
// the scale. Px() converts a length for one-off drawing code.
class Scale : public QObject {
    Q_OBJECT
public:
    static Scale *Notifier();

    // The panel: reference resolution and match value (0 by width, 1 by height).
    static void SetPanel(QSizeF reference, double match);
    static QSizeF Reference();
    static double Match();
    // The scale of a window of that size; 1 when a size is missing.
    static double For(QSizeF window, QSizeF reference, double match);

    static double Current();
    // Sets the scale and rescales every element at once (the root calls this).
    static void SetCurrent(double scale);

    // Window pixels of a reference length, rounded; a non-zero length stays at least 1 pixel.
    static int Px(double reference);
    static double Exact(double reference) { return reference * Current(); }
    // Reference pixels of a window length.
    static double ToReference(double window);
    // The widget's laid-out size in reference pixels (the root's for width thresholds).
    static QSizeF ReferenceSize(const QWidget *w);
    // A style sheet with every "Npx" length scaled.
    static QString Sheet(const QString &referenceSheet);

    // Lengths kept in reference pixels on the element (a negative value leaves that side as it is).
    static void MinimumSize(QWidget *w, double width, double height);
    static void MaximumSize(QWidget *w, double width, double height);
    static void FixedSize(QWidget *w, double width, double height);
    // Contents margins and spacing of the element's layout.
    static void Margins(QWidget *w, const QMarginsF &reference);
    static void Spacing(QWidget *w, double reference);
    // The font's pixel size (a style sheet's font-size wins over it).
    static void FontPixels(QWidget *w, double reference);
    // The element's own style sheet, written in reference pixels (inline styles use Style).
    static void OwnSheet(QWidget *w, const QString &referenceSheet);
    // Takes the lengths a layout file gave the tree (sizes, layout margins and spacings, fonts,
    // style sheets) as reference lengths and scales them.
    static void AdoptTree(QWidget *tree);

    // Re-applies the element's recorded lengths at the current scale.
    static void Rescale(QWidget *w);

signals:
    void Changed(double scale);
    void PanelChanged();

private:
    using QObject::QObject;
};
