// The farm list and its raids.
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
#include "ui/ElementTimer.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/Toggle.h"

#include <memory>

using namespace marketkit;

// Draws the farm panel into work-list: one card per farm, then the bulk actions, then the add
// form. The farms reference belongs to the load that led here, so each click handler keeps copies
// of the ids or lists it needs.
void WarScreen::DrawFarms(const FarmListResponse &farms)
{
    QWidget *list = Find(QStringLiteral("work-list"));
    if (!list)
        return;
    // Without the club the notice is the whole panel: neither the raid button nor the add form is
    // drawn.
    if (!farms.GoldClub) {
        Element::Add(list, UiKit::Empty(QStringLiteral("قائمة المزارع متضمنة في نادي الذهب.")));
        return;
    }

    // The check list of this drawing, in the order of the farms.
    auto checks = std::make_shared<QList<QPair<qint64, QPointer<Toggle>>>>();
    for (const auto &farm : farms.Farms) {
        QWidget *head = nullptr;
        const QString id = QString::number(farm.Id);
        QWidget *card = UiKit::Card(QStringLiteral("farm-") + id,
            UiKit::CoordsInText(farm.X, farm.Y) + QLatin1Char(' ') + farm.Name, head);
        auto *check = new Toggle;
        check->setObjectName(QStringLiteral("farm-check-") + id);
        Classes::Set(check, QStringLiteral("war-check"));
        Element::Insert(head, 0, check);
        // The id is stored beside its box, so a raid can collect ids without a second lookup. The
        // QPointer turns null if the box is destroyed, which both handlers below test for.
        checks->append({ farm.Id, check });
        auto *drop
            = ClassButton(QStringLiteral("farm-delete-") + id, QStringLiteral("حذف"), QStringLiteral("link"));
        const qint64 farmId = farm.Id;
        QObject::connect(drop, &QAbstractButton::clicked, this, [this, drop, farmId] {
            VillageOrder(
                _host, _work, _village, drop,
                [farmId](ApiClient *api, qint64 v, std::stop_token ct) {
                    return Outcome(api->DeleteFarmAsync(v, farmId, ct));
                },
                QStringLiteral("حُذفت المزرعة."));
        });
        Element::Add(head, drop);
        Element::Add(card,
            UiKit::Note(QStringLiteral("السكان ") + farm.People + QStringLiteral("  ·  ") + farm.TroopName
                + QLatin1Char(' ') + UiKit::N(farm.Count)));
        Element::Add(list, card);
    }

    // An empty list gets only the hint here, since selecting, raiding and wiping need at least one
    // farm; the add form below is drawn either way.
    if (farms.Farms.isEmpty()) {
        Element::Add(list, UiKit::Empty(QStringLiteral("لم تقم باضافة اي مزرعه.")));
    } else {
        auto *row = Box::Row();
        Classes::Set(row, QStringLiteral("war-tabs"));
        auto *all = ClassButton(
            QStringLiteral("farm-all"), QStringLiteral("تحديد الكل"), QStringLiteral("war-tab"));
        // The shared pointer keeps the check list alive after this function returns. One box that
        // is off makes the click turn all of them on. On, off, on gives anyOff = true and so three
        // on; the next click finds none off and clears all three.
        QObject::connect(all, &QAbstractButton::clicked, all, [checks] {
            bool anyOff = false;
            for (const auto &[id, box] : *checks)
                anyOff = anyOff || (box && !box->On());
            for (const auto &[id, box] : *checks)
                if (box)
                    box->SetOn(anyOff);
        });
        Element::Add(row, all);
        auto *raid = ClassButton(QStringLiteral("farm-raid"), QStringLiteral("هجوم على المحدّد"),
            QStringLiteral("war-tab selected"));
        QObject::connect(raid, &QAbstractButton::clicked, this, [this, raid, checks] {
            QList<qint64> ids;
            for (const auto &[id, box] : *checks)
                if (box && box->On())
                    ids.append(id);
            QPointer<QAbstractButton> b = raid;
            _host->Run([this, b, ids] { return RaidAsync(b, ids); });
        });
        Element::Add(row, raid);
        Element::Add(list, row);

        const QString caption = QStringLiteral("حذف جميع المزارع");
        auto *wipe = ClassButton(QStringLiteral("farm-delete-all"), caption, QStringLiteral("link"));
        // The flag is shared by the click handler and the timer callback. The first click only
        // arms it and changes the caption; a click while it is armed sends the deletion. After
        // 4000 ms the timer disarms it and restores the caption.
        auto armed = std::make_shared<bool>(false);
        QObject::connect(wipe, &QAbstractButton::clicked, this, [this, wipe, armed, caption] {
            if (!*armed) {
                *armed = true;
                Button::SetCaptionOf(wipe, QStringLiteral("اضغط للتأكيد"));
                ElementTimer::After(wipe, 4000, [wipe, armed, caption] {
                    *armed = false;
                    Button::SetCaptionOf(wipe, caption);
                });
                return;
            }
            VillageOrder(
                _host, _work, _village, wipe,
                [](ApiClient *api, qint64 v, std::stop_token ct) {
                    return Outcome(api->DeleteFarmsAsync(v, ct));
                },
                QStringLiteral("حُذفت المزارع كلّها."));
        });
        Element::Add(list, wipe);
    }

    QWidget *add = UiKit::Card(QStringLiteral("farm-add-form"), QStringLiteral("اضافة مزرعه"));
    const Coordinates at = CoordinateFields(add, QStringLiteral("farm"), QString(), QString());
    QStringList kindNames;
    // Names are added in the order of farms.Kinds, so the dropdown's index is also the index into
    // the copy used at the click.
    for (const auto &k : farms.Kinds)
        kindNames << k.Name;
    QPointer<Dropdown> kind
        = LabelledDropdown(add, QStringLiteral("farm-kind"), QStringLiteral("الجيش"), kindNames, 0);
    QPointer<TextField> count
        = UiKit::Input(QStringLiteral("farm-count"), QStringLiteral("العدد"), QStringLiteral("5"));
    Element::Add(add, count);
    auto *go = PrimaryButton(QStringLiteral("farm-add"), QStringLiteral("اضافة"));
    const QList<UnitCountState> kinds = farms.Kinds;
    QObject::connect(go, &QAbstractButton::clicked, this, [this, go, at, kind, count, kinds] {
        FarmRequest request;
        request.X = at.X().value_or(0);
        request.Y = at.Y().value_or(0);
        // std::clamp needs a low bound no greater than the high one, and an empty list would give
        // 0 and -1, so the troop id keeps its default then. With three kinds, an index of -1
        // becomes 0 and 5 becomes 2.
        if (!kinds.isEmpty()) {
            const qsizetype index = std::clamp<qsizetype>(kind ? kind->Index() : 0, 0, kinds.size() - 1);
            request.TroopId = kinds[index].TroopId;
        }
        request.Count = count ? UiKit::Number(count->Value()).value_or(0) : 0;
        VillageOrder(
            _host, _work, _village, go,
            [request](ApiClient *api, qint64 v, std::stop_token ct) {
                return Outcome(api->AddFarmAsync(v, request, ct));
            },
            QStringLiteral("أُضيفت المزرعة."));
    });
    Element::Add(add, go);
    Element::Add(list, add);
}

