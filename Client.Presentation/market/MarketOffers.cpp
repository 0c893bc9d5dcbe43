/*
 * Shows the offers of other players with filters and pages, accepts one, and lets the player post
 * or withdraw offers of their own. The filters and the page number live in members of the screen:
 * a control changes them and reopens the panel, and no rows are filtered here. Accepting runs in
 * its own coroutine, which reports what was exchanged and reads the village again. Posting and
 * withdrawing are handed to the shared order routine with the village and slot that were current
 * at the click.
 */
#include "MarketScreen.h"

#include "kit/FailureText.h"
#include "kit/MarketKit.h"

#include "ApiClient.h"
#include "host/IScreenHost.h"
#include "host/VillageTables.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Dropdown.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/Toggle.h"

#include <limits>

using namespace marketkit;

namespace {
// Used for card lines, card titles and toasts alike, so an amount with its resource reads the same
// in each of them.
QString Amount(qint64 amount, qint32 resource)
{
    return UiKit::N(amount) + QLatin1Char(' ') + MarketScreen::ResourceName(resource);
}
} // namespace

// Reopens on the slot that is current now. AcceptOfferAsync does not use it, because it must
// return to the slot it started from.
void MarketScreen::OpenOffers()
{
    _nav->OpenMarket(QStringLiteral("market-offers"), _work->WorkSlot());
}

// ---- offer list ----

void MarketScreen::DrawOffers(const OfferPageResponse &page)
{
    MarketTabs(QStringLiteral("market-offers"));
    QWidget *list = Find(QStringLiteral("work-list"));
    // The reply decides whether the filters are drawn. Without them the members keep their last
    // values.
    if (page.Filters) {
        QWidget *filters = UiKit::Card(QStringLiteral("offer-filters"), QStringLiteral("البحث"));
        Element::Add(filters,
            FilterRow(QStringLiteral("offer-give-"), QStringLiteral("العرض"), _offerGive,
                [this](std::optional<qint32> v) { _offerGive = v; }));
        Element::Add(filters,
            FilterRow(QStringLiteral("offer-want-"), QStringLiteral("المطلوب"), _offerWant,
                [this](std::optional<qint32> v) { _offerWant = v; }));
        // The switch gets its state before the signal is connected, so drawing it cannot set off
        // toggled and reopen the panel again.
        auto *even = SwitchOf(QStringLiteral("offer-even"), QStringLiteral("1:1 فقط"), _offerEven);
        QObject::connect(even, &QCheckBox::toggled, even, [this](bool on) {
            _offerEven = on;
            // Back to the first page, because a narrower filter can leave fewer pages than the one
            // being shown.
            _offerPage = 0;
            OpenOffers();
        });
        Element::Add(filters, even);
        Element::Add(list, filters);
    }
    // The heading takes an int while the list size is 64 bits wide, so the count is capped rather
    // than cut off.
    UiKit::Section(list, QStringLiteral("العروض المتاحة"),
        int(qMin<qsizetype>(page.Offers.size(), std::numeric_limits<int>::max())));
    for (const auto &offer : page.Offers) {
        QWidget *card = UiKit::Card(QStringLiteral("offer-") + QString::number(offer.Id), offer.PlayerName);
        // Each amount beside its resource's picture, as the cost chips show it.
        Element::Add(card,
            UiKit::Line(QStringLiteral("يعطي"), Amount(offer.OfferAmount, offer.OfferResource),
                QStringLiteral("ally"), UiKit::ResourceArt(offer.OfferResource)));
        Element::Add(card,
            UiKit::Line(QStringLiteral("يطلب"), Amount(offer.WantAmount, offer.WantResource), std::nullopt,
                UiKit::ResourceArt(offer.WantResource)));
        Element::Add(card, UiKit::Line(QStringLiteral("المدّة"), UiKit::Duration(offer.Seconds)));
        // An offer that cannot be accepted shows its status as the reason, or nothing if the
        // status is empty.
        if (offer.CanAccept) {
            auto *accept = PrimaryButton(
                QStringLiteral("offer-accept-") + QString::number(offer.Id), QStringLiteral("قبول العرض"));
            // The click comes after this method has returned, when the reference to the offer may
            // no longer hold, so the id is copied.
            const qint64 id = offer.Id;
            QObject::connect(accept, &QPushButton::clicked, accept, [this, accept, id] {
                QPointer<QAbstractButton> b = accept;
                _host->Run([this, b, id] { return AcceptOfferAsync(b, id); });
            });
            Element::Add(card, accept);
        } else if (!offer.Status.isEmpty()) {
            Element::Add(card, UiKit::Reason2(offer.Status));
        }
        Element::Add(list, card);
    }
    // The handler only stores the page and reopens the panel. A step below the first page stays at
    // 0.
    UiKit::Pages(list, page.Page, page.Pages, [this](int to) {
        _offerPage = qMax(0, to);
        OpenOffers();
    });
    if (page.Pages >= 2) {
        // The filter rows carry the class "war-tabs" as well, so the pager is found as the last
        // such row. This has to stay right after the call to Pages: another row of that class
        // added in between would be taken for the pager.
        const auto tabs = Element::QAllClass(list, QStringLiteral("war-tabs"));
        if (!tabs.isEmpty()) {
            const auto buttons
                = tabs.last()->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
            // The names are given only if the row holds exactly two buttons, the first leading
            // back and the second forward.
            if (buttons.size() == 2) {
                buttons[0]->setObjectName(QStringLiteral("offer-previous"));
                buttons[1]->setObjectName(QStringLiteral("offer-next"));
            }
        }
    }
}

