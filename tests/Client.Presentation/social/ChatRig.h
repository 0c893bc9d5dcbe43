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

// Answers from the rig's table; a chat page it does not hold is the chat's empty page, and any
// other request gets the fallback body.
inline void ServeChat(ScreenRig &rig, const QByteArray &fallback)
{
    rig.http.SetHandler([&rig, fallback](const RecordedRequest &r) {
        if (auto reply = rig.replies.Find(r))
            return *reply;
        if (PathReplies::PathOf(r).startsWith(QLatin1String("chat?")))
            return HttpReply { 200, chatjson::Page({}) };
        return HttpReply { 200, fallback };
    });
}

// The HUD's side column (the layout may not hold one yet): placed at the view's left.
inline QWidget *HudSide(ScreenRig &rig)
{
    if (QWidget *side = rig.W(QStringLiteral("hud-side")))
        return side;
    auto *side = Box::Column();
    side->setObjectName(QStringLiteral("hud-side"));
    Edges e;
    e.left = Length::Px(16);
    e.top = Length::Px(420);
    Placement::Set(side, e);
    Element::Add(rig.W(QStringLiteral("village")), side);
    if (QWidget *sheet = rig.W(QStringLiteral("work-sheet")))
        side->stackUnder(sheet);
    return side;
}
