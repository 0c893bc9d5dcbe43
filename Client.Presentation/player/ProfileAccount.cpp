// The account sections of the settings page: sitters and sitting, vacation and evasion, and
// starting over. Their orders go through SettingAsync; entering a sat account and starting over
// hand the game to the shell again.
#include "kit/FailureText.h"
#include "player/ProfileScreen.h"

#include "ApiClient.h"
#include "Clock.h"
#include "host/IScreenHost.h"
#include "host/VillageTables.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/Toggle.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <memory>

namespace {

const QString Wait = QStringLiteral("لحظة…");

Button *Action(const QString &name, const QString &text, const QString &classes)
{
    auto *button = new Button(text);
    button->setObjectName(name);
    Classes::Set(button, classes);
    return button;
}

// The "لحظة…" note a section's card shows until its read answers.
void DropWaitNote(QWidget *card)
{
    // Goes by the class of a note, not by its text. The fillers therefore call it before they add
    // notes of their own, which could otherwise be taken for the waiting one.
    if (QWidget *note = Element::QClass(card, QStringLiteral("option-desc")))
        Element::Remove(note);
}

QWidget *Condition(const QString &text, bool met)
{
    return met
        ? UiKit::Line(QStringLiteral("✓ ") + text, QStringLiteral("متحقّق"))
        : UiKit::Line(QStringLiteral("✗ ") + text, QStringLiteral("غير متحقّق"), QStringLiteral("danger"));
}

qint64 NowSeconds()
{
    return Time().RealtimeMs() / 1000;
}

// A success without its token pair cannot be adopted: it reads as a failed reply.
ApiOutcome NoTokens()
{
    // The status is 200 because the server did answer with success. SitAsync passes this on so
    // that FailureText has a failure to put into words.
    return ApiOutcome::Failed(ApiFailure::Server, QString(), 200, QString(), 0);
}

} // namespace

// Character i of flags stands for SitterRights[i], and '1' means granted: "101" names the first
// and the third right. Places missing from a short string count as not granted, and characters
// beyond the list are ignored. The handler of the add button in DrawAgents writes the same form.
QString ProfileScreen::RightsText(const QString &flags)
{
    QStringList granted;
    for (int i = 0; i < SitterRights.size(); ++i)
        if (i < flags.size() && flags[i] == QLatin1Char('1'))
            granted << SitterRights[i];
    return granted.isEmpty() ? QStringLiteral("بلا صلاحيّات إضافيّة") : granted.join(QStringLiteral("، "));
}

