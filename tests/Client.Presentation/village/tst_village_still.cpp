// A village view that nothing moves costs nothing: no canvas repaint while it stands still, a
// build's effect repaints its own box only, badges stay where they are between ticks, and the
// stages' pictures stay under their budget across camera moves.
#include "VillageScreenRig.h"

#include <QPaintEvent>

namespace {

// Paint events a widget gets, with their regions.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget *w) { w->installEventFilter(this); }
    std::vector<QRegion> regions;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent *>(event)->region());
        return false;
    }
};

// Moves and resizes of the widgets it watches.
class MoveLog : public QObject {
public:
    int moves = 0;
    void Watch(QWidget *w) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        moves += event->type() == QEvent::Move || event->type() == QEvent::Resize ? 1 : 0;
        return false;
    }
};

// The village opened on a stage, its opening camera moves done.
void OpenSettled(VillageScreenRig &f, bool centre)
{
    f.Open();
    if (centre)
        f.screen->Stage().ShowCentre(true);
    f.Settle(4000);
}

// Every badge's rectangle on the shown stage.
std::vector<QRect> BadgeRects(const VillageScreenRig &f, bool centre)
{
    std::vector<QRect> rects;
    for (int i = 0; i < (centre ? 22 : 18); ++i)
        if (const QWidget *badge
            = f.W(centre ? QStringLiteral("slot-%1").arg(19 + i) : QStringLiteral("field-%1").arg(i + 1)))
            rects.push_back(badge->geometry());
    return rects;
}

// The rectangles of named widgets in the root's coordinates, with a margin for a text that grows.
QRegion Boxes(const VillageScreenRig &f, std::initializer_list<const char *> names)
{
    QRegion region;
    for (const char *name : names)
        if (const QWidget *w = f.W(QString::fromLatin1(name)))
            region += QRect(w->mapTo(w->window(), QPoint()), w->size()).adjusted(-2, -2, 2, 2);
    return region;
}

// Whether a painted region lies wholly inside an allowed one (QRegion::contains only asks
// whether they overlap).
bool Within(const QRegion &painted, const QRegion &allowed)
{
    return painted.subtracted(allowed).isEmpty();
}

