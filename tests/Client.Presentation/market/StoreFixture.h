#pragma once

#include "ApiRig.h"
#include "FakeScreenHost.h"
#include "TestAsync.h"
#include "market/StoreScreen.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/TextField.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QtTest>

// The store on the test host, over the real client and a scripted transport that answers by
// method and path ("GET plus?villageId=1001").
struct StoreFix : ApiRig {
    static inline const QString Read = QStringLiteral("GET plus?villageId=1001");
    static inline const QString BuyPath = QStringLiteral("POST plus/buy");

    FakeScreenHost host { &api };
    StoreScreen store { &host };
    QHash<QString, HttpReply> replies;

    StoreFix()
    {
        SignIn();
        host.RootBox()->show();
        // As the village screen's router does for the key "plus".
        host.OnLoad(QStringLiteral("plus"), [this](QString, qint64) -> QCoro::Task<void> {
            host.CloseWork();
            store.Show();
            co_return;
        });
        host.OnCloseOverlays = [this] { store.Close(); };
        Answer(Read, StoreJson());
        http.SetHandler([this](const RecordedRequest &r) {
            return replies.value(Key(r), HttpReply { 204, {} });
        });
    }

    static QString Key(const RecordedRequest &r)
    {
        return r.Method + QLatin1Char(' ') + r.Path.mid(QStringLiteral("api/v1/").size());
    }
    static QJsonObject StoreJson(const QJsonObject &over = {})
    {
        QJsonObject o { { "gold", 250 }, { "features", QJsonArray {} }, { "boosts", QJsonArray {} },
            { "finishBuildsCost", 2 }, { "finishTroopsCost", 3 }, { "finishTroopsOn", false },
            { "goldClubCost", 100 }, { "goldClub", false }, { "resourcesPerGold", 1500 },
            { "canTransfer", true }, { "transferFloor", 20 }, { "transfers", QJsonArray {} },
            { "invited", QJsonArray {} }, { "protectionBuyOn", true }, { "protectionCancelOn", true },
            { "protectionCost", 5 }, { "protectionSeconds", 0 }, { "protectionPeriod", 43200 },
            { "protectionExtendDays", 0 }, { "banned", false }, { "admin", false } };
        for (auto it = over.begin(); it != over.end(); ++it)
            o.insert(it.key(), it.value());
        return o;
    }
    static QJsonObject Feature(int action, bool active = false, bool autoOn = false, qint64 seconds = 0)
    {
        return QJsonObject { { "action", action }, { "name", QStringLiteral("ميزة %1").arg(action) },
            { "text", "" }, { "cost", 10 }, { "days", 7 }, { "remainingSeconds", seconds },
            { "active", active }, { "auto", autoOn } };
    }
    static HttpReply Json(const QJsonObject &o, int status = 200)
    {
        return HttpReply { status, QJsonDocument(o).toJson(QJsonDocument::Compact) };
    }
    void Answer(const QString &key, const QJsonObject &body, int status = 200)
    {
        replies[key] = Json(body, status);
    }
    void Refuse(const QString &key, int status, const QString &code)
    {
        Answer(key, QJsonObject { { "code", code }, { "message", "" } }, status);
    }

    QWidget *Root() { return host.Root(); }
    template <class T = QWidget> T *W(const QString &name) { return Element::Q<T>(Root(), name); }
    // Lets the replies arrive: posted work runs and due timers fire, without moving time on.
    void Pump()
    {
        for (int i = 0; i < 10; ++i) {
            Settle(3);
            time.Advance(0);
        }
    }
    void Open(const QString &tab)
    {
        store.Open(tab);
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
    // A press and release at a point of the element (a tap that reaches what lies there).
    static void TapAt(QWidget *w, QPoint at)
    {
        QWidget *target = w->childAt(at) ? w->childAt(at) : w;
        const QPoint local = target->mapFrom(w, at);
        QTest::mousePress(target, Qt::LeftButton, {}, local);
        QTest::mouseRelease(target, Qt::LeftButton, {}, local);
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
    QStringList Paths() const
    {
        QStringList out;
        for (const auto &r : http.Requests)
            out << Key(r);
        return out;
    }
    int Count(const QString &key) const { return int(Paths().count(key)); }
    QJsonObject LastBody(const QString &key) const
    {
        for (auto it = http.Requests.crbegin(); it != http.Requests.crend(); ++it)
            if (Key(*it) == key)
                return it->Json().object();
        return {};
    }
    int VillageReads() const { return int(host.Calls.count(QStringLiteral("ReadVillageAsync"))); }
    QString SelectedTab()
    {
        QStringList picked;
        for (const auto &tab : StoreScreen::StoreTabs)
            if (auto *b = W(QStringLiteral("plus-tab-") + tab.Key);
                b && Classes::Has(b, QStringLiteral("selected")))
                picked << tab.Key;
        return picked.join(u',');
    }
};
