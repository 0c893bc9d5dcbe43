#pragma once

#include "ApiRig.h"
#include "FakeScreenHost.h"
#include "RunRecorder.h"
#include "TestAsync.h"
#include "market/MarketScreen.h"
#include "shell/GameApp.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Dropdown.h"
#include "ui/Element.h"
#include "ui/TextField.h"
#include "ui/Toggle.h"
#include "village/VillageScreen.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QtTest>

// The market screen on the test host, over the real client and a scripted transport that
// answers by method and path ("GET villages/1001/buildings/23/market").
struct MarketFix : ApiRig {
    static constexpr qint64 Village = 1001;
    static constexpr qint64 Slot = 23;
    static inline const QString Base = QStringLiteral("villages/1001/buildings/23/");

    FakeScreenHost host { &api };
    MarketScreen market { &host };
    QHash<QString, HttpReply> replies;

    MarketFix()
    {
        SignIn();
        host.SetVillageId(Village);
        // Laid out as on a phone, so taps land inside their elements.
        host.RootBox()->show();
        for (const char *key : { "market", "market-offers", "market-own", "market-npc", "market-routes",
                 "treasury", "treasury-artefact" })
            host.OnLoad(QString::fromLatin1(key),
                [this](QString panel, qint64 slot) { return market.LoadAsync(panel, slot); });
        http.SetHandler([this](const RecordedRequest &r) {
            const QString key = r.Method + QLatin1Char(' ') + r.Path.mid(QStringLiteral("api/v1/").size());
            return replies.value(key, HttpReply { 200, QByteArrayLiteral("{}") });
        });
    }

    QWidget *Root() { return host.Root(); }
    // Lets the replies arrive: posted work runs and due timers fire, without moving time on.
    void Pump()
    {
        for (int i = 0; i < 10; ++i) {
            Settle(3);
            time.Advance(0);
        }
    }
    template <class T = QWidget> T *W(const QString &name) { return Element::Q<T>(Root(), name); }
    void Answer(const QString &methodPath, const QJsonObject &body, int status = 200)
    {
        replies[methodPath] = HttpReply { status, QJsonDocument(body).toJson(QJsonDocument::Compact) };
    }
    void Refuse(const QString &methodPath, int status, const QString &code, const QString &message)
    {
        Answer(methodPath, QJsonObject { { "code", code }, { "message", message } }, status);
    }
    void Open(const QString &panel, qint64 slot = Slot)
    {
        host.OpenMarket(panel, slot);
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
    // Every label text under an element, in tree order.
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
    // Requests to one path after "api/v1/" with a method.
    QList<RecordedRequest> To(const QString &method, const QString &path) const
    {
        QList<RecordedRequest> out;
        for (const auto &r : http.Requests)
            if (r.Method == method && r.Path == QStringLiteral("api/v1/") + path)
                out << r;
        return out;
    }
    QStringList Paths() const
    {
        QStringList out;
        for (const auto &r : http.Requests)
            out << r.Method + QLatin1Char(' ') + r.Path.mid(7);
        return out;
    }
    int VillageReads() const { return int(host.Calls.count(QStringLiteral("ReadVillageAsync"))); }
    QStringList Maps() const { return host.Calls.filter(QRegularExpression(QStringLiteral("^OpenMap "))); }
};

inline QJsonArray Four(qint64 a, qint64 b, qint64 c, qint64 d)
{
    return QJsonArray { a, b, c, d };
}

inline QJsonObject MarketJson(const QJsonObject &over = {})
{
    QJsonArray resources;
    for (int i = 0; i < 4; ++i)
        resources.append(QJsonObject { { "id", i + 1 }, { "amount", 1000 * (i + 1) }, { "max", 8000 } });
    QJsonObject o { { "slot", 23 }, { "level", 3 }, { "merchants", 10 }, { "free", 7 }, { "capacity", 1250 },
        { "goldClub", false }, { "plusActive", false }, { "gold", 12345 }, { "npcCost", 3 },
        { "resources", resources }, { "coming", QJsonArray {} }, { "going", QJsonArray {} },
        { "offers", QJsonArray {} } };
    for (auto it = over.begin(); it != over.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}