QString Describe(const QRect &r)
{
    return QStringLiteral("repainted %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class VillageStillTest : public QObject {
    Q_OBJECT

private slots:
    void aStillViewPaintsNothing_data()
    {
        QTest::addColumn<bool>("centre");
        QTest::newRow("centre") << true;
        QTest::newRow("fields, no wind") << false;
    }
    void aStillViewPaintsNothing()
    {
        QFETCH(bool, centre);
        VillageScreenRig f(OnStages());
        f.fields->wind = { 0, 0 };
        OpenSettled(f, centre);
        QVERIFY(f.canvas->Paints() > 0);
        PaintLog log(f.canvas);
        f.Settle(5000);
        // Only where a widget above changed by itself: the pulsing tasks shortcut, the
        // protection's countdown.
        const QRegion changing = Boxes(f, { "shortcut-tasks", "protection-chip" });
        for (const QRegion &region : log.regions)
            QVERIFY2(Within(region, changing), qPrintable(Describe(region.boundingRect())));
        QVERIFY(!f.canvas->FrameClockRunning());
        QVERIFY(!f.screen->Stage().CameraMoving());
        // A zoom moves it, and once the camera is there it is still again.
        f.screen->Stage().StageNearer(1.35);
        const size_t before = log.regions.size();
        f.Settle(100);
        QVERIFY(std::any_of(log.regions.begin() + qsizetype(before), log.regions.end(),
            [&](const QRegion &r) { return !Within(r, changing); }));
        f.Settle(3000);
        QVERIFY(!f.screen->Stage().CameraMoving());
        const size_t zoomed = log.regions.size();
        f.Settle(3000);
        for (size_t i = zoomed; i < log.regions.size(); ++i)
            QVERIFY2(Within(log.regions[i], changing), qPrintable(Describe(log.regions[i].boundingRect())));
        QCOMPARE(f.runs.Escaped(), QStringList());
    }

    void aBuildsEffectRepaintsOnlyItsBox()
    {
        VillageScreenRig f(OnStages());
        f.fields->wind = { 0, 0 };
        f.village[QStringLiteral("builds")] = QJsonArray { Build(5, 540) };
        OpenSettled(f, false);
        const SceneNode *effect = f.fields->WorkingEffect(4);
        QVERIFY(effect);
        QVERIFY(f.canvas->FrameClockRunning());
        PaintLog log(f.canvas);
        f.Settle(500);
        // The glow's widest box, in canvas pixels, and a margin for smoothing.
        const QSizeF size(f.canvas->size());
        const Vec3 at = f.fields->View().Project(effect->WorldPosition());
        const QPointF centre(size.width() * at.x, size.height() * (1 - at.y));
        double reach = 0;
        for (const ParticleEffect *e : effect->Effects())
            reach = std::max(reach, e->radius * 1.3);
        reach *= size.height() / (2 * f.fields->View().size);
        const QRect box = QRectF(centre - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach))
                              .toAlignedRect()
                              .adjusted(-4, -4, 4, 4);
        QVERIFY(box.width() * box.height() < size.width() * size.height() / 20);
        // Besides the effect, only what changes by itself above the canvas: the field's build
        // countdown, the pulsing tasks shortcut, the protection's countdown.
        const QRegion allowed
            = QRegion(box) + Boxes(f, { "bubble-field-5", "shortcut-tasks", "protection-chip" });
        for (const QRegion &region : log.regions)
            QVERIFY2(Within(region, allowed), qPrintable(Describe(region.boundingRect())));
        // The glow's box repaints at its own pace, about 15 times a second.
        int effectFrames = 0;
        for (const QRegion &region : log.regions)
            effectFrames += region.intersects(box) ? 1 : 0;
        QVERIFY2(effectFrames >= 5 && effectFrames <= 10, qPrintable(QString::number(effectFrames)));
    }

    void badgesStayPutBetweenTicks_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("centre");
        // Sizes whose badges come out at fractional pixels.
        for (const QSize window : { QSize(1080, 1920), QSize(540, 960), QSize(1000, 1777) }) {
            const QByteArray name
                = QByteArray::number(window.width()) + 'x' + QByteArray::number(window.height());
            QTest::newRow(name + " centre") << window << true;
            QTest::newRow(name + " fields") << window << false;
        }
    }
    void badgesStayPutBetweenTicks()
    {
        QFETCH(QSize, window);
        QFETCH(bool, centre);
        VillageScreenRig f(OnStages(window));
        OpenSettled(f, centre);
        const std::vector<QRect> placed = BadgeRects(f, centre);
        QCOMPARE(int(placed.size()), centre ? 22 : 18);
        // Not moved on any tick, not even there and back within one.
        MoveLog log;
        for (int i = 0; i < (centre ? 22 : 18); ++i)
            log.Watch(
                f.W(centre ? QStringLiteral("slot-%1").arg(19 + i) : QStringLiteral("field-%1").arg(i + 1)));
        for (int tick = 0; tick < 10; ++tick) {
            f.Settle(100);
            QCOMPARE(BadgeRects(f, centre), placed);
        }
        QCOMPARE(log.moves, 0);
    }

    void picturesStayUnderTheirBudget()
    {
        const size_t budget = Texture::Budget();
        Texture::SetBudget(size_t(24) << 20);
        VillageScreenRig f(OnStages());
        OpenSettled(f, false);
        QVERIFY(Texture::CachedBytes() > 0);
        // Zooming in and out and moving about draws the pictures at ever new sizes.
        for (const double factor : { 1.35, 1.35, 1.35, 0.74, 0.74, 1.35, 0.74, 0.74 }) {
            f.screen->Stage().StageNearer(factor);
            f.fields->Move({ factor > 1 ? 0.6 : -0.4, 0, 0.3 });
            for (int step = 0; step < 6; ++step) {
                f.Settle(50);
                f.root.grab();
                QVERIFY2(Texture::CachedBytes() <= Texture::Budget(),
                    qPrintable(QString::number(Texture::CachedBytes())));
            }
        }
        // Each picture is kept at the sizes the last frame drew, not at every size it was drawn at.
        const QImage frame = f.root.grab().toImage();
        size_t drawn = 0;
        for (const Renderer *r : f.fields->Object().Renderers())
            if (const auto t = r->EffectiveTexture())
                drawn = std::max(drawn, t->KeptBytes());
        QVERIFY(drawn <= size_t(frame.sizeInBytes()) * 2);
        // A hidden stage lets go of its pictures.
        f.screen->Stage().ShowCentre(true);
        f.Settle(200);
        f.root.grab();
        for (const Renderer *r : f.fields->Object().Renderers())
            if (const auto t = r->EffectiveTexture())
                QCOMPARE(t->KeptBytes(), size_t(0));
        Texture::SetBudget(budget);
    }
};

QTEST_MAIN(VillageStillTest)
#include "tst_village_still.moc"
