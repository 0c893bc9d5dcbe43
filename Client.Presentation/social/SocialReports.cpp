/*
 * Draws the report panels of the work sheet: a tabbed, paged list of reports and a single report
 * with its armies, resources, notes and actions. The openers store tab, page, report id and origin
 * in fields and then ask the sheet to open a panel; the drawing methods turn a server reply into
 * widgets and read those fields back for the selected tab, the category to delete and the share
 * button. Small table functions map result codes and losses to style words and icon names. Button
 * and link callbacks hold a guard on the screen's life object, because a click can arrive after
 * the screen has gone.
 */
#include "social/SocialScreen.h"
#include "kit/FailureText.h"

#include "social/PostKit.h"

#include "host/IScreenHost.h"
#include "host/VillageTables.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Placement.h"
#include "ui/Style.h"
#include "ui/Tap.h"

#include "ApiClient.h"
#include "Saturating.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLayout>
#include <QPointer>

#include <limits>

namespace {

const QString Reports = QStringLiteral("reports");
const QString Report = QStringLiteral("report");
// Both panels carry this title. The subtitle tells them apart: the tab's name for the list, the
// date and time for a single report.
const QString ReportsTitle = QStringLiteral("التقارير");

} // namespace

using namespace postkit;

// ---- openers ----

void SocialScreen::OpenReports(qint32 tab)
{
    // An index past the end picks the last tab and a negative one the first, so the field stays a
    // valid index for the subtitle, the selected tab and the category of "delete all".
    _reportTab = std::clamp(tab, 0, int(ReportTabs.size()) - 1);
    // Each tab starts at its first page, since a page number kept from another tab could lie
    // beyond this one's end.
    _reportPage = 0;
    _work->OpenWork(Reports, 0, ReportsTitle);
    Subtitle(ReportTabs.value(_reportTab));
}

void SocialScreen::OpenReport(qint64 reportId)
{
    _reportId = reportId;
    // Must be reset here: a report opened from the chat earlier leaves the flag set, and
    // DrawReport would then leave out the share button.
    _reportFromChat = false;
    _work->OpenWork(Report, 0, ReportsTitle);
}

void SocialScreen::OpenReportFromChat(qint64 reportId)
{
    // Set before the panel opens: a reply that is already there draws at once.
    _reportId = reportId;
    _reportFromChat = true;
    _work->OpenWork(Report, 0, ReportsTitle);
}

// ---- tables ----

QString SocialScreen::Tone(qint32 result)
{
    switch (result) {
    case 1:
    case 4:
    case 100:
        return QStringLiteral("won");
    case 2:
    case 5:
    case 10:
        return QStringLiteral("mixed");
    case 3:
    case 6:
    case 7:
    case 9:
        return QStringLiteral("lost");
    default:
        return QStringLiteral("plain");
    }
}

QString SocialScreen::ReportIconName(qint32 result)
{
    // Code 100 borrows icon 10, codes 0 to 14 use the icon of their own number, and the rest fall
    // back to 0: 12 gives "report-12", while 15 and -1 give "report-0".
    const int n = result == 100 ? 10 : result >= 0 && result <= 14 ? result : 0;
    return QStringLiteral("report-") + Id(n);
}

std::optional<QPixmap> SocialScreen::ReportIcon(qint32 result)
{
    return VillageTables::ClassicIcon(ReportIconName(result));
}

