#include "ScrollView.h"

#include "Box.h"
#include "Element.h"

#include <QLayout>
#include <QScrollBar>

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
    _content->layout()->setAlignment(Qt::AlignTop);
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
