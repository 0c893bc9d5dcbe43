#include "Saturating.h"

#include <QtTest>

#include <limits>

class SaturatingTest : public QObject {
    Q_OBJECT
private slots:
    void arithmetic_data()
    {
        constexpr qint64 Max = std::numeric_limits<qint64>::max();
        constexpr qint64 Min = std::numeric_limits<qint64>::min();
        QTest::addColumn<bool>("product");
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<qint64>("result");
        QTest::newRow("sum") << false << qint64(1250) << qint64(-250) << qint64(1000);
        QTest::newRow("sum over the top") << false << Max << qint64(1) << Max;
        QTest::newRow("sum under the bottom") << false << Min << qint64(-1) << Min;
        QTest::newRow("product") << true << qint64(-4) << qint64(250) << qint64(-1000);
        QTest::newRow("product over the top") << true << Max / 2 << qint64(3) << Max;
        QTest::newRow("negative product under the bottom") << true << Max << qint64(-2) << Min;
        QTest::newRow("two negatives over the top") << true << Min << qint64(-1) << Max;
    }
    void arithmetic()
    {
        QFETCH(bool, product);
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QFETCH(qint64, result);
        QCOMPARE(product ? Saturating::Mul(a, b) : Saturating::Add(a, b), result);
    }
};

QTEST_APPLESS_MAIN(SaturatingTest)
#include "tst_saturating.moc"
