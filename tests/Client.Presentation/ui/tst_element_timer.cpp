/*
 * Checks that a pending timer frees what its callback captured once its element is deleted or it
 * is stopped. The callback captures a shared pointer that the test watches through a weak one, so
 * expiry shows the release directly. The data-driven test deletes the element while a run is
 * pending, on either clock; the other stops a repeating timer whose element still lives.
 */
#include "VirtualClock.h"
#include "ui/Box.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/Label.h"

#include <QTest>

#include <memory>
#include <optional>

// A pending timer holds what its callback captured; when its element or context goes first,
// the timer lets go of it then, on the virtual clock and on the real one.
class TestElementTimer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void timerOfADeadElementReleasesItsCallback_data()
    {
        QTest::addColumn<bool>("virtualTime");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("keepHandle");
        // Two clocks, four kinds and two handle choices give 16 rows.
        for (const bool virtualTime : { true, false })
            for (const char *kind : { "after", "every", "clock after", "clock every" })
                for (const bool keep : { false, true })
                    QTest::addRow("%s, %s, handle %s", virtualTime ? "virtual" : "real", kind,
                        keep ? "kept" : "dropped")
                        << virtualTime << QString::fromLatin1(kind) << keep;
    }

    void timerOfADeadElementReleasesItsCallback()
    {
        QFETCH(bool, virtualTime);
        QFETCH(QString, kind);
        QFETCH(bool, keepHandle);
        // Declared first so that it is destroyed after root and the timers; it stays empty on the
        // real-clock rows.
        std::optional<VirtualClock> clock;
        if (virtualTime)
            clock.emplace();
        Box root;
        Element::MarkRoot(&root);
        auto *element = new Label;
        Element::Add(&root, element);

        auto held = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = held;
        std::optional<ElementTimer> timer;
        std::optional<TimerHandle> handle;
        if (kind == QLatin1String("after"))
            timer = ElementTimer::After(element, 60000, [held] { ++*held; });
        else if (kind == QLatin1String("every"))
            timer = ElementTimer::Every(
                element, 1000, [held] { return ++*held > 0; }, 60000);
        else if (kind == QLatin1String("clock after"))
            handle = Time().RunAfter(60000, element, [held] { ++*held; });
        else
            handle = Time().Every(60000, element, [held] { ++*held; });
        if (!keepHandle) {
            timer.reset();
            handle.reset();
        }
        // With the local owner gone, only the callback's capture keeps the int alive, so the weak
        // pointer tells whether that callback still exists.
        held.reset();
        QVERIFY(!watch.expired()); // the pending run holds it

        delete element;
        // The test body does not return to the event loop, so deferred deletes must be flushed by
        // hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(watch.expired());
        if (timer)
            QVERIFY(!timer->Active());
        if (handle)
            QVERIFY(!handle->Active());
        // This is twice the 60000 delay, so a run left behind would come due here.
        if (clock)
            clock->Advance(120000); // nothing is left to run
    }

    // A repeating element timer holds its callback while it runs and lets go when stopped.
    void stoppedTimerReleasesItsCallback()
    {
        VirtualClock clock;
        Box root;
        Element::MarkRoot(&root);
        auto *element = new Label;
        Element::Add(&root, element);
        auto held = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = held;
        ElementTimer timer = ElementTimer::Every(element, 100, [held] { return ++*held > 0; });
        held.reset();
        clock.Advance(250);
        // Runs at 100 and 200 alone would give 2; the third shows that the first run does not wait
        // a full interval.
        QCOMPARE(*watch.lock(), 3);
        // The element is still alive here, so the release can only come from the stop.
        timer.Stop();
        QVERIFY(watch.expired());
        QCOMPARE(clock.Pending(), 0);
        delete element;
    }
};

QTEST_MAIN(TestElementTimer)
#include "tst_element_timer.moc"
