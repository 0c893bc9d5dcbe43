/*
 * Loads and draws the residence, embassy, hero's mansion and warriors' market panels inside the
 * work sheet. LoadAsync picks the request by panel key, waits for the reply and hands it to the
 * work sheet's Draw together with the matching Draw method, which fills the "work-list" widget
 * with cards. Buttons that give orders go through OnPress, which reads the village and slot at the
 * moment of the press and sends the call by way of WarOrderAsync. The input widgets are held by
 * QPointer, since a redraw may destroy them while a handler still refers to them.
 */
#include "village/ExpansionScreen.h"

#include "host/IScreenHost.h"
#include "host/PanelRegistry.h"

#include "ApiClient.h"
#include "host/VillageTables.h"
#include "kit/SocialSignIn.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/TextField.h"

#include <QAbstractButton>
#include <QPointer>
#include <QSlider>

#include <utility>
#include <vector>

namespace {

// The object name lets other code find the button, and the classes give it its look. It has no
// parent until the caller adds it to a card or list.
Button *ActionButton(const QString &name, const QString &text, const QString &classes)
{
    auto *button = new Button(text);
    button->setObjectName(name);
    Classes::Set(button, classes);
    return button;
}

} // namespace

// The one host pointer is stored as five narrower interfaces, so each use names the part of the
// host it depends on. None of them is owned; the host has to outlive the screen.
ExpansionScreen::ExpansionScreen(IScreenHost *host)
    : _host(host)
    , _work(host)
    , _sheets(host)
    , _village(host)
    , _nav(host)
{
}

// Looked up afresh for each draw rather than cached, because the sheet's widgets can be replaced.
// Null when there is no such widget, which each Draw method checks before it builds anything.
QWidget *ExpansionScreen::List() const
{
    return Element::Q(_host->Root(), QStringLiteral("work-list"));
}

// The panel key is taken by value because the coroutine still needs it after the wait, when a
// caller's string could be gone. A new panel needs a branch here as well as its key in Register.
QCoro::Task<void> ExpansionScreen::LoadAsync(QString panel, qint64 slot)
{
    ApiClient *api = _host->Api();
    if (!api)
        co_return;
    // Village, slot and cancellation token are read before the first wait, so the request belongs
    // to what was open when the load began, even if the user moves on.
    const qint64 village = _village->VillageId();
    const qint32 s = VillageTables::Slot32(slot);
    const std::stop_token ct = _host->Ct();
    // Tested after each reply and before any member is touched, since the screen or the api may
    // have gone during the wait.
    const Guard alive { this, api };
    if (panel == Panels::Residence) {
        // Draw receives the panel and slot the request was made for along with the reply, and the
        // layout itself is left to the callback. The other three branches follow the same pattern.
        const auto result = co_await api->ResidenceAsync(village, s, ct);
        if (alive)
            co_await _work->Draw(
                panel, slot, result, [this](const ResidenceResponse &r) { DrawResidence(r); });
    } else if (panel == Panels::Embassy) {
        const auto result = co_await api->EmbassyAsync(village, s, ct);
        if (alive)
            co_await _work->Draw(panel, slot, result, [this](const EmbassyResponse &e) { DrawEmbassy(e); });
    } else if (panel == Panels::Mansion) {
        const auto result = co_await api->MansionAsync(village, s, ct);
        if (alive)
            co_await _work->Draw(panel, slot, result, [this](const MansionResponse &m) { DrawMansion(m); });
    } else if (panel == Panels::Warriors) {
        const auto result = co_await api->WarriorsAsync(village, s, ct);
        if (alive)
            co_await _work->Draw(
                panel, slot, result, [this](const WarriorMarketResponse &w) { DrawWarriors(w); });
    }
}

// Wires a button to an order. The press builds a parameterless send function from the call, and
// WarOrderAsync gets that function together with the button and the text to show when it is done.
void ExpansionScreen::OnPress(QAbstractButton *button, Call call, const QString &done)
{
    IHostServices *host = _host;
    IWorkSheet *work = _work;
    IVillageContext *open = _village;
    // The handler captures this guarded pointer and plain interface pointers, not the screen
    // itself. The guard turns null if a redraw deletes the button.
    QPointer<QAbstractButton> pressed(button);
    QObject::connect(button, &QAbstractButton::clicked, this, [host, work, open, pressed, call, done] {
        ApiClient *api = host->Api();
        if (!api || !pressed)
            return;
        // Read at the press, not when the button was wired, and then fixed in send, so changing
        // village while the order is under way cannot redirect it.
        const qint64 village = open->VillageId();
        const qint32 slot = VillageTables::Slot32(work->WorkSlot());
        // Everything is captured by value, because send is called after this click handler has
        // returned.
        IWorkSheet::Order send
            = [call, api, village, slot, ct = host->Ct()] { return call(api, village, slot, ct); };
        host->Run([work, pressed, send, done]() -> QCoro::Task<void> {
            co_await work->WarOrderAsync(pressed, send, done, std::nullopt);
        });
    });
}

