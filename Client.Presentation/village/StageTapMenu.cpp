// The tap menu over a field or building badge: its ring of buttons and their orders.
#include "kit/FailureText.h"
#include "village/StageController.h"

#include "ApiClient.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/Guard.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Scale.h"
#include "ui/Style.h"
#include "village/CentreStage.h"
#include "village/VillageScreen.h"
#include "village/VillageStage.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsOpacityEffect>

#include <cmath>

namespace {

// The menu's own origin inside its box, in reference pixels: room for the title above and the
// ring below.
constexpr double OriginX = 140;
constexpr double OriginY = 110;
constexpr double BoxWidth = 280;
constexpr double BoxHeight = 250;

// A press on the menu stops there.
class StopPress : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            event->accept();
            return true;
        default:
            return false;
        }
    }
};

void Place(QWidget *w, double x, double y)
{
    w->move(int(std::lround(Scale::Exact(OriginX + x) - w->width() / 2.0)),
        int(std::lround(Scale::Exact(OriginY + y) - w->height() / 2.0)));
}

} // namespace

QAbstractButton *StageController::RingButton(const QString &name, const QString &icon, const QString &text,
    const QColor &colour, bool enabled, std::function<void()> act)
{
    auto *button = new Button;
    button->setObjectName(name);
    button->setToolTip(text.toHtmlEscaped());
    Classes::Set(button, QStringLiteral("ring-button"));
    Style::Of(button)
        .Size(56, 56)
        .Background(colour)
        .Radius(28)
        .BorderWidth(2)
        .BorderColour(QColor::fromRgbF(1, 0.85, 0.45, 1))
        .Set(QStringLiteral("padding-left"), Style::Px(0))
        .Set(QStringLiteral("padding-right"), Style::Px(0));
    auto *image = new Image(button);
    image->setObjectName(QStringLiteral("ring-icon"));
    Element::IgnorePointer(image);
    image->SetSource(QStringLiteral("Kavrolin/Icons/") + icon);
    const int side = Scale::Px(28);
    const int whole = Scale::Px(56);
    image->setGeometry((whole - side) / 2, (whole - side) / 2, side, side);
    button->setEnabled(enabled);
    if (!enabled) {
        auto *dim = new QGraphicsOpacityEffect(button);
        dim->setOpacity(0.45);
        button->setGraphicsEffect(dim);
    }
    QPointer<QAbstractButton> self(button);
    QObject::connect(button, &QAbstractButton::clicked, button, [self, act] {
        if (!self || !self->isEnabled())
            return;
        self->setEnabled(false); // acts at most once
        if (act)
            act();
    });
    return button;
}

void StageController::TapMenu(QWidget *badge, const FieldState &state)
{
    _v.Map().CloseTapMenu();
    const qint32 slot = state.Slot;
    if (slot < CentreStage::FirstSlot)
        Focus(_stage, slot - 1, slot);
    else
        Focus(_centre, slot - CentreStage::FirstSlot, slot);
    QWidget *layer = _v.Find(QStringLiteral("stage-layer"));
    if (!layer)
        return;

    auto *menu = new QWidget(layer);
    menu->setObjectName(QStringLiteral("tap-menu"));
    Classes::Set(menu, QStringLiteral("tap-menu"));
    menu->resize(Scale::Px(BoxWidth), Scale::Px(BoxHeight));
    menu->installEventFilter(new StopPress(menu));

    auto *title = new Label(state.Name + QStringLiteral("  ·  ") + QString::number(state.Level), menu);
    title->setObjectName(QStringLiteral("tap-title"));
    title->setTextFormat(Qt::PlainText);
    Element::IgnorePointer(title);
    Style::Of(title)
        .Colour(QColor::fromRgbF(1, 0.94, 0.8, 1))
        .FontSize(16)
        .Bold()
        .Background(QColor::fromRgbF(0.16, 0.1, 0.05, 0.92))
        .Padding(3, 12, 3, 12);
    UiKit::Round(title, 8, QColor::fromRgbF(0.85, 0.65, 0.3, 1));
    title->adjustSize();
    title->move(int(std::lround(Scale::Exact(OriginX) - title->width() / 2.0)),
        int(std::lround(Scale::Exact(OriginY - 86))));

    const VillageOverviewResponse *overview = _village->Village();
    const BuildState *build = nullptr;
    if (overview)
        for (const BuildState &b : overview->Builds)
            if (b.Slot == slot) {
                build = &b;
                break;
            }
    QPointer<StageController> self(this);
    QPointer<QWidget> asked(menu);
    const qint64 village = _village->VillageId();
    struct Ring {
        QString name, icon, text;
        QColor colour;
        bool enabled;
        std::function<void()> act;
    };
    std::vector<Ring> ring {
        { QStringLiteral("tap-upgrade"), QStringLiteral("up"), QStringLiteral("ترقية"),
            QColor::fromRgbF(0.2, 0.58, 0.24, 1), state.Upgradable && state.Queued == 0,
            [self, asked, village, state] {
                if (self)
                    self->_host->Run([self, asked, village, state]() -> QCoro::Task<void> {
                        if (self)
                            co_await self->TapUpgradeAsync(asked, village, state);
                    });
            } },
        { QStringLiteral("tap-enter"), QStringLiteral("enter"), QStringLiteral("دخول"),
            QColor::fromRgbF(0.55, 0.36, 0.14, 1), true,
            [self, asked, village, state] {
                if (self)
                    self->_host->Run([self, asked, village, state]() -> QCoro::Task<void> {
                        if (self)
                            co_await self->TapEnterAsync(asked, village, state);
                    });
            } },
        { QStringLiteral("tap-info"), QStringLiteral("info"), QStringLiteral("معلومات"),
            QColor::fromRgbF(0.2, 0.36, 0.62, 1), true,
            [self, state] {
                if (!self)
                    return;
                self->_v.Map().CloseTapMenu();
                self->_v.Sheets().OpenCard(state);
            } },
    };
    if (build && overview && !overview->IsSpecial && overview->Gold >= overview->FinishNowCost)
        ring.push_back({ QStringLiteral("tap-finish"), QStringLiteral("bolt"),
            UiKit::N(overview->FinishNowCost) + QStringLiteral(" ذهب"), QColor::fromRgbF(0.78, 0.58, 0.1, 1),
            true, [self, asked, village] {
                if (self)
                    self->_host->Run([self, asked, village]() -> QCoro::Task<void> {
                        if (self)
                            co_await self->TapFinishAsync(asked, village);
                    });
            } });
    for (size_t i = 0; i < ring.size(); ++i) {
        const Ring &r = ring[i];
        QAbstractButton *button = RingButton(r.name, r.icon, r.text, r.colour, r.enabled, r.act);
        button->setParent(menu);
        button->resize(Scale::Px(56), Scale::Px(56));
        const double a = VillageTables::RingAngles[std::min<size_t>(i, 3)] * M_PI / 180;
        const double x = std::cos(a) * 84;
        const double y = std::sin(a) * 60 + 18;
        Place(button, x, y);
        button->setProperty("ring-x", x);
        button->setProperty("ring-y", y);
        auto *caption = new Label(r.text, menu);
        caption->setObjectName(r.name + QStringLiteral("-caption"));
        caption->setTextFormat(Qt::PlainText);
        Element::IgnorePointer(caption);
        Style::Of(caption)
            .Colour(Qt::white)
            .FontSize(12)
            .Bold()
            .Background(QColor::fromRgbF(0, 0, 0, 0.55))
            .Padding(0, 5, 0, 5);
        UiKit::Round(caption, 6, Qt::transparent);
        caption->adjustSize();
        Place(caption, x, y + 28 + Scale::ToReference(caption->height()) / 2);
        button->show();
    }
    const QPointF at = badge ? Pinned(badge) : QPointF();
    Pin(menu, at.x(), at.y(), menu->size(), OriginX / BoxWidth, OriginY / BoxHeight);
    menu->show();
    menu->raise();
    _tapMenu = menu;
    QPointer<QWidget> followed(badge);
    ElementTimer::Every(menu, int(VillageTables::FrameMs), [self, asked, followed] {
        if (!self || !asked || self->_tapMenu != asked.data())
            return false;
        if (followed && Element::Attached(followed)) {
            const QPointF p = Pinned(followed);
            Pin(asked, p.x(), p.y(), asked->size(), OriginX / BoxWidth, OriginY / BoxHeight);
        }
        return true;
    });
}

