/*
 * Checks when a guard stops holding, for plain objects, for widgets under a root and for widgets
 * that never had one. Each data row names what the guard takes, one event that happens afterwards,
 * and the expected state both right after the event and after deferred deletes have run. The guard
 * and a copy taken before the event must agree at both points. A separate test covers empty guards
 * and null entries.
 */
#include "ui/Box.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Label.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTest>

#include <memory>

// A guard holds while everything it took lives and every widget that was attached when it was
// taken stays attached; a copy (what a callback captures) sees the same objects.
class TestGuard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void holdsWhileEverythingLives_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("event");
        // Expected state straight after the event, while a removed widget still waits for its
        // deferred delete.
        QTest::addColumn<bool>("alive");
        QTest::addColumn<bool>("later"); // once deferred deletes ran
        QTest::addRow("object, untouched") << "object"
                                           << "none" << true << true;
        QTest::addRow("object deleted") << "object"
                                        << "object deleted" << false << false;
        // The guard took only the object, so what happens to the widget has no effect on it.
        QTest::addRow("object, its widget removed") << "object"
                                                    << "widget removed" << true << true;
        QTest::addRow("widget, untouched") << "widget"
                                           << "none" << true << true;
        QTest::addRow("widget removed") << "widget"
                                        << "widget removed" << false << false;
        // The widget itself is not touched; it loses its root because its parent leaves the tree.
        QTest::addRow("widget, its parent removed") << "widget"
                                                    << "parent removed" << false << false;
        QTest::addRow("widget deleted") << "widget"
                                        << "widget deleted" << false << false;
        QTest::addRow("widget, the object deleted") << "widget"
                                                    << "object deleted" << true << true;
        QTest::addRow("both, untouched") << "both"
                                         << "none" << true << true;
        // One lost item is enough to fail a guard that holds two, even though the widget is still
        // attached.
        QTest::addRow("both, object deleted") << "both"
                                              << "object deleted" << false << false;
        QTest::addRow("both, widget removed") << "both"
                                              << "widget removed" << false << false;
        QTest::addRow("both, parent removed") << "both"
                                              << "parent removed" << false << false;
        // A widget that was never under a root is held for its life only.
        QTest::addRow("loose widget, untouched") << "loose"
                                                 << "none" << true << true;
        // Removing its parent deletes it later, with the parent.
        QTest::addRow("loose widget, parent removed") << "loose"
                                                      << "parent removed" << true << false;
        QTest::addRow("loose widget deleted") << "loose"
                                              << "widget deleted" << false << false;
    }

    void holdsWhileEverythingLives()
    {
        QFETCH(QString, held);
        QFETCH(QString, event);
        QFETCH(bool, alive);
        QFETCH(bool, later);

        Box root;
        Element::MarkRoot(&root);
        auto *parent = new Box;
        // Becomes null by itself if the parent is deleted during the test, which the cleanup at
        // the end relies on.
        const QPointer<Box> parentRef(parent);
        auto *widget = new Label(QStringLiteral("قرية النخيل"));
        Element::Add(parent, widget);
        // Must happen before the guard takes the widget, since attachment counts as it was at that
        // moment. The loose rows leave the parent outside the root.
        if (held != QLatin1String("loose"))
            Element::Add(&root, parent);
        // Held by pointer so that a row can destroy it midway with reset().
        auto object = std::make_unique<QObject>();

        Guard guard;
        if (held == QLatin1String("object") || held == QLatin1String("both"))
            guard.Hold(object.get());
        // Covers widget, both and loose; the both rows have already added the object above. Hold
        // returns the pointer it was given.
        if (held != QLatin1String("object"))
            QCOMPARE(guard.Hold(widget), widget);
        QVERIFY(guard);
        // Copied before the event, so the copy has to notice the loss by itself.
        const Guard copy = guard;

        if (event == QLatin1String("object deleted"))
            object.reset();
        else if (event == QLatin1String("widget removed"))
            Element::Remove(widget);
        else if (event == QLatin1String("parent removed"))
            Element::Remove(parent);
        else if (event == QLatin1String("widget deleted"))
            delete widget;

        // A removed widget fails the guard at once, before its deferred delete runs.
        QCOMPARE(bool(guard), alive);
        QCOMPARE(copy.Alive(), alive);
        // Runs the pending deletes now. For the loose widget whose parent was removed, this is
        // where the guard goes from true to false.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(bool(guard), later);
        QCOMPARE(copy.Alive(), later);
        // No root owns this parent. If the flush above already deleted it, the pointer is null and
        // the delete does nothing.
        if (held == QLatin1String("loose"))
            delete parentRef.data();
    }

    void nullIsNotHeld()
    {
        // A guard that took nothing has nothing to lose, so it holds.
        QVERIFY(Guard());
        auto object = std::make_unique<QObject>();
        Guard guard { nullptr, object.get() };
        // The template argument is spelled out because a bare nullptr gives no type to deduce.
        QCOMPARE(guard.Hold<QObject>(nullptr), nullptr);
        QVERIFY(guard);
        // Shows that the real object is still tracked beside the null entries.
        object.reset();
        QVERIFY(!guard);
    }
};

QTEST_MAIN(TestGuard)
#include "tst_guard.moc"
