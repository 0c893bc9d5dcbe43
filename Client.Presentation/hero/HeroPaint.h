#pragma once

#include "ui/Label.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

// The hero's portrait: a rounded frame whose picture is scaled to cover it, cropped by
// the rounded corners and multiplied by a tint (dimmed for a dead hero). A style sheet
// radius would not clip the picture. Below the frame the widget may reach further
// (overhang) so a badge hung under the frame is not cut off.
class HeroArt : public QWidget {
    Q_OBJECT
public:
    HeroArt(int size, double radius, double border, const QColor &borderColour, const QColor &back,
        QWidget *parent = nullptr);

    void SetPicture(const std::optional<QPixmap> &picture);
    bool HasPicture() const { return !_picture.isNull(); }
    const QPixmap &Picture() const { return _picture; }
    void SetTint(const QColor &tint);
    QColor Tint() const { return _tint; }
    // Extra room below the frame, taken into the widget's height.
    void SetOverhang(int px);
    int FrameSize() const { return _size; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int _size;
    double _radius;
    double _border;
    QColor _borderColour;
    QColor _back;
    QPixmap _picture;
    QColor _tint = Qt::white;
    int _overhang = 0;
};

// A label whose text is drawn with an outline around each glyph.
class OutlineLabel : public Label {
    Q_OBJECT
public:
    explicit OutlineLabel(
        const QString &text, double outline, const QColor &outlineColour, QWidget *parent = nullptr);
    double Outline() const { return _outline; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double _outline;
    QColor _outlineColour;
};
