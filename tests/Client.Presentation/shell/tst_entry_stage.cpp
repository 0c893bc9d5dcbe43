/*
 * Checks the arithmetic behind the animated entry backdrop without opening a window: where the art
 * box lies, how tall the near layer is, how the layers sway and lean, and how the sparks live.
 * Time goes forward by 0.033 s per Tick, so motion can be compared with exact formulas. Where one
 * spark has to be followed through its life, an Ember is stepped on its own. A slot with a _data
 * partner runs once for each row.
 */
#include "shell/EntryStageModel.h"

#include <QTest>

#include <cmath>

class TestEntryStage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The box is 16:9, 1.06 times the smallest size that fills the screen, and stands on the
    // screen's bottom edge. For 2400 x 1080 the width is 2400 * 1.06 = 2544, the height 2544 * 9 /
    // 16 = 1431 and the top 1080 - 1431 = -351. Sideways the art's 30 % point sits at 30 % of a
    // landscape screen (720 - 763.2 = -43.2) but in the middle of a portrait one (540 - 1356.8 =
    // -816.8).
    void cover_data()
    {
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<QRectF>("box");
        QTest::newRow("landscape") << QSizeF(2400, 1080) << QRectF(-43.2, -351, 2544, 1431);
        QTest::newRow("portrait") << QSizeF(1080, 2400) << QRectF(-816.8, -144, 4522.6667, 2544);
        QTest::newRow("very wide") << QSizeF(4000, 500) << QRectF(-72, -1885, 4240, 2385);
        // Aspect exactly 1 counts as landscape.
        QTest::newRow("square") << QSizeF(1000, 1000) << QRectF(-265.3333, -60, 1884.4444, 1060);
    }
    void cover()
    {
        QFETCH(QSizeF, screen);
        QFETCH(QRectF, box);
        const auto got = EntryStageModel::Cover(screen);
        QVERIFY(got);
        QVERIFY2(std::abs(got->left() - box.left()) < 0.01, qPrintable(QString::number(got->left())));
        QVERIFY2(std::abs(got->top() - box.top()) < 0.01, qPrintable(QString::number(got->top())));
        QVERIFY(std::abs(got->width() - box.width()) < 0.01);
        QVERIFY(std::abs(got->height() - box.height()) < 0.01);
        // The art always covers the screen.
        QVERIFY(got->left() <= 0 && got->right() >= screen.width() - 1e-9);
        QVERIFY(got->top() <= 0 && std::abs(got->bottom() - screen.height()) < 1e-6);
    }

    void coverNeedsASize_data()
    {
        QTest::addColumn<QSizeF>("screen");
        QTest::newRow("no width") << QSizeF(0, 800);
        QTest::newRow("no height") << QSizeF(800, 0);
        QTest::newRow("negative") << QSizeF(-5, -5);
    }
    void coverNeedsASize()
    {
        QFETCH(QSizeF, screen);
        QVERIFY(!EntryStageModel::Cover(screen));
    }

    void nearLayerHeight()
    {
        // A picture at the art's proportions fills the art box's height.
        QCOMPARE(*EntryStageModel::NearHeightPercent(QSizeF(3840, 2160)), 100.0);
        // 1920 x 540 is twice as wide for its height as 16:9, so at the box's full width it needs
        // half the height.
        QVERIFY(std::abs(*EntryStageModel::NearHeightPercent(QSizeF(1920, 540)) - 50.0) < 1e-9);
        QVERIFY(!EntryStageModel::NearHeightPercent(QSizeF(0, 540)));
        QVERIFY(!EntryStageModel::NearHeightPercent(QSizeF(1920, 0)));
    }

    void leanFollowsThePointerSlowly()
    {
        EntryStageModel model;
        const QSizeF screen(1000, 500);
        model.PointerAt(QPointF(1000, 0), screen);
        // The target is the pointer's place as a fraction of the screen, less 0.5: 1000 / 1000 -
        // 0.5 and 0 / 500 - 0.5.
        QCOMPARE(model.LeanTarget(), QPointF(0.5, -0.5));
        // One Tick closes 6 % of the gap to the target: 0.5 * 0.06 = 0.03.
        model.Tick(screen);
        QVERIFY(std::abs(model.Lean().x() - 0.03) < 1e-9);
        QVERIFY(std::abs(model.Lean().y() + 0.03) < 1e-9);
        for (int i = 0; i < 300; ++i)
            model.Tick(screen);
        QVERIFY(std::abs(model.Lean().x() - 0.5) < 1e-3);
        QVERIFY(std::abs(model.Time() - 0.033 * 301) < 1e-9);
        // The near layer moves more than the far one with the lean.
        QVERIFY(std::abs(model.NearShift().x()) > std::abs(model.FarShift().x()));

        model.PointerAt(QPointF(10, 10), QSizeF(0, 0)); // no size: ignored
        QCOMPARE(model.LeanTarget(), QPointF(0.5, -0.5));
    }

    void layerMotionAtRest()
    {
        EntryStageModel model;
        QCOMPARE(model.FarScale(), 1.009);
        QCOMPARE(model.FarShift(), QPointF(0, 0));
        QCOMPARE(model.NearShift(), QPointF(0, 0));
        for (int i = 0; i < 100; ++i) {
            model.Tick(QSizeF(800, 600));
            QVERIFY(model.FarScale() >= 1.0 && model.FarScale() <= 1.018 + 1e-12);
        }
        // No pointer was seen, so the lean is zero and the shifts are the bare sine drift.
        const double t = model.Time();
        QVERIFY(std::abs(model.FarShift().x() - 6 * std::sin(0.13 * t)) < 1e-9);
        QVERIFY(std::abs(model.NearShift().y() - 1.2 * std::sin(0.6 * t)) < 1e-9);
    }

    void sparksAreBornLowAndFade()
    {
        const QSizeF screen(1000, 2000);
        EntryStageModel model;
        QCOMPARE(int(model.Embers().size()), 16);
        // The first step gives birth and moves at once. A spark may already have risen 85 * 0.033
        // = 2.8 and drifted 34 * 0.033 = 1.1, hence the margins of 3 and 2 around the birth area.
        model.Tick(screen);
        for (const auto &e : model.Embers()) {
            QVERIFY(e.Size() >= 6 && e.Size() < 16);
            QVERIFY(e.Speed() >= 30 && e.Speed() < 85);
            QVERIFY(e.Drift() >= 12 && e.Drift() < 34);
            QVERIFY(e.Phase() >= 0 && e.Phase() < 6.28);
            QVERIFY(std::abs(e.Life() - 0.033) < 1e-9);
            QVERIFY(e.At().x() >= -2 && e.At().x() < 750 + 2);
            QVERIFY(e.At().y() >= 1500 - 3 && e.At().y() < 2100);
            // Freshly born: still fading in.
            QVERIFY(e.Opacity() <= 1.5 * 0.033 + 1e-9);
        }
        // The seeds differ, so the sparks do.
        QVERIFY(model.Embers()[0].At() != model.Embers()[1].At());
    }

    void sparkRisesAndIsBornAgain()
    {
        const QSizeF screen(400, 100);
        EntryStageModel::Ember ember(3);
        ember.Step(0.033, screen);
        const double firstSize = ember.Size();
        double lowest = 1e9;
        bool reborn = false;
        for (int i = 0; i < 2000 && !reborn; ++i) {
            const double y = ember.At().y();
            ember.Step(0.033, screen);
            lowest = std::min(lowest, ember.At().y());
            // y grows downwards and a living spark only rises, so a jump down means a new birth.
            if (ember.At().y() > y + 1)
                reborn = true;
            if (ember.At().y() < 0)
                QCOMPARE(ember.Opacity(), 0.0); // faded out above the top
        }
        QVERIFY(reborn);
        // A spark goes on until it is its own size above the top; the last y seen may fall short
        // of that by one step's travel.
        QVERIFY(lowest < -firstSize + 85 * 0.033);
        QVERIFY(std::abs(ember.Life() - 0.033) < 1e-9);
    }

    void sparkWithoutAScreenStandsStill()
    {
        EntryStageModel::Ember ember(0);
        ember.Step(0.033, QSizeF(0, 600));
        // A life of -1 marks a spark not yet born.
        QCOMPARE(ember.Life(), -1.0);
        ember.Step(0.033, QSizeF(600, 0));
        QCOMPARE(ember.Life(), -1.0);
    }

    void sameSeedSameSpark()
    {
        EntryStageModel::Ember a(5), b(5);
        a.Born(QSizeF(800, 600));
        b.Born(QSizeF(800, 600));
        QCOMPARE(a.At(), b.At());
        QCOMPARE(a.Size(), b.Size());
    }
};

QTEST_GUILESS_MAIN(TestEntryStage)
#include "tst_entry_stage.moc"
