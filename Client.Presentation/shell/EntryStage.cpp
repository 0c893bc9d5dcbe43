#include "shell/EntryStage.h"

#include "shell/Picture.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Placement.h"
#include "ui/Scale.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

bool EntryStage::Open(QWidget *screen)
{
    if (!screen)
        return false;
    auto scene = Picture::Load(QStringLiteral("Entry/scene"));
    if (!scene)
        return false;
    Classes::Add(screen, QStringLiteral("entry-live"));
    auto riders = Picture::Load(QStringLiteral("Entry/riders"));
    new EntryStage(screen, std::move(scene), std::move(riders));
    return true;
}

EntryStage::EntryStage(QWidget *screen, std::shared_ptr<Picture> scene, std::shared_ptr<Picture> riders)
    : QWidget(screen)
    , _screen(screen)
    , _far(std::move(scene))
    , _near(std::move(riders))
{
    setObjectName(QStringLiteral("entry-back"));
    Classes::Set(this, QStringLiteral("entry-back"));
    Element::IgnorePointer(this);
    setAttribute(Qt::WA_NoSystemBackground);
    Placement::Fill(this);
    lower(); // behind the view's content
    show();
    // Pointer moves over the screen or anything inside it, before they reach their target.
    qApp->installEventFilter(this);
    _timer = ElementTimer::Every(
        screen, TickMs,
        [guard = QPointer<EntryStage>(this)] {
            if (!guard)
                return false;
            guard->Tick();
            return true;
        },
        TickMs);
    Cover();
}

EntryStage::~EntryStage()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void EntryStage::Cover()
{
    if (!_screen)
        return;
    const auto box = EntryStageModel::Cover(QSizeF(_screen->size()));
    if (!box)
        return;
    _art = box;
    update();
}

void EntryStage::Tick()
{
    if (!_screen)
        return;
    // Sparks and shifts move in reference pixels; the art box covers the window as it is.
    _model.Tick(Scale::ReferenceSize(_screen));
    update();
}

void EntryStage::resizeEvent(QResizeEvent *)
{
    Cover();
}

bool EntryStage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove && _screen && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (w == _screen || _screen->isAncestorOf(w)) {
            const auto *move = static_cast<QMouseEvent *>(event);
            const QPointF at = _screen->mapFromGlobal(move->globalPosition());
            _model.PointerAt(at, QSizeF(_screen->size()));
        }
    }
    return false;
}

void EntryStage::paintEvent(QPaintEvent *)
{
    if (!_art)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF art = *_art;

    // Far layer: breathing scale about the art's centre, drift and lean.
    p.save();
    const QPointF centre = art.center();
    const double k = Scale::Current();
    p.translate(_model.FarShift() * k);
    p.translate(centre);
    p.scale(_model.FarScale(), _model.FarScale());
    p.translate(-centre);
    p.drawPixmap(art, _far->At(art.size().toSize()), QRectF(QPointF(0, 0), art.size()));
    p.restore();

    // Near layer: the riders' proportions at the art's, 2 % past each side, 1 % below.
    if (_near) {
        if (const auto pct = EntryStageModel::NearHeightPercent(_near->Size())) {
            const double h = art.height() * *pct / 100.0;
            QRectF near(art.left() - 0.02 * art.width(), art.bottom() + 0.01 * art.height() - h,
                art.width() * 1.04, h);
            near.translate(_model.NearShift() * k);
            const QPixmap pix = _near->At(near.size().toSize());
            p.drawPixmap(near, pix, QRectF(QPointF(0, 0), QSizeF(pix.size())));
        }
    }

    // Shades: the top, the bottom and the side where the content starts.
    const QRectF all = rect();
    QLinearGradient top(0, 0, 0, all.height() * 0.3);
    top.setColorAt(0, QColor(10, 7, 14, 170));
    top.setColorAt(1, QColor(10, 7, 14, 0));
    p.fillRect(QRectF(0, 0, all.width(), all.height() * 0.3), top);
    QLinearGradient bottom(0, all.height(), 0, all.height() * 0.6);
    bottom.setColorAt(0, QColor(10, 7, 14, 200));
    bottom.setColorAt(1, QColor(10, 7, 14, 0));
    p.fillRect(QRectF(0, all.height() * 0.6, all.width(), all.height() * 0.4), bottom);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double sideW = all.width() * 0.45;
    const double sx = rtl ? all.width() - sideW : 0;
    QLinearGradient side(rtl ? all.width() : 0, 0, rtl ? all.width() - sideW : sideW, 0);
    side.setColorAt(0, QColor(10, 7, 14, 150));
    side.setColorAt(1, QColor(10, 7, 14, 0));
    p.fillRect(QRectF(sx, 0, sideW, all.height()), side);

    // Sparks.
    p.setPen(Qt::NoPen);
    for (const auto &ember : _model.Embers()) {
        if (ember.Opacity() <= 0 || ember.Size() <= 0)
            continue;
        const QRectF box(ember.At() * k, QSizeF(ember.Size(), ember.Size()) * k);
        QRadialGradient glow(box.center(), box.width() / 2);
        glow.setColorAt(0, QColor(255, 226, 150));
        glow.setColorAt(0.4, QColor(255, 160, 60, 200));
        glow.setColorAt(1, QColor(255, 120, 30, 0));
        p.setOpacity(ember.Opacity());
        p.setBrush(glow);
        p.drawEllipse(box);
    }
    p.setOpacity(1);
}
