// The send form, its plan card and the wave list.
#include "kit/FailureText.h"
#include "world/WarScreen.h"

#include "ApiClient.h"
#include "host/IScreenHost.h"
#include "host/VillageOrder.h"
#include "host/VillageTables.h"
#include "kit/MarketKit.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Dropdown.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/TextField.h"
#include "ui/Toggle.h"

#include <QSlider>

#include <algorithm>
#include <memory>

using namespace marketkit;

namespace {

// The kind buttons of one drawn form; "selected" marks the chosen kind.
struct KindTabs {
    qint32 kind = 3;
    QList<QPair<qint32, QPointer<QAbstractButton>>> buttons;
    // Turns the class on for the chosen kind and off for the rest in one pass, so no earlier
    // choice stays marked. With kind 4, buttons 2 and 3 lose it and 4 gets it.
    void Mark() const
    {
        for (const auto &[k, b] : buttons)
            if (b)
                Classes::Enable(b, QStringLiteral("selected"), k == kind);
    }
};

void ScrollTop(QWidget *root)
{
    if (auto *scroll = qobject_cast<ScrollView *>(Element::Q(root, QStringLiteral("work-scroll"))))
        scroll->ScrollToTop();
}

} // namespace

// Draws waves, target, kind, troops and preview button, in that order. The preview button gathers
// the request for PreviewAsync; the order itself leaves from the plan card or the wave list.
void WarScreen::DrawSend(const SendFormResponse &form)
{
    // Stored before anything is drawn: DrawWaves, PlanCard and AddWave read the wave limit and the
    // builder flag from _form, and DrawWaves draws nothing without it.
    _form = form;
    QWidget *list = Find(QStringLiteral("work-list"));
    if (!list)
        return;
    if (form.RallyPointLevel < 1) {
        Element::Add(list, UiKit::Empty(QStringLiteral("ابنِ نقطة التجمّع أوّلًا.")));
        return;
    }
    // The box must be named and in the tree before DrawWaves runs, because that method finds it by
    // name from the root.
    auto *waves = Box::Column();
    waves->setObjectName(QStringLiteral("send-waves"));
    Element::Add(list, waves);
    DrawWaves();

    QWidget *target = UiKit::Card(QStringLiteral("send-target"), QStringLiteral("الهدف"));
    const TargetFields to = Target(target, QStringLiteral("send"), _nav->Handed().TakeSendTo());
    Element::Add(list, target);

    // Shared, since the click handlers outlive this function and must all see one kind. It holds
    // only QPointers to the buttons, so the two do not keep each other alive.
    auto tabs = std::make_shared<KindTabs>();
    // Without a handed-over kind the form starts at 3, the full attack. This must be set before
    // Mark below.
    tabs->kind = _nav->Handed().TakeSendKind().value_or(3);
    auto *row = Box::Row();
    Classes::Set(row, QStringLiteral("war-tabs"));
    const QList<QPair<qint32, QString>> kinds { { 2, QStringLiteral("مساندة") },
        { 3, QStringLiteral("هجوم كامل") }, { 4, QStringLiteral("نهب") } };
    for (const auto &[k, caption] : kinds) {
        auto *b = TabButton(QStringLiteral("send-kind-") + QString::number(k), caption, false);
        const qint32 kind = k;
        QObject::connect(b, &QAbstractButton::clicked, b, [tabs, kind] {
            tabs->kind = kind;
            tabs->Mark();
        });
        tabs->buttons.append({ k, b });
        Element::Add(row, b);
    }
    tabs->Mark();
    Element::Add(list, row);

    QWidget *troops = UiKit::Card(QStringLiteral("send-troops"), QStringLiteral("القوات"));
    QList<QPair<qint32, QPointer<QSlider>>> counts;
    for (const auto &t : form.Troops) {
        // Kinds with an unknown or zero count get no slider, so they are absent from the request
        // too.
        if (!t.Count || *t.Count <= 0)
            continue;
        counts.append({ t.TroopId,
            VillageTables::CountRow(
                troops, QStringLiteral("send-count-") + QString::number(t.TroopId), t.Name, *t.Count, 0) });
    }
    if (counts.isEmpty() && !form.Hero)
        Element::Add(troops, UiKit::Note(QStringLiteral("لا قوات في القرية الآن.")));
    QPointer<Toggle> hero;
    if (form.Hero) {
        hero = SwitchOf(QStringLiteral("send-hero"), QStringLiteral("البطل"), false);
        Element::Add(troops, hero);
    }
    Element::Add(list, troops);

    auto *preview = PrimaryButton(QStringLiteral("send-preview"), QStringLiteral("متابعة"));
    QObject::connect(preview, &QAbstractButton::clicked, this, [this, preview, to, tabs, hero, counts] {
        // The request as the form stands at the click.
        SendRequest request;
        to.Read(request);
        request.Kind = tabs->kind;
        request.Hero = hero && hero->On();
        // Every drawn row goes into the request, even at 0.
        for (const auto &[id, slider] : counts)
            request.Troops.append(TroopPick { id, slider ? qint64(slider->value()) : 0 });
        QPointer<QAbstractButton> b = preview;
        _host->Run([this, b, request] { return PreviewAsync(b, request); });
    });
    Element::Add(list, preview);
}

