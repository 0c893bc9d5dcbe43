// The own alliance's bonuses, charts and attack reports.
#include "social/AllianceScreen.h"

#include "ChatText.h"
#include "PostKit.h"

#include "ApiClient.h"
#include "Clock.h"
#include "Saturating.h"

#include "kit/UiKit.h"
#include "social/SocialScreen.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/Placement.h"
#include "ui/Style.h"
#include "ui/Tap.h"
#include "ui/TextField.h"
#include "ui/Toggle.h"

#include <algorithm>
#include <cmath>

using postkit::Id;
using postkit::Untyped;

namespace {

// The title the report filters hand to OpenWork when they reopen their panel.
const QString SheetTitle = QStringLiteral("التحالف");
const QColor Blue = UiKit::Rgba(0.5, 0.75, 1, 1);

// A bar of a share in percent (exposed as the fill's property "percent"), with space above and
// below it (a style margin would eat into its fixed height).
QWidget *Bar(const QString &name, double percent, const QColor &colour, double height, double radius,
    const QColor &track, double above, double below)
{
    // The holder takes the outer space, so the track inside keeps exactly the height asked for.
    auto *holder = Box::Column();
    holder->setObjectName(name);
    Style::Of(holder).Inset(above, 0, below, 0);
    auto *bar = new Box;
    bar->setAttribute(Qt::WA_StyledBackground);
    Style::Of(bar).Height(height).Radius(radius).Background(track);
    // The fill is pinned to the top, bottom and right of the track, so its width alone carries the
    // value: a percent of 37.5 covers 37.5% of the track, counted from the right.
    auto *fill = new Box;
    fill->setObjectName(name + QStringLiteral("-fill"));
    fill->setAttribute(Qt::WA_StyledBackground);
    fill->setProperty("percent", percent);
    Style::Of(fill).Background(colour).Radius(radius);
    Edges e;
    e.right = Length::Px(0); // a share grows from the start of the right-to-left row
    e.top = Length::Px(0);
    e.bottom = Length::Px(0);
    e.width = Length::Pct(percent);
    Placement::Set(fill, e);
    Element::Add(bar, fill);
    Element::Add(holder, bar);
    return holder;
}

} // namespace

// The index is the bonus kind, so the order of the rows is fixed and the empty row 0 keeps kind 1
// at index 1. The number is the gain of one level: kind 4 adds 30 a level, kind 2 adds 4. A new
// row at the end is accepted at once by the range checks in Gain and DrawBonuses.
const QList<AllianceScreen::BonusKind> AllianceScreen::BonusKinds {
    { QString(), QString(), 0, QString() },
    { QStringLiteral("التجنيد"), QStringLiteral("تدريب القوّات أسرع"), 2, QStringLiteral("%") },
    { QStringLiteral("الفلسفة"), QStringLiteral("نقاط ثقافة المباني أكثر"), 4, QStringLiteral("%") },
    { QStringLiteral("المعادن"), QStringLiteral("هجوم القوّات ودفاعها أقوى"), 2, QStringLiteral("%") },
    { QStringLiteral("التجارة"), QStringLiteral("حمولة التجّار أكبر"), 30, QStringLiteral("%") },
};

// Gives the total gain at a level, not the step from the level before: kind 2 at level 3 is 4 * 3
// = 12, shown with its unit and passed through UiKit::Signed. A fraction is cut toward zero, and a
// kind outside the table or the filler kind 0 gives an empty text.
QString AllianceScreen::Gain(qint32 kind, qint64 level)
{
    if (kind < 1 || kind >= BonusKinds.size())
        return QString();
    const BonusKind &k = BonusKinds[kind];
    const double gain = std::trunc(k.PerLevel * double(level));
    return UiKit::Signed(UiKit::N(Saturating::FromDouble(gain)) + k.Unit);
}

// The filled share in percent, kept within 0 to 100: 750 of 2000 gives 37.5, and 3000 of 2000
// would be 150 but gives 100. A requirement below 1 returns 0 before the division. Both numbers
// become floats before the multiplication, so a huge donation cannot overflow an integer; the
// small loss of precision matters little for a bar's width.
double AllianceScreen::Filled(qint64 donated, qint64 required)
{
    if (required < 1)
        return 0;
    const float share = float(donated) * 100.0f / float(required);
    return std::clamp(double(share), 0.0, 100.0);
}

