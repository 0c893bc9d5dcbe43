/*
 * Checks that whole-number sums, products, conversions from double, countdowns and narrowing stop
 * at the ends of their range instead of wrapping. The table-driven tests pair a _data method,
 * which lists inputs and expected results, with a method that fetches each row by column name. The
 * last test compares directly and needs no table.
 */
#include "Saturating.h"

#include <QtTest>

#include <cmath>
#include <limits>

class SaturatingTest : public QObject {
    Q_OBJECT
private slots:
    void arithmetic_data()
    {
        constexpr qint64 Max = std::numeric_limits<qint64>::max();
        constexpr qint64 Min = std::numeric_limits<qint64>::min();
        // Picks the operation in arithmetic(): true multiplies a and b, false adds them.
        QTest::addColumn<bool>("product");
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<qint64>("result");
        QTest::newRow("sum") << false << qint64(1250) << qint64(-250) << qint64(1000);
        QTest::newRow("sum over the top") << false << Max << qint64(1) << Max;
        QTest::newRow("sum under the bottom") << false << Min << qint64(-1) << Min;
        QTest::newRow("product") << true << qint64(-4) << qint64(250) << qint64(-1000);
        // Max / 2 is 4611686018427387903, so three times that passes Max and the result stays at
        // Max.
        QTest::newRow("product over the top") << true << Max / 2 << qint64(3) << Max;
        QTest::newRow("negative product under the bottom") << true << Max << qint64(-2) << Min;
        // The exact product is 2^63, one more than Max, because the negative range reaches one
        // further than the positive one.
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

    // Every number the server sends reaches a whole number through one conversion.
    void conversion_data()
    {
        constexpr qint64 Max = std::numeric_limits<qint64>::max();
        constexpr qint64 Min = std::numeric_limits<qint64>::min();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("whole");
        QTest::addColumn<qint64>("floor");
        QTest::newRow("a rate") << 12.5 << qint64(12) << qint64(12);
        // The two conversions part below zero: FromDouble drops the fraction of -12.5 and gives
        // -12, Floor goes down to -13.
        QTest::newRow("a negative rate") << -12.5 << qint64(-12) << qint64(-13);
        QTest::newRow("2^63, just past the top") << 9223372036854775808.0 << Max << Max;
        QTest::newRow("9.3e18") << 9.3e18 << Max << Max;
        QTest::newRow("-2^63, the bottom itself") << -9223372036854775808.0 << Min << Min;
        QTest::newRow("below the bottom") << -1e19 << Min << Min;
        QTest::newRow("infinity") << inf << Max << Max;
        QTest::newRow("minus infinity") << -inf << Min << Min;
        QTest::newRow("not a number") << std::nan("") << qint64(0) << qint64(0);
    }
    void conversion()
    {
        QFETCH(double, value);
        QFETCH(qint64, whole);
        QFETCH(qint64, floor);
        QCOMPARE(Saturating::FromDouble(value), whole);
        QCOMPARE(Saturating::Floor(value), floor);
    }

    void countdownsAndNarrowing()
    {
        constexpr qint64 Max = std::numeric_limits<qint64>::max();
        constexpr qint64 Min = std::numeric_limits<qint64>::min();
        // The second argument counts as 30, which leaves 60; rounding 30.7 up to 31 would leave
        // 59.
        QCOMPARE(Saturating::Left(90, 30.7), qint64(60));
        QCOMPARE(Saturating::Left(10, 30), qint64(0));
        QCOMPARE(Saturating::Left(Min, 5), qint64(0));
        // Taking away -5 would add 5 and pass the top, so the result stays at Max.
        QCOMPARE(Saturating::Left(Max, -5), Max);
        // NaN takes nothing away, in line with its conversion to 0 above.
        QCOMPARE(Saturating::Left(Max, std::nan("")), Max);
        QCOMPARE(Saturating::Narrow<qint32>(Max), std::numeric_limits<qint32>::max());
        QCOMPARE(Saturating::Narrow<qint32>(Min), std::numeric_limits<qint32>::min());
        QCOMPARE(Saturating::Narrow<qint32>(-7), qint32(-7));
    }
};

QTEST_APPLESS_MAIN(SaturatingTest)
#include "tst_saturating.moc"