QCoro::Task<void> WarScreen::PreviewAsync(QPointer<QAbstractButton> button, SendRequest request)
{
    const Guard alive { this, _host->Api() };
    const QString panel = _work->WorkPanel();
    const qint64 slot = _work->WorkSlot();
    if (button)
        button->setEnabled(false);
    auto result = co_await _host->Api()->PreviewSendAsync(_village->VillageId(), request, _host->Ct());
    if (!alive)
        co_return;
    // Re-enabled after success and failure alike, because a preview may be repeated; SendAsync
    // re-enables its button only on failure. The QPointer covers a button destroyed during the
    // wait.
    if (button)
        button->setEnabled(true);
    if (!_work->StillOpen(panel, slot))
        co_return;
    // Clearing comes before the result is checked: a new plan replaces the old card instead of
    // joining it, and a failed preview leaves no card of an earlier request that could still be
    // sent.
    Element::Clear(Find(QStringLiteral("work-running")));
    if (!result.Ok()) {
        _host->Toast(FailureText::WarReason(result));
        co_return;
    }
    PlanCard(request, result.Value().value_or(SendPlanResponse {}));
}

// request is what the player asked for, plan is the server's answer. The card shows the plan, and
// its buttons combine both with the options picked on the card.
void WarScreen::PlanCard(const SendRequest &request, const SendPlanResponse &plan)
{
    QWidget *running = Find(QStringLiteral("work-running"));
    if (!running)
        return;
    QWidget *card = UiKit::Card(QStringLiteral("send-plan"), plan.Title);
    Classes::Add(card, QStringLiteral("war-plan"));
    // The right-to-left mark ends the coordinates' run: a Latin player name reads after them.
    QString where
        = plan.TargetName + QStringLiteral("  ") + UiKit::CoordsInText(plan.X, plan.Y) + QChar(0x200F);
    if (!plan.TargetPlayerName.isEmpty())
        where += QStringLiteral("  ·  ") + plan.TargetPlayerName;
    Element::Add(card, UiKit::Note(where));
    Element::Add(card, UiKit::Note(Troops(plan.Troops, plan.Hero)));
    if (plan.Resources && plan.Resources->size() == 4) {
        Element::Add(card, UiKit::Note(QStringLiteral("تحمل معها لبناء القرية:")));
        Element::Add(card, UiKit::CostRow(Chips(*plan.Resources, [](int) { return true; })));
    }

    // The options live behind a shared pointer, as the dropdown and button handlers run after this
    // function has returned.
    struct Picks {
        // Spy choices count from 1, so the default matches the first entry of the dropdown.
        qint32 spy = 1;
        qint32 target1 = 0;
        qint32 target2 = 0;
        QPointer<Toggle> home;
    };
    auto picks = std::make_shared<Picks>();
    if (plan.Spy) {
        QStringList choices { QStringLiteral("التجسس على الموارد والقوات") };
        if (plan.SpyDefences)
            choices << QStringLiteral("التجسس على التحصينات والقوات");
        auto *spy = LabelledDropdown(card, QStringLiteral("send-spy"), QStringLiteral("خيارات"), choices, 0);
        // Index 0 gives 1 and index 1 gives 2; -1, which a combo box reports when nothing is
        // selected, also gives 1.
        QObject::connect(spy, &QComboBox::currentIndexChanged, spy,
            [picks](int index) { picks->spy = std::max(0, index) + 1; });
    }
    const QList<CatapultTargetState> targets = plan.CatapultTargets;
    if (!targets.isEmpty()) {
        QStringList names;
        for (const auto &t : targets)
            names << t.Name;
        // Keeps its own copy of the targets and pulls the index into range: with four targets, -1
        // reads entry 0 and 9 reads entry 3. The non-empty check above keeps the upper bound from
        // falling below 0.
        const auto itemAt = [targets](int index) {
            return targets.value(std::clamp<qsizetype>(index, 0, targets.size() - 1)).ItemId;
        };
        auto *first = LabelledDropdown(
            card, QStringLiteral("send-target1"), QStringLiteral("هدف المقاليع"), names, 0);
        QObject::connect(first, &QComboBox::currentIndexChanged, first,
            [picks, itemAt](int index) { picks->target1 = itemAt(index); });
        if (plan.SecondTarget) {
            auto *second = LabelledDropdown(
                card, QStringLiteral("send-target2"), QStringLiteral("الهدف الثاني"), names, 0);
            QObject::connect(second, &QComboBox::currentIndexChanged, second,
                [picks, itemAt](int index) { picks->target2 = itemAt(index); });
        }
    }
    // Offered only when the hero goes along as reinforcement, kind 2. Otherwise home stays null
    // and ChangeHome is sent as false.
    if (request.Kind == 2 && request.Hero) {
        picks->home = SwitchOf(
            QStringLiteral("send-change-home"), QStringLiteral("اجعلها دار البطل (إن كانت من قراك)"), false);
        Element::Add(card, picks->home);
    }
    Element::Add(card, UiKit::Facts({ QStringLiteral("الوصول بعد ") + UiKit::Duration(plan.Seconds) }));

    auto *go = PrimaryButton(QStringLiteral("send-go"), QStringLiteral("إرسال"));
    // The picks are read at the click, while request and plan are copies from the preview, so
    // later changes in the form do not alter what is sent. The target goes by the plan's TargetId.
    QObject::connect(go, &QAbstractButton::clicked, this, [this, go, request, plan, picks] {
        SendRequest send;
        send.TargetId = plan.TargetId;
        send.Kind = request.Kind;
        send.Hero = request.Hero;
        send.Troops = request.Troops;
        send.Spy = picks->spy;
        send.Target1 = picks->target1;
        send.Target2 = picks->target2;
        send.ChangeHome = picks->home && picks->home->On();
        QPointer<QAbstractButton> b = go;
        _host->Run([this, b, send] { return SendAsync(b, send); });
    });
    Element::Add(card, go);

    // Only attacks and raids, kinds 3 and 4, can become waves, and only if the form reports the
    // builder. With two waves stored the caption offers number 3.
    if (_form && _form->WaveBuilder && (request.Kind == 3 || request.Kind == 4)) {
        auto *add = ClassButton(QStringLiteral("send-add-wave"),
            QStringLiteral("أضفها موجةً (") + QString::number(_waves.size() + 1) + QStringLiteral(" من ")
                + QString::number(_form->MaxWaves) + QLatin1Char(')'),
            QStringLiteral("line-action"));
        QObject::connect(add, &QAbstractButton::clicked, this, [this, request, plan, picks] {
            AddWave(request, plan, picks->spy, picks->target1, picks->target2);
        });
        Element::Add(card, add);
    }
    Element::Add(running, card);
    // The preview button is the last item of the form, so the view may be scrolled down when the
    // card appears.
    ScrollTop(_host->Root());
}

