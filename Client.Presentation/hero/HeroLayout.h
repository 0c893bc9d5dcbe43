#pragma once

// Small layout helpers shared by the hero sheet's files.

#include "HeroScreen.h"
#include "host/VillageTables.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Element.h"
#include "ui/Scale.h"
#include "ui/Style.h"

#include <QColor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QPointer>
#include <QWidget>

#include <cmath>
#include <functional>
#include <limits>

namespace hero {

// Runs an action on each event of one type that reaches a widget, while the widget lives.
class EventWatch final : public QObject {
public:
    EventWatch(QWidget *watched, QEvent::Type type, std::function<void()> act)
        : QObject(watched)
        , _type(type)
        , _act(std::move(act))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == _type)
            _act();
        return false;
    }

private:
    QEvent::Type _type;
    std::function<void()> _act;
};

inline QColor Rgba(double r, double g, double b, double a)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

inline QColor WithAlpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

// Adds child to parent and aligns it on the parent's cross axis (align-self).
inline void Put(QWidget *parent, QWidget *child, Qt::Alignment align)
{
    Element::Add(parent, child);
    if (auto *content = Element::ContentOf(parent); content && content->layout())
        content->layout()->setAlignment(child, align);
}

// A widget a late reply must not touch: deleted, or no longer under a UI root
// (Element::Remove detaches at once and deletes later).
inline bool Gone(const QWidget *w)
{
    return !w || !Element::Attached(w);
}
template <class T> inline bool Gone(const QPointer<T> &w)
{
    return w.isNull() || !Element::Attached(w.data());
}

// A button laid out around child content: a row from the reading start, centred.
inline Button *ContentButton(const QString &name, int horizontalPad = 0)
{
    auto *b = new Button;
    b->setObjectName(name);
    auto *row = new QHBoxLayout(b);
    row->setSpacing(0);
    Scale::Margins(b, QMarginsF(horizontalPad, 0, horizontalPad, 0));
    row->setAlignment(Qt::AlignCenter);
    return b;
}

// Children of a row packed at its start instead of spread over it.
inline void PackStart(QWidget *row)
{
    if (auto *l = Element::ContentOf(row)->layout())
        l->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
}

// A column that takes the room left in its row, its text wrapping, kept off the next item.
inline Box *GrowingColumn(double rightMargin)
{
    auto *column = Box::Column();
    column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Grow::Set(column, 1);
    Style::Of(column).Set(QStringLiteral("margin-right"), Style::Px(rightMargin));
    return column;
}

// A list row on the deep panel colour: an offer, a sale, an open adventure.
inline Box *DeepRow(const QString &name, double vertical, double horizontal)
{
    auto *row = HeroScreen::Row(0);
    row->setObjectName(name);
    Style style = Style::Of(row);
    style.Background(HeroScreen::PanelDeep);
    UiKit::Rounded(style, 14);
    UiKit::Pad(style, vertical, horizontal);
    style.Set(QStringLiteral("margin-top"), Style::Px(8));
    return row;
}

} // namespace hero
