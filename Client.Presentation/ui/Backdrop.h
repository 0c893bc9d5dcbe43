#pragma once

class QBrush;
class QPainter;
class QStyleOptionButton;
class QStyleOptionSlider;
class QWidget;

// Paints a widget's style-sheet background and border (what the style draws as PE_Widget).
//
// Qt 6.4's raster engine hands every translucent or rounded fill of 96 scan lines or more to its
// thread pool and waits for it, which costs far more than the fill: a list of rounded cards
// paints several times slower than the same cards flat. So a look that stretches (plain fills,
// plain borders, round corners), once seen a second time, is drawn at a small probe size and from
// then on put together at every size from copied corners and filled lines (copied pieces where
// an edge is not lines of one colour each). A look is told apart by what the style
// sheets select on (the widget's and its ancestors' class, classes, the ids the sheets name,
// their own sheets, the state and the palette), and is trusted to stretch only when, drawn at a
// second size, the pieces match the style's own drawing exactly; anything else is drawn by the
// style each time.
class Backdrop {
public:
    // True when what was painted covers the whole widget opaquely. Under is painted first
    // (replacing what is there) wherever that is not known beforehand.
    static bool Paint(QWidget *w, QPainter &p, const QBrush *under = nullptr);
    // True when the widget is a box whose look is known to paint nothing: it needs no painter.
    static bool PaintsNothing(QWidget *w);
    // Paints a push button's bevel (what the style draws as CE_PushButtonBevel) as the style drew
    // it at the button's size and look, once seen a second time; false when the style is to draw
    // the whole button.
    static bool PaintBevel(QWidget *button, const QStyleOptionButton &opt, QPainter &p);
    // The same for a scroll bar at rest (what the style draws as CC_ScrollBar).
    static bool PaintScrollBar(QWidget *bar, const QStyleOptionSlider &opt, QPainter &p);
    // The most a corner (margin, border and radius together) may take to be put together.
    static constexpr int Corner = 32;
    // Looks drawn so far, for tests.
    static int Looks();
    static void Forget();
};