// Draws one button for "all" and one for each of the four resources, and marks the chosen one. The
// caller passes a setter for its own member, so the same row serves both the offered and the
// wanted resource.
QWidget *MarketScreen::FilterRow(const QString &prefix, const QString &title, std::optional<qint32> selected,
    std::function<void(std::optional<qint32>)> choose)
{
    // The title sits above the buttons, so five resource names fit a phone's width.
    auto *block = Box::Column();
    Element::Add(block, UiKit::Fact(title));
    auto *row = Box::Row();
    Classes::Set(row, QStringLiteral("war-tabs"));
    Element::Add(block, row);
    for (int i = 0; i <= 4; ++i) {
        // Button 0 stands for no filter, the others for the resource id of the same number. Two
        // empty optionals compare equal, so "all" is marked when nothing is selected; with 3
        // selected only button 3 is.
        const std::optional<qint32> value = i == 0 ? std::nullopt : std::optional<qint32>(i);
        auto *tab = TabButton(prefix + QString::number(i), i == 0 ? QStringLiteral("الكل") : ResourceName(i),
            value == selected);
        QObject::connect(tab, &QPushButton::clicked, tab, [this, choose, value] {
            // The choice must be stored before the panel is reopened, or it would be drawn with
            // the old filter.
            choose(value);
            _offerPage = 0;
            OpenOffers();
        });
        Element::Add(row, tab);
    }
    return block;
}

QCoro::Task<void> MarketScreen::AcceptOfferAsync(QPointer<QAbstractButton> button, qint64 offerId)
{
    const Guard alive { this, _host->Api() };
    const auto [panel, slot] = Begin(button);
    auto result
        = co_await _host->Api()->AcceptOfferAsync(_village->VillageId(), Slot32(slot), offerId, _host->Ct());
    // If the player has left the panel, nothing more is done: no toast, and no jump back to the
    // market.
    if (!alive || !_work->StillOpen(panel, slot))
        co_return;
    if (!result.Ok()) {
        _host->Toast(FailureText::WarReason(result));
    } else {
        const OfferAcceptedResponse got = result.Value().value_or(OfferAcceptedResponse {});
        _host->Toast(QStringLiteral("قبلت عرض ") + got.PlayerName + QStringLiteral(": تصلك ")
            + Amount(got.GetAmount, got.GetResource) + QStringLiteral(" مقابل ")
            + Amount(got.GiveAmount, got.GiveResource) + QLatin1Char('.'));
        // The village is read before the panel is reopened, so the new drawing comes after the
        // changed stock has been asked for.
        co_await _village->ReadVillageAsync();
        // The village read may outlast the panel.
        if (!alive || !_work->StillOpen(panel, slot))
            co_return;
    }
    // Reached after a refusal too, so an offer that is no longer to be had does not stay on the
    // screen as it was.
    _nav->OpenMarket(QStringLiteral("market-offers"), slot);
}

// ---- own offers ----

