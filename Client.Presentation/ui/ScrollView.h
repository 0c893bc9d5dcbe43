#pragma once

#include "Box.h"

#include <QPointer>
#include <QScrollArea>

// A vertical scroll view: no horizontal scroller, its content a column that takes the
// view's width. Children added with Element::Add go into the content.
class ScrollView : public QScrollArea {
    Q_OBJECT
    // Declared here for the style sheet's sake (see Classes.h).
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
public:
    explicit ScrollView(QWidget *parent = nullptr);
    ::Box *Content() const { return _content; }
    // Moves a widget that was set in place of the content (a layout file's child) into it.
    void Adopt();
    void ScrollToTop();
    // Scrolls until the child (anywhere inside the content) is in view.
    void ScrollTo(QWidget *child);

private:
    void MakeContent();
    QPointer<::Box> _content;
};
