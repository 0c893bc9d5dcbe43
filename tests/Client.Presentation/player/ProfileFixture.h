/*
 * Builds JSON replies with sensible defaults and opens ProfileScreen on them. The open helpers
 * queue a reply, trigger the request and then settle, so a test can check the screen as soon as
 * they return.
 */
#pragma once

// The profile screen on the test host over the real client and a scripted server.
#include "ScreenRig.h"

#include "player/ProfileScreen.h"
#include "ui/Classes.h"
#include "ui/Element.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

namespace profiletest {

inline QByteArray Json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// An object with some fields replaced.
inline QJsonObject With(QJsonObject base, const QJsonObject &fields)
{
    // Given fields win and new keys are added, but nested objects are replaced whole. Medal(5,
    // {{"title", "x"}}) keeps code 5 and image drawn_5 and changes the title.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        base[it.key()] = it.value();
    return base;
}

inline QJsonObject Medal(qint64 code, const QJsonObject &fields = {})
{
    return With(QJsonObject { { "code", code }, { "title", QStringLiteral("وسام %1").arg(code) },
                    { "image", QStringLiteral("drawn_%1").arg(code) } },
        fields);
}

inline QJsonObject Card(const QJsonObject &fields = {})
{
    return With(QJsonObject { { "id", 77 }, { "name", "demo" }, { "tribeId", 1 }, { "tribeName", "الرومان" },
                    { "mine", true }, { "registered", "2026-12-14" } },
        fields);
}

struct Fix : HostRig {
    ProfileScreen screen { &host };

    // The host must know these three panels before OpenPanel asks it to open one.
    Fix() { host.Serve(screen, { "profile", "profile-edit", "profile-settings" }); }

    void OpenCard(const QJsonObject &card, qint64 uid = 0)
    {
        // The reply is queued first, because opening the screen sends the request that consumes
        // it.
        http.Queue(200, Json(card));
        screen.Open(uid);
        Settle();
    }
    void OpenPanel(const QString &panel, const QString &title, const QJsonObject &reply)
    {
        http.Queue(200, Json(reply));
        host.OpenWork(panel, 0, title);
        Settle();
    }
    QString LastMethod(const QString &path) const
    {
        // Searches from the newest request back, so a repeated path gives its latest method; a
        // path never requested gives an empty string.
        for (auto it = http.Requests.crbegin(); it != http.Requests.crend(); ++it)
            if (it->Path == QStringLiteral("api/v1/") + path)
                return it->Method;
        return {};
    }
    // Names of the direct children of an element that carry a name, in order.
    static QStringList Names(QWidget *scope)
    {
        QStringList names;
        if (!scope)
            return names;
        // children() does not descend and also holds non-widgets such as layouts, which the cast
        // skips.
        for (QObject *o : scope->children())
            if (auto *w = qobject_cast<QWidget *>(o); w && !w->objectName().isEmpty())
                names << w->objectName();
        return names;
    }
};

} // namespace profiletest