void MarketScreen::DrawOwnOffers(const MarketResponse &market, QWidget *list)
{
    // Position 0 holds resource 1, so the dropdown index plus one is the resource id. The request
    // below relies on this order.
    QStringList names;
    for (int id = 1; id <= 4; ++id)
        names.append(ResourceName(id));
    QWidget *form = UiKit::Card(QStringLiteral("own-form"), QStringLiteral("عرض جديد"));
    // Each amount beside the dropdown of its resource.
    const auto side = [form](TextField *amount) {
        // The row is put on the form here and returned, so that the caller can append the dropdown
        // beside the amount.
        auto *row = Box::Row();
        Classes::Set(row, QStringLiteral("resource-pair"));
        row->SetCrossAlignment(Qt::AlignBottom);
        Grow::Set(amount, 1);
        Element::Add(row, amount);
        Element::Add(form, row);
        return row;
    };
    QPointer<TextField> giveAmount
        = UiKit::Input(QStringLiteral("own-give-amount"), QStringLiteral("أعرض"), QString());
    QPointer<Dropdown> give
        = LabelledDropdown(side(giveAmount), QStringLiteral("own-give"), QStringLiteral("المورد"), names, 0);
    QPointer<TextField> wantAmount
        = UiKit::Input(QStringLiteral("own-want-amount"), QStringLiteral("أطلب"), QString());
    // Starts on the second resource and the offered side on the first, so a fresh form does not
    // ask for what it gives.
    QPointer<Dropdown> want
        = LabelledDropdown(side(wantAmount), QStringLiteral("own-want"), QStringLiteral("المورد"), names, 1);
    QPointer<Toggle> limit = SwitchOf(QStringLiteral("own-limit"), QStringLiteral("أقصى مدّة للنقل"), false);
    Element::Add(form, limit);
    QPointer<TextField> hours
        = UiKit::Input(QStringLiteral("own-hours"), QStringLiteral("الساعات"), QStringLiteral("2"));
    Element::Add(form, hours);
    QPointer<Toggle> ally = SwitchOf(QStringLiteral("own-ally"), QStringLiteral("لأعضاء التحالف فقط"), false);
    Element::Add(form, ally);
    auto *make = PrimaryButton(QStringLiteral("own-make"), QStringLiteral("عرض"));
    QObject::connect(make, &QPushButton::clicked, make, [=, this] {
        NewOfferRequest request;
        // Index 2 is sent as resource 3. If a dropdown is gone, 1 and 2 are sent, the same
        // resources the form starts with.
        request.GiveResource = give ? give->Index() + 1 : 1;
        request.GiveAmount = giveAmount ? UiKit::Number(giveAmount->Value()).value_or(0) : 0;
        request.WantResource = want ? want->Index() + 1 : 2;
        request.WantAmount = wantAmount ? UiKit::Number(wantAmount->Value()).value_or(0) : 0;
        // The hours count only while the switch is on. Otherwise 0 is sent, which the list below
        // shows as having no limit.
        request.MaxHours = limit && limit->On() && hours ? UiKit::Number(hours->Value()).value_or(0) : 0;
        request.AllianceOnly = ally && ally->On();
        ApiClient *api = _host->Api();
        const qint64 village = _village->VillageId();
        const qint32 slot = Slot32(_work->WorkSlot());
        const auto ct = _host->Ct();
        // The request, village and slot are fixed at the click and captured by value, so a change
        // of village or panel afterwards cannot redirect the order. The order routine gets a
        // function that starts the call, not a running one.
        _host->Run([this, make, api, village, slot, request, ct] {
            return _work->WarOrderAsync(
                make, [=] { return Outcome(api->MakeOfferAsync(village, slot, request, ct)); },
                QStringLiteral("عُرض في السوق."), std::nullopt);
        });
    });
    Element::Add(form, make);
    Element::Add(list, form);

    UiKit::Section(list, QStringLiteral("عروضك"),
        int(qMin<qsizetype>(market.Offers.size(), std::numeric_limits<int>::max())));
    for (const auto &offer : market.Offers) {
        QWidget *head = nullptr;
        // Card hands back its title row through the last argument, and the delete button is placed
        // in it.
        QWidget *card = UiKit::Card(QStringLiteral("own-") + QString::number(offer.Id),
            Amount(offer.GiveAmount, offer.GiveResource) + QStringLiteral("  ⇐  ")
                + Amount(offer.WantAmount, offer.WantResource),
            head);
        auto *cancel = ClassButton(QStringLiteral("own-cancel-") + QString::number(offer.Id),
            QStringLiteral("حذف"), QStringLiteral("line-action"));
        const qint64 id = offer.Id;
        QObject::connect(cancel, &QPushButton::clicked, cancel, [this, cancel, id] {
            ApiClient *api = _host->Api();
            const qint64 village = _village->VillageId();
            const qint32 slot = Slot32(_work->WorkSlot());
            const auto ct = _host->Ct();
            _host->Run([this, cancel, api, village, slot, id, ct] {
                return _work->WarOrderAsync(
                    cancel, [=] { return Outcome(api->CancelOfferAsync(village, slot, id, ct)); },
                    QStringLiteral("حُذف العرض وعادت موارده."), std::nullopt);
            });
        });
        Element::Add(head, cancel);
        // A limit of 0 or less is shown as no limit, anything above it as a number of hours.
        Element::Add(card,
            UiKit::Note(QStringLiteral("التجار ") + QString::number(offer.Merchants) + QStringLiteral("  ·  ")
                + (offer.AllianceOnly ? QStringLiteral("التحالف فقط") : QStringLiteral("للجميع"))
                + QStringLiteral("  ·  ")
                + (offer.MaxHours <= 0 ? QStringLiteral("بلا حدّ")
                                       : QString::number(offer.MaxHours) + QStringLiteral(" ساعة"))));
        Element::Add(list, card);
    }
}