// Sends one raid order for the chosen farms, reloads the panel and then writes the summary into
// it. The parameters are taken by value because the coroutine outlives the click handler that
// starts it.
QCoro::Task<void> WarScreen::RaidAsync(QPointer<QAbstractButton> button, QList<qint64> ids)
{
    if (ids.isEmpty()) {
        _host->Toast(QStringLiteral("اختر مزرعة واحدة على الأقلّ."));
        co_return;
    }
    // Guard, panel and slot are taken before the wait, to tell afterwards whether this screen
    // still exists and the same panel is open. alive is tested first, as _work may not be touched
    // once the screen is gone.
    const Guard alive { this, _host->Api() };
    const QString panel = _work->WorkPanel();
    const qint64 slot = _work->WorkSlot();
    if (button)
        button->setEnabled(false);
    RaidRequest request;
    request.FarmIds = ids;
    auto result = co_await _host->Api()->RaidAsync(_village->VillageId(), request, _host->Ct());
    if (!alive || !_work->StillOpen(panel, slot))
        co_return;
    // Only a failed order re-enables the button; after a success the panel is reloaded instead.
    if (!result.Ok()) {
        if (button)
            button->setEnabled(true);
        _host->Toast(FailureText::WarReason(result));
        co_return;
    }
    const QList<RaidResultState> results = result.Value().value_or(RaidResponse {}).Results;
    // An empty Code marks a raid that left. Of five results with two codes, left is 3: the line
    // reads 3 of 5 and the two messages follow it.
    qsizetype left = 0;
    for (const auto &r : results)
        left += r.Code.isEmpty() ? 1 : 0;
    // The reload comes before the summary, because lines added earlier would belong to the drawing
    // it replaces. It is a second wait, so alive is tested again.
    co_await _work->ReloadWorkAsync(panel, slot);
    if (!alive)
        co_return;
    // The summary belongs to the farm list: a panel opened during the reload gets none.
    if (_work->StillOpen(panel, slot)) {
        if (QWidget *running = Find(QStringLiteral("work-running"))) {
            Element::Add(running,
                UiKit::Line(QStringLiteral("أُرسلت الغارات"),
                    QString::number(left) + QStringLiteral(" من ") + QString::number(results.size()),
                    QStringLiteral("work-line")));
            for (const auto &r : results)
                if (!r.Code.isEmpty())
                    Element::Add(running, UiKit::Reason2(r.Message));
        }
    }
    _host->Toast(QStringLiteral("بدأ الهجوم على المزارع."));
    co_await _village->ReadVillageAsync();
}