// ---- residence ----

void ExpansionScreen::DrawResidence(const ResidenceResponse &r)
{
    QWidget *list = List();
    if (!list)
        return;
    // Training under way goes into its own "work-running" container, not into the list. The null
    // last argument means the line carries no button, unlike the oasis line in DrawMansion, which
    // passes one.
    if (QWidget *running = Element::Q(_host->Root(), QStringLiteral("work-running")))
        for (const TrainingState &t : r.Training)
            Element::Add(
                running, _work->Running(UiKit::N(t.Count) + u' ' + t.Name, t.RemainingSeconds, nullptr));
    Element::Add(list,
        UiKit::Line(
            QStringLiteral("خانات التوسّع"), QString::number(r.Children) + u'/' + QString::number(r.Slots)));

    // One card per troop that can be trained here. The troop id is part of each object name, so
    // the slider and button of one card can be told from those of the next.
    for (const SettlerOptionState &o : r.Options) {
        const QString id = QString::number(o.TroopId);
        QWidget *card = UiKit::Card(QStringLiteral("settler-") + id, o.Name);
        Element::Add(card,
            UiKit::Note(QStringLiteral("في القرية ") + UiKit::N(o.Home) + QStringLiteral("  ·  لديك منه ")
                + UiKit::N(o.Used)));
        Element::Add(card, UiKit::CostRow(o.UnitCost));
        Element::Add(card, UiKit::Facts({ QStringLiteral("المدّة ") + UiKit::Duration(o.UnitSeconds) }));
        // With a maximum of 0 there is nothing to choose, so a reason takes the place of both the
        // slider and the button.
        if (o.Max < 1) {
            Element::Add(card, UiKit::Reason2(QStringLiteral("لا يمكن تدريب المزيد الآن.")));
        } else {
            // Guarded because the slider belongs to the card, while the order's lambda can outlive
            // that card.
            QPointer<QSlider> count = VillageTables::CountRow(
                card, QStringLiteral("settler-count-") + id, QStringLiteral("العدد"), o.Max, o.Max);
            auto *train = ActionButton(
                QStringLiteral("settler-train-") + id, QStringLiteral("تدريب"), QStringLiteral("primary"));
            Element::Add(card, train);
            OnPress(
                train,
                [count, troop = o.TroopId](ApiClient *api, qint64 village, qint32 slot,
                    std::stop_token ct) -> QCoro::Task<ApiOutcome> {
                    // The amount is read when the order is sent, so it is the slider's latest
                    // position. A destroyed slider counts as 0.
                    const qint64 n = count ? count->value() : 0;
                    co_return co_await api->TrainSettlersAsync(village, slot, troop, n, ct);
                },
                QStringLiteral("بدأ التدريب."));
        }
        Element::Add(list, card);
    }
    // An empty list has two explanations: with slots present there is no room for settlers at the
    // moment, and with none the text says that a slot opens at level 10.
    if (r.Options.isEmpty())
        Element::Add(list,
            UiKit::Empty(r.Slots != 0 ? QStringLiteral("لا مكان لمستوطنين أو زعيم الآن.")
                                      : QStringLiteral("تُفتح خانة توسّع عند المستوى 10.")));

    // The offer is tested first, so the plain note that this village is the capital appears only
    // when no change can be made.
    if (r.CanBeCapital) {
        QWidget *card = UiKit::Card(QStringLiteral("capital"), QStringLiteral("جعل هذه القرية العاصمة"));
        Element::Add(card,
            UiKit::Note(QStringLiteral(
                "تنزل مبانٍ في العاصمة الحاليّة فوق ما تسمح به القرى العاديّة. اكتب كلمة المرور للتأكيد.")));
        TextField *field = UiKit::Secret(QStringLiteral("capital-password"), QStringLiteral("كلمة المرور"));
        Element::Add(card, field);
        SocialSignIn::ConfirmBeside(card, field);
        auto *go
            = ActionButton(QStringLiteral("capital-go"), QStringLiteral("تأكيد"), QStringLiteral("primary"));
        Element::Add(card, go);
        // The field is captured, not its text, because at this point nothing has been typed yet.
        QPointer<TextField> password(field);
        OnPress(
            go,
            [password](
                ApiClient *api, qint64 village, qint32 slot, std::stop_token ct) -> QCoro::Task<ApiOutcome> {
                // Taken from the field only when the order goes out, so the screen keeps no copy
                // of the password in a member. If the field has gone, an empty string is sent.
                const QString typed = password ? password->Value() : QString();
                co_return co_await api->MakeCapitalAsync(village, slot, typed, ct);
            },
            QStringLiteral("صارت هذه القرية العاصمة."));
        Element::Add(list, card);
    } else if (r.IsCapital) {
        Element::Add(list, UiKit::Note(QStringLiteral("هذه القرية هي العاصمة.")));
    }

    QWidget *culture = UiKit::Card(QStringLiteral("culture"), QStringLiteral("نقاط الحضارة"));
    Element::Add(culture, UiKit::Line(QStringLiteral("هذه القرية في اليوم"), UiKit::N(r.CulturePerDay)));
    Element::Add(culture, UiKit::Line(QStringLiteral("كلّ قراك في اليوم"), UiKit::N(r.CultureTotalPerDay)));
    Element::Add(culture, UiKit::Line(QStringLiteral("المجموع"), UiKit::N(r.CultureTotal)));
    // The line gets the "ally" class once the total reaches the need: 2000 of 2000 is marked, 1999
    // of 2000 is not.
    Element::Add(culture,
        UiKit::Line(QStringLiteral("للقرية التالية"), UiKit::N(r.CultureNeeded),
            r.CultureTotal >= r.CultureNeeded ? std::make_optional(QStringLiteral("ally")) : std::nullopt));
    Element::Add(list, culture);
    // Loyalty of 60 or less is marked with "danger"; 61 is still drawn plain.
    Element::Add(list,
        UiKit::Line(QStringLiteral("الولاء"), UiKit::Percent(QString::number(r.Loyalty)),
            r.Loyalty < 61 ? std::make_optional(QStringLiteral("danger")) : std::nullopt));

    UiKit::Section(list, QStringLiteral("القرى التي أُسّست من هنا"), int(r.ChildVillages.size()));
    // A local copy lets the link handlers capture the interface pointer without capturing the
    // screen. The village id is copied too, since the response may be gone when a link is pressed.
    INavigation *nav = _nav;
    for (const ChildVillageState &v : r.ChildVillages)
        Element::Add(list,
            UiKit::Link(UiKit::CoordsInText(v.X, v.Y) + QStringLiteral("  ") + v.Founded, v.Name,
                [nav, cell = v.Id] { nav->OpenMap(std::nullopt, std::nullopt, cell); }));
}

