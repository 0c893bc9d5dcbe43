#pragma once

#include <QObject>

class QWidget;

// Lets presses through a container wherever it holds no button: the container and everything
// in it take the pointer only over the buttons inside it (at any depth) and its captions
// (labels, which the mask must keep to be drawn), and the widgets beneath it take the rest.
// Qt's "transparent for mouse events" would take the buttons' presses away with the
// container's. The places are kept as they move, show and hide.
class PassThrough : public QObject {
public:
    static void Set(QWidget *container);
    static bool IsSet(const QWidget *container);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PassThrough(QWidget *container);
    void Watch(QWidget *w);
    void Mask();
    void Later();
    QWidget *_container;
    bool _masking = false;
    bool _pending = false;
};