// Takes Unix seconds and shows them in the device's time zone. The C locale keeps the digits and
// separators the same whatever language the device uses.
QString ProfileScreen::When(qint64 unix)
{
    return QLocale::c().toString(
        QDateTime::fromSecsSinceEpoch(unix).toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm"));
}

void ProfileScreen::DrawAccount(QWidget *list, const ProfileSettingsResponse &s)
{
    // The agents are drawn from the settings already in hand. The other two sections put up cards
    // with a waiting note, which their own reads fill later, so a slow reply cannot change the
    // order of the cards.
    DrawAgents(list, s);
    DrawAway(list);
    DrawRespawn(list);
}

// ---- sitters and sitting ----

void ProfileScreen::DrawAgents(QWidget *list, const ProfileSettingsResponse &s)
{
    QWidget *card = UiKit::Card(QStringLiteral("settings-sitters"), QStringLiteral("الوكلاء"));
    Element::Add(card,
        UiKit::Note(
            QStringLiteral("وكيلان على الأكثر من تحالفك أو حلفائه، يدير كلّ منهما حسابك في غيابك بما تمنحه من "
                           "صلاحيّات. كلّ يوم يدخل فيه وكيل يُحسب من أيّام غيابك.")));
    for (const auto &agent : s.MyAgents) {
        Element::Add(card, UiKit::Line(agent.Name, RightsText(agent.Actions)));
        auto *remove = Action(QStringLiteral("sitter-remove-") + QString::number(agent.Id),
            QStringLiteral("إزالة ") + agent.Name, QStringLiteral("line-action"));
        // Copied out of the loop's reference, because the press comes long after s may have gone.
        const qint64 id = agent.Id;
        QObject::connect(remove, &QPushButton::clicked, this, [this, remove, id] {
            // Setting gets the pressed button, the order to send and the text for success. The
            // lambda is a coroutine itself, so its captures live in the closure and not in the
            // coroutine's frame: the closure has to be kept alive until the task ends. The same
            // holds for the other orders given to Setting.
            Setting(
                remove,
                [api = _host->Api(), ct = _host->Ct(), id]() -> QCoro::Task<ApiOutcome> {
                    // The flag tells the two directions apart: true removes an agent of this
                    // player's account, while the sitting card passes false to give up acting for
                    // someone else.
                    co_return co_await api->RemoveAgentAsync(id, true, ct);
                },
                QStringLiteral("أُزيل الوكيل."));
        });
        Element::Add(card, remove);
    }
    // Two agents are the limit, so the form is built with none or one and left out with two.
    if (s.MyAgents.size() <= 1) {
        // The handler below keeps the field and the toggles as QPointers: a vanished field reads
        // as an empty name and a vanished toggle as a right not granted.
        QPointer<TextField> name
            = UiKit::Input(QStringLiteral("sitter-name"), QStringLiteral("اسم الوكيل"), QString());
        name->SetMaxLength(40);
        Element::Add(card, name);
        QList<QPointer<Toggle>> rights;
        for (int i = 0; i < SitterRights.size(); ++i) {
            auto *toggle = new Toggle(SitterRights[i]);
            toggle->setObjectName(QStringLiteral("sitter-right-") + QString::number(i));
            Classes::Set(toggle, QStringLiteral("war-toggle"));
            rights << toggle;
            Element::Add(card, toggle);
        }
        auto *add = Action(
            QStringLiteral("sitter-add"), QStringLiteral("إضافة وكيل"), QStringLiteral("line-action"));
        QObject::connect(add, &QPushButton::clicked, this, [this, add, name, rights] {
            AgentAddRequest request;
            request.Name = name ? name->Value().trimmed() : QString();
            QString actions;
            // Writes one character per right in the order of SitterRights, the form that
            // RightsText reads. Toggles set to on, off, on give "101".
            for (const auto &toggle : rights)
                actions += toggle && toggle->On() ? QLatin1Char('1') : QLatin1Char('0');
            request.Actions = actions;
            // The request was filled at the press and is copied into the order, so typing on while
            // it is being sent does not alter it.
            Setting(
                add,
                [api = _host->Api(), ct = _host->Ct(), request]() -> QCoro::Task<ApiOutcome> {
                    co_return co_await api->AddAgentAsync(request, ct);
                },
                QStringLiteral("أُضيف الوكيل."));
        });
        Element::Add(card, add);
    }
    Element::Add(list, card);

    // A player who acts for nobody gets no second card, and then the sitting read is not sent
    // either.
    if (s.AgentFor.isEmpty())
        return;
    QWidget *sitting = UiKit::Card(QStringLiteral("settings-sitting"), QStringLiteral("أنا وكيل عن"));
    for (const auto &owner : s.AgentFor) {
        Element::Add(sitting, UiKit::Line(owner.Name, RightsText(owner.Actions)));
        auto *stop = Action(QStringLiteral("sitting-stop-") + QString::number(owner.Id),
            QStringLiteral("التخلّي عن وكالة ") + owner.Name, QStringLiteral("line-action"));
        const qint64 id = owner.Id;
        QObject::connect(stop, &QPushButton::clicked, this, [this, stop, id] {
            Setting(
                stop,
                [api = _host->Api(), ct = _host->Ct(), id]() -> QCoro::Task<ApiOutcome> {
                    // Here the id is the owner's, not an agent's, hence false.
                    co_return co_await api->RemoveAgentAsync(id, false, ct);
                },
                QStringLiteral("تخلّيت عن الوكالة."));
        });
        Element::Add(sitting, stop);
    }
    Element::Add(list, sitting);
    // The coroutine gets the card as a weak pointer and the name of the panel open at this moment.
    // Both are compared again after the reply, because the page may have been redrawn or left by
    // then.
    QPointer<QWidget> target(sitting);
    _host->Run([this, target, panel = _work->WorkPanel()] { return ReadSittingAsync(target, panel); });
}

QCoro::Task<void> ProfileScreen::ReadSittingAsync(QPointer<QWidget> card, QString panel)
{
    // This guard is asked first after the await, since the tests that follow it read _work, a
    // member of this screen. A failed read adds nothing and shows no error: the card already lists
    // the owners and their rights.
    const Guard alive { this };
    const auto result = co_await _host->Api()->SittingAsync(_host->Ct());
    // A late reply for a redrawn page goes nowhere: its card is gone.
    if (!alive || !_work->StillOpen(panel, 0) || !card || !Element::Attached(card) || !result.Ok())
        co_return;
    // value_or returns a temporary. Reading its member directly in the loop's head keeps the whole
    // object alive until the loop ends, so keep it that way if this expression is reworked.
    for (const auto &avatar : result.Value().value_or(SittingResponse {}).Avatars) {
        // An allowance of 3 days or fewer is marked as danger; 4 is shown plain.
        Element::Add(card,
            UiKit::Line(QStringLiteral("أيّام الغياب الباقية لـ") + avatar.Name, UiKit::N(avatar.Allowance),
                avatar.Allowance <= 3 ? std::optional<QString>(QStringLiteral("danger")) : std::nullopt));
        // The server's CanSit alone decides here: a note takes the place of the enter button, and
        // the loop goes on with the next account.
        if (!avatar.CanSit) {
            Element::Add(card,
                UiKit::Note(QStringLiteral("لا تدخل حساب ") + avatar.Name
                    + QStringLiteral(" الآن: يلزم أن تكونا في تحالف واحد أو حلفاء، وأن تبقى له أيّام غياب.")));
            continue;
        }
        auto *enter = Action(QStringLiteral("sitting-enter-") + QString::number(avatar.PlayerId),
            QStringLiteral("الدخول إلى حساب ") + avatar.Name, QStringLiteral("primary"));
        const qint64 owner = avatar.PlayerId;
        QObject::connect(enter, &QPushButton::clicked, this, [this, enter, owner] {
            // SitAsync may still be waiting when a redraw destroys the button, so it gets a weak
            // pointer and tests it before each use.
            QPointer<QAbstractButton> pressed(enter);
            _host->Run([this, pressed, owner] { return SitAsync(pressed, owner); });
        });
        Element::Add(card, enter);
    }
}

// Whatever is open by then; the shell replaces the village screen at the end.
QCoro::Task<void> ProfileScreen::SitAsync(QPointer<QAbstractButton> button, qint64 owner)
{
    // Disabled before the request goes out, so that a second press cannot send another. Only the
    // failure path enables it again, as success leaves this screen.
    if (button)
        button->setEnabled(false);
    const Guard alive { this };
    ApiClient *api = _host->Api();
    const std::stop_token ct = _host->Ct();
    const auto result = co_await api->SitAsync(owner, ct);
    if (!alive)
        co_return;
    // An Ok reply is not enough: without a value or with an empty access token there is no session
    // to switch to, and the current one must stay in use.
    if (!result.Ok() || !result.Value() || result.Value()->AccessToken.isEmpty()) {
        if (button && Element::Attached(button))
            button->setEnabled(true);
        // An Ok reply only gets here for want of tokens, so NoTokens stands in for it; otherwise
        // the reply's own failure is worded.
        _host->Toast(FailureText::WarReason(result.Ok() ? NoTokens() : ApiOutcome(result)));
        co_return;
    }
    // The owner's session has to be adopted before Reenter, so that the shell starts again with
    // the owner's account and not with the player's.
    co_await api->UseSessionAsync(*result.Value(), ct);
    // This await can outlast the screen as well, so the guard is asked once more before _host is
    // read.
    if (!alive)
        co_return;
    _host->Reenter();
}

// ---- vacation and evasion ----

void ProfileScreen::DrawAway(QWidget *list)
{
    QWidget *vacation = UiKit::Card(QStringLiteral("settings-vacation"), QStringLiteral("وضع الإجازة"));
    Element::Add(vacation, UiKit::Note(Wait));
    Element::Add(list, vacation);
    QWidget *evasion
        = UiKit::Card(QStringLiteral("settings-evasion"), QStringLiteral("تفادي القوّات في العاصمة"));
    Element::Add(evasion, UiKit::Note(Wait));
    Element::Add(list, evasion);
    // One coroutine fills both cards, so both go to it as weak pointers along with the panel's
    // name.
    QPointer<QWidget> v(vacation), e(evasion);
    _host->Run([this, v, e, panel = _work->WorkPanel()] { return ReadAwayAsync(v, e, panel); });
}

QCoro::Task<void> ProfileScreen::ReadAwayAsync(
    QPointer<QWidget> vacation, QPointer<QWidget> evasion, QString panel)
{
    const Guard alive { this };
    ApiClient *api = _host->Api();
    const std::stop_token ct = _host->Ct();
    // The two reads run one after the other, and nothing is drawn until both have answered. In
    // between only the guard is asked, as the cards are not touched before the second reply.
    const auto away = co_await api->VacationAsync(ct);
    if (!alive)
        co_return;
    // Sent even if the vacation read failed. Each result goes to its own filler, so a failure in
    // one section leaves the other usable. If either card is gone by then, neither is filled.
    const auto evade = co_await api->EvasionAsync(ct);
    if (!alive || !_work->StillOpen(panel, 0) || !vacation || !evasion || !Element::Attached(vacation)
        || !Element::Attached(evasion))
        co_return;
    FillVacation(vacation, away);
    FillEvasion(evasion, evade);
}

// Ends in one of three ways: a note with the failure, the dates and the early end for a player who
// is away, or the rules and the form for starting a vacation.
void ProfileScreen::FillVacation(QWidget *card, const ApiResult<VacationResponse> &result)
{
    DropWaitNote(card);
    if (!result.Ok()) {
        Element::Add(card, UiKit::Note(FailureText::WarReason(result)));
        return;
    }
    const VacationResponse v = result.Value().value_or(VacationResponse {});
    const qint64 now = NowSeconds();
    if (v.Away) {
        Element::Add(card, UiKit::Line(QStringLiteral("بدأت"), When(v.From)));
        Element::Add(card, UiKit::Line(QStringLiteral("تنتهي"), When(v.Until)));
        // Until AbortFrom the card only tells when and at what price the vacation can be ended;
        // the button is drawn from that second on. The choice is made once per drawing, and no
        // timer here renews it.
        if (now < v.AbortFrom) {
            Element::Add(card,
                UiKit::Note(QStringLiteral("تُنهى الإجازة مبكّرًا بعد ") + When(v.AbortFrom)
                    + QStringLiteral("، بـ") + UiKit::N(v.AbortGold)
                    + QStringLiteral(" ذهب، وتعود إليك أيّامها الكاملة الباقية.")));
            return;
        }
        auto *abort = Action(QStringLiteral("vacation-abort"),
            QStringLiteral("إنهاء الإجازة الآن (") + UiKit::N(v.AbortGold) + QStringLiteral(" ذهب)"),
            QStringLiteral("line-action"));
        QObject::connect(abort, &QPushButton::clicked, this, [this, abort] {
            Setting(
                abort,
                [api = _host->Api(), ct = _host->Ct()]() -> QCoro::Task<ApiOutcome> {
                    // Plain reduces the reply to the bare ApiOutcome that the order must return to
                    // Setting.
                    co_return ApiOutcome::Plain(co_await api->AbortVacationAsync(ct));
                },
                QStringLiteral("انتهت الإجازة."));
        });
        Element::Add(card, abort);
        return;
    }

    Element::Add(card,
        UiKit::Note(
            QStringLiteral("أثناء الإجازة لا تصل إليك القوّات ولا الموارد ولا تُرسل أنت شيئًا، ولا تبني ولا "
                           "تدرّب ولا تبحث ولا تتاجر ولا تتبرّع لمكافآت التحالف. لا تُغيَّر المدّة بعد البدء.")));
    Element::Add(card,
        UiKit::Line(QStringLiteral("الأيّام الباقية في هذا العالم"), UiKit::N(v.DaysLeft),
            v.DaysLeft <= 0 ? std::optional<QString>(QStringLiteral("danger")) : std::nullopt));
    // One unmet condition blocks the start, yet the loop runs to the end so that the player sees
    // the state of each.
    bool met = true;
    for (const auto &condition : v.Conditions) {
        Element::Add(card, Condition(condition.Text, condition.Met));
        met = met && condition.Met;
    }
    if (v.NextFrom > now)
        Element::Add(card,
            UiKit::Note(QStringLiteral("لا تبدأ إجازة جديدة قبل ") + When(v.NextFrom) + QStringLiteral(".")));
    // The upper limit is the smaller of the two: MaxDays 14 and DaysLeft 5 give 5. With MinDays 3
    // the player may then choose 3 to 5; with MinDays 7 no number fits, and possible is false.
    const qint64 most = std::min(v.MaxDays, v.DaysLeft);
    const bool possible = most >= v.MinDays && v.NextFrom <= now && met;
    // The caption never shows an upper limit below the lower one: for a minimum of 7 and only 5
    // days left it reads 7 to 7, while the field is disabled. The field starts with the minimum.
    QPointer<TextField> days = UiKit::Input(QStringLiteral("vacation-days"),
        QStringLiteral("عدد الأيّام (") + UiKit::N(v.MinDays) + QStringLiteral(" إلى ")
            + UiKit::N(std::max(v.MinDays, most)) + QStringLiteral(")"),
        UiKit::N(v.MinDays));
    days->SetMaxLength(3);
    days->setEnabled(possible);
    Element::Add(card, days);
    auto *start = Action(
        QStringLiteral("vacation-start"), QStringLiteral("ابدأ الإجازة الآن"), QStringLiteral("line-action"));
    // When no start is possible, the field and the button stay visible but disabled, next to the
    // conditions that explain why.
    start->setEnabled(possible);
    // The number the armed button names; a different one arms it again.
    auto armed = std::make_shared<std::optional<qint64>>();
    const qint64 least = v.MinDays;
    QObject::connect(start, &QPushButton::clicked, this, [this, start, days, armed, least, most] {
        // A vanished field or text that is no number reads as 0, which the range test turns down
        // as long as the minimum is above 0.
        const qint64 n = days ? UiKit::Number(days->Value()).value_or(0) : 0;
        // Tested before arming, so the button's caption never names a number outside the limits.
        if (n < least || n > most) {
            _host->Toast(QStringLiteral("اختر بين ") + UiKit::N(least) + QStringLiteral(" و") + UiKit::N(most)
                + QStringLiteral(" يومًا."));
            return;
        }
        // With 5 in the field the first press arms and changes the caption, and the second sends.
        // If 6 is typed in between, the second press finds 5 armed, arms 6 instead, and a third is
        // needed. What is sent is thus the number last named on the button.
        if (*armed != n) {
            *armed = n;
            start->SetCaption(
                QStringLiteral("اضغط مرّة أخرى: إجازة ") + UiKit::N(n) + QStringLiteral(" يومًا لا تُغيَّر"));
            return;
        }
        Setting(
            start,
            [api = _host->Api(), ct = _host->Ct(), n]() -> QCoro::Task<ApiOutcome> {
                co_return ApiOutcome::Plain(co_await api->StartVacationAsync(n, ct));
            },
            QStringLiteral("بدأت الإجازة."));
    });
    Element::Add(card, start);
}

void ProfileScreen::FillEvasion(QWidget *card, const ApiResult<EvasionState> &result)
{
    DropWaitNote(card);
    // Added before the result is tested, unlike the vacation rules, so the explanation also stands
    // above a failure note.
    Element::Add(card,
        UiKit::Note(
            QStringLiteral("من مزايا نادي الذهب: إذا وصل هجوم إلى عاصمتك خرجت قوّاتها لحظة وصوله فلا تقاتل، "
                           "ثمّ عادت. تتفادى قوّات العاصمة نفسها وحدها، لا المساندة ولا البطل.")));
    if (!result.Ok()) {
        Element::Add(card, UiKit::Note(FailureText::WarReason(result)));
        return;
    }
    // A successful reply without a value is drawn from a default EvasionState.
    const bool on = result.Value().value_or(EvasionState {}).On;
    Element::Add(card,
        on ? UiKit::Line(QStringLiteral("الحال"), QStringLiteral("مفعَّل"))
           : UiKit::Line(QStringLiteral("الحال"), QStringLiteral("معطَّل"), QStringLiteral("muted")));
    auto *toggle = Action(QStringLiteral("evasion-toggle"),
        on ? QStringLiteral("إيقاف التفادي") : QStringLiteral("تفعيل التفادي"),
        QStringLiteral("line-action"));
    QObject::connect(toggle, &QPushButton::clicked, this, [this, toggle, on] {
        Setting(
            toggle,
            [api = _host->Api(), ct = _host->Ct(), on]() -> QCoro::Task<ApiOutcome> {
                // Sends the opposite of the state this card was drawn with. The text for success
                // follows the same captured value, so a card drawn as on sends false and reports
                // that evasion was turned off.
                co_return co_await api->SetEvasionAsync(!on, ct);
            },
            on ? QStringLiteral("أُوقف التفادي.") : QStringLiteral("فُعِّل التفادي."));
    });
    Element::Add(card, toggle);
}

// ---- starting over ----

void ProfileScreen::DrawRespawn(QWidget *list)
{
    QWidget *card = UiKit::Card(QStringLiteral("settings-respawn"), QStringLiteral("البدء من جديد"));
    Element::Add(card, UiKit::Note(Wait));
    Element::Add(list, card);
    // Handed over weakly, as the card may be redrawn before the two replies are in.
    QPointer<QWidget> target(card);
    _host->Run([this, target, panel = _work->WorkPanel()] { return ReadRespawnAsync(target, panel); });
}

QCoro::Task<void> ProfileScreen::ReadRespawnAsync(QPointer<QWidget> card, QString panel)
{
    const Guard alive { this };
    ApiClient *api = _host->Api();
    const std::stop_token ct = _host->Ct();
    const auto options = co_await api->RespawnOptionsAsync(ct);
    if (!alive)
        co_return;
    // Supplies the tribes and quarters for the pickers below. It is sent whatever the first reply
    // was, and the two results are judged together afterwards.
    const auto registration = co_await api->RegistrationOptionsAsync(ct);
    if (!alive || !_work->StillOpen(panel, 0) || !card || !Element::Attached(card))
        co_return;
    DropWaitNote(card);
    // Has to stand before the general failure test, which would leave an error note on a card that
    // is meant to disappear.
    if (!options.Ok() && options.Status() == 404) {
        // Starting over is not offered to this player.
        Element::Remove(card);
        co_return;
    }
    // Either failure ends the section, since the form needs both replies. If both failed, the note
    // words the one about starting over.
    if (!options.Ok() || !registration.Ok()) {
        Element::Add(card,
            UiKit::Note(
                FailureText::WarReason(!options.Ok() ? ApiOutcome(options) : ApiOutcome(registration))));
        co_return;
    }
    const RespawnResponse o = options.Value().value_or(RespawnResponse {});
    const RegistrationOptionsResponse r = registration.Value().value_or(RegistrationOptionsResponse {});
    Element::Add(card,
        UiKit::Note(QStringLiteral(
            "تترك حسابك هذا وتبدأ بحساب جديد في مكان جديد، ويذهب معك ذهبك ونادي الذهب وبلس. لا "
            "رجعة إلى الحساب القديم.")));
    bool met = true;
    for (const auto &condition : o.Conditions) {
        Element::Add(card, Condition(condition.Text, condition.Met));
        met = met && condition.Met;
    }
    // With a condition unmet the form is not built at all, whereas the vacation card shows its
    // form disabled.
    if (!met)
        co_return;

    struct Choice {
        // 0 stands for no tribe chosen; the handler of the button below refuses to go on while it
        // is still 0.
        qint32 tribe = 0;
        qint32 quarter = 0;
    };
    // Shared between the callbacks of both pickers and the button's handler. They run after this
    // coroutine has ended, when its own locals no longer exist.
    auto chosen = std::make_shared<Choice>();
    // Set by hand to match the button that the quarter picker shows as selected, because Picker
    // does not report its starting choice. With no quarters it stays 0.
    chosen->quarter = r.Quarters.isEmpty() ? 0 : r.Quarters.first().Id;
    QList<QPair<qint64, QString>> tribes, quarters;
    for (const auto &t : r.Tribes)
        tribes.append({ t.Id, t.Name });
    for (const auto &q : r.Quarters)
        quarters.append({ q.Id, q.Name });
    // The -1 is there to match no tribe, so none starts out selected and the player has to choose
    // one.
    Element::Add(card,
        Picker(QStringLiteral("respawn-tribe"), QStringLiteral("القبيلة"), tribes, -1,
            [chosen](qint64 id) { chosen->tribe = qint32(id); }));
    Element::Add(card,
        Picker(QStringLiteral("respawn-quarter"), QStringLiteral("الربع"), quarters, chosen->quarter,
            [chosen](qint64 id) { chosen->quarter = qint32(id); }));
    QPointer<TextField> name = UiKit::Input(
        QStringLiteral("respawn-name"), QStringLiteral("اسم الحساب الجديد (اسمك نفسه مسموح)"), QString());
    name->SetMaxLength(40);
    Element::Add(card, name);
    QPointer<TextField> confirm = UiKit::Input(QStringLiteral("respawn-confirm"),
        QStringLiteral("اكتب ") + o.ConfirmWord + QStringLiteral(" للتأكيد"), QString());
    confirm->SetMaxLength(20);
    Element::Add(card, confirm);
    auto *go
        = Action(QStringLiteral("respawn-go"), QStringLiteral("ابدأ من جديد"), QStringLiteral("line-action"));
    QObject::connect(go, &QPushButton::clicked, this, [this, go, chosen, name, confirm] {
        // Checked here, before anything is sent; this press leaves the button enabled and the
        // typed texts in place.
        if (chosen->tribe == 0) {
            _host->Toast(QStringLiteral("اختر القبيلة أوّلًا."));
            return;
        }
        RespawnRequest request;
        // The confirming word goes out exactly as typed and is not compared here with ConfirmWord,
        // while the name is trimmed. A refusal comes back through the failure path of
        // RespawnGoAsync.
        request.Confirm = confirm ? confirm->Value() : QString();
        request.Name = name ? name->Value().trimmed() : QString();
        request.TribeId = chosen->tribe;
        request.QuarterId = chosen->quarter;
        // Weak for the same reason as in SitAsync: the request may outlast the button.
        QPointer<QAbstractButton> pressed(go);
        _host->Run([this, pressed, request] { return RespawnGoAsync(pressed, request); });
    });
    Element::Add(card, go);
}

// Builds a title above a row of buttons, marks the one whose id equals picked, and calls pick with
// the id of each button pressed. It does not call pick for the starting choice, so the caller has
// to store that value itself. An id that matches no choice leaves the row unmarked.
QWidget *ProfileScreen::Picker(const QString &name, const QString &title,
    const QList<QPair<qint64, QString>> &choices, qint64 picked, std::function<void(qint64)> pick)
{
    auto *picker = Box::Column();
    picker->setObjectName(name);
    auto *label = new Label(title);
    Classes::Set(label, QStringLiteral("profile-field-name"));
    Element::Add(picker, label);
    auto *row = Box::Flow();
    Classes::Set(row, QStringLiteral("war-tabs"));
    // All handlers share this one list, which is still being filled while they are connected; a
    // copy taken in the loop would lack the buttons added later. Its weak pointers keep no button
    // alive.
    auto buttons = std::make_shared<QList<QPair<qint64, QPointer<QAbstractButton>>>>();
    for (const auto &[id, text] : choices) {
        auto *button = new Button(text);
        // The id becomes part of the name: "respawn-tribe" with id 2 gives "respawn-tribe-2".
        button->setObjectName(name + QLatin1Char('-') + QString::number(id));
        Classes::Set(button, id == picked ? QStringLiteral("war-tab selected") : QStringLiteral("war-tab"));
        buttons->append({ id, button });
        const qint64 tapped = id;
        QObject::connect(button, &QPushButton::clicked, button, [buttons, tapped, pick] {
            // Goes through the whole row and not just the pressed button, so the former choice
            // loses its mark. Pressing the selected button again keeps it selected and calls pick
            // once more.
            for (const auto &[other, b] : *buttons)
                if (b)
                    Classes::Enable(b, QStringLiteral("selected"), other == tapped);
            pick(tapped);
        });
        Element::Add(row, button);
    }
    Element::Add(picker, row);
    return picker;
}

// Whatever is open by then; the shell enters the new account at the end.
QCoro::Task<void> ProfileScreen::RespawnGoAsync(QPointer<QAbstractButton> button, RespawnRequest request)
{
    // Keeps a second press from starting over twice. Button and request are parameters by value
    // and so live in the coroutine's frame; references into the click handler's closure could be
    // gone after the first suspension.
    if (button)
        button->setEnabled(false);
    const Guard alive { this };
    // The request is moved into the call and must not be read after this line.
    const auto result = co_await _host->Api()->RespawnAsync(std::move(request), _host->Ct());
    if (!alive)
        co_return;
    if (!result.Ok()) {
        // Only a failure gives the button back, and only if it is still on the page; the toast is
        // shown even when the page has changed.
        if (button && Element::Attached(button))
            button->setEnabled(true);
        _host->Toast(FailureText::WarReason(result));
        co_return;
    }
    _host->Toast(QStringLiteral("بدأت بحسابك الجديد."));
    _host->Reenter();
}
