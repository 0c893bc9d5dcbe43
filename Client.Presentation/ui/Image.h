#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>

class QSvgRenderer;

// A picture scaled to fit inside the element (aspect kept), optionally tinted. The
// picture is a texture given in code or an asset path, which the theme may set per
// class (qproperty-source: "Kavrolin/Icons/wood").
class Image : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString source READ Source WRITE SetSource)
    Q_PROPERTY(QColor tint READ Tint WRITE SetTint)
    // Declared here for the style sheet's sake (see Classes.h).
    Q_PROPERTY(QString class MEMBER _classes)
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
public:
    explicit Image(QWidget *parent = nullptr);
    ~Image() override;

    QString Source() const { return _source; }
    // A missing asset leaves the element empty.
    void SetSource(const QString &path);
    void SetPixmap(const QPixmap &pixmap);
    bool HasPicture() const { return !_pixmap.isNull() || _svg; }
    // The texture given in code (null for a picture from a source path).
    const QPixmap &Pixmap() const { return _pixmap; }
    QColor Tint() const { return _tint; }
    // An invalid colour means no tint.
    void SetTint(const QColor &tint);

    QSize sizeHint() const override;

    // Draws a picture fitted into the box (aspect kept, centred), as an element shows it.
    static void Paint(QPainter &p, const QRectF &box, const QPixmap &pixmap, const QColor &tint = QColor());

protected:
    void paintEvent(QPaintEvent *) override;

private:
    // Draws what render paints at the fitted size, kept drawn by source, size and tint.
    static void Fit(QPainter &p, const QRectF &box, QSizeF natural, const QString &source, const QColor &tint,
        const std::function<void(QPainter &, const QRectF &)> &render);

    QString _source;
    QString _file; // the picture file, when it is one
    // Shared by every element that shows the same file.
    std::shared_ptr<QSvgRenderer> _svg;
    QPixmap _pixmap;
    QColor _tint;
    QString _classes;
};
