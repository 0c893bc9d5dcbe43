#include "RootWindow.h"

#include "Assets.h"
#include "Classes.h"
#include "Element.h"

RootWindow::RootWindow(QWidget *parent)
    : Box(Kind::Column, parent)
{
    setObjectName(QStringLiteral("root"));
    setLayoutDirection(Qt::RightToLeft);
    Element::MarkRoot(this);
    Classes::Set(this, QStringLiteral("app"));
    ApplyTheme();
}

QString RootWindow::ThemeText()
{
    return Assets::Text(QStringLiteral("Kavrolin/Theme")).value_or(QString());
}

void RootWindow::ApplyTheme()
{
    setStyleSheet(ThemeText());
}
