// The map's tap menu, the cell actions and the hand-overs to the send form and the market.
#include "world/MapLayer.h"

#include "ApiClient.h"
#include "Panels.h"
#include "host/FeatureScreens.h"
#include "host/ScreenHostBase.h"
#include "kit/FailureText.h"
#include "kit/UiKit.h"
#include "world/MapViewsScreen.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/Placement.h"
#include "ui/Scale.h"
#include "ui/Style.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A surface that keeps every press, move, release and touch to itself, so the map under it
// does not act on them.
class MenuSurface final : public QWidget {
public:
    MenuSurface()
    {
        // Qt paints a style-sheet background on a plain QWidget subclass only when this attribute
        // is set.
        setAttribute(Qt::WA_StyledBackground);
        // The menu is a child of the view that also holds the map, so a mouse event it left
        // unaccepted would otherwise climb to that parent.
        setAttribute(Qt::WA_NoMousePropagation);
        // Qt sends touch events to a widget that asks for them; without this the touch cases in
        // event() would not be reached.
        setAttribute(Qt::WA_AcceptTouchEvents);
    }

protected:
    // Pointer events that the menu's buttons leave unhandled end here: accepted and reported as
    // handled. Everything else, such as paint and layout requests, must still reach QWidget::event
    // or the menu would not draw or resize.
    bool event(QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::Wheel:
            e->accept();
            return true;
        default:
            return QWidget::event(e);
        }
    }
};

// A placed element takes its height again from its content (the menu grows as it fills).
void Fit(QWidget *placed)
{
    // A null widget, one without a layout or one that was never placed is left as it is.
    if (!placed)
        return;
    QLayout *l = placed->layout();
    Placement *p = Placement::Of(placed);
    if (!l || !p)
        return;
    // Titles and buttons have just changed and Qt would lay them out later; activating now makes
    // the sizes read below match the new content.
    l->activate();
    // A wrapping row reports one line in its size hint: the height follows the width.
    const int height
        = l->hasHeightForWidth() ? l->totalHeightForWidth(placed->width()) : l->totalSizeHint().height();
    // Starting from the current edges keeps left, top and width, so the menu grows downwards from
    // where it was opened. With content 120 high and a scale of 1, the new height is 126.
    Edges edges = p->Current();
    // The buttons' own top margins are drawn inside them: a little room below the last row.
    edges.height = Length::Win(height + Scale::Px(6));
    Placement::Set(placed, edges);
}

} // namespace

// ---- tap menu ----

QAbstractButton *MapLayer::TapButton(const QString &name, const QString &text, bool primary)
{
    auto *b = new Button(text);
    b->setObjectName(name);
    Style::Of(b)
        .MinSize(84, -1)
        .Height(40)
        // The theme's button height and padding would make it taller than 40.
        .MinHeight(0)
        .Padding(0, 10, 0, 10)
        .FontSize(16)
        .Margin(4, 4, 0, 4)
        .Colour(QColor(Qt::white))
        .Background(primary ? QColor::fromRgbF(0.2, 0.55, 0.25, 1) : QColor::fromRgbF(0.55, 0.38, 0.16, 1))
        .Radius(10);
    return b;
}

