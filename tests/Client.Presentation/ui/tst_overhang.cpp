// A child hanging over its owner's edge: placed against the owner inside a host, seen only with
// the owner, found under it and gone with it.
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Overhang.h"
#include "ui/Scale.h"

#include <QPointer>
#include <QTest>

Q_DECLARE_METATYPE(Edges)

class TestOverhang : public QObject {
    Q_OBJECT

private:
    // A host holding a row that holds the owner, so the owner's place in the host is made of
    // two moves.
    struct Fix {
        QWidget host;
        QWidget *row = new QWidget(&host);
        QWidget *owner = new QWidget(row);
        Fix()
        {
            Scale::SetCurrent(1);
            host.resize(400, 300);
            row->setGeometry(50, 40, 300, 200);
            owner->setGeometry(20, 30, 100, 80);
            host.show();
        }
        // The owner's rectangle in the host.
        QRect Owner() const { return QRect(owner->mapTo(&host, QPoint()), owner->size()); }
    };

private Q_SLOTS:
    void placedAgainstTheOwnerOutsideItsEdges_data()
    {
        QTest::addColumn<Edges>("edges");
        QTest::addColumn<QRect>("want"); // against the owner's top left
        Edges bar;
        bar.left = bar.right = Length::Pct(18);
        bar.bottom = Length::Px(-10);
        bar.height = Length::Px(12);
        QTest::addRow("bar under the bottom edge") << bar << QRect(18, 78, 64, 12);
        Edges corner;
        corner.left = corner.top = Length::Px(-6);
        corner.width = corner.height = Length::Px(40);
        QTest::addRow("mark over the corner") << corner << QRect(-6, -6, 40, 40);
        Edges plate;
        plate.top = Length::Px(58);
        plate.centerX = true;
        plate.width = Length::Px(160);
        plate.height = Length::Px(20);
        QTest::addRow("plate wider than the owner") << plate << QRect(-30, 58, 160, 20);
    }
    void placedAgainstTheOwnerOutsideItsEdges()
    {
        QFETCH(Edges, edges);
        QFETCH(QRect, want);
        Fix f;
        auto *child = new QWidget;
        child->setObjectName(QStringLiteral("hanging"));
        Overhang::Set(child, f.owner, &f.host, edges);
        QCOMPARE(child->parentWidget(), &f.host);
        QCOMPARE(child->geometry(), want.translated(f.Owner().topLeft()));
        QVERIFY(child->isVisible());
        // Nothing of it is cut by the owner: it lies in the host.
        QVERIFY(f.host.rect().contains(child->geometry()));
        // It follows a move of the owner and of the owner's parent, and a new size.
        f.owner->move(5, 6);
        f.row->move(70, 10);
        f.owner->resize(100, 80);
        QCOMPARE(child->geometry(), want.translated(f.Owner().topLeft()));
        // Found under its owner, and once from the host.
        QCOMPARE(Element::Q(f.owner, QStringLiteral("hanging")), child);
        QCOMPARE(Element::Q(&f.host, QStringLiteral("hanging")), child);
        QCOMPARE(Overhang::OwnerOf(child), f.owner);
        Classes::Set(child, QStringLiteral("hang"));
        QCOMPARE(Element::QAllClass(&f.host, QStringLiteral("hang")), QList<QWidget *> { child });
        QCOMPARE(Element::QAllClass(f.row, QStringLiteral("hang")), QList<QWidget *> { child });
    }

    void seenOnlyWithItsOwner()
    {
        Fix f;
        auto *child = new QWidget;
        Edges e;
        e.left = e.top = Length::Px(-6);
        e.width = e.height = Length::Px(10);
        Overhang::Set(child, f.owner, &f.host, e);
        QVERIFY(child->isVisible());
        f.row->hide();
        QVERIFY(!child->isVisible());
        f.row->show();
        QVERIFY(child->isVisible());
        // Its own display holds while the owner hides and shows.
        Overhang::Show(child, false);
        QVERIFY(!child->isVisible());
        QVERIFY(!Overhang::Wanted(child));
        f.owner->hide();
        f.owner->show();
        QVERIFY(!child->isVisible());
        Overhang::Show(child, true);
        QVERIFY(child->isVisible());
        // An owner taken out of the host takes it out of sight.
        f.owner->setParent(nullptr);
        QVERIFY(!child->isVisible());
    }

    void goesWithItsOwner()
    {
        Fix f;
        QPointer<QWidget> child = new QWidget;
        Overhang::Set(child, f.owner, &f.host, Edges {});
        delete f.owner;
        QVERIFY(!child);
    }

    void refusesAHostThatDoesNotHoldTheOwner()
    {
        Fix f;
        QWidget other;
        auto *child = new QWidget(&other);
        Overhang::Set(child, f.owner, &other, Edges {});
        QCOMPARE(child->parentWidget(), &other);
        QVERIFY(!Overhang::OwnerOf(child));
    }
};

QTEST_MAIN(TestOverhang)
#include "tst_overhang.moc"
