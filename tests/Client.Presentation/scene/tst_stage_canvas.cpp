#include "Screenshot.h"
#include "VirtualClock.h"
#include "scene/StageCanvas.h"
#include "scene/Texture.h"
#include "village/CentreStage.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>

#include <functional>
#include <vector>

namespace {

std::shared_ptr<Texture> Solid(QColor c)
{
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(c);
    return Texture::FromImage(image);
}

// A bare stage whose camera looks straight down from above the origin.
class ProbeStage : public SceneStage {
public:
    explicit ProbeStage(double aspect)
        : SceneStage(nullptr)
    {
        _camera.size = 5;
        _camera.aspect = aspect;
        _camera.rotation = Quat::Euler(90, 0, 0);
        _camera.position = { 0, 100, 0 };
    }
    // A flat unit quad at (x, 0, z).
    QuadRenderer *Quad(double x, double z, std::shared_ptr<Texture> t, int order, double size = 1)
    {
        SceneNode *n = Object().AddChild(QStringLiteral("Picture"));
        n->SetLocalPosition({ x, 0, z });
        n->SetLocalRotation(Quat::Euler(90, 0, 0));
        n->SetLocalScale({ size, size, 1 });
        auto *q = n->SetRenderer(std::make_unique<QuadRenderer>());
        q->sharedMaterial->baseMap = std::move(t);
        q->sortingOrder = order;
        return q;
    }
    bool animate = false;
    int steps = 0;
    void FrameStep(double) override { ++steps; }
    bool Animating() const override { return animate; }
};

// A root that counts what it paints.
class CountingRoot : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

// Shows the canvas over its root and waits until it has painted.
void Settle(QWidget &root, StageCanvas &canvas)
{
    root.resize(200, 200);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    QTRY_VERIFY(canvas.Paints() > 0);
    QCoreApplication::processEvents();
}

// Moves the node and waits for the canvas to look at it and paint what it moved.
void MoveAndPaint(StageCanvas &canvas, SceneNode *node, double x)
{
    const int before = canvas.Paints();
    node->SetLocalPosition({ x, 0, 0 });
    QTRY_VERIFY(canvas.Paints() > before);
}

QImage Paint(StageCanvas &canvas, QSize size)
{
    return Screenshot::PaintCanvas(canvas, size);
}

} // namespace