// Picks a card's icon from the share of the army that was lost. With 100 sent and 30 dead, k is 1,
// which gives "report-2" for an attacker and "report-5" for a defender. No losses give 1 or 4, a
// total loss 3 or 6.
QString SocialScreen::SideIcon(ArmySide side, const ReportArmyState &army, bool deaths)
{
    if (side == ArmySide::Reinforcement)
        return QStringLiteral("report-8");
    // The hero counts as one more unit on both sums, so an army of a hero alone still gets an icon
    // by its losses.
    qint64 sent = army.Hero > 0 ? 1 : 0;
    qint64 lost = army.HeroDead > 0 ? 1 : 0;
    for (const ReportTroopState &t : army.Troops) {
        // A negative number marks a troop whose size is hidden (ArmyCard shows it as "?"), so it
        // can't enter the sums.
        if (t.Number <= 0)
            continue;
        sent = Saturating::Add(sent, t.Number);
        // The dead are held between 0 and the troop's number, so one odd entry can't hide
        // survivors in another troop: 10 sent with 15 dead adds 10, not 15.
        lost = Saturating::Add(lost, std::max<qint64>(0, std::min(t.Dead, t.Number)));
    }
    // With nothing countable, or on a card without losses, no share can be worked out, so each
    // side has a fixed icon.
    if (sent <= 0 || !deaths)
        return side == ArmySide::Attack ? QStringLiteral("report-2") : QStringLiteral("report-7");
    const int k = lost >= sent ? 2 : lost > 0 ? 1 : 0;
    return QStringLiteral("report-") + Id(side == ArmySide::Attack ? k + 1 : k + 4);
}

double SocialScreen::CarryPercent(qint64 carried, qint64 load)
{
    // A load of zero or less gives an empty bar and keeps the division below from dividing by
    // zero.
    if (load <= 0)
        return 0;
    // Converted to double before dividing, as whole numbers would give 0 for any part load. 750 of
    // 1000 gives 75; 1200 of 1000 is held at 100, so the fill never runs out of its bar.
    return std::clamp(double(carried) / double(load), 0.0, 1.0) * 100.0;
}

// ---- list ----

void SocialScreen::DrawReports(const ReportBoxResponse &box)
{
    QWidget *running = Find(QStringLiteral("work-running"));
    QWidget *list = Find(QStringLiteral("work-list"));
    if (!list)
        return;
    auto *tabs = Box::Row();
    Classes::Set(tabs, QStringLiteral("war-tabs"));
    for (int i = 0; i < ReportTabs.size(); ++i) {
        auto *tab = new Button(ReportTabs[i]);
        tab->setObjectName(QStringLiteral("reports-tab-") + Id(i));
        Classes::Set(tab, i == _reportTab ? QStringLiteral("war-tab selected") : QStringLiteral("war-tab"));
        QObject::connect(tab, &QPushButton::clicked, tab, [this, alive = Guard { &_life }, i] {
            if (alive)
                OpenReports(i);
        });
        Element::Add(tabs, tab);
    }
    Element::Add(running, tabs);
    if (box.Unread > 0) {
        auto *unread = Passive(Named(QStringLiteral("reports-unread"),
            QStringLiteral("لديك ") + UiKit::N(box.Unread) + QStringLiteral(" تقرير غير مقروء")));
        Element::Add(running, unread);
    }
    for (const ReportLineState &line : box.Reports)
        Element::Add(list, ReportRow(line));
    if (!box.Reports.isEmpty()) {
        auto *all = new Button(QStringLiteral("حذف الكل"));
        all->setObjectName(QStringLiteral("reports-delete-all"));
        Classes::Set(all, QStringLiteral("line-action"));
        // Armed by the first tap, for this drawing only.
        auto armed = std::make_shared<bool>(false);
        QPointer<QAbstractButton> pressed = all;
        // Taken when the list is drawn, so the delete covers the tab the button was drawn for even
        // if the field changes before the second tap.
        const qint32 category = _reportTab;
        QObject::connect(
            all, &QPushButton::clicked, all, [this, alive = Guard { &_life }, armed, pressed, category] {
                if (!alive || !pressed)
                    return;
                // The first tap only changes the caption and returns; the second one sends. A
                // redraw builds a new button with a new flag, so the confirmation has to start
                // again.
                if (!*armed) {
                    *armed = true;
                    Button::SetCaptionOf(pressed, QStringLiteral("اضغط مرّة أخرى للتأكيد"));
                    return;
                }
                ApiClient *api = _host->Api();
                const std::stop_token ct = _host->Ct();
                DeleteReportsRequest request;
                request.All = true;
                request.Category = category;
                // The order is a callable that makes the request when it is called. It holds
                // copies of the client, token and request instead of the screen, so it doesn't
                // depend on the screen still being there.
                IWorkSheet::Order send
                    = [api, ct, request] { return Untyped(api->DeleteReportsAsync(request, ct)); };
                _host->Run([work = _work, pressed, send] {
                    return work->WarOrderAsync(pressed, send, QStringLiteral("حُذفت التقارير."), std::nullopt);
                });
            });
        Element::Add(list, all);
    } else {
        Element::Add(list, UiKit::Empty(QStringLiteral("لا يوجد تقارير")));
    }
    UiKit::Pages(list, box.Page, box.Pages, [this, alive = Guard { &_life }](int page) {
        if (!alive)
            return;
        // Sets the page and opens the panel directly, because OpenReports would put the page back
        // to 0.
        _reportPage = page;
        _work->OpenWork(Reports, 0, ReportsTitle);
    });
}