// ---- embassy ----

void ExpansionScreen::DrawEmbassy(const EmbassyResponse &e)
{
    QWidget *list = List();
    if (!list)
        return;
    INavigation *nav = _nav;
    // Membership ends the drawing here, so founding and invitations are offered only to a player
    // without an alliance.
    if (e.AllianceId > 0) {
        Element::Add(list, UiKit::Link(QStringLiteral("التحالف"), e.AllianceName, [nav] {
            nav->OpenAlliance(std::nullopt);
        }));
        return;
    }
    if (e.CanFound) {
        QWidget *card = UiKit::Card(QStringLiteral("alliance-found"), QStringLiteral("بناء تحالف"));
        TextField *tagField
            = UiKit::Input(QStringLiteral("alliance-tag"), QStringLiteral("رمز (حتى 8 أحرف)"), QString());
        TextField *nameField
            = UiKit::Input(QStringLiteral("alliance-name"), QStringLiteral("الاسم (حتى 25 حرفًا)"), QString());
        nameField->SetMaxLength(25);
        Element::Add(card, tagField);
        Element::Add(card, nameField);
        auto *go
            = ActionButton(QStringLiteral("alliance-go"), QStringLiteral("تمام"), QStringLiteral("primary"));
        Element::Add(card, go);
        // Both fields are guarded, and their text is read in the order below, at sending time, for
        // the same reason as the password in DrawResidence.
        QPointer<TextField> tag(tagField), name(nameField);
        OnPress(
            go,
            [tag, name](
                ApiClient *api, qint64 village, qint32 slot, std::stop_token ct) -> QCoro::Task<ApiOutcome> {
                const QString t = tag ? tag->Value() : QString();
                const QString n = name ? name->Value() : QString();
                co_return co_await api->FoundAllianceAsync(village, slot, t, n, ct);
            },
            QStringLiteral("أُسّس التحالف."));
        Element::Add(list, card);
    } else {
        Element::Add(list, UiKit::Note(QStringLiteral("بناء تحالف يحتاج سفارة من المستوى 3.")));
    }

    // Drawn even without invitations, so the section then shows its heading with a count of 0.
    UiKit::Section(list, QStringLiteral("الإنضمام الى التحالف"), int(e.Invites.size()));
    for (const AllianceInviteState &invite : e.Invites) {
        const QString id = QString::number(invite.AllianceId);
        QWidget *card = UiKit::Card(QStringLiteral("invite-") + id, invite.Name);
        auto *accept = ActionButton(
            QStringLiteral("invite-accept-") + id, QStringLiteral("قبول"), QStringLiteral("primary"));
        auto *decline = ActionButton(QStringLiteral("invite-decline-") + id, QStringLiteral("رفض الدعوة"),
            QStringLiteral("line-action"));
        Element::Add(card, accept);
        Element::Add(card, decline);
        // Copied out of the loop's reference, because both order lambdas run long after the
        // response has been released.
        const qint64 alliance = invite.AllianceId;
        OnPress(
            accept,
            [alliance](
                ApiClient *api, qint64 village, qint32 slot, std::stop_token ct) -> QCoro::Task<ApiOutcome> {
                co_return co_await api->AcceptInviteAsync(village, slot, alliance, ct);
            },
            QStringLiteral("انضممت إلى التحالف."));
        OnPress(
            decline,
            [alliance](
                ApiClient *api, qint64 village, qint32 slot, std::stop_token ct) -> QCoro::Task<ApiOutcome> {
                co_return co_await api->DeclineInviteAsync(village, slot, alliance, ct);
            },
            QStringLiteral("رُفضت الدعوة."));
        Element::Add(list, card);
    }
}