// ---- bonuses ----

void AllianceScreen::DrawBonuses(const AllianceBonusesResponse &b)
{
    AllianceTabs(QStringLiteral("alliance-bonuses"), true);
    QWidget *list = Find(QStringLiteral("work-list"));
    if (!list)
        return;
    Element::Add(list,
        UiKit::Note(QStringLiteral("يتبرّع الأعضاء بالموارد لأربع مكافآت، لكلّ منها خمسة مستويات تشمل التحالف "
                                   "كلّه. حدّك اليوميّ الباقي: ")
            + UiKit::N(b.LimitLeft) + QStringLiteral(" مورد.")));
    // One time in whole seconds serves the whole list, so all cards judge their unlock against the
    // same moment. UnlockAt is compared in the same unit.
    const qint64 now = Time().RealtimeMs() / 1000;
    // BonusCard indexes the table without a check of its own, so kinds without a row, and the
    // filler 0, have to be left out here.
    for (const AllianceBonusState &bonus : b.Bonuses)
        if (bonus.Kind > 0 && bonus.Kind < BonusKinds.size())
            Element::Add(list, BonusCard(bonus, now));
}

// Builds one of three cards: a closing note at the top level, a countdown while the next level
// unlocks, or the progress bar with the donation form. The first two return early, so no inputs
// exist in those states. The kind must already be a valid index.
QWidget *AllianceScreen::BonusCard(const AllianceBonusState &bonus, qint64 now)
{
    const BonusKind &k = BonusKinds[bonus.Kind];
    const QString kind = QString::number(bonus.Kind);
    // Widened before adding one, so the sum is not bound by the level's own type.
    const QString next = QString::number(qint64(bonus.Level) + 1);
    QWidget *card = UiKit::Card(QStringLiteral("bonus-") + kind,
        k.Name + QStringLiteral(" — المستوى ") + QString::number(bonus.Level) + QStringLiteral(" من 5"));
    Element::Add(card, UiKit::Line(k.Effect, Gain(bonus.Kind, bonus.Level)));
    // Tested before the line for the next level is added, so a finished bonus does not announce a
    // level beyond the top.
    if (bonus.Level >= TopLevel) {
        Element::Add(card, UiKit::Note(QStringLiteral("بلغت المكافأة مستواها الأعلى.")));
        return card;
    }
    Element::Add(
        card, UiKit::Line(QStringLiteral("في المستوى ") + next, Gain(bonus.Kind, qint64(bonus.Level) + 1)));
    // The row gets the seconds left, not the end time: UnlockAt 1000 with now at 940 gives 60.
    if (now < bonus.UnlockAt) {
        QWidget *row = _work->Running(QStringLiteral("يُفتح المستوى ") + next + QStringLiteral(" بعد"),
            Saturating::Add(bonus.UnlockAt, -now), nullptr);
        row->setObjectName(QStringLiteral("bonus-unlock-") + kind);
        Element::Add(card, row);
        Element::Add(card, UiKit::Note(QStringLiteral("لا يُقبل التبرّع أثناء الفتح.")));
        return card;
    }
    Element::Add(card,
        UiKit::Line(QStringLiteral("التبرّعات"),
            UiKit::N(bonus.Donated) + QStringLiteral(" / ") + UiKit::N(bonus.Required)));
    Element::Add(card,
        Bar(QStringLiteral("bonus-progress-") + kind, Filled(bonus.Donated, bonus.Required), UiKit::StoreGold,
            12, 6, UiKit::Rgba(1, 1, 1, 0.1), 4, 8));

    auto *row = Box::Row();
    Classes::Set(row, QStringLiteral("war-coords"));
    // The order of the labels is the order of the amounts in the request, as the click handler
    // walks the fields in the same sequence.
    const QStringList labels { QStringLiteral("خشب"), QStringLiteral("طين"), QStringLiteral("حديد"),
        QStringLiteral("قمح") };
    // Held weakly, because the handler stays connected while the card's children may be deleted by
    // a redraw.
    QList<QPointer<TextField>> fields;
    for (int i = 0; i < 4; ++i) {
        TextField *f = UiKit::Input(
            QStringLiteral("bonus-") + kind + QLatin1Char('-') + QString::number(i), labels[i], QString());
        f->SetMaxLength(9);
        fields.append(f);
        Element::Add(row, f);
    }
    Element::Add(card, row);
    auto *triple = new Toggle(QStringLiteral("ثلاثة أضعاف بـ3 ذهب (ضمن الحدّ اليوميّ)"));
    triple->setObjectName(QStringLiteral("bonus-triple-") + kind);
    Classes::Set(triple, QStringLiteral("war-toggle"));
    Element::Add(card, triple);
    auto *donate = new Button(QStringLiteral("تبرّع من هذه القرية"));
    donate->setObjectName(QStringLiteral("bonus-donate-") + kind);
    Classes::Set(donate, QStringLiteral("line-action"));
    QPointer<QAbstractButton> guard = donate;
    QPointer<Toggle> tripled = triple;
    // The handler copies the kind and the name, since the bonus it was drawn from belongs to a
    // reply that need not exist any more at the click. The guard is tested first, before any
    // member of the screen is touched.
    QObject::connect(donate, &QPushButton::clicked, donate,
        [this, alive = Guard { &_life }, guard, fields, tripled, kindId = bonus.Kind, name = k.Name] {
            if (!alive || !guard)
                return;
            // A field that is gone, yields no number or is negative counts as 0 but still gets its
            // place, so the list keeps four entries. Fields giving 500, nothing, -3 and 20 become
            // 500, 0, 0, 20 with a total of 520.
            QList<qint64> amounts;
            qint64 total = 0;
            for (const QPointer<TextField> &f : fields) {
                const qint64 v = std::max<qint64>(0, f ? UiKit::Number(f->Value()).value_or(0) : 0);
                amounts.append(v);
                total = Saturating::Add(total, v);
            }
            // With nothing to give, the player gets a hint and no request is sent.
            if (total <= 0) {
                _host->Toast(QStringLiteral("اكتب ما تتبرّع به."));
                return;
            }
            // The village is read at the click, so the donation names the one current then, not
            // the one current when the card was drawn. The finished request is copied into the
            // order and later typing does not alter it.
            BonusDonationRequest request;
            request.VillageId = _village->VillageId();
            request.Resources = amounts;
            request.Triple = tripled && tripled->On();
            Order(
                guard,
                [api = _host->Api(), ct = _host->Ct(), kindId, request] {
                    return Untyped(api->DonateAsync(kindId, request, ct));
                },
                QStringLiteral("شكرًا، وصل تبرّعك إلى ") + name + QStringLiteral("."));
        });
    Element::Add(card, donate);
    return card;
}

