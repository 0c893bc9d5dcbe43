#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include <optional>

class QWidget;

// A length in reference pixels (scaled with the panel), in percent of the parent's size, or in
// window pixels (a position computed from the root's window size, such as W × v.x on a stage).
struct Length {
    double value = 0;
    bool percent = false;
    bool window = false;
    static Length Px(double v) { return { v, false, false }; }
    static Length Pct(double v) { return { v, true, false }; }
    static Length Win(double v) { return { v, false, true }; }
};

// An absolutely placed child: edges and sizes against its parent, kept on every resize
// of the parent. A size left open comes from the opposite edges or the size hint.
struct Edges {
    std::optional<Length> left, right, top, bottom, width, height;
    bool centerX = false, centerY = false; // centred when neither edge of an axis is set
};

class Placement : public QObject {
    Q_OBJECT
public:
    // Places child (now or once it has a parent) and keeps it placed.
    static void Set(QWidget *child, const Edges &edges);
    static void Fill(QWidget *child);
    static bool IsPlaced(const QWidget *child);
    static Placement *Of(const QWidget *child);
    // Where edges put a child of the given size hint in an area of the given size.
    static QRect Within(const Edges &edges, QSize area, QSize hint);

    const Edges &Current() const { return _edges; }
    void Apply();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Placement(QWidget *child, const Edges &edges);
    void Watch();
    QWidget *_child;
    QPointer<QWidget> _watched;
    Edges _edges;
};
