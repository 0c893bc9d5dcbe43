#pragma once

#include "ApiRig.h"
#include "FakeScreenHost.h"
#include "RunRecorder.h"
#include "TestAsync.h"
#include "shell/GameApp.h"
#include "shell/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Dropdown.h"
#include "ui/Element.h"
#include "ui/TextField.h"
#include "ui/Toggle.h"
#include "village/VillageScreen.h"
#include "world/WarScreen.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QSlider>
#include <QtTest>

// The war screen on the test host, over the real client and a scripted transport that answers
// by method and path ("GET villages/1001/buildings/39/rally"); unknown paths answer "{}".
struct WarFix : ApiRig {
    static constexpr qint64 Village = 1001;
    static constexpr qint64 Slot = 39;

    FakeScreenHost host { &api };
    WarScreen war { &host };
    QHash<QString, HttpReply> replies;

    WarFix()
    {
        SignIn();
        host.SetVillageId(Village);
        host.RootBox()->show();
        for (const char *key : { "rally", "send", "farms", "simulator", "back" })
            host.OnLoad(QString::fromLatin1(key),
                [this](QString panel, qint64 slot) { return war.LoadAsync(panel, slot); });
        http.SetHandler([this](const RecordedRequest &r) {
            const QString key = r.Method + QLatin1Char(' ') + r.Path.mid(QStringLiteral("api/v1/").size());
            return replies.value(key, HttpReply { 200, QByteArrayLiteral("{}") });
        });
    }

    QWidget *Root() { return host.Root(); }
    void Pump()
    {
        for (int i = 0; i < 10; ++i) {
            Settle(3);
            time.Advance(0);
        }
    }
    template <class T = QWidget> T *W(const QString &name) { return Element::Q<T>(Root(), name); }
    void Answer(const QString &methodPath, const QJsonValue &body, int status = 200)
    {
        const QByteArray bytes = body.isArray()
            ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
            : QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
        replies[methodPath] = HttpReply { status, bytes };
    }
    void Refuse(const QString &methodPath, int status, const QString &code, const QString &message)
    {
        Answer(methodPath, QJsonObject { { "code", code }, { "message", message } }, status);
    }
    // Opens the rally point's sheet, then the war panel in place.
    void Open(const QString &panel)
    {
        host.OpenWork(QStringLiteral("rally"), Slot, QStringLiteral("نقطة التجمّع"));
        if (panel != QLatin1String("rally"))
            host.OpenWar(panel);
        Pump();
    }
    void Press(const QString &name)
    {
        auto *b = W<QAbstractButton>(name);
        QVERIFY2(b, qPrintable(name));
        QVERIFY2(b->isEnabled(), qPrintable(name));
        b->click();
        Pump();
    }
    void Type(const QString &field, const QString &text)
    {
        auto *f = W<TextField>(field);
        QVERIFY2(f, qPrintable(field));
        f->SetValue(text);
    }
    QString Text(const QString &name)
    {
        if (auto *l = W<QLabel>(name))
            return l->text();
        if (auto *f = W<TextField>(name))
            return f->Value();
        if (auto *b = W<QAbstractButton>(name))
            return Button::CaptionOf(b);
        return QStringLiteral("<none>");
    }
    static QStringList Texts(QWidget *w)
    {
        QStringList out;
        if (!w)
            return out;
        for (auto *l : w->findChildren<QLabel *>())
            if (!l->text().isEmpty())
                out << l->text();
        return out;
    }
    QList<RecordedRequest> To(const QString &method, const QString &path) const
    {
        QList<RecordedRequest> out;
        for (const auto &r : http.Requests)
            if (r.Method == method && r.Path == QStringLiteral("api/v1/") + path)
                out << r;
        return out;
    }
    QJsonObject LastBody(const QString &method, const QString &path) const
    {
        const auto sent = To(method, path);
        return sent.isEmpty() ? QJsonObject() : sent.last().Json().object();
    }
    int VillageReads() const { return int(host.Calls.count(QStringLiteral("ReadVillageAsync"))); }
};

inline QJsonObject Unit(qint32 id, const QString &name, std::optional<qint64> count)
{
    QJsonObject o { { "troopId", id }, { "name", name } };
    if (count)
        o.insert("count", *count);
    return o;
}

inline QJsonObject Merged(QJsonObject a, const QJsonObject &b)
{
    for (auto it = b.begin(); it != b.end(); ++it)
        a.insert(it.key(), it.value());
    return a;
}