// ---- charts ----

void AllianceScreen::DrawCharts(const AllianceChartsResponse &c)
{
    AllianceTabs(QStringLiteral("alliance-charts"), true);
    QWidget *list = Find(QStringLiteral("work-list"));
    if (!list)
        return;
    // The tab row is already in place here, so an empty panel can still be left through it.
    if (c.Days.isEmpty()) {
        Element::Add(list, UiKit::Empty(QStringLiteral("لا أرقام بعد.")));
        return;
    }
    // Both charts are brought to the same form of a label and two values, so Bars can draw either.
    // Infantry and cavalry defence are added into one value: 300 and 200 become a single blue bar
    // of 500.
    QList<Day> points;
    QList<Day> strength;
    for (const AllianceDayState &d : c.Days) {
        points.append({ d.Date, d.AttackPoints, d.DefencePoints });
        strength.append({ d.Date, d.StrengthAttack, Saturating::Add(d.StrengthInfantry, d.StrengthCavalry) });
    }
    Bars(list, QStringLiteral("charts-points"), QStringLiteral("نقاط الهجوم والدفاع"), points,
        QStringLiteral("هجوم"), QStringLiteral("دفاع"));
    Bars(list, QStringLiteral("charts-strength"), QStringLiteral("قوّة قوّات الأعضاء"), strength,
        QStringLiteral("هجوم"), QStringLiteral("دفاع ضدّ المشاة والفرسان معًا"));
    if (c.Fights.isEmpty())
        return;
    QWidget *fights = UiKit::Card(QStringLiteral("charts-fights"), QStringLiteral("المعارك"));
    for (const AllianceFightState &f : c.Fights)
        Element::Add(fights,
            UiKit::Line(f.Date,
                QStringLiteral("قتلنا ") + UiKit::N(f.Killed) + QStringLiteral(" · خسرنا ") + UiKit::N(f.Lost)
                    + QStringLiteral(" · نهبنا ") + UiKit::N(f.Stolen) + QStringLiteral(" · نُهب منّا ")
                    + UiKit::N(f.Robbed)));
    Element::Add(list, fights);
}

