/*
 * Matches the panel scale and the theme's style sheet to the root's size. A resize or a panel
 * change goes through Settle, which queues one Rescale; that sets the scale, writes the sheet
 * again from the kept theme text if its scale differs, and emits Rescaled. The scale is shared
 * between roots, which are counted so that the last one to go resets it.
 */
#include "RootWindow.h"

#include "Assets.h"
#include "Classes.h"
#include "Element.h"
#include "Fonts.h"
#include "Scale.h"

#include <QLayout>
#include <QTimer>

namespace {
int &RootCount()
{
    static int count = 0;
    return count;
}
} // namespace

RootWindow::RootWindow(QWidget *parent, GameAreas areas)
    : Box(Kind::Column, parent)
    , _gameAreas(areas == GameAreas::Now)
{
    ++RootCount();
    setObjectName(QStringLiteral("root"));
    setLayoutDirection(Qt::RightToLeft);
    Element::MarkRoot(this);
    Classes::Set(this, QStringLiteral("app"));
    // The window keeps the size it was given: content that does not fit scrolls in its view.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    connect(Scale::Notifier(), &Scale::PanelChanged, this, &RootWindow::Settle);
    Fonts::Register();
    ApplyTheme();
}

void RootWindow::paintEvent(QPaintEvent *event)
{
    Box::paintEvent(event);
    if (!_painted) {
        _painted = true;
        // The zero timer lets this paint finish first; with the root as its context, the call is
        // dropped if the root dies before it runs.
        QTimer::singleShot(0, this, [] { Fonts::Widen(); });
    }
}

RootWindow::~RootWindow()
{
    // The scale belongs to the living root: without one, lengths are drawn as written.
    if (--RootCount() == 0) {
        Scale::SetPanel(QSizeF(1080, 1920), 0.5);
        Scale::SetCurrent(1.0);
    }
}

QString RootWindow::ThemeText()
{
    return Assets::SheetUrls(Assets::Text(QStringLiteral("Kavrolin/Theme")).value_or(QString()));
}

QString RootWindow::WithoutGameAreas(const QString &theme)
{
    QString out;
    out.reserve(theme.size());
    bool game = false;
    // A heading switches the state for itself and the lines after it: lines before the first
    // heading are kept, a game heading is dropped with its area, and the next plain heading is
    // kept.
    for (const QStringView line : QStringView(theme).split(u'\n')) {
        if (line.startsWith(u"/* ==== "))
            game = true;
        else if (line.startsWith(u"/* ---- "))
            game = false;
        if (!game) {
            out += line;
            out += u'\n';
        }
    }
    return out;
}

void RootWindow::ApplyTheme()
{
    _themeText = ThemeText();
    _themeScale = Scale::Current();
    SetSheet();
}

void RootWindow::AddGameAreas()
{
    if (_gameAreas)
        return;
    _gameAreas = true;
    SetSheet();
}

void RootWindow::SetSheet()
{
    setStyleSheet(Scale::Sheet(_gameAreas ? _themeText : WithoutGameAreas(_themeText)));
}

void RootWindow::resizeEvent(QResizeEvent *event)
{
    Box::resizeEvent(event);
    Settle();
}

void RootWindow::Settle()
{
    if (_settling)
        return; // every resize of this turn is covered
    _settling = true;
    QMetaObject::invokeMethod(this, &RootWindow::Rescale, Qt::QueuedConnection);
}

void RootWindow::Rescale()
{
    // Cleared before the early returns, or no later resize could queue another pass.
    _settling = false;
    if (width() <= 0 || height() <= 0)
        return; // nothing to match: the scale stays
    const double scale = Scale::For(QSizeF(size()), Scale::Reference(), Scale::Match());
    // Both are compared because another root may already have set the shared scale while this
    // root's sheet is still written for the old one.
    if (std::abs(scale - Scale::Current()) < 1e-9 && std::abs(_themeScale - scale) < 1e-9)
        return;
    // One repaint at the new scale, none in between.
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    // The sheet is written at the current scale, so the scale is set before SetSheet runs.
    Scale::SetCurrent(scale);
    if (std::abs(_themeScale - scale) > 1e-9) {
        _themeScale = scale;
        SetSheet();
    }
    setUpdatesEnabled(updates);
    emit Rescaled(scale);
}

QSizeF RootWindow::ReferenceSize() const
{
    return Scale::ReferenceSize(this);
}
