/*
 * Draws the merchant exchange panel, where the stock of a village is spread anew over its four
 * resources for gold. DrawNpc builds the stock card, the form and an empty result column. A
 * preview sends the typed amounts, writes the returned split back into the fields and puts a plan
 * card in the result column. The button on that card sends the plan itself as the trade. Both
 * requests remember the panel and slot before they wait, and touch the widgets afterwards only if
 * that panel is still open.
 */
#include "MarketScreen.h"

#include "kit/FailureText.h"
#include "kit/MarketKit.h"

#include "ApiClient.h"
#include "Saturating.h"
#include "host/IScreenHost.h"
#include "host/VillageTables.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/TextField.h"

#include <limits>

using namespace marketkit;

void MarketScreen::DrawNpc(const MarketResponse &market, QWidget *list)
{
    QWidget *now = UiKit::Card(QStringLiteral("npc-now"), QStringLiteral("ما في القرية"));
    QList<CostState> held;
    qint64 total = 0;
    for (const auto &r : market.Resources) {
        CostState c;
        c.Id = r.Id;
        c.Amount = r.Amount;
        c.Enough = true;
        held.append(c);
        // The sum stops at the limit, since overflow of a signed 64-bit sum is undefined.
        total = Saturating::Add(total, r.Amount);
    }
    Element::Add(now, UiKit::CostRow(held));
    Element::Add(now, UiKit::Line(QStringLiteral("المجموع"), UiKit::N(total)));
    Element::Add(list, now);

    QWidget *form = UiKit::Card(QStringLiteral("npc-form"), QStringLiteral("التوزيع الجديد"));
    // Taken out of the member, so the prefilled amounts serve one drawing only. A later redraw
    // starts with blank fields and asks for no preview by itself.
    const auto wanted = std::exchange(_npcWanted, std::nullopt);
    QList<QPointer<TextField>> fields;
    for (int i = 0; i < 4; ++i) {
        // A reply with fewer entries labels the field by its resource alone.
        QString label = ResourceName(i + 1);
        if (i < market.Resources.size())
            label += QStringLiteral(" (حتى ") + UiKit::N(market.Resources[i].Max) + QLatin1Char(')');
        QString value;
        if (wanted && (*wanted)[i])
            value = QString::number(*(*wanted)[i]);
        auto *field = UiKit::Input(QStringLiteral("npc-r") + QString::number(i + 1), label, value);
        fields.append(field);
    }
    ResourceFields(form, fields);
    Element::Add(form, UiKit::Note(QStringLiteral("اترك الخانة فارغة ليملأها الخادم بما يبقى.")));
    auto *preview = PrimaryButton(QStringLiteral("npc-preview"), QStringLiteral("توزيع الباقي"));
    Element::Add(form, preview);
    Element::Add(list, form);

    auto *result = Box::Column();
    result->setObjectName(QStringLiteral("npc-result"));
    Element::Add(list, result);
    Element::Add(list,
        UiKit::Note(QStringLiteral("تكلفة المبادلة ") + QString::number(market.NpcCost)
            + QStringLiteral(" ذهب، ولديك ") + UiKit::N(market.Gold) + QLatin1Char('.')));

    QPointer<QAbstractButton> b = preview;
    QPointer<QWidget> r = result;
    // The preview button is the context object, so the connection ends with it. Fields and result
    // are held as QPointer because a redraw can delete them while the request is under way.
    QObject::connect(preview, &QPushButton::clicked, preview,
        [this, b, fields, r] { _host->Run([this, b, fields, r] { return NpcPreviewAsync(b, fields, r); }); });
    // Amounts handed over from elsewhere are previewed at once, as if the button had been pressed.
    if (wanted)
        _host->Run([this, b, fields, r] { return NpcPreviewAsync(b, fields, r); });
}

