// The popup notices under the top bar and the bell orb.
#include "social/BroadcastLayer.h"

#include "ChatText.h"
#include "Orb.h"

#include "ApiClient.h"

#include "host/IScreenHost.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/Guard.h"
#include "ui/Image.h"
#include "ui/KeepBelow.h"
#include "ui/Label.h"
#include "ui/Placement.h"
#include "ui/Style.h"
#include "ui/Tap.h"

#include <QEvent>
#include <QLabel>
#include <QRegion>

using namespace chattext;

namespace {

// The notices box: presses outside its cards reach what lies beneath (its mask is the cards).
class NoticesBox final : public Box {
public:
    NoticesBox()
        : Box(Box::Kind::Column)
    {
    }

protected:
    // The base class handles the event first, so that the mask is computed from the card positions
    // it leaves behind. The listed events are those that can move, add or remove a card.
    bool event(QEvent *e) override
    {
        const bool done = Box::event(e);
        switch (e->type()) {
        case QEvent::LayoutRequest:
        case QEvent::Resize:
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
        case QEvent::Show:
            Mask();
            break;
        default:
            break;
        }
        return done;
    }

private:
    // Limits the box to the rectangles of its cards. Presses in the gaps between them pass through
    // as well, and anything a card paints outside its own rectangle is cut off.
    void Mask()
    {
        QRegion cards;
        // isVisible is false for all cards while a parent is hidden; the second test still counts
        // cards that were not hidden themselves, so the mask is right when the box appears.
        for (QWidget *card : LaidOut(this))
            if (card->isVisible() || !card->isHidden())
                cards += card->geometry();
        // An empty region would clear the mask: a point outside the box masks it all.
        setMask(cards.isEmpty() ? QRegion(-2, -2, 1, 1) : cards);
    }
};

} // namespace

// Called by Make. Replaces the notices box and the bell of an earlier call, so that neither exists
// twice.
void BroadcastLayer::MakeNotices()
{
    if (QWidget *old = _notices)
        Element::Remove(old);
    // Cleared first: if the village or the side column is not found, the pointers stay null and
    // ShowNotice and the bell count do nothing.
    _notices = nullptr;
    _bellCount = nullptr;
    if (QWidget *village = Find(QStringLiteral("village"))) {
        auto *box = new NoticesBox;
        box->setObjectName(QStringLiteral("notices"));
        Classes::Set(box, QStringLiteral("notices"));
        Edges e;
        // 10 percent on both sides leaves the box 80 percent of the village's width. The top of
        // 300 is a starting value that KeepBelow replaces.
        e.left = Length::Pct(10);
        e.right = Length::Pct(10);
        e.top = Length::Px(300);
        Placement::Set(box, e);
        Element::Add(village, box);
        UnderSheet(box);
        _notices = box;
        // 6 under the top bar (as the stage's placement pass keeps it), and under the map bar
        // while the map is shown.
        new KeepBelow(box, { QStringLiteral("village-top"), QStringLiteral("map-bar") }, Length::Win(6));
    }
    if (QWidget *side = Find(QStringLiteral("hud-side"))) {
        if (QWidget *old = Element::Q(side, QStringLiteral("nav-notices")))
            Element::Remove(old);
        orb::Orb bell = orb::Make(QStringLiteral("nav-notices"), QStringLiteral("bell"));
        bell.button->setToolTip(QStringLiteral("التنبيهات"));
        QObject::connect(bell.button, &QPushButton::clicked, bell.button, [this, alive = Guard { &_life }] {
            if (alive)
                _work->OpenWork(QStringLiteral("notify"), 0, QStringLiteral("التنبيهات"));
        });
        Element::Insert(side, 0, bell.button);
        // PollNoticesAsync writes the number of notifications into this label.
        _bellCount = bell.count;
    }
}

// Urgent notices differ in two ways: they pop up even on the first poll, and they have a close
// button in place of a timeout.
bool BroadcastLayer::Urgent(const QString &type)
{
    return type == QLatin1String("attack") || type == QLatin1String("crop");
}

// The result becomes part of the card's style class, for example "notice-danger" for an attack.
// Unknown types are calm.
QString BroadcastLayer::NoticeKind(const QString &type)
{
    if (Urgent(type))
        return QStringLiteral("danger");
    if (type == QLatin1String("storage") || type == QLatin1String("protection"))
        return QStringLiteral("warn");
    if (type == QLatin1String("medal"))
        return QStringLiteral("gold");
    return QStringLiteral("calm");
}

QString BroadcastLayer::NoticeIcon(const QString &type)
{
    static const QHash<QString, QString> icons {
        { QStringLiteral("attack"), QStringLiteral("icon-swords") },
        { QStringLiteral("crop"), QStringLiteral("icon-crop") },
        { QStringLiteral("storage"), QStringLiteral("icon-warehouse") },
        { QStringLiteral("protection"), QStringLiteral("icon-shield") },
        { QStringLiteral("medal"), QStringLiteral("icon-gold") },
    };
    return icons.value(type, QStringLiteral("icon-bell"));
}