QCoro::Task<void> WarScreen::SendAsync(QPointer<QAbstractButton> button, SendRequest request)
{
    const Guard alive { this, _host->Api() };
    const QString panel = _work->WorkPanel();
    const qint64 slot = _work->WorkSlot();
    if (button)
        button->setEnabled(false);
    auto result = co_await _host->Api()->SendTroopsAsync(_village->VillageId(), request, _host->Ct());
    if (!alive || !_work->StillOpen(panel, slot))
        co_return;
    if (!result.Ok()) {
        if (button)
            button->setEnabled(true);
        _host->Toast(FailureText::WarReason(result));
        co_return;
    }
    // The button stays disabled after a success, so it cannot send the same order twice. The
    // village is read again last, after the navigation has been started.
    _host->Toast(QStringLiteral("انطلقت القوات."));
    _nav->Navigate(Destination::AfterSend());
    co_await _village->ReadVillageAsync();
}

// ---- waves ----

void WarScreen::AddWave(
    const SendRequest &request, const SendPlanResponse &plan, qint32 spy, qint32 target1, qint32 target2)
{
    // Each refusal comes before the first change, so a rejected wave leaves list, target and plan
    // card as they were.
    if (!_form)
        return;
    // An empty list accepts any target, whatever _wavesTarget still holds. With waves for target
    // 7, a plan for target 9 is refused.
    if (!_waves.isEmpty() && _wavesTarget != plan.TargetId) {
        _host->Toast(QStringLiteral("الموجات كلّها على هدف واحد: أرسل موجات ") + _wavesTargetName
            + QStringLiteral(" أو امسحها أوّلًا."));
        return;
    }
    // The limit is tested before appending: with a limit of 4, the fourth wave is accepted and the
    // fifth refused.
    if (_waves.size() >= _form->MaxWaves) {
        _host->Toast(QStringLiteral("بلغت ") + QString::number(_form->MaxWaves)
            + QStringLiteral(" موجات، وهي الأكثر."));
        return;
    }
    _wavesTarget = plan.TargetId;
    _wavesTargetName = plan.TargetName + QLatin1Char(' ') + UiKit::CoordsInText(plan.X, plan.Y);
    // A wave is a send request kept for later. ChangeHome keeps its default, since that option is
    // offered only for kind 2.
    SendRequest wave;
    wave.TargetId = plan.TargetId;
    wave.Troops = request.Troops;
    wave.Kind = request.Kind;
    wave.Hero = request.Hero;
    wave.Spy = spy;
    wave.Target1 = target1;
    wave.Target2 = target2;
    // The text is made now because only the request and this label are stored; DrawWaves has no
    // plan to read.
    const QString label = (request.Kind == 4 ? QStringLiteral("نهب: ") : QStringLiteral("هجوم: "))
        + Troops(plan.Troops, plan.Hero);
    _waves.append({ wave, label });
    // The plan card goes, this click's button with it (detached now, deleted later).
    Element::Clear(Find(QStringLiteral("work-running")));
    DrawWaves();
    _host->Toast(QStringLiteral("أُضيفت الموجة ") + QString::number(_waves.size()) + QLatin1Char('.'));
}