QWidget *SocialScreen::ReportRow(const ReportLineState &line)
{
    auto *row = Box::Row();
    row->setObjectName(QStringLiteral("report-") + Id(line.Id));
    Classes::Set(row,
        QStringLiteral("report-row report-") + Tone(line.Result)
            + (line.Read ? QString() : QStringLiteral(" unread")));
    // The row's parts ignore the pointer so that a tap anywhere on them reaches the row, which
    // holds the one tap handler.
    Element::Add(row, Passive(Picture(ReportIcon(line.Result), QStringLiteral("report-row-icon"))));
    auto *text = Box::Column();
    text->setObjectName(QStringLiteral("report-row-text"));
    Grow::Set(text, 1);
    Element::Add(text, Passive(Named(QStringLiteral("report-row-title"), UiKit::CoordsMarked(line.Title))));
    Element::Add(text, Passive(Named(QStringLiteral("report-row-result"), line.ResultText)));
    Element::Add(text, Passive(Named(QStringLiteral("report-row-date"), line.Date)));
    Element::Add(row, Passive(text));
    if (!line.Read)
        Element::Add(row, Passive(Named(QStringLiteral("report-row-new"), QStringLiteral("جديد"))));
    // Copied out because the line is only a reference into the reply, while the tap comes later.
    const qint64 id = line.Id;
    Tap::On(row, [this, alive = Guard { &_life }, id] {
        if (alive)
            OpenReport(id);
    });
    return row;
}

// ---- one report ----