QCoro::Task<void> MarketScreen::NpcPreviewAsync(
    QPointer<QAbstractButton> button, QList<QPointer<TextField>> fields, QPointer<QWidget> result)
{
    const Guard alive { this, _host->Api() };
    const auto [panel, slot] = Begin(button);
    NpcRequest request;
    // The order of the entries names the resource, so a blank or vanished field still adds an
    // entry, one without a value. Typed 500, blank, 0, blank goes out as 500, none, 0, none: a 0
    // is a wish, a blank is left to the server.
    for (const auto &f : fields) {
        const QString text = f ? f->Value().trimmed() : QString();
        request.Resources.append(text.isEmpty() ? std::nullopt : UiKit::Number(text));
    }
    auto reply
        = co_await _host->Api()->NpcPreviewAsync(_village->VillageId(), Slot32(slot), request, _host->Ct());
    if (!alive)
        co_return;
    // Done before the checks below, so that no early return leaves a surviving button disabled.
    if (button)
        button->setEnabled(true);
    // The same panel may have been redrawn during the wait, so an open panel is not enough: the
    // result column must still exist and be attached.
    if (!_work->StillOpen(panel, slot) || !result || !Element::Attached(result))
        co_return;
    Element::Clear(result);
    if (!reply.Ok()) {
        Element::Add(result, UiKit::Reason2(FailureText::WarReason(reply)));
        co_return;
    }
    const NpcPlanResponse plan = reply.Value().value_or(NpcPlanResponse {});
    // Blank fields get their computed amounts here. A second preview therefore sends them as fixed
    // wishes unless the player clears them again.
    for (int i = 0; i < plan.Resources.size() && i < fields.size() && i < 4; ++i) {
        if (fields[i])
            fields[i]->SetValue(QString::number(plan.Resources[i]));
    }
    QWidget *card = UiKit::Card(QStringLiteral("npc-plan"), QStringLiteral("بعد المبادلة"));
    Classes::Add(card, QStringLiteral("war-plan"));
    Element::Add(card, UiKit::CostRow(Chips(plan.Resources, [](int) { return true; })));
    Element::Add(card,
        UiKit::Line(QStringLiteral("الباقي"), UiKit::N(plan.Rest),
            plan.Rest > 0 ? std::optional<QString>(QStringLiteral("danger")) : std::nullopt));
    // An empty code means the plan can be traded. Otherwise the message takes the place of the
    // button.
    if (plan.Code.isEmpty()) {
        auto *go = ClassButton(QStringLiteral("npc-go"),
            QStringLiteral("مبادلة الآن (") + QString::number(plan.Cost) + QStringLiteral(" ذهب)"),
            QStringLiteral("gold-button"));
        UiKit::GoldButton(go);
        // Built from the plan, not from the fields, so edits made after the preview do not change
        // what this button trades.
        NpcRequest trade;
        for (qint64 amount : plan.Resources)
            trade.Resources.append(amount);
        QObject::connect(go, &QPushButton::clicked, go, [this, go, trade] {
            QPointer<QAbstractButton> b = go;
            _host->Run([this, b, trade] { return NpcTradeAsync(b, trade); });
        });
        Element::Add(card, go);
    } else {
        Element::Add(card, UiKit::Reason2(plan.Message));
    }
    Element::Add(result, card);
    if (auto *scroll = qobject_cast<ScrollView *>(Find(QStringLiteral("work-scroll")))) {
        QPointer<ScrollView> s = scroll;
        QPointer<QWidget> c = card;
        // The card was added just now and gets its final position only once the layout has run,
        // hence the delay. Either widget may be gone by then.
        ElementTimer::After(scroll, 60, [s, c] {
            if (s && c)
                s->ScrollTo(c);
        });
    }
}

QCoro::Task<void> MarketScreen::NpcTradeAsync(QPointer<QAbstractButton> button, NpcRequest request)
{
    const Guard alive { this, _host->Api() };
    const auto [panel, slot] = Begin(button);
    auto reply
        = co_await _host->Api()->NpcTradeAsync(_village->VillageId(), Slot32(slot), request, _host->Ct());
    if (!alive || !_work->StillOpen(panel, slot))
        co_return;
    _host->Toast(reply.Ok() ? QStringLiteral("تمّت المبادلة.") : FailureText::WarReason(reply));
    // The panel is reopened after a refusal too, which replaces the old plan. The village is read
    // again only after a success, and nothing here is touched after that last wait.
    _nav->OpenMarket(QStringLiteral("market-npc"), slot);
    if (reply.Ok())
        co_await _village->ReadVillageAsync();
}