// Draws a card with a text line and two bars for each day. Both series share one scale, the
// largest value of either, so gold and blue lengths can be compared. Days of 50 / 200 and 100 / 0
// give a scale of 200 and bars of 25, 100, 50 and 0 percent.
void AllianceScreen::Bars(QWidget *list, const QString &name, const QString &title, const QList<Day> &days,
    const QString &aName, const QString &bName)
{
    QWidget *card = UiKit::Card(name, title);
    // Starting at 1 keeps the division below valid when all values are zero.
    qint64 scale = 1;
    for (const Day &d : days)
        scale = std::max({ scale, d.First, d.Second });
    Element::Add(
        card, UiKit::Note(QStringLiteral("الذهبيّ: ") + aName + QStringLiteral(" · الأزرق: ") + bName));
    auto share
        = [scale](qint64 v) { return std::clamp(double(float(v) * 100.0f / float(scale)), 0.0, 100.0); };
    for (qsizetype i = 0; i < days.size(); ++i) {
        const Day &d = days[i];
        Element::Add(
            card, UiKit::Line(d.Label, UiKit::N(d.First) + QStringLiteral(" / ") + UiKit::N(d.Second)));
        // The day's index makes the names unique within the sheet: the first day's gold fill is
        // "charts-points-0-a-fill".
        const QString bar = name + QLatin1Char('-') + QString::number(i);
        for (const auto &[suffix, value, colour] :
            { std::tuple { QStringLiteral("-a"), d.First, UiKit::StoreGold },
                std::tuple { QStringLiteral("-b"), d.Second, Blue } }) {
            // The track is fully transparent, so a zero value leaves an empty strip of the same
            // height and the rows stay aligned.
            Element::Add(card, Bar(bar + suffix, share(value), colour, 8, 4, UiKit::Rgba(0, 0, 0, 0), 0, 3));
        }
    }
    Element::Add(list, card);
}

// ---- attack reports ----

void AllianceScreen::DrawAllianceReports(const QList<AllianceReportState> &reports)
{
    AllianceTabs(QStringLiteral("alliance-reports"), true);
    QWidget *list = Find(QStringLiteral("work-list"));
    if (!list)
        return;
    auto *filter = Box::Row();
    Classes::Set(filter, QStringLiteral("war-tabs"));
    const QStringList captions { QStringLiteral("الكل"), QStringLiteral("مهاجم"), QStringLiteral("مدافع") };
    // The position of a caption is the filter value that LoadAsync sends, so reordering the
    // captions would change what each button asks for.
    for (qint32 value = 0; value < captions.size(); ++value) {
        auto *b = new Button(captions[value]);
        b->setObjectName(QStringLiteral("alliance-reports-") + QString::number(value));
        Classes::Set(b, QStringLiteral("war-tab"));
        Classes::Enable(b, QStringLiteral("selected"), value == _allianceReportType);
        QObject::connect(b, &QPushButton::clicked, b, [this, alive = Guard { &_life }, value] {
            if (!alive)
                return;
            // Stored before the panel is reopened, because the load reads the filter from here and
            // compares it again when the reply arrives.
            _allianceReportType = value;
            _work->OpenWork(QStringLiteral("alliance-reports"), 0, SheetTitle);
        });
        Element::Add(filter, b);
    }
    Element::Add(list, filter);
    for (const AllianceReportState &r : reports) {
        QWidget *card = UiKit::Card(
            QStringLiteral("alliance-report-") + Id(r.Id), r.Attacker + QStringLiteral("  ⇐  ") + r.Defender);
        Classes::Add(card, QStringLiteral("report-") + SocialScreen::Tone(r.Result));
        Element::Add(card, UiKit::Note(r.ResultText + QStringLiteral("  ·  ") + r.Date));
        // The id is copied, as the report list belongs to the reply and the tap comes later.
        Tap::On(card, [this, alive = Guard { &_life }, id = r.Id] {
            if (alive)
                _nav->OpenReport(id);
        });
        Element::Add(list, card);
    }
    // The note comes below the filter row, so a filter without results can be changed again.
    if (reports.isEmpty())
        Element::Add(list, UiKit::Empty(QStringLiteral("لا يوجد تقارير")));
}
