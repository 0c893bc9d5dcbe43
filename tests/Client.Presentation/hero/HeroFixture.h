#pragma once

// The hero sheet on the fake screen host, over the real client and a scripted server.

#include "RunRecorder.h"
#include "ScreenRig.h"
#include "Screenshot.h"
#include "TestAssets.h"
#include "hero/HeroScreen.h"
#include "kit/UiKit.h"
#include "ui/Button.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "ui/RootWindow.h"
#include "ui/Style.h"
#include "ui/TextField.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QtTest>

#include <optional>

struct HeroFix : RoutedRig {
    HeroFix()
    {
        host.RootBox()->resize(1080, 1920);
        host.RootBox()->show();
    }

    // Answers a request ("GET hero?villageId=1001") with a status and a JSON body.
    void Reply(const QString &request, const QJsonValue &body, int status = 200)
    {
        Answer(request, body, status);
    }

    // Runs posted work and virtual timers until every started work has ended.
    void Drain(int rounds = 400)
    {
        for (int i = 0; i < rounds; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
            if (host.runs.Idle() && i > 3)
                break;
            const qint64 next = time.NextDueInMs();
            if (next >= 0)
                time.Advance(next);
        }
        QCoreApplication::processEvents();
    }

    // Opens the sheet on a tab and lets the load finish.
    void Open(const QString &tab)
    {
        hero.Open(tab);
        Drain();
    }

    QWidget *Q(const QString &name) const { return Element::Q(host.Root(), name); }
    template <class T> T *Q(const QString &name) const { return Element::Q<T>(host.Root(), name); }
    QAbstractButton *ButtonNamed(const QString &name) const { return Q<QAbstractButton>(name); }
    QString TextOf(const QString &name) const { return Probe::Text(host.Root(), name); }
    static QStringList Texts(QWidget *scope) { return Probe::Texts(scope); }
    void Press(const QString &name)
    {
        if (Probe::Press(host.Root(), name))
            Drain();
    }
    // The requests after "api/v1/", as "METHOD path".
    QStringList Trail() const { return Paths(); }
    static QString Background(QWidget *w) { return Style::Of(w).Get(QStringLiteral("background-color")); }
    static QString Css(const QColor &c) { return Style::Css(c); }
    // Lays out everything now (the sheet is shown on the offscreen root).
    void Layout()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }
    // The x of an element's centre on the root.
    int CentreX(QWidget *w) const { return w->mapTo(host.RootBox(), w->rect().center()).x(); }
    // Hand-overs to the shell of one kind ("ReadVillageAsync", "OpenProfile 0").
    int Calls(const QString &call) const { return int(host.Calls.count(call)); }

    TestAssets assets;
    FakeScreenHost host { &api };
    HeroScreen hero { &host };
};

// A living hero, as the sample world would send it; fields can be changed before use.
inline QJsonObject LivingHero()
{
    return QJsonObject {
        { "name", "رستم" },
        { "level", 12 },
        { "health", 76 },
        { "healSeconds", 3725 },
        { "attackBonusPercent", 4.4 },
        { "defenceBonusPercent", 20 },
        { "experience", 45 },
        { "experienceTotal", 12500 },
        { "experienceNext", 15000 },
        { "points", 3 },
        { "attackBonusPoints", 22 },
        { "defenceBonusPoints", 100 },
        { "strengthPoints", 15 },
        { "resourcePoints", 5 },
        { "resourceKind", 0 },
        { "fightingStrength", 1500 },
        { "production", QJsonArray { 40, 40, 40, 40 } },
    };
}

inline QJsonObject HeroReply(const std::optional<QJsonObject> &hero = LivingHero())
{
    QJsonObject reply { { "homeVillageId", 1001 }, { "homeVillageName", "قرية النخيل" }, { "look", "f32" },
        { "away", false } };
    if (hero)
        reply.insert("hero", *hero);
    return reply;
}