// The key decides whether a notice was already shown. At 1199 and 1198 both fall in slot 3, but
// 1200 starts slot 4 and counts as new. Body is not part of the key, so a change in the text alone
// does not pop up again.
QString BroadcastLayer::NoticeKey(const NotifyItemState &item)
{
    // Notifications within one 300-second slot count as one.
    return item.Type + QLatin1Char('|') + item.Title + QLatin1Char('|') + QString::number(item.At / 300)
        + QLatin1Char('|') + item.Target;
}

QCoro::Task<void> BroadcastLayer::PollNoticesAsync()
{
    if (_noticePolling || HostGone(_host))
        co_return;
    const Guard alive { &_life };
    const FlagDown down { alive, _noticePolling };
    const auto got = co_await _host->Api()->NotifyAsync(_host->Ct());
    // A failed poll changes nothing, and in particular does not prime: the first successful answer
    // sets the baseline, however late it comes.
    if (!alive || !got.Ok() || !_village->Shown())
        co_return;
    const QList<NotifyItemState> items = got.Value().value_or(QList<NotifyItemState> {});
    // The bell counts all items of the answer, including those already shown as cards.
    if (_bellCount) {
        _bellCount->setText(QString::number(items.size()));
        Element::SetDisplayed(_bellCount, !items.isEmpty());
    }
    for (const NotifyItemState &item : items) {
        const QString key = NoticeKey(item);
        if (_seenNotices.contains(key))
            continue;
        // Remembered even when no card is shown, or the calm items of the first poll would pop up
        // on the second.
        _seenNotices.insert(key);
        if (_noticesPrimed || Urgent(item.Type))
            ShowNotice(item);
    }
    // Set after the loop, so the whole first answer is treated as old news apart from its urgent
    // items.
    _noticesPrimed = true;
}

// Adds one card to the notices box. Tapping it removes the card and follows its target.
void BroadcastLayer::ShowNotice(const NotifyItemState &item)
{
    if (!_notices)
        return;
    // Leaves at most one card before the new one is added, so no more than two stand together. New
    // cards go to the end, which makes the first the oldest; an urgent card can be pushed out this
    // way too. The list is read anew after each removal.
    for (QList<QWidget *> cards = LaidOut(_notices); cards.size() > 1; cards = LaidOut(_notices))
        Element::Remove(cards.first());

    const bool urgent = Urgent(item.Type);
    auto *card = Box::Row();
    card->setObjectName(QStringLiteral("notice-") + item.Type);
    Classes::Set(card, QStringLiteral("notice notice-") + NoticeKind(item.Type));
    card->SetCrossAlignment(Qt::AlignVCenter);

    auto *icon = new Image;
    Classes::Set(icon, QStringLiteral("notice-icon ") + NoticeIcon(item.Type));
    // Icon and words ignore the pointer so that a press anywhere on them reaches the card's tap
    // handler.
    Element::IgnorePointer(icon);
    Element::Add(card, icon);

    auto *words = Box::Column();
    words->setObjectName(QStringLiteral("notice-words"));
    Classes::Set(words, QStringLiteral("notice-words"));
    Element::IgnorePointer(words);
    Style::Of(words).Grow(1);
    auto *title = new Label(item.Title);
    title->setObjectName(QStringLiteral("notice-title"));
    Classes::Set(title, QStringLiteral("notice-title"));
    title->Wrap();
    Element::IgnorePointer(title);
    Element::Add(words, title);
    if (!item.Body.isEmpty()) {
        auto *body = new Label(item.Body);
        body->setObjectName(QStringLiteral("notice-body"));
        Classes::Set(body, QStringLiteral("notice-body"));
        body->Wrap();
        Element::IgnorePointer(body);
        Element::Add(words, body);
    }
    Element::Add(card, words);

    // The close button, the tap and the timers can each remove the card, so they hold a QPointer
    // and test it first.
    QPointer<QWidget> guard = card;
    if (urgent) {
        auto *close = new Button(QStringLiteral("×"));
        close->setObjectName(QStringLiteral("notice-close"));
        Classes::Set(close, QStringLiteral("notice-close"));
        QObject::connect(close, &QPushButton::clicked, close, [guard] {
            if (guard)
                Element::Remove(guard);
        });
        Element::Add(card, close);
    }
    // The target is copied, as item belongs to the poll's answer and is gone by the time of a tap.
    // The card is removed even if the layer no longer exists; following the target needs the
    // layer.
    Tap::On(card, [this, alive = Guard { &_life }, guard, target = item.Target] {
        if (guard)
            Element::Remove(guard);
        if (alive)
            _nav->Follow(target);
    });
    Element::Add(_notices, card);

    // The class is added 20 ms later, so the card first exists without it and the style can move
    // from one state to the other.
    ElementTimer::After(card, 20, [guard] {
        if (guard)
            Classes::Add(guard, QStringLiteral("shown"));
    });
    // Calm cards lose "shown" after 5.5 seconds and are removed at 5.9, which leaves 400 ms for
    // the change of style. Urgent ones get no timers and stay until closed, tapped or pushed out.
    if (!urgent) {
        ElementTimer::After(card, 5500, [guard] {
            if (guard)
                Classes::Remove(guard, QStringLiteral("shown"));
        });
        ElementTimer::After(card, 5900, [guard] {
            if (guard)
                Element::Remove(guard);
        });
    }
}
