#include "ScrollView.h"

#include "Box.h"

#include <QLayout>
#include <QScrollBar>

ScrollView::ScrollView(QWidget *parent)
    : QScrollArea(parent)
    , _content(new ::Box(::Box::Kind::Column))
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    _content->setObjectName(QStringLiteral("scroll-content"));
    _content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    _content->layout()->setAlignment(Qt::AlignTop);
    setWidget(_content);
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
