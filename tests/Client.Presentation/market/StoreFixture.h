/*
 * Adds the store screen to the market fixture, so one host serves both and a test can move between
 * them. The constructor hooks the store to the host's "plus" key and overlay closing, then scripts
 * a default store reply. Tests open a tab, tap, and afterwards ask the recorded requests what was
 * sent, using the same "METHOD path" keys that script the replies.
 */
#pragma once

#include "MarketFixture.h"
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

// The store on the market's test host: the real client over a scripted transport that answers by
// method and path ("GET plus?villageId=1001"; anything not scripted answers 200 "{}").
struct StoreFix : MarketFix {
    static inline const QString Read = QStringLiteral("GET plus?villageId=1001");
    static inline const QString BuyPath = QStringLiteral("POST plus/buy");

    StoreScreen store { &host };

    StoreFix()
    {
        // As the village screen's router does for the key "plus".
        host.OnLoad(QStringLiteral("plus"), [this](QString, qint64) -> QCoro::Task<void> {
            // The work panel is closed before the store is shown, so the two are not left open
            // together.
            host.CloseWork();
            store.Show();
            co_return;
        });
        host.OnCloseOverlays = [this] { store.Close(); };
        Answer(Read, StoreJson());
    }

    static QString Key(const RecordedRequest &r)
    {
        // Cuts the prefix by length without checking it: "GET" with "api/v1/plus?villageId=1001"
        // becomes the same text as Read.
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
        static const QStringList names { QStringLiteral("قائمة المزارع"), QStringLiteral("إنتاج الخشب"),
            QStringLiteral("إنتاج الطين"), QStringLiteral("إنتاج الحديد"), QStringLiteral("إنتاج القمح") };
        // Actions 0 to 4 pick their own name; another number, such as 5, falls outside the list
        // and gets the general one.
        return QJsonObject { { "action", action },
            { "name", names.value(action, QStringLiteral("ميزة الحساب")) }, { "text", "" }, { "cost", 10 },
            { "days", 7 }, { "remainingSeconds", seconds }, { "active", active }, { "auto", autoOn } };
    }
    static HttpReply Json(const QJsonObject &o, int status = 200)
    {
        return HttpReply { status, QJsonDocument(o).toJson(QJsonDocument::Compact) };
    }

    void Open(const QString &tab)
    {
        store.Open(tab);
        Pump();
    }
    // A press and release at a point of the element (a tap that reaches what lies there).
    static void TapAt(QWidget *w, QPoint at)
    {
        QWidget *target = w->childAt(at) ? w->childAt(at) : w;
        // The point is given in w's coordinates but the event needs the target's: a child at (10,
        // 10) tapped at (15, 12) receives (5, 2).
        const QPoint local = target->mapFrom(w, at);
        QTest::mousePress(target, Qt::LeftButton, {}, local);
        QTest::mouseRelease(target, Qt::LeftButton, {}, local);
    }
    int Count(const QString &key) const { return int(Paths().count(key)); }
    QJsonObject LastBody(const QString &key) const
    {
        // Searches from the newest request back, so after two purchases the second body is
        // returned. No match gives an empty object.
        for (auto it = http.Requests.crbegin(); it != http.Requests.crend(); ++it)
            if (Key(*it) == key)
                return it->Json().object();
        return {};
    }
    QString SelectedTab()
    {
        // Collects every selected tab instead of stopping at the first, so two selected at once
        // show up as "a,b" and none as an empty string. Tabs that are not drawn are skipped.
        QStringList picked;
        for (const auto &tab : StoreScreen::StoreTabs)
            if (auto *b = W(QStringLiteral("plus-tab-") + tab.Key);
                b && Classes::Has(b, QStringLiteral("selected")))
                picked << tab.Key;
        return picked.join(u',');
    }
};
