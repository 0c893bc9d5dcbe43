#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "ui/Placement.h"

class QWidget;

// Keeps a placed element's top edge a gap below the lowest of the named
// elements that are shown, and never above its own least top (when given). The names are looked
// up under the element's UI root each time, so an anchor made later (a bar added to the same
// parent) counts from its first show; the top is kept as anchors move, resize, show and hide.
class KeepBelow final : public QObject {
public:
    KeepBelow(QWidget *box, QStringList anchors, Length gap, std::optional<Length> least = std::nullopt);
    void Place();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void Watch();
    QPointer<QWidget> _box;
    QStringList _names;
    Length _gap;
    std::optional<Length> _least;
    QList<QPointer<QWidget>> _watched;
    bool _placing = false;
};
