#include "ScrollView.h"

#include "Backdrop.h"
#include "Box.h"
#include "Element.h"

#include <QBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>

namespace {

// The content's column: packed at the top at the height its children need at its width. A
// layout aligned to the top would take the children's preferred heights instead, cutting off
// whatever wraps (a flow of cards, a paragraph in a row) below them.
class TopColumn : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    void setGeometry(const QRect &rect) override
    {
        const int need = hasHeightForWidth() ? heightForWidth(rect.width()) : sizeHint().height();
        QRect packed = rect;
        packed.setHeight(qMin(rect.height(), qMax(need, minimumSize().height())));
        QVBoxLayout::setGeometry(packed);
    }
};

// A scroll bar that, at rest, copies what the style drew for the same bar before: a long
// see-through handle is otherwise filled through the engine's thread pool at every paint.
class Bar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (isSliderDown() || underMouse()) {
            QScrollBar::paintEvent(event);
            return;
        }
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        opt.subControls = QStyle::SC_All;
        opt.activeSubControls = QStyle::SC_None;
        QPainter p(this);
        if (!Backdrop::PaintScrollBar(this, opt, p))
            style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &p, this);
    }
};

} // namespace

ScrollView::ScrollView(QWidget *parent)
    : QScrollArea(parent)
{
    setVerticalScrollBar(new Bar(Qt::Vertical));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    MakeContent();
}

void ScrollView::MakeContent()
{
    _content = new ::Box(::Box::Kind::Column);
    _content->setObjectName(QStringLiteral("scroll-content"));
    const QMargins margins = _content->layout()->contentsMargins();
    const int spacing = _content->layout()->spacing();
    delete _content->layout();
    auto *column = new TopColumn(_content);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    setWidget(_content);
    _content->setAutoFillBackground(false); // setWidget turned it on
}

void ScrollView::Adopt()
{
    if (_content && widget() == _content)
        return;
    QWidget *loaded = takeWidget(); // setWidget deleted the content it replaced
    MakeContent();
    if (loaded) {
        loaded->setAutoFillBackground(false); // setWidget turned it on
        Element::Add(_content, loaded);
    }
}

void ScrollView::ScrollToTop()
{
    verticalScrollBar()->setValue(0);
}

void ScrollView::ScrollTo(QWidget *child)
{
    if (child && _content->isAncestorOf(child))
        ensureWidgetVisible(child, 0, 0);
}