// ---- hero's mansion ----

void ExpansionScreen::DrawMansion(const MansionResponse &m)
{
    QWidget *list = List();
    if (!list)
        return;
    ISheetScreens *sheets = _sheets;
    // The hero is optional. With one, the title holds the name and level; without one, it is just
    // the general word, and the rest of the card stays the same.
    QWidget *hero = UiKit::Card(QStringLiteral("mansion-hero"),
        m.Hero ? m.Hero->Name + QStringLiteral("  ·  المستوى ") + QString::number(m.Hero->Level)
               : QStringLiteral("البطل"));
    Element::Add(hero,
        UiKit::Note(QStringLiteral("قصر الأبطال يضمّ الواحات إلى القرية: مكان جديد في المستويات 10 و15 و20، "
                                   "وتظهر المغامرات حوله. والبطل نفسه في شاشته.")));
    auto *open = ActionButton(
        QStringLiteral("mansion-open-hero"), QStringLiteral("شاشة البطل"), QStringLiteral("primary"));
    // Opening the hero screen sends no order, so this is a plain connection that skips OnPress and
    // its village and slot.
    QObject::connect(
        open, &QAbstractButton::clicked, this, [sheets] { sheets->OpenHero(QStringLiteral("attributes")); });
    Element::Add(hero, open);
    Element::Add(list, hero);

    // Serves both as the first number in the heading, as in 2 of 3, and as the section's count, so
    // the two cannot differ.
    const int held = int(m.Oases.size());
    UiKit::Section(list,
        QStringLiteral("الواحات  (") + QString::number(held) + QStringLiteral(" من ")
            + QString::number(m.MaxOases) + u')',
        held);
    for (const HeldOasisState &o : m.Oases) {
        const QString id = QString::number(o.Id);
        QWidget *card
            = UiKit::Card(QStringLiteral("oasis-") + id, QStringLiteral("واحة ") + UiKit::Coords(o.X, o.Y));
        // A direction set explicitly on the title no longer follows the parent's, so the line with
        // the coordinates runs left to right whatever the card around it does.
        if (QWidget *title = Element::QClass(card, QStringLiteral("option-name")))
            title->setLayoutDirection(Qt::LeftToRight);
        Element::Add(card, UiKit::Line(QStringLiteral("الولاء"), UiKit::Percent(QString::number(o.Loyalty))));
        Element::Add(card,
            UiKit::Note(UiKit::AmountsInText(
                QStringList(o.Bonus.begin(), o.Bonus.end()).join(QStringLiteral("  ·  ")))));
        // A task id above 0 means the oasis is already being given up. The card then offers to
        // cancel that instead of offering to leave a second time.
        if (o.LeavingTaskId <= 0) {
            auto *leave = ActionButton(QStringLiteral("oasis-leave-") + id, QStringLiteral("ترك الواحة"),
                QStringLiteral("line-action"));
            Element::Add(card, leave);
            OnPress(
                leave,
                [oasis = o.Id](ApiClient *api, qint64 village, qint32 slot,
                    std::stop_token ct) -> QCoro::Task<ApiOutcome> {
                    co_return co_await api->LeaveOasisAsync(village, slot, oasis, ct);
                },
                QStringLiteral("تُترك الواحة."));
        } else {
            auto *stay = ActionButton(QStringLiteral("oasis-stay-") + id, QStringLiteral("إلغاء الترك"),
                QStringLiteral("line-action"));
            // The button is handed to the running line, which shows it beside the countdown, so it
            // is not added to the card separately.
            Element::Add(card, _work->Running(QStringLiteral("تُترك بعد"), o.LeavingSeconds, stay));
            OnPress(
                stay,
                [task = o.LeavingTaskId](ApiClient *api, qint64 village, qint32 slot,
                    std::stop_token ct) -> QCoro::Task<ApiOutcome> {
                    co_return co_await api->StayInOasisAsync(village, slot, task, ct);
                },
                QStringLiteral("بقيت الواحة."));
        }
        Element::Add(list, card);
    }
}

