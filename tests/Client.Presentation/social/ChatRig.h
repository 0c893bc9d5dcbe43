#pragma once

#include "ApiRig.h"
#include "FakePlatform.h"
#include "FakeScreenHost.h"
#include "ScreenRig.h"
#include "social/ChatScreen.h"
#include "ui/Box.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "ui/Placement.h"
#include "ui/Style.h"
#include "ui/Button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

#include <ctime>
#include <functional>
#include <optional>

// The common set-up of the social screens' tests: local times in UTC, right to left.
inline void SocialTestSetup()
{
    qputenv("TZ", "UTC");
    tzset();
    QApplication::setLayoutDirection(Qt::RightToLeft);
}

// Wire JSON for the scripted chat server.
namespace chatjson {

inline QJsonObject Line(qint64 id, qint64 player, qint64 at, const QString &text, QJsonObject more = {})
{
    QJsonObject o { { "id", id }, { "playerId", player }, { "name", QStringLiteral("لاعب%1").arg(player) },
        { "at", at }, { "text", text }, { "tribe", 1 }, { "relation", "" } };
    for (auto it = more.begin(); it != more.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

inline QJsonObject Channel(const QString &id, qint64 latest, qint64 mention = 0)
{
    return { { "id", id }, { "name", id }, { "latest", latest }, { "mention", mention } };
}

inline QByteArray Page(QJsonArray lines, QJsonArray channels = {}, qint64 mutedUntil = 0)
{
    QJsonObject o { { "now", 0 }, { "channel", "world" }, { "messages", lines }, { "channels", channels },
        { "mutedUntil", mutedUntil } };
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

inline QByteArray Refusal(const QString &code, const QString &message = QString())
{
    return QJsonDocument(QJsonObject { { "code", code }, { "message", message } })
        .toJson(QJsonDocument::Compact);
}

} // namespace chatjson

// The chat's test bench: the screen rig (the real work sheet, toast and hand-over records over
// the real ApiClient on virtual time), with the preferences in memory.
class ChatHost : public ScreenRig {
public:
    FakePreferences prefs;
    FakeScreenHost &fake = host;
    Box &root = *host.RootBox();
    QWidget *village = Element::Q(&root, QStringLiteral("village"));
    QWidget *toast = Element::Q(&root, QStringLiteral("toast"));

    ChatHost() = default;
    // Over HTTP to a server at baseUrl, not yet signed in.
    explicit ChatHost(const QString &baseUrl)
        : ScreenRig(baseUrl)
    {
    }

    // Replies by path as the rig's table gives them; any other request gets the chat's empty
    // page for "chat?..." and otherwise the fallback body.
    void Serve(const QString &path, const QByteArray &body, int status = 200)
    {
        replies.insert(path, HttpReply { status, body });
    }
    void ServeScripted(const QByteArray &fallback)
    {
        http.SetHandler([this, fallback](const RecordedRequest &r) {
            if (auto reply = replies.Find(r))
                return *reply;
            if (PathReplies::PathOf(r).startsWith(QLatin1String("chat?")))
                return HttpReply { 200, chatjson::Page({}) };
            return HttpReply { 200, fallback };
        });
    }

    QWidget *El(const QString &name) const { return Element::Q(&root, name); }
    template <class T> T *El(const QString &name) const { return qobject_cast<T *>(El(name)); }
    // The HUD's side column (the layout may not hold one yet): placed at the view's left.
    QWidget *HudSide()
    {
        if (QWidget *side = El(QStringLiteral("hud-side")))
            return side;
        auto *side = Box::Column();
        side->setObjectName(QStringLiteral("hud-side"));
        Edges e;
        e.left = Length::Px(16);
        e.top = Length::Px(420);
        Placement::Set(side, e);
        Element::Add(village, side);
        if (QWidget *sheet = El(QStringLiteral("work-sheet")))
            side->stackUnder(sheet);
        return side;
    }
    // Clicks the button named name and lets what it started run.
    void Click(const QString &name)
    {
        auto *b = El<QAbstractButton>(name);
        QVERIFY2(b, qPrintable(name));
        b->click();
        Pass();
    }
    // Lets posted work and due timers run, without moving time further than ms.
    void Pass(qint64 ms = 0)
    {
        Settle();
        time.Advance(ms);
        Settle();
    }
};
