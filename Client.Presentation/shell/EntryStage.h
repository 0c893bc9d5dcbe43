#pragma once

#include "shell/EntryStageModel.h"
#include "ui/ElementTimer.h"

#include <QPointer>
#include <QRegion>
#include <QTransform>
#include <QWidget>

#include <memory>
#include <optional>

class Picture;

// The animated backdrop of an entry screen: the scene and riders pictures drifting with a
// pointer parallax, three shades and the rising sparks, painted in one element ("entry-back")
// that fills the screen behind the view's content. It lives as long as its screen element.
// Each layer's picture is kept only around what the screen shows of it. The layers are drawn at
// a new pose only when one has moved by a whole pixel; between those steps a tick repaints just
// where the sparks were and are, the layers drawn there at the pose they stand at.
class EntryStage : public QWidget {
    Q_OBJECT
public:
    static constexpr int TickMs = 33;

    // Makes the backdrop when the picture "Entry/scene" exists; false otherwise.
    static bool Open(QWidget *screen);

    EntryStage(QWidget *screen, std::shared_ptr<Picture> scene, std::shared_ptr<Picture> riders);
    ~EntryStage() override;

    // Sizes and places the art box to cover the screen.
    void Cover();
    // One animation step.
    void Tick();

    // A layer must move this far, in device pixels, before the layers are drawn at a new pose:
    // the slow drift then steps every half second or so, and the whole view is repainted half as
    // often as at one pixel.
    static constexpr double RedrawAfterPixels = 2.0;

    const EntryStageModel &Model() const { return _model; }
    // How often the layers have been drawn at a new pose (tests).
    int SceneRenders() const { return _sceneRenders; }
    // The windows of the layers' pictures kept, in their pixels (tests).
    QRect FarWindow() const { return _farWindow; }
    QRect NearWindow() const { return _nearWindow; }
    std::optional<QRectF> ArtBox() const { return _art; }
    bool HasNearLayer() const { return _near != nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    // Where the two layers stand: the far layer's scale and shift, the near layer's shift.
    struct Pose {
        double farScale = 1;
        QPointF far;
        QPointF near;
    };
    Pose CurrentPose() const;
    // How far, in pixels, any point of the art moved between two poses (at most).
    double Moved(const Pose &from, const Pose &to) const;
    // The near layer's box for an art box, before its shift.
    std::optional<QRectF> NearBox(const QRectF &art) const;
    // Where the far layer's picture lands, scaled about the art's centre and shifted.
    static QTransform FarTransform(const QRectF &art, const Pose &pose);
    // The windows of the layers' pictures that a view of that size shows at a pose, with some
    // room for the drift; the ones kept while they still hold what is shown.
    void Windows(const QRectF &art, const Pose &pose, QSizeF view);
    void PaintScene(QPainter &p, const Pose &pose);
    void PaintShades(QPainter &p, bool rtl) const;
    QRegion SparkRegion() const;

    QPointer<QWidget> _screen;
    std::shared_ptr<Picture> _far;
    std::shared_ptr<Picture> _near;
    EntryStageModel _model;
    std::optional<QRectF> _art;
    ElementTimer _timer;
    QRect _farWindow;
    QRect _nearWindow;
    QSize _windowsFor; // the art's size in pixels the windows were chosen for
    Pose _drawn;
    bool _stale = true;
    int _sceneRenders = 0;
    QRegion _sparks;
};