void SocialScreen::DrawReport(const ReportResponse &report)
{
    QWidget *list = Find(QStringLiteral("work-list"));
    if (!list)
        return;
    Subtitle(report.Date + QStringLiteral("  ") + report.Time);
    const QString tone = QStringLiteral("report-") + Tone(report.Result);

    auto *head = Box::Column();
    head->setObjectName(QStringLiteral("report-head"));
    Classes::Set(head, QStringLiteral("report-head ") + tone);
    auto *top = Box::Row();
    top->setObjectName(QStringLiteral("report-head-top"));
    auto *icon = Picture(ReportIcon(report.Result), QStringLiteral("report-head-icon"));
    icon->setObjectName(QStringLiteral("report-head-icon"));
    Element::Add(top, icon);
    auto *words = Box::Column();
    words->setObjectName(QStringLiteral("report-row-text"));
    Grow::Set(words, 1);
    Element::Add(words, Named(QStringLiteral("report-head-title"), UiKit::CoordsMarked(report.Title)));
    Element::Add(words, Named(QStringLiteral("report-head-result"), report.ResultText));
    Element::Add(top, words);
    // Only the top part ignores the pointer. The head itself must not, since the two links added
    // below it have to take clicks.
    Element::Add(head, Passive(top));
    const qint64 from = report.FromVillageId, to = report.ToVillageId;
    Element::Add(head,
        UiKit::Link(QStringLiteral("من"),
            report.FromPlayerName + QStringLiteral("  ·  ") + report.FromVillageName,
            [this, alive = Guard { &_life }, from] {
                if (alive)
                    _nav->OpenMap(std::nullopt, std::nullopt, from);
            }));
    Element::Add(head,
        UiKit::Link(QStringLiteral("إلى"),
            report.ToPlayerName + QStringLiteral("  ·  ") + report.ToVillageName,
            [this, alive = Guard { &_life }, to] {
                if (alive)
                    _nav->OpenMap(std::nullopt, std::nullopt, to);
            }));
    Element::Add(list, head);

    if (report.Attacker) {
        // Category 2 is drawn as a reinforcement: neutral title and icon, no columns for losses
        // and survivors, and an upkeep line further down.
        const bool reinforcement = report.Category == 2;
        Element::Add(list,
            ArmyCard(QStringLiteral("report-attacker"),
                reinforcement ? QStringLiteral("وحدات الجيش") : QStringLiteral("المهاجم"),
                reinforcement ? ArmySide::Reinforcement : ArmySide::Attack, *report.Attacker,
                !reinforcement));
    }
    // The first entry is titled as the defender and the later ones as reinforcements, but all are
    // drawn as the defending side with their losses. The index in the name keeps the cards apart.
    for (int i = 0; i < report.Defenders.size(); ++i)
        Element::Add(list,
            ArmyCard(QStringLiteral("report-defender-") + Id(i),
                i == 0 ? QStringLiteral("المدافع") : QStringLiteral("تعزيزات"), ArmySide::Defence,
                report.Defenders[i], true));
    // The loop reads four amounts by index and numbers them 1 to 4, so a list of any other length
    // draws no card.
    if (report.Resources.size() == 4) {
        const bool booty = report.Category == 3;
        QWidget *card = UiKit::Card(QStringLiteral("report-resources"),
            booty ? QStringLiteral("الغنيمة") : QStringLiteral("الموارد"));
        Classes::Add(card, QStringLiteral("report-section"));
        QList<CostState> amounts;
        for (int i = 0; i < 4; ++i)
            amounts.append(CostState { i + 1, QString(), report.Resources[i], true });
        Element::Add(card, UiKit::CostRow(amounts));
        // The carry bar belongs to booty alone, and a load of zero would have nothing to measure
        // against.
        if (booty && report.CarryLoad > 0)
            Element::Add(card, CarryBar(report.Carried, report.CarryLoad));
        Element::Add(list, card);
    }
    if (report.Category == 2)
        Element::Add(list,
            UiKit::Line(QStringLiteral("تكاليف الصيانة"),
                UiKit::N(report.CropPerHour) + QStringLiteral(" في كل ساعة")));
    if (!report.Notes.isEmpty()) {
        QWidget *card = UiKit::Card(QStringLiteral("report-notes"), QStringLiteral("المعلومات"));
        Classes::Add(card, QStringLiteral("report-section"));
        for (const QString &note : report.Notes) {
            Label *l = UiKit::Note(QStringLiteral("•  ") + note);
            Classes::Add(l, QStringLiteral("report-note"));
            Element::Add(card, l);
        }
        Element::Add(list, card);
    }
    auto *actions = Box::Row();
    Classes::Set(actions, QStringLiteral("report-actions"));
    const qint64 id = report.Id;
    // A report that was opened from the chat offers no button to share it there again.
    if (!_reportFromChat) {
        auto *share = new Button(QStringLiteral("مشاركة في الشات"));
        share->setObjectName(QStringLiteral("report-share"));
        Classes::Set(share, QStringLiteral("line-action"));
        QObject::connect(share, &QPushButton::clicked, share, [this, alive = Guard { &_life }, id] {
            if (alive)
                _nav->OpenChat(id);
        });
        Element::Add(actions, share);
    }
    auto *del = new Button(QStringLiteral("حذف"));
    del->setObjectName(QStringLiteral("report-delete"));
    Classes::Set(del, QStringLiteral("line-action"));
    QObject::connect(del, &QPushButton::clicked, del, [this, alive = Guard { &_life }, del, id] {
        if (alive)
            _host->Run([this, del, id] { return DeleteReportAsync(del, id); });
    });
    Element::Add(actions, del);
    Element::Add(list, actions);
    // Each drawing of a report also starts a fresh read of the village. The callback holds the
    // village pointer, not the screen.
    _host->Run([village = _village] { return village->ReadVillageAsync(); });
}

