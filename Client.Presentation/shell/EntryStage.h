#pragma once

#include "shell/EntryStageModel.h"
#include "ui/ElementTimer.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class Picture;

// The animated backdrop of an entry screen: the scene and riders pictures drifting with a
// pointer parallax, three shades and the rising sparks, painted in one element ("entry-back")
// that fills the screen behind the view's content. It lives as long as its screen element.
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

    const EntryStageModel &Model() const { return _model; }
    std::optional<QRectF> ArtBox() const { return _art; }
    bool HasNearLayer() const { return _near != nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QPointer<QWidget> _screen;
    std::shared_ptr<Picture> _far;
    std::shared_ptr<Picture> _near;
    EntryStageModel _model;
    std::optional<QRectF> _art;
    ElementTimer _timer;
};