// Opens a menu at the tapped point with a waiting title, then asks for the cell's card and fills
// that same menu when the reply comes. The point is given in the coordinates of the touch surface.
// Nothing opens when the root or a surface is missing.
void MapLayer::MapTapMenu(qint64 cellId, QPointF at)
{
    // Closing first, before any early return, means a new tap removes the old menu even if no new
    // one can be built.
    CloseTapMenu();
    QWidget *root = _host->Root();
    QWidget *surface = _view.Find(QStringLiteral("map-touch"));
    if (!surface)
        surface = _view.Find(QStringLiteral("stage-layer"));
    if (!root || !surface)
        return;
    // Over the view's shortcuts and orbs, not only over the map: at the tapped point.
    QWidget *over = _view.Find(QStringLiteral("village"));
    // mapTo needs an ancestor of the surface. When the village view is not one, the menu goes on
    // the surface itself and the mapping below adds nothing.
    if (!over || !over->isAncestorOf(surface))
        over = surface;
    at += surface->mapTo(over, QPoint());

    auto *menu = new MenuSurface;
    menu->setObjectName(QStringLiteral("map-tap-menu"));
    auto *column = new QVBoxLayout(menu);
    column->setContentsMargins(0, 0, 0, 0);
    Style::Of(menu).Background(QColor::fromRgbF(0.12, 0.08, 0.05, 0.94)).Radius(14).Inset(8, 8, 8, 8);
    // The centre is held 130 away from both sides while the menu reaches 125 each way, which
    // leaves a margin of 5. At scale 1 and a width of 400, a tap at x = 20 gives centre 130 and
    // left 5; a tap at x = 390 gives centre 270, left 145 and a right side at 395.
    const double edge = Scale::Exact(130);
    const double width = std::max(1, root->width());
    const double centre = at.x() < edge ? edge : std::min(at.x(), width - edge);
    Placement::Set(menu,
        Edges { .left = Length::Win(centre - Scale::Exact(125)),
            .top = Length::Win(at.y() + Scale::Exact(18)),
            .width = Length::Px(250) });

    // This waiting text stays until the reply replaces it, either with the cell's title or with
    // the reason of the failure.
    auto *title = new Label(QStringLiteral("لحظة…"));
    title->setObjectName(QStringLiteral("map-tap-title"));
    Element::IgnorePointer(title);
    title->setAlignment(Qt::AlignCenter);
    Style::Of(title).Colour(QColor::fromRgbF(1, 0.95, 0.85, 1)).FontSize(16);
    auto *subtitle = new Label(QString());
    subtitle->setObjectName(QStringLiteral("map-tap-subtitle"));
    Element::IgnorePointer(subtitle);
    subtitle->setAlignment(Qt::AlignCenter);
    Style::Of(subtitle).Colour(QColor::fromRgbF(0.85, 0.8, 0.7, 1)).FontSize(13).Margin(0, 0, 6, 0);
    auto *row = Box::Flow();
    row->setObjectName(QStringLiteral("map-tap-buttons"));
    Element::Add(menu, title);
    Element::Add(menu, subtitle);
    Element::Add(menu, row);
    Element::Add(over, menu);
    menu->raise();
    // Stored before the request starts, because the reply is compared with it to tell whether this
    // menu is still the open one.
    _tapMenu = menu;

    // Both the layer and the menu can be destroyed while the request is under way; these pointers
    // then turn null instead of dangling. The village id is copied for the same wait, so a switch
    // of village can be noticed afterwards.
    QPointer<MapLayer> self(this);
    QPointer<QWidget> asked(menu);
    const qint64 village = _village->VillageId();
    _host->Run([self, asked, cellId, village]() -> QCoro::Task<void> {
        ApiClient *api = self ? self->_host->Api() : nullptr;
        if (!api)
            co_return;
        const Guard alive { self.data(), api };
        // The cell id goes out whole: 64 bits end to end.
        auto result = co_await api->CellAsync(village, cellId, self->_host->Ct());
        // Only the menu that asked, still open, in the village it was asked for.
        if (!alive || !asked || self->_tapMenu != asked || self->_village->VillageId() != village)
            co_return;
        auto *title = Element::Q<QLabel>(asked, QStringLiteral("map-tap-title"));
        auto *subtitle = Element::Q<QLabel>(asked, QStringLiteral("map-tap-subtitle"));
        QWidget *row = Element::Q(asked, QStringLiteral("map-tap-buttons"));
        // A failed request leaves the menu open without buttons and with the reason as its title,
        // so the height has to be fitted here as well.
        if (!result.Ok()) {
            if (title)
                title->setText(FailureText::Describe(result.Failure(), result.Code()));
            Fit(asked);
            co_return;
        }
        // A successful reply without a value is handled as a default card, so the code below needs
        // no further test.
        const CellCardResponse cell = result.Value().value_or(CellCardResponse {});
        if (title)
            title->setText(cell.Title);
        if (subtitle) {
            // The interface text is Arabic; a fixed left-to-right order keeps the brackets and the
            // coordinate pair from being reordered.
            subtitle->setLayoutDirection(Qt::LeftToRight);
            QString text;
            // The alliance is shown only beside a player's name. Player "Ann" in alliance "ABC"
            // gives "Ann [ABC]", two spaces and the coordinates; a cell without a player name
            // shows the coordinates alone.
            if (!cell.PlayerName.isEmpty()) {
                text = cell.PlayerName;
                if (!cell.AllianceName.isEmpty())
                    text += QStringLiteral(" [") + cell.AllianceName + QLatin1Char(']');
                text += QStringLiteral("  ");
            }
            subtitle->setText(text + UiKit::Coords(cell.X, cell.Y));
        }
        MapLayer *screen = self.data();
        // Builds one button and ties its click to the layer. The click closes the menu first and
        // runs the action second, so the action must carry its own copies and not rely on the
        // menu's widgets.
        const auto add = [screen, row](const QString &name, const QString &text, bool primary,
                             std::function<void()> act) {
            QAbstractButton *b = TapButton(name, text, primary);
            Style::Of(b).Margin(4, 4, 0, 4);
            QPointer<MapLayer> owner(screen);
            QObject::connect(b, &QAbstractButton::clicked, screen, [owner, act] {
                if (!owner)
                    return;
                owner->CloseTapMenu();
                act();
            });
            Element::Add(row, b);
        };
        QPointer<MapLayer> s = self;
        // Disabled actions are left out here, whereas the full cell card draws them as disabled
        // buttons. A kind without a branch below gets no button either.
        for (const auto &action : cell.Actions) {
            if (!action.Enabled)
                continue;
            const QString kind = action.Kind;
            // The card and the kind are captured by value, since the click comes after this
            // coroutine and its locals are gone.
            const auto act = [s, cell, kind] {
                if (s)
                    s->_nav->Act(cell, kind);
            };
            if (kind == QLatin1String("send"))
                add(QStringLiteral("map-tap-send"),
                    cell.State == 2 ? QStringLiteral("هجوم / تعزيز") : QStringLiteral("إرسال جيش"), true,
                    act);
            else if (kind == QLatin1String("raid"))
                add(QStringLiteral("map-tap-raid"), QStringLiteral("نهب"), true, act);
            else if (kind == QLatin1String("settle"))
                add(QStringLiteral("map-tap-settle"), QStringLiteral("تأسيس قرية"), true, act);
            else if (kind == QLatin1String("explore"))
                add(QStringLiteral("map-tap-explore"), QStringLiteral("استكشاف"), true, act);
            else if (kind == QLatin1String("trade"))
                add(QStringLiteral("map-tap-trade"), QStringLiteral("إرسال موارد"), false, act);
            else if (kind == QLatin1String("farm"))
                add(QStringLiteral("map-tap-farm"), QStringLiteral("إلى المزارع"), false, [s, cell] {
                    if (!s)
                        return;
                    // Unlike the other kinds, farm does not go through the navigator: the request
                    // is sent from here and answered with a toast, because the menu is already
                    // closed and has no button to report on.
                    FarmRequest request { cell.X, cell.Y, cell.FarmTroopId, cell.FarmCount };
                    // No view test and no re-read: the farm entry only says how it went.
                    s->_host->Run([s, request]() -> QCoro::Task<void> {
                        ApiClient *api = s ? s->_host->Api() : nullptr;
                        if (!api)
                            co_return;
                        const Guard held { s.data(), api };
                        auto added
                            = co_await api->AddFarmAsync(s->_village->VillageId(), request, s->_host->Ct());
                        // The guard is tested after the wait. If it no longer holds, the message
                        // is dropped, though the request itself has already been made.
                        if (held)
                            s->_host->Toast(added.Ok() ? QStringLiteral("أُضيفت إلى قائمة المزارع.")
                                                       : FailureText::WarReason(added));
                    });
                });
        }
        if (cell.PlayerId >= 1) {
            const qint64 player = cell.PlayerId;
            add(QStringLiteral("map-tap-profile"), QStringLiteral("ملف اللاعب"), false, [s, player] {
                if (s)
                    s->_nav->OpenProfile(player);
            });
        }
        const qint64 id = cellId;
        // Added whatever actions the card lists, so a menu filled by a successful reply has at
        // least this button.
        add(QStringLiteral("map-tap-details"), QStringLiteral("التفاصيل"), false, [s, id] {
            if (s)
                s->_screens.Get<MapViewsScreen>().OpenCell(id);
        });
        // Fitted last, because the number of wrapped rows is known only once the buttons are all
        // in.
        Fit(asked);
    });
}