QCoro::Task<void> SocialScreen::DeleteReportAsync(QWidget *button, qint64 id)
{
    QPointer<QWidget> pressed = button;
    // Disabled before the request goes out, so a second tap can't send the same delete while the
    // first is still waiting.
    if (pressed)
        pressed->setEnabled(false);
    DeleteReportsRequest request;
    request.Ids = { id };
    // Taken before the wait, because afterwards the screen itself may be gone and its fields must
    // not be touched until the guard has been checked.
    const Guard alive { &_life };
    const auto result = co_await _host->Api()->DeleteReportsAsync(request, _host->Ct());
    if (!alive)
        co_return;
    // The open report's delete acts on its outcome whatever is open by now.
    _host->Toast(result.Ok() ? QStringLiteral("حُذف التقرير.") : FailureText::WarReason(result));
    // Runs after success and failure alike, so the disabled button needs no enabling. The list
    // comes back on the current tab, at its first page.
    OpenReports(_reportTab);
}

QWidget *SocialScreen::ArmyCard(
    const QString &name, const QString &title, ArmySide side, const ReportArmyState &army, bool deaths)
{
    QWidget *head = nullptr;
    QWidget *card = UiKit::Card(name, title, head);
    Classes::Add(card, QStringLiteral("report-section"));
    if (const auto art = VillageTables::ClassicIcon(SideIcon(side, army, deaths)))
        Element::Insert(head, 0, Passive(Picture(art, QStringLiteral("report-army-icon"))));
    QList<ReportTroopState> shown;
    for (const ReportTroopState &t : army.Troops)
        if (t.Number != 0 || t.Dead != 0)
            shown.append(t);
    if (!shown.isEmpty() || army.Hero > 0)
        Element::Add(card,
            ArmyRow(std::nullopt, QStringLiteral("الوحدة"), QStringLiteral("العدد"),
                deaths ? QStringLiteral("الخسائر") : QString(),
                deaths ? QStringLiteral("الناجون") : QString(), true));
    for (const ReportTroopState &t : shown) {
        const bool hidden = t.Number < 0;
        const QString count = hidden ? QStringLiteral("?") : UiKit::N(t.Number);
        // Both stay empty on a card without losses; ArmyRow still makes their cells, so the
        // columns keep their places.
        QString dead, lived;
        if (deaths) {
            dead = t.Dead <= 0 ? QStringLiteral("0") : UiKit::N(t.Dead);
            // Survivors are the number less the dead, never below 0: 50 with 20 dead leaves 30. A
            // negative dead count is taken as 0, and a hidden number leaves the survivors unknown
            // too.
            lived = hidden ? QStringLiteral("?")
                           : UiKit::N(std::max<qint64>(0, t.Number - std::max<qint64>(t.Dead, 0)));
        }
        QWidget *row = ArmyRow(VillageTables::ClassicIcon(QStringLiteral("unit-") + Id(t.TroopId)), t.Name,
            count, dead, lived, false);
        // A hidden troop is left out, since its negative number would make any loss look like a
        // total one.
        if (deaths && t.Dead > 0 && !hidden && t.Dead >= t.Number)
            Classes::Add(row, QStringLiteral("wiped"));
        Element::Add(card, row);
    }
    if (army.Hero > 0) {
        const bool fell = army.HeroDead > 0;
        QWidget *row
            = ArmyRow(VillageTables::ClassicIcon(QStringLiteral("unit-hero")), QStringLiteral("البطل"),
                QStringLiteral("1"), deaths ? (fell ? QStringLiteral("1") : QStringLiteral("0")) : QString(),
                deaths ? (fell ? QStringLiteral("0") : QStringLiteral("1")) : QString(), false);
        if (fell)
            Classes::Add(row, QStringLiteral("wiped"));
        Element::Add(card, row);
    }
    // The card holds nothing but its title row, as when each troop is 0 and there is no hero, so a
    // note stands in for the table.
    if (Element::IndexOf(head) == 0 && card->layout()->count() == 1)
        Element::Add(card, UiKit::Note(QStringLiteral("لا شيء")));
    return card;
}