class TestStageCanvas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void quadLandsWhereTheCameraProjectsIt()
    {
        QWidget root;
        StageCanvas canvas(&root);
        ProbeStage stage(0.5);
        stage.Quad(2, 3, Solid(Qt::red), 0);
        canvas.AddStage(&stage);
        const QImage image = Paint(canvas, QSize(200, 400));
        // (2, 0, 3) projects to (0.9, 0.8): pixel (180, 80); a unit is 40 px (400 px over 10 units).
        QCOMPARE(image.pixelColor(180, 80), QColor(Qt::red));
        QCOMPARE(image.pixelColor(161, 61), QColor(Qt::red));
        QCOMPARE(image.pixelColor(198, 98), QColor(Qt::red));
        QCOMPARE(image.pixelColor(158, 80).alpha(), 0);
        QCOMPARE(image.pixelColor(180, 102).alpha(), 0);
        QCOMPARE(image.pixelColor(100, 200).alpha(), 0);
        // An inactive stage draws nothing.
        stage.SetActive(false);
        QCOMPARE(Paint(canvas, QSize(200, 400)).pixelColor(180, 80).alpha(), 0);
    }

    void drawsInSortingOrderThenCreationOrder()
    {
        QWidget root;
        StageCanvas canvas(&root);
        ProbeStage stage(1);
        stage.Quad(0, 0, Solid(Qt::red), 5);
        stage.Quad(0, 0, Solid(Qt::blue), 1); // made later, drawn first
        stage.Quad(3, 0, Solid(Qt::green), 2);
        stage.Quad(3, 0, Solid(Qt::yellow), 2); // a tie: the later one on top
        QuadRenderer *hidden = stage.Quad(-3, 0, Solid(Qt::cyan), 9);
        hidden->Node()->SetActive(false);
        canvas.AddStage(&stage);
        const QImage image = Paint(canvas, QSize(100, 100));
        QCOMPARE(image.pixelColor(50, 50), QColor(Qt::red));
        QCOMPARE(image.pixelColor(80, 50), QColor(Qt::yellow));
        QCOMPARE(image.pixelColor(20, 50).alpha(), 0);
        // A higher order moves a quad to the top.
        stage.Object().ChildAt(1)->renderer()->sortingOrder = 6;
        QCOMPARE(Paint(canvas, QSize(100, 100)).pixelColor(50, 50), QColor(Qt::blue));
    }

    void tintsDarkenAndBrighten_data()
    {
        QTest::addColumn<Colour>("tint");
        QTest::addColumn<QColor>("pixel");
        QTest::newRow("white keeps") << Colour { 1, 1, 1, 1 } << QColor(100, 100, 100);
        QTest::newRow("below 1 multiplies") << Colour { 0.5, 1, 0, 1 } << QColor(50, 100, 0);
        QTest::newRow("above 1 adds") << Colour { 1.28, 1.22, 1.05, 1 } << QColor(128, 122, 105);
        QTest::newRow("far above 1") << Colour { 2.5, 1, 1, 1 } << QColor(250, 100, 100);
    }
    void tintsDarkenAndBrighten()
    {
        QFETCH(Colour, tint);
        QFETCH(QColor, pixel);
        QWidget root;
        StageCanvas canvas(&root);
        ProbeStage stage(1);
        QuadRenderer *q = stage.Quad(0, 0, Solid(QColor(100, 100, 100)), 0, 4);
        PropertyBlock block;
        block.SetColor(PropertyBlock::BaseColor, tint);
        q->SetPropertyBlock(block);
        canvas.AddStage(&stage);
        const QColor got = Paint(canvas, QSize(100, 100)).pixelColor(50, 50);
        QVERIFY2(std::abs(got.red() - pixel.red()) <= 2 && std::abs(got.green() - pixel.green()) <= 2
                && std::abs(got.blue() - pixel.blue()) <= 2,
            qPrintable(got.name()));
    }

    // A picture taller than the engine's threaded blends draws as one blit of it would, the
    // whole canvas or a part of it, translucent over what is there.
    void aTallPictureDrawsAsOneBlit_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::newRow("whole canvas") << QRect();
        QTest::newRow("a band across its middle") << QRect(0, 77, 200, 29);
        QTest::newRow("its bottom corner") << QRect(130, 150, 70, 50);
    }
    void aTallPictureDrawsAsOneBlit()
    {
        QFETCH(QRect, area);
        QImage picture(80, 120, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixelColor(x, y, QColor(2 * y, 255 - 2 * y, 3 * x, 100 + y));
        ProbeStage stage(1);
        QuadRenderer *q = stage.Quad(0, 0, Texture::FromImage(picture), 0);
        q->Node()->SetLocalScale({ 4, 6, 1 });
        PropertyBlock block;
        block.SetColor(PropertyBlock::BaseColor, Colour { 1, 1, 1, 0.6 });
        q->SetPropertyBlock(block);
        QWidget root;
        StageCanvas canvas(&root);
        canvas.AddStage(&stage);
        const auto paint = [&area](const std::function<void(QPainter &)> &draw) {
            QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(30, 60, 90));
            QPainter p(&image);
            if (!area.isEmpty())
                p.setClipRect(area);
            draw(p);
            return image;
        };
        const QImage got = paint([&](QPainter &p) { canvas.Paint(p, QSize(200, 200), area); });
        const QImage want = paint([&](QPainter &p) {
            p.setOpacity(0.6);
            p.drawImage(QPoint(60, 40), picture);
        });
        QCOMPARE(got, want);
    }

    void repaintsOnlyOnChangeAndAnimates()
    {
        VirtualClock clock;
        QWidget root;
        root.resize(120, 200);
        StageCanvas canvas(&root);
        ProbeStage stage(0.6);
        QuadRenderer *q = stage.Quad(0, 0, Solid(Qt::red), 0);
        canvas.AddStage(&stage);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QCOMPARE(canvas.geometry(), root.rect());
        QTRY_VERIFY(canvas.Paints() > 0);
        QCoreApplication::processEvents();
        const int rest = canvas.Paints();
        clock.Advance(2000);
        QCoreApplication::processEvents();
        QCOMPARE(canvas.Paints(), rest);
        QVERIFY(!canvas.FrameClockRunning());
        q->Node()->SetLocalPosition({ 1, 0, 0 });
        QTRY_VERIFY(canvas.Paints() > rest);
        // While the stage animates, the frame clock steps it every 16 ms.
        stage.animate = true;
        q->Node()->SetLocalPosition({ 2, 0, 0 });
        QTRY_VERIFY(canvas.FrameClockRunning());
        clock.Advance(160);
        QCOMPARE(stage.steps, 10);
        stage.animate = false;
        clock.Advance(16);
        QVERIFY(!canvas.FrameClockRunning());
        clock.Advance(1000);
        QCOMPARE(stage.steps, 10);
        // It follows the root's size.
        root.resize(300, 500);
        QCOMPARE(canvas.geometry(), root.rect());
    }

    void a_refresh_looks_again_only_at_the_nodes_that_changed()
    {
        VirtualClock clock;
        QWidget root;
        StageCanvas canvas(&root);
        ProbeStage stage(1);
        stage.Quad(0, 0, Solid(Qt::green), 0, 20);
        for (int i = 0; i < 30; ++i)
            stage.Quad(-4 + 0.25 * i, 3, Solid(Qt::blue), 1, 0.2);
        SceneNode *group = stage.Object().AddChild(QStringLiteral("Group"));
        for (int i = 0; i < 3; ++i) {
            SceneNode *n = group->AddChild(QStringLiteral("Picture"));
            n->SetLocalRotation(Quat::Euler(90, 0, 0));
            n->SetLocalPosition({ double(i), 0, -3 });
            n->SetRenderer(std::make_unique<QuadRenderer>())->sharedMaterial->baseMap = Solid(Qt::white);
        }
        QuadRenderer *march = stage.Quad(0, 0, Solid(Qt::red), 5, 0.5);
        canvas.AddStage(&stage);
        Settle(root, canvas);
        const int all = canvas.Relooked();
        QCOMPARE(all, 35);

        // One node moved: its item alone.
        MoveAndPaint(canvas, march->Node(), 1);
        QCOMPARE(canvas.Relooked(), 1);
        // A group moved: the items below it.
        const int before = canvas.Paints();
        group->SetLocalPosition({ 0, 0, 0.5 });
        QTRY_VERIFY(canvas.Paints() > before);
        QCOMPARE(canvas.Relooked(), 3);
        // A material changed: that item.
        march->OwnMaterial().baseColor = { 1, 0.5, 0.5, 1 };
        QTRY_COMPARE(canvas.Relooked(), 1);
        // A step over a still board looks at nothing and paints nothing.
        const int still = canvas.Paints();
        stage.animate = true;
        SceneNode::Changed();
        QTRY_VERIFY(canvas.FrameClockRunning());
        clock.Advance(16);
        QCoreApplication::processEvents();
        QCOMPARE(canvas.Relooked(), 0);
        stage.animate = false;
        clock.Advance(16);
        QCoreApplication::processEvents();
        QCOMPARE(canvas.Paints(), still);
        // A change of shape (a child added) looks at everything again.
        stage.Quad(2, 2, Solid(Qt::yellow), 1, 0.2);
        QTRY_COMPARE(canvas.Relooked(), all + 1);
        // What it drew stays what a whole paint draws.
        QCOMPARE(Paint(canvas, QSize(200, 200)).pixelColor(120, 100), QColor(Qt::red));
    }

    void an_opaque_kept_picture_spares_what_lies_beneath_data()
    {
        QTest::addColumn<double>("ground");
        QTest::addColumn<bool>("spared");
        QTest::newRow("ground covers the canvas") << 20.0 << true;
        QTest::newRow("ground leaves the corners bare") << 6.0 << false;
    }

    void an_opaque_kept_picture_spares_what_lies_beneath()
    {
        QFETCH(double, ground);
        QFETCH(bool, spared);
        VirtualClock clock;
        CountingRoot root;
        StageCanvas canvas(&root);
        ProbeStage stage(1);
        stage.Quad(0, 0, Solid(Qt::green), 0, ground);
        stage.Quad(-2, 0, Solid(Qt::blue), 1);
        QuadRenderer *march = stage.Quad(0, 0, Solid(Qt::red), 5, 0.5);
        canvas.AddStage(&stage);
        Settle(root, canvas);
        // The first move makes the picture of what lies below the march, the second paints over it.
        MoveAndPaint(canvas, march->Node(), 0.5);
        MoveAndPaint(canvas, march->Node(), 1);
        QVERIFY(canvas.Cached());
        const int rootPaints = root.paints;
        MoveAndPaint(canvas, march->Node(), 1.5);
        QCOMPARE(root.paints == rootPaints, spared);
        QCOMPARE(canvas.testAttribute(Qt::WA_OpaquePaintEvent), spared);
        // Painted into a picture at an offset, as into a window's store: the march over the ground.
        QImage shot(240, 240, QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::black);
        root.render(&shot, QPoint(20, 30));
        QCOMPARE(shot.pixelColor(20 + 130, 30 + 100), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(20 + 100, 30 + 60), QColor(Qt::green));
        QCOMPARE(shot.pixelColor(20 + 60, 30 + 100), QColor(Qt::blue));
        // A camera move paints the whole canvas without the picture: the root paints beneath again.
        stage.Camera().position = { 0.5, 100, 0 };
        SceneNode::Changed();
        QTRY_VERIFY(root.paints > rootPaints);
        QVERIFY(!canvas.testAttribute(Qt::WA_OpaquePaintEvent));
        const QImage image = Paint(canvas, QSize(200, 200));
        QCOMPARE(image.pixelColor(100, 100), QColor(Qt::green));
    }

    void centreScreenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1080x1920") << QSize(1080, 1920);
        QTest::newRow("540x960") << QSize(540, 960);
    }
    void centreScreenshots()
    {
        QFETCH(QSize, size);
        VirtualClock clock;
        QWidget root;
        StageCanvas canvas(&root);
        auto centre = CentreStage::Load();
        canvas.AddStage(centre.get());
        centre->Tribe(1);
        const int items[] = { 15, 10, 0, 17, 11, 22, 23, 0, 19, 20, 25, 0, 18, 13, 24, 37, 0, 21, 0, 40 };
        for (int i = 0; i < 20; ++i)
            centre->Show(19 + i, items[i], items[i] ? 1 + i % 7 : 0, 0);
        centre->Show(26, 23, 0, 1); // a building under construction
        centre->Show(39, 16, 1, 0);
        centre->Show(40, 31, 3, 0);
        centre->Working(26, true);
        centre->Frame(double(size.width()) / size.height(), { 0, 0.06, 1, 0.74 });
        const QImage image = Paint(canvas, size);
        QVERIFY(Screenshot::SaveImage(image, QStringLiteral("centre-stage")));
        // The ground fills the middle of the free rectangle.
        QCOMPARE(image.pixelColor(size.width() / 2, size.height() * 6 / 10).alpha(), 255);
    }

    // A stage no longer shown lets go of its pictures' rasters before the next stage draws,
    // even when the canvas paints before its refresh has seen the change.
    void a_hidden_stage_lets_go_of_its_pictures_before_the_next_draws()
    {
        QWidget root;
        StageCanvas canvas(&root);
        ProbeStage first(1), second(1);
        const auto before = Solid(Qt::red), after = Solid(Qt::blue);
        first.Quad(0, 0, before, 0, 4);
        second.Quad(0, 0, after, 0, 4);
        second.SetActive(false);
        canvas.AddStage(&first);
        canvas.AddStage(&second);
        Settle(root, canvas);
        QVERIFY(before->KeptBytes() > 0);
        first.SetActive(false);
        second.SetActive(true);
        canvas.repaint();
        QCOMPARE(before->KeptBytes(), size_t(0));
        QVERIFY(after->KeptBytes() > 0);
        QCoreApplication::processEvents();
        QCOMPARE(before->KeptBytes(), size_t(0));
        QVERIFY(after->KeptBytes() > 0);
        // Shown again, it draws its pictures again; the other lets go of its own.
        second.SetActive(false);
        first.SetActive(true);
        canvas.repaint();
        QVERIFY(before->KeptBytes() > 0);
        QCOMPARE(after->KeptBytes(), size_t(0));
    }

    void a_pulsing_picture_keeps_its_steps()
    {
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        const auto ring = Texture::FromImage(image);
        // One size a frame, growing and shrinking as a pulsing ring does.
        const auto pulse = [&ring] {
            std::vector<qint64> keys;
            for (const int side : { 90, 110, 130, 150, 170, 150, 130, 110 }) {
                Texture::NextFrame();
                keys.push_back(ring->At(ring->Raster({ side, side })).cacheKey());
            }
            return keys;
        };
        pulse();
        const std::vector<qint64> first = pulse();
        // The second pulse draws the pictures the first one made, not new ones.
        QVERIFY(pulse() == first);
        QVERIFY(ring->KeptBytes() <= size_t(3) << 20);
    }
};

QTEST_MAIN(TestStageCanvas)
#include "tst_stage_canvas.moc"