QPointF StageController::RingAt(const QWidget *button)
{
    return button ? QPointF(button->property("ring-x").toDouble(), button->property("ring-y").toDouble())
                  : QPointF();
}

void StageController::CloseTapMenu()
{
    if (_tapMenu)
        Element::Remove(_tapMenu);
    _tapMenu = nullptr;
    DropHighlights();
}

// The outcome closes the menu only while it is still the one that asked.
void StageController::CloseTapMenuOf(const QPointer<QWidget> &asked)
{
    if (asked && _tapMenu == asked.data())
        _v.Map().CloseTapMenu();
}

QCoro::Task<void> StageController::TapUpgradeAsync(QPointer<QWidget> asked, qint64 village, FieldState state)
{
    ApiClient *api = _host->Api();
    if (!api)
        co_return;
    const Guard alive { this, api };
    const auto result = co_await api->UpgradeFieldAsync(
        village, qint32(std::clamp<qint64>(state.Slot, INT32_MIN, INT32_MAX)), false, _host->Ct());
    if (!alive || !_village->Shown())
        co_return;
    CloseTapMenuOf(asked);
    _host->Toast(result.Ok() ? QStringLiteral("بدأت ترقية ") + state.Name + QStringLiteral(".")
                             : FailureText::WorkReason(result));
    if (result.Ok())
        co_await _village->ReadVillageAsync();
}

QCoro::Task<void> StageController::TapEnterAsync(QPointer<QWidget> asked, qint64 village, FieldState state)
{
    ApiClient *api = _host->Api();
    if (!api)
        co_return;
    const Guard alive { this, api };
    const auto result = co_await api->FieldAsync(village, state.Slot, _host->Ct());
    if (!alive || !_village->Shown())
        co_return;
    // Only for the menu that asked, in the village it was asked in.
    const bool still = asked && _tapMenu == asked.data() && _village->VillageId() == village;
    CloseTapMenuOf(asked);
    if (!still)
        co_return;
    if (result.Ok() && result.Value() && VillageTables::PanelButtons.contains(result.Value()->Panel))
        _work->OpenWork(result.Value()->Panel, state.Slot, result.Value()->Name);
    else
        _v.Sheets().OpenCard(state);
}

QCoro::Task<void> StageController::TapFinishAsync(QPointer<QWidget> asked, qint64 village)
{
    ApiClient *api = _host->Api();
    if (!api)
        co_return;
    const Guard alive { this, api };
    const auto result = co_await api->FinishBuildsAsync(village, _host->Ct());
    if (!alive || !_village->Shown())
        co_return;
    CloseTapMenuOf(asked);
    _host->Toast(result.Ok() ? QStringLiteral("استُكملت أوامر البناء.") : FailureText::WorkReason(result));
    if (result.Ok())
        co_await _village->ReadVillageAsync();
}