// Builds the heading and the unit rows alike, so that their cells line up. The heading passes no
// icon, but Picture still makes an empty image, which keeps the number of cells the same.
QWidget *SocialScreen::ArmyRow(const std::optional<QPixmap> &icon, const QString &name, const QString &count,
    const QString &dead, const QString &lived, bool header)
{
    auto *row = Passive(Box::Row());
    Classes::Set(row, header ? QStringLiteral("army-row army-head") : QStringLiteral("army-row"));
    Element::Add(row, Passive(Picture(icon, QStringLiteral("army-icon"))));
    const std::pair<QString, const char *> cells[]
        = { { name, "army-name" }, { count, "army-count" }, { dead, "army-dead" }, { lived, "army-lived" } };
    for (const auto &[text, cls] : cells) {
        Label *l = Classed(text, QStringLiteral("army-cell ") + QString::fromLatin1(cls));
        if (QLatin1String(cls) == QLatin1String("army-name")) {
            Grow::Set(l, 1);
        } else {
            // The figures stand in columns under their titles.
            Style::Of(l).Width(130).NoShrink();
            l->setAlignment(Qt::AlignCenter);
        }
        Element::Add(row, Passive(l));
    }
    return row;
}

QWidget *SocialScreen::CarryBar(qint64 carried, qint64 load)
{
    auto *row = Passive(Box::Row());
    row->setObjectName(QStringLiteral("report-carry"));
    Classes::Set(row, QStringLiteral("carry-row"));
    if (const auto art = VillageTables::ClassicIcon(QStringLiteral("report-carry"))) {
        Image *icon = Picture(art, QStringLiteral("carry-icon"));
        icon->setObjectName(QStringLiteral("carry-icon"));
        Element::Add(row, Passive(icon));
    }
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("carry-bar"));
    Classes::Set(bar, QStringLiteral("carry-bar"));
    Style::Of(bar).Height(16).Background(QColor::fromRgbF(0, 0, 0, 0.35f)).Radius(8).Margin(0, 12, 0, 12);
    Grow::Set(bar, 1);
    auto *fill = new QWidget;
    fill->setObjectName(QStringLiteral("carry-fill"));
    Classes::Set(fill, QStringLiteral("carry-fill"));
    const double percent = CarryPercent(carried, load);
    fill->setProperty("percent", percent);
    Style::Of(fill).Background(QColor::fromRgbF(0.88f, 0.7f, 0.36f, 1)).Radius(8);
    Edges edges;
    // Anchored to the right edge with no left edge set, so the fill grows from right to left, in
    // the reading direction of the Arabic text.
    edges.right = Length::Px(0);
    edges.top = Length::Px(0);
    edges.bottom = Length::Px(0);
    edges.width = Length::Pct(percent);
    Placement::Set(fill, edges);
    Element::Add(bar, fill);
    Element::Add(row, Passive(bar));
    // The figures show the amounts as they came, without the limit put on the bar: 1200 of 1000
    // reads as such beside a full bar. They keep their width while the bar takes up the space that
    // is left.
    Label *figures
        = Named(QStringLiteral("carry-figures"), UiKit::N(carried) + QStringLiteral(" / ") + UiKit::N(load));
    Style::Of(figures).NoShrink();
    Element::Add(row, Passive(figures));
    return row;
}