// ---- warriors' market ----

void ExpansionScreen::DrawWarriors(const WarriorMarketResponse &w)
{
    QWidget *list = List();
    if (!list)
        return;
    // A closed market shows only the reason; the gold, the arrival time and the troop cards are
    // all left out.
    if (!w.Open) {
        Element::Add(
            list, UiKit::Reason2(QStringLiteral("لايمكنك استخدام سوق المحاربين وسكانك أقل من 200 ساكن")));
        return;
    }
    Element::Add(list, UiKit::Line(QStringLiteral("الذهب"), UiKit::N(w.Gold)));
    Element::Add(list,
        UiKit::Note(QStringLiteral("يصل الجنود بعد ") + QString::number(w.Hours) + QStringLiteral(" ساعة.")));
    // Pairs each troop id with its slider, so a single button can order all kinds at once. The
    // sliders are guarded because the cards own them.
    std::vector<std::pair<qint32, QPointer<QSlider>>> counts;
    for (const MercenaryState &k : w.Kinds) {
        const QString id = QString::number(k.TroopId);
        QWidget *card = UiKit::Card(QStringLiteral("mercenary-") + id, k.Name);
        Element::Add(card,
            UiKit::Note(QStringLiteral("المتوفر ") + UiKit::N(k.Home) + QStringLiteral("  ·  ")
                + QString::number(k.Gold) + QStringLiteral(" ذهب للواحد")));
        counts.emplace_back(k.TroopId,
            VillageTables::CountRow(
                card, QStringLiteral("mercenary-count-") + id, QStringLiteral("العدد"), k.Max, 0));
        Element::Add(list, card);
    }
    // The hire button is added after this return, so a market with nothing on offer never shows
    // it.
    if (w.Kinds.isEmpty()) {
        Element::Add(list, UiKit::Empty(QStringLiteral("لا يوجد قوات حاليا للتدريب")));
        return;
    }
    auto *hire = ActionButton(
        QStringLiteral("mercenary-hire"), QStringLiteral("تدريب"), QStringLiteral("gold-button"));
    Element::Add(list, hire);
    // The vector is copied into the lambda because the local one ends with this method.
    OnPress(
        hire,
        [counts](ApiClient *api, qint64 village, qint32 slot, std::stop_token ct) -> QCoro::Task<ApiOutcome> {
            HireRequest request;
            // Only sliders above zero become picks: settings of 5, 0 and 3 give two entries. With
            // all at zero the request goes out with no troops in it.
            for (const auto &[troop, slider] : counts)
                if (slider && slider->value() > 0)
                    request.Troops.append(TroopPick { troop, slider->value() });
            co_return co_await api->HireAsync(village, slot, request, ct);
        },
        QStringLiteral("الجنود في الطريق إليك."));
}

// One loader serves all four keys, and LoadAsync tells them apart by the key it receives.
// Registering a further key alone draws nothing, since LoadAsync ignores keys it has no branch
// for.
void ExpansionScreen::Register(PanelRegistry &panels)
{
    panels.Add({ Panels::Residence, Panels::Embassy, Panels::Mansion, Panels::Warriors },
        PanelRegistry::LoadOf<ExpansionScreen>());
}