// ---- cell actions and hand-overs ----

void MapLayer::Act(const CellCardResponse &cell, const QString &kind)
{
    // These three kinds open the same send form with no preset second argument, while a raid
    // passes 4 there. The cell id goes along in both cases. A kind that matches no branch does
    // nothing.
    if (kind == QLatin1String("send") || kind == QLatin1String("settle")
        || kind == QLatin1String("explore")) {
        _nav->Navigate(Destination::SendForm({ cell.X, cell.Y }, std::nullopt, cell.Id));
    } else if (kind == QLatin1String("raid")) {
        _nav->Navigate(Destination::SendForm({ cell.X, cell.Y }, 4, cell.Id));
    } else if (kind == QLatin1String("trade")) {
        _nav->Navigate(Destination::MarketSend({ cell.X, cell.Y }));
    } else if (kind == QLatin1String("farm")) {
        // Copied out of the card now, because the card is a reference that may be gone by the time
        // the coroutine resumes.
        const FarmRequest request { cell.X, cell.Y, cell.FarmTroopId, cell.FarmCount };
        QPointer<MapLayer> self(this);
        _host->Run([self, request]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            // The cell card's farm button, looked up when the order runs; none is tolerated.
            auto *button = qobject_cast<QAbstractButton *>(self->_view.Find(QStringLiteral("cell-farm")));
            // The client, village id and stop token are captured by value when the order is built,
            // so the inner coroutine does not reach back into the layer.
            co_await self->_work->WarOrderAsync(
                button,
                [api = self->_host->Api(), v = self->_village->VillageId(), request, ct = self->_host->Ct()]()
                    -> QCoro::Task<ApiOutcome> { co_return co_await api->AddFarmAsync(v, request, ct); },
                QStringLiteral("أُضيفت إلى قائمة المزارع."), std::nullopt);
        });
    }
}

// Decides where the player lands after a send. A send that began at a cell, with the map still
// showing, closes the panel and reloads the map at its last position; if either condition fails,
// the rally panel opens instead.
void MapLayer::ReturnAfterSend()
{
    if (_nav->Handed().CellBack() > 0 && _inMap) {
        _work->CloseWork();
        FetchMap(_mapX, _mapY);
        return;
    }
    _nav->OpenWar(QString(Panels::Rally));
}