// Rebuilds the wave box from _waves and _form, so code that changes the list and stays on the form
// calls it afterwards. The box shows one of three things: the offer to buy the builder, a hint for
// an empty list, or the stored waves with their buttons.
void WarScreen::DrawWaves()
{
    QWidget *box = Find(QStringLiteral("send-waves"));
    if (!box || !_form)
        return;
    Element::Clear(box);
    const QString most = QString::number(_form->MaxWaves);
    if (!_form->WaveBuilder) {
        QWidget *offer = UiKit::Card(QStringLiteral("waves-offer"), QStringLiteral("بنّاء الموجات"));
        Element::Add(offer,
            UiKit::Note(QStringLiteral("يجهّز حتّى ") + most
                + QStringLiteral(" هجمات أو غارات على هدف واحد، وترسلها كلّها في الثانية نفسها. يُشترى لهذه "
                                 "القرية وحدها، ويبقى لها طوال العالم.")));
        auto *buy = ClassButton(QStringLiteral("waves-buy"),
            QStringLiteral("شراء بـ") + UiKit::N(_form->WaveBuilderGold) + QStringLiteral(" ذهب"),
            QStringLiteral("line-action"));
        QObject::connect(buy, &QAbstractButton::clicked, this, [this, buy] {
            VillageOrder(
                _host, _work, _village, buy,
                [](ApiClient *api, qint64 v, std::stop_token ct) {
                    return Outcome(api->BuyWaveBuilderAsync(v, ct));
                },
                QStringLiteral("اشتريت بنّاء الموجات لهذه القرية."));
        });
        Element::Add(offer, buy);
        Element::Add(box, offer);
        return;
    }
    if (_waves.isEmpty()) {
        Element::Add(box,
            UiKit::Note(QStringLiteral("بنّاء الموجات: جهّز الهجوم ثمّ اضغط «أضفها موجةً» بدل الإرسال، وكرّر حتّى ")
                + most + QStringLiteral(" موجات.")));
        return;
    }
    QWidget *ready
        = UiKit::Card(QStringLiteral("waves-ready"), QStringLiteral("الموجات على ") + _wavesTargetName);
    // Object names count from 0 and visible numbers from 1: the first wave has the button
    // wave-drop-0 and is shown as wave 1.
    for (int i = 0; i < _waves.size(); ++i) {
        Element::Add(
            ready, UiKit::Line(QString::number(i + 1) + QStringLiteral(". ") + _waves[i].second, QString()));
        auto *drop = ClassButton(QStringLiteral("wave-drop-") + QString::number(i),
            QStringLiteral("حذف الموجة ") + QString::number(i + 1), QStringLiteral("line-action"));
        // i is the position at drawing time. The redraw after a removal makes new buttons, which
        // keeps names and positions in step: after dropping index 1 of three, the old third wave
        // becomes index 1.
        QObject::connect(drop, &QAbstractButton::clicked, this, [this, i] {
            if (i < _waves.size())
                _waves.removeAt(i);
            DrawWaves();
        });
        Element::Add(ready, drop);
    }
    auto *send = PrimaryButton(QStringLiteral("waves-send"), QStringLiteral("إرسال الموجات كلّها"));
    QObject::connect(send, &QAbstractButton::clicked, this, [this, send] {
        QPointer<QAbstractButton> b = send;
        _host->Run([this, b] { return SendWavesAsync(b); });
    });
    Element::Add(ready, send);
    auto *clear = ClassButton(
        QStringLiteral("waves-clear"), QStringLiteral("مسح الموجات"), QStringLiteral("line-action"));
    QObject::connect(clear, &QAbstractButton::clicked, this, [this] {
        _waves.clear();
        DrawWaves();
    });
    Element::Add(ready, clear);
    Element::Add(box, ready);
}

