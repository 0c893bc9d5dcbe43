#include "host/FeatureScreens.h"
#include "host/IScreenHost.h"
#include "host/PanelRegistry.h"

#include <QtTest>

namespace {

QStringList *events = nullptr;

// A feature screen that notes its making, its panels and its going.
template <char Name> struct Noted {
    explicit Noted(IScreenHost *) { *events << QStringLiteral("made %1").arg(Name); }
    ~Noted() { *events << QStringLiteral("gone %1").arg(Name); }
    QCoro::Task<void> LoadAsync(QString panel, qint64 slot)
    {
        *events << QStringLiteral("load %1 %2 %3").arg(Name).arg(panel).arg(slot);
        return IWorkSheet::Completed();
    }
    void Back() { *events << QStringLiteral("back %1").arg(Name); }
};
using A = Noted<'a'>;
using B = Noted<'b'>;

} // namespace

class FeatureScreensTest : public QObject {
    Q_OBJECT

private slots:
    void init() { events = &_events, _events.clear(); }

    // Each screen is made once, on first use, and they go in the reverse order of their making.
    void madeOnceAndGoneInReverse()
    {
        {
            FeatureScreens screens(nullptr);
            QCOMPARE(screens.Made<A>(), nullptr);
            B &b = screens.Get<B>();
            A &a = screens.Get<A>();
            QCOMPARE(&screens.Get<B>(), &b);
            QCOMPARE(screens.Made<A>(), &a);
            QCOMPARE(_events, QStringList({ "made b", "made a" }));
        }
        QCOMPARE(_events, QStringList({ "made b", "made a", "gone a", "gone b" }));
    }

    // A key finds the entry its screen registered: its loader makes the screen and loads the
    // panel, its back rule asks the screen; an unknown key has none.
    void panelsFoundByKey()
    {
        PanelRegistry panels;
        panels.Add({ QLatin1StringView("one"), QLatin1StringView("two") }, PanelRegistry::LoadOf<A>(),
            PanelRegistry::BackOf<A>());
        panels.Add(QStringList { QStringLiteral("three") }, PanelRegistry::LoadOf<B>());
        FeatureScreens screens(nullptr);
        const PanelRegistry::Entry *two = panels.Find(QStringLiteral("two"));
        QVERIFY(two);
        QVERIFY(two->load(screens, QStringLiteral("two"), 7).isReady());
        two->back(screens, QStringLiteral("two"));
        const PanelRegistry::Entry *three = panels.Find(QStringLiteral("three"));
        QVERIFY(three && three != two);
        QVERIFY(!three->back); // back to the building's card
        QCOMPARE(panels.Find(QStringLiteral("four")), nullptr);
        QCOMPARE(panels.Find(QString()), nullptr);
        QCOMPARE(_events, QStringList({ "made a", "load a two 7", "back a" }));
    }

private:
    QStringList _events;
};

QTEST_GUILESS_MAIN(FeatureScreensTest)
#include "tst_feature_screens.moc"
