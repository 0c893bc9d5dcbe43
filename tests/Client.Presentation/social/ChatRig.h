#pragma once

#include "ApiRig.h"
#include "FakePlatform.h"
#include "FakeScreenHost.h"
#include "social/ChatScreen.h"
#include "ui/Box.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "ui/Style.h"
#include "ui/Button.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

#include <functional>
#include <optional>

// The text of the label or the caption of the button named name, "<missing>" when neither.
inline QString ShownText(QWidget *root, const QString &name)
{
    if (auto *l = Element::Q<QLabel>(root, name))
        return l->text();
    if (auto *b = Element::Q<QAbstractButton>(root, name))
        return Button::CaptionOf(b);
    return QStringLiteral("<missing>");
}

// The chat's test bench: the test host (the real work sheet, toast and hand-over records) over
// the real ApiClient on virtual time, with the preferences in memory.
class ChatHost : public ApiRig {
public:
    FakePreferences prefs;
    FakeScreenHost fake { &api };
    Box &root = *fake.RootBox();
    QWidget *village = Element::Q(&root, QStringLiteral("village"));
    QWidget *toast = Element::Q(&root, QStringLiteral("toast"));

    ChatHost() = default;
    // Over HTTP to a server at baseUrl.
    explicit ChatHost(const QString &baseUrl)
        : ApiRig(baseUrl)
    {
    }

    QWidget *El(const QString &name) const { return Element::Q(&root, name); }
    template <class T> T *El(const QString &name) const { return qobject_cast<T *>(El(name)); }
    QString Text(const QString &name) const { return ShownText(&root, name); }
    // Lets posted work and due timers run, without moving time further than ms.
    void Pass(qint64 ms = 0)
    {
        Settle();
        time.Advance(ms);
        Settle();
    }
};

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