QCoro::Task<void> WarScreen::SendWavesAsync(QPointer<QAbstractButton> button)
{
    const Guard alive { this, _host->Api() };
    const QString panel = _work->WorkPanel();
    const qint64 slot = _work->WorkSlot();
    if (button)
        button->setEnabled(false);
    // The waves are copied into the request before the wait, in list order, on which the handling
    // of a partial send below relies.
    WavesRequest request;
    for (const auto &wave : _waves)
        request.Waves.append(wave.first);
    auto result = co_await _host->Api()->SendWavesAsync(_village->VillageId(), request, _host->Ct());
    if (!alive || !_work->StillOpen(panel, slot))
        co_return;
    if (!result.Ok()) {
        if (button)
            button->setEnabled(true);
        _host->Toast(FailureText::WarReason(result));
        co_return;
    }
    const WavesResponse sent = result.Value().value_or(WavesResponse {});
    // The server may stop part-way. Sent is taken from the front of the list: with five waves and
    // Sent = 2, the first two are removed and three stay for another try.
    if (sent.Sent < _waves.size()) {
        // A count outside the list (negative, or past a list shortened meanwhile) removes what is there.
        const qsizetype gone = std::clamp<qsizetype>(sent.Sent, 0, _waves.size());
        _waves.remove(0, gone);
        _host->Toast(QStringLiteral("انطلقت ") + QString::number(sent.Sent)
            + QStringLiteral("، وتوقّفت التالية: ") + sent.Message.value_or(QString()));
        // The redraw also replaces the disabled send button with a new one, so the remaining waves
        // can be sent.
        DrawWaves();
    } else {
        _waves.clear();
        _host->Toast(QStringLiteral("انطلقت ") + QString::number(sent.Sent) + QStringLiteral(" موجات معًا."));
        _nav->Navigate(Destination::AfterSend());
    }
    // Runs after a full and a partial send alike, since troops may have left in either case.
    co_await _village->ReadVillageAsync();
}
