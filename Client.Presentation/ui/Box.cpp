#include "Box.h"

#include "Backdrop.h"
#include "FastProperty.h"
#include "FlowLayout.h"
#include "Scale.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionFrame>

Box::Box(Kind kind, QWidget *parent)
    : QFrame(parent)
    , _kind(kind)
{
    _cross = kind == Kind::Row ? Qt::AlignVCenter : Qt::Alignment();
    SetKind(kind);
}

namespace {
void KeepSheetSides(QFrame *box)
{
    // The style sheet paints margins, borders and padding on the sides it names, but hands the
    // frame its contents mirrored in a right-to-left layout; the children are laid out inside
    // the box as it is painted.
    if (!box->isRightToLeft() || !box->style()->inherits("QStyleSheetStyle"))
        return;
    QStyleOptionFrame opt;
    opt.initFrom(box);
    opt.frameShape = box->frameShape();
    opt.lineWidth = box->lineWidth();
    opt.midLineWidth = box->midLineWidth();
    opt.direction = Qt::LeftToRight;
    opt.rect = QRect(0, 0, 4096, 4096);
    const QRect inner = box->style()->subElementRect(QStyle::SE_FrameContents, &opt, box);
    if (!inner.isValid())
        return;
    const QMargins sides(
        inner.left(), inner.top(), opt.rect.right() - inner.right(), opt.rect.bottom() - inner.bottom());
    // Only the frame's mirrored box is put back (taken afresh when it was put back before, as
    // the frame keeps its rectangle); margins set otherwise (a safe area) stay.
    const QMargins mirrored(sides.right(), sides.top(), sides.left(), sides.bottom());
    if (sides == mirrored)
        return;
    if (box->contentsMargins() != mirrored && box->contentsMargins() != sides)
        box->setFrameRect(QRect());
    if (box->contentsMargins() == mirrored)
        box->setContentsMargins(sides);
}
} // namespace

bool Box::event(QEvent *e)
{
    const bool done = QFrame::event(e);
    // The style sheet asks the widget to paint its background; the box paints it itself.
    if (e->type() == QEvent::Polish || e->type() == QEvent::StyleChange)
        setAttribute(Qt::WA_StyledBackground, false);
    switch (e->type()) {
    case QEvent::Polish:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::ParentChange:
        KeepSheetSides(this);
        break;
    default:
        break;
    }
    return done;
}

void Box::paintEvent(QPaintEvent *)
{
    // Polished again without telling: the widget has painted the background already.
    if (testAttribute(Qt::WA_StyledBackground) || (!isWindow() && Backdrop::PaintsNothing(this)))
        return;
    QPainter p(this);
    // A window its look covers whole needs no background of Qt's under it. In the frame where
    // the look stops covering it, nothing was painted under the look: the window's colour is
    // painted in place of what was there, and the window painted again as Qt paints it.
    if (!isWindow()) {
        Backdrop::Paint(this, p);
        return;
    }
    const QBrush under = palette().brush(QPalette::Window);
    const bool skipped = testAttribute(Qt::WA_OpaquePaintEvent);
    const bool covered = Backdrop::Paint(this, p, skipped ? &under : nullptr);
    if (covered != skipped) {
        setAttribute(Qt::WA_OpaquePaintEvent, covered);
        if (skipped)
            update();
    }
}

void Box::SetKind(Kind kind)
{
    // Keep the children in order across the change of layout.
    QList<QWidget *> children;
    int spacing = 0;
    if (auto *old = layout()) {
        spacing = old->spacing();
        while (auto *item = old->takeAt(0)) {
            if (auto *w = item->widget())
                children.append(w);
            delete item;
        }
        delete old;
    }
    _kind = kind;
    QLayout *l = nullptr;
    switch (kind) {
    case Kind::Column:
        l = new QVBoxLayout(this);
        break;
    case Kind::Row:
        l = new QHBoxLayout(this);
        break;
    case Kind::Flow:
        l = new FlowLayout(this);
        break;
    }
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(qMax(0, spacing));
    Scale::Rescale(this); // the recorded inset and spacing
    for (auto *w : children) {
        if (auto *box = qobject_cast<QBoxLayout *>(l))
            box->addWidget(w, Grow::Of(w), _cross);
        else
            l->addWidget(w);
    }
}

QString Box::FlowName() const
{
    switch (_kind) {
    case Kind::Row:
        return QStringLiteral("row");
    case Kind::Flow:
        return QStringLiteral("flow");
    default:
        return QStringLiteral("column");
    }
}

void Box::SetFlow(const QString &flow)
{
    if (flow == QLatin1String("row"))
        SetKind(Kind::Row);
    else if (flow == QLatin1String("flow"))
        SetKind(Kind::Flow);
    else
        SetKind(Kind::Column);
}

QString Box::Inset() const
{
    if (!layout())
        return {};
    const auto m = layout()->contentsMargins();
    return QStringLiteral("%1 %2 %3 %4").arg(m.top()).arg(m.right()).arg(m.bottom()).arg(m.left());
}

void Box::SetInset(const QString &inset)
{
    QList<double> v;
    for (const auto &part : inset.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        v.append(qMax(0.0, part.toDouble()));
    if (v.isEmpty() || v.size() > 4 || !layout())
        return;
    // CSS order: top, right, bottom, left; missing values repeat their opposite side.
    if (v.size() == 1)
        v = { v[0], v[0], v[0], v[0] };
    else if (v.size() == 2)
        v = { v[0], v[1], v[0], v[1] };
    else if (v.size() == 3)
        v = { v[0], v[1], v[2], v[1] };
    Scale::Margins(this, QMarginsF(v[3], v[0], v[1], v[2]));
}

int Box::Spacing() const
{
    return layout() ? layout()->spacing() : 0;
}

void Box::SetSpacing(int px)
{
    Scale::Spacing(this, qMax(0, px));
}

void Box::SetCrossAlignment(Qt::Alignment a)
{
    _cross = a;
    if (auto *l = layout())
        for (int i = 0; i < l->count(); ++i)
            if (l->itemAt(i)->widget())
                l->setAlignment(l->itemAt(i)->widget(), a);
}

void Grow::Set(QWidget *w, int factor)
{
    if (!w)
        return;
    w->setProperty("kvGrow", factor);
    auto sp = w->sizePolicy();
    if (factor > 0) {
        sp.setHorizontalPolicy(QSizePolicy::Expanding);
        sp.setVerticalPolicy(QSizePolicy::Expanding);
    }
    w->setSizePolicy(sp);
    if (auto *p = w->parentWidget())
        if (auto *box = qobject_cast<QBoxLayout *>(p->layout()))
            box->setStretchFactor(w, factor);
}

int Grow::Of(const QWidget *w)
{
    static const FastProperty grow("kvGrow");
    return grow.Read(w).toInt();
}

void Grow::NoShrink(QWidget *w)
{
    if (!w)
        return;
    auto sp = w->sizePolicy();
    if (sp.horizontalPolicy() == QSizePolicy::Preferred)
        sp.setHorizontalPolicy(QSizePolicy::Minimum);
    if (sp.verticalPolicy() == QSizePolicy::Preferred)
        sp.setVerticalPolicy(QSizePolicy::Minimum);
    w->setSizePolicy(sp);
}
