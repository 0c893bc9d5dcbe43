#pragma once

#include "ApiResult.h"
#include "host/IScreenHost.h"
#include "host/VillageTables.h"
#include "kit/UiKit.h"
#include "ui/Guard.h"
#include "ui/Style.h"

#include <QColor>
#include <QDateTime>
#include <QLayout>
#include <QList>
#include <QLocale>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

// Small helpers of the chat's drawing code.
namespace chattext {

// The dark ink on gold.
inline QColor DarkInk()
{
    return UiKit::Rgba(0.14, 0.11, 0.08, 1);
}

// Undoes a round button's fixed width: it takes the width of its caption.
inline void AutoWidth(QWidget *w)
{
    Style::Of(w).MinSize(0, -1).MaxSize(100000, -1);
}

// The composer's text with the place appended: trailing blanks dropped, one blank between.
inline QString PlaceText(QString value, const QString &place)
{
    while (!value.isEmpty() && value.back().isSpace())
        value.chop(1);
    return (value + QLatin1Char(' ') + place).trimmed();
}

// A stored decimal mark; blanks around and a leading sign allowed, anything else 0.
inline qint64 ParseMark(const QString &text)
{
    bool ok = false;
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    const qint64 n = QLocale::c().toLongLong(t, &ok);
    return ok ? n : 0;
}

inline QDateTime Local(qint64 at)
{
    return QDateTime::fromSecsSinceEpoch(at).toLocalTime();
}

inline QString LocalDay(qint64 at)
{
    return QLocale::c().toString(Local(at).date(), QStringLiteral("yyyy-MM-dd"));
}

inline QString LocalTime(qint64 at)
{
    return QLocale::c().toString(Local(at).time(), QStringLiteral("HH:mm"));
}

// The widgets laid out in w, in order.
inline QList<QWidget *> LaidOut(const QWidget *w)
{
    QList<QWidget *> out;
    if (!w || !w->layout())
        return out;
    for (int i = 0; i < w->layout()->count(); ++i)
        if (QWidget *c = w->layout()->itemAt(i)->widget())
            out.append(c);
    return out;
}

// The laid-out child of w with that name.
inline QWidget *ChildNamed(const QWidget *w, const QString &name)
{
    for (QWidget *c : LaidOut(w))
        if (c->objectName() == name)
            return c;
    return nullptr;
}

// The game has gone (a restart released the API client or stopped its token): background work
// ends instead of calling the server.
inline bool HostGone(const IHostServices *host)
{
    return !host->Api() || host->Ct().stop_requested();
}

// Lowers an in-flight flag when a poll ends, however it ends, unless its owner has gone.
class FlagDown {
public:
    FlagDown(Guard alive, bool &flag)
        : _alive(std::move(alive))
        , _flag(&flag)
    {
        flag = true;
    }
    ~FlagDown() { Done(); }
    // Lowers it now (a poll that may start the next one lowers its own flag first).
    void Done()
    {
        if (_flag && _alive)
            *_flag = false;
        _flag = nullptr;
    }
    FlagDown(const FlagDown &) = delete;
    FlagDown &operator=(const FlagDown &) = delete;

private:
    Guard _alive;
    bool *_flag;
};

// Keeps an overlay of the view under the work sheet (placed elements stack in the order added).
inline void UnderSheet(QWidget *w)
{
    if (!w || !w->parentWidget())
        return;
    for (QWidget *sibling : w->parentWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (sibling->objectName() == QLatin1String("work-sheet")) {
            w->stackUnder(sibling);
            return;
        }
}

// A server word used in a style class: letters, digits, "-" and "_" only, so that it stays one
// class word.
inline QString ClassWord(const QString &word)
{
    QString out;
    for (const QChar c : word)
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
            || c == u'_')
            out += c;
    return out;
}

} // namespace chattext
