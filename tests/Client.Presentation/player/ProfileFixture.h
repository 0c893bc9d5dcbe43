#pragma once

// The profile screen on the test host over the real client and a scripted server.
#include "ApiRig.h"
#include "FakeScreenHost.h"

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

struct Fix : ApiRig {
    FakeScreenHost host { &api };
    ProfileScreen screen { &host };

    Fix()
    {
        for (const char *key : { "profile", "profile-edit", "profile-settings" })
            host.OnLoad(QString::fromLatin1(key),
                [this](QString panel, qint64 slot) { return screen.LoadAsync(panel, slot); });
    }

    QWidget *W(const QString &name) const { return Element::Q(host.RootBox(), name); }
    template <class T> T *W(const QString &name) const { return qobject_cast<T *>(W(name)); }
    QString Text(const QString &name) const
    {
        auto *l = W<QLabel>(name);
        return l ? l->text() : QString();
    }
    void Settle(qint64 ms = 0)
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        time.Advance(ms);
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    void Press(const QString &name)
    {
        auto *b = W<QAbstractButton>(name);
        QVERIFY2(b, qPrintable(name));
        QVERIFY2(b->isEnabled(), qPrintable(name));
        b->click();
        Settle();
    }
    void OpenCard(const QJsonObject &card, qint64 uid = 0)
    {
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
    // The last scripted request's body to a path.
    QJsonObject LastBody(const QString &path) const
    {
        for (auto it = http.Requests.crbegin(); it != http.Requests.crend(); ++it)
            if (it->Path == QStringLiteral("api/v1/") + path)
                return it->Json().object();
        return {};
    }
    QString LastMethod(const QString &path) const
    {
        for (auto it = http.Requests.crbegin(); it != http.Requests.crend(); ++it)
            if (it->Path == QStringLiteral("api/v1/") + path)
                return it->Method;
        return {};
    }
    static QStringList Texts(QWidget *scope, const QString &cls)
    {
        QStringList texts;
        if (!scope)
            return texts;
        for (QWidget *w : Element::QAllClass(scope, cls))
            if (auto *l = qobject_cast<QLabel *>(w))
                texts << l->text();
        return texts;
    }
    // Names of the direct children of an element that carry a name, in order.
    static QStringList Names(QWidget *scope)
    {
        QStringList names;
        if (!scope)
            return names;
        for (QObject *o : scope->children())
            if (auto *w = qobject_cast<QWidget *>(o); w && !w->objectName().isEmpty())
                names << w->objectName();
        return names;
    }
};

} // namespace profiletest
