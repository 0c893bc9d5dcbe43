#include "ScrollView.h"

#include "Box.h"
#include "Element.h"

#include <QBoxLayout>
#include <QLayout>
#include <QScrollBar>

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

} // namespace

ScrollView::ScrollView(QWidget *parent)
    : QScrollArea(parent)
{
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
    _content->setAutoFillBackground(false);
    const QMargins margins = _content->layout()->contentsMargins();
    const int spacing = _content->layout()->spacing();
    delete _content->layout();
    auto *column = new TopColumn(_content);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    setWidget(_content);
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
