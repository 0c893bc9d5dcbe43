/*
 * Turns a left press and release on a widget into a call of the given action, through an event
 * filter that the widget owns.
 */
#include "Tap.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {
class TapFilter final : public QObject {
public:
    TapFilter(QWidget *w, std::function<void()> action)
        : QObject(w)
        , _w(w)
        , _action(std::move(action))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != _w)
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            // A left press is consumed, so the widget's own handler doesn't see it. Another button
            // clears the flag and passes through.
            _pressed = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
            return _pressed;
        }
        if (event->type() == QEvent::MouseButtonRelease && _pressed) {
            _pressed = false;
            const auto *me = static_cast<QMouseEvent *>(event);
            if (_w->rect().contains(me->position().toPoint())) {
                // Runs a copy, because the action may delete the widget and this filter with it.
                auto action = _action;
                action();
            }
            return true;
        }
        return false;
    }

private:
    QWidget *_w;
    std::function<void()> _action;
    bool _pressed = false;
};
} // namespace

void Tap::On(QWidget *w, std::function<void()> action)
{
    if (!w || !action)
        return;
    w->installEventFilter(new TapFilter(w, std::move(action)));
    w->setCursor(Qt::PointingHandCursor);
}
