// The attributes tab (points, production kind, name), the revival panel and the
// appearance editor.
#include "ApiClient.h"
#include "HeroLayout.h"
#include "HeroPaint.h"
#include "HeroScreen.h"

#include "host/IScreenHost.h"
#include "host/VillageTables.h"
#include "kit/FailureText.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Scale.h"
#include "ui/TextField.h"

#include <QRandomGenerator>
#include <QSet>

using namespace hero;

// Draws the hero's attribute panels, the revival panel that takes their place when the reply holds
// no hero, and the appearance editor. Each draw method appends finished panels to the list it is
// given, and buttons that change something on the server hand StartOrder a request together with
// the message for success. The appearance editor works on one shared string, _draft: the pickers
// and the random button change it locally, RedrawLook brings the preview and the choice borders in
// line with it, and only the save button sends it.
const QList<HeroScreen::LookChoice> HeroScreen::Genders = {
    { QLatin1Char('m'), QStringLiteral("رجل"), QColor() },
    { QLatin1Char('f'), QStringLiteral("امرأة"), QColor() },
};
// A look is a string of three characters: gender at position 0, skin at 1, hair at 2, so "m23" is
// a man with the second skin and the third hair. The colour here fills the swatch; the genders
// leave theirs unset because their buttons show text.
const QList<HeroScreen::LookChoice> HeroScreen::Skins = {
    { QLatin1Char('1'), QStringLiteral("فاتحة"), Rgba(0.95, 0.8, 0.66, 1) },
    { QLatin1Char('2'), QStringLiteral("حنطيّة"), Rgba(0.78, 0.56, 0.36, 1) },
    { QLatin1Char('3'), QStringLiteral("داكنة"), Rgba(0.42, 0.26, 0.16, 1) },
};
// The characters repeat those of Skins, so a character alone does not identify a choice. The
// pickers therefore put the position in front of it: "12" is the second skin, "22" the second
// hair.
const QList<HeroScreen::LookChoice> HeroScreen::Hairs = {
    { QLatin1Char('1'), QStringLiteral("أسود"), Rgba(0.12, 0.1, 0.09, 1) },
    { QLatin1Char('2'), QStringLiteral("بنّيّ"), Rgba(0.42, 0.25, 0.12, 1) },
    { QLatin1Char('3'), QStringLiteral("نحاسيّ"), Rgba(0.72, 0.33, 0.13, 1) },
};

// Holds one name for each single resource kind, indexed by kind - 1. Kind 0, all four together,
// has no entry, so callers must handle it before indexing.
const QStringList &HeroScreen::ResourceNames()
{
    static const QStringList names = { QStringLiteral("الخشب"), QStringLiteral("الطين"),
        QStringLiteral("الحديد"), QStringLiteral("القمح") };
    return names;
}

namespace {
const QColor Faint = Rgba(1, 1, 1, 0.1);

// The mark of a look choice: a gold border when picked.
// The height a choice button is given, in reference pixels (the style sheet's heights count
// inside the border, and the theme's least button height would otherwise win over it).
constexpr const char *ChoiceHeight = "kvChoiceHeight";

// Draws the border and shrinks the inner height by both edges, so the outer height stays the same
// whether picked or not. A button of 56 gets an inner height of 52 with the thin border and 48
// with the thick one; without this the row would shift at each tap.
void MarkChoice(QWidget *choice, bool picked)
{
    const int border = picked ? 4 : 2;
    Style style = Style::Of(choice);
    style.BorderWidth(border).BorderColour(picked ? UiKit::StoreGold : Rgba(1, 1, 1, 0.2));
    // A widget that never had the property set reads as 0 and keeps its own height; only its
    // border changes.
    if (const double height = choice->property(ChoiceHeight).toDouble(); height > 0) {
        const QString inner = Style::Px(height - 2 * border);
        style.Set(QStringLiteral("min-height"), inner).Set(QStringLiteral("max-height"), inner);
    }
}

// A choice is a position digit followed by a character. With the draft "m23", choice "12" compares
// draft[1], which is '2', with '2' and is picked, while "13" is not. A first character that is no
// digit gives -1, and a position past the end of the draft is rejected before the draft is
// indexed.
bool Picked(const QString &draft, const QString &choice)
{
    if (choice.size() != 2)
        return false;
    const int position = choice[0].digitValue();
    return position >= 0 && position < draft.size() && draft[position] == choice[1];
}
} // namespace

// ---- attributes ----

void HeroScreen::DrawAttributes(QWidget *list, const HeroScreenResponse &s)
{
    // Must come before the dereference below. Without a hero the revival panel is the whole tab,
    // and neither the attributes nor the rename panel is drawn.
    if (!s.Hero) {
        DrawRevival(list, s);
        return;
    }
    const HeroState &hero = *s.Hero;
    auto *head = Row(12);
    Element::Add(head, Title(QStringLiteral("الصفات"), 28));
    Element::Add(head, Spacer());
    // Turns gold from one point upwards, the same threshold Attribute uses to enable its buttons.
    auto *points = Pill(QStringLiteral("نقاط للتوزيع: ") + UiKit::N(hero.Points),
        hero.Points >= 1 ? Rgba(0.62, 0.45, 0.1, 1) : Faint);
    points->setObjectName(QStringLiteral("hero-points"));
    Element::Add(head, points);
    Element::Add(list, head);

    // The key "strength" serves both as part of the object names and as the argument of the spend
    // request, so renaming it changes what the server receives. The final 0 means there is no
    // upper limit.
    Element::Add(list,
        Attribute(hero, 16, QStringLiteral("القوّة القتاليّة"),
            QStringLiteral("هجوم البطل ودفاعه معًا: 80 لكلّ نقطة (100 للرومان)."), hero.StrengthPoints,
            UiKit::N(hero.FightingStrength), QStringLiteral("strength"), 0));
    // The limit of 100 points matches the text: 100 times 0.2% is the 20% at which the bonus
    // stops.
    Element::Add(list,
        Attribute(hero, 67, QStringLiteral("مكافأة الهجوم"),
            QStringLiteral("هجوم جيشه المرافق: 0.2% لكلّ نقطة، حتّى 20%."), hero.AttackBonusPoints,
            UiKit::Percent(UiKit::OneDecimal(hero.AttackBonusPercent)), QStringLiteral("attack-bonus"), 100));
    Element::Add(list,
        Attribute(hero, 76, QStringLiteral("مكافأة الدفاع"),
            QStringLiteral("دفاع قوّاتك المدافعة معه: 0.2% لكلّ نقطة، حتّى 20%."), hero.DefenceBonusPoints,
            UiKit::Percent(UiKit::OneDecimal(hero.DefenceBonusPercent)), QStringLiteral("defence-bonus"),
            100));
    // The icon -1 selects the general resource box instead of an item picture. The panel is kept
    // in a variable because the row of resource kinds is added inside it before it goes into the
    // list.
    auto *resources
        = Attribute(hero, -1, QStringLiteral("الموارد"), QStringLiteral("تُنتج في دار البطل كلّ ساعة."),
            hero.ResourcePoints, ProductionText(hero.Production), QStringLiteral("resources"), 0);
    Element::Add(resources, ResourceKinds(hero.ResourceKind));
    Element::Add(list, resources);

    auto *rename = Panel(QStringLiteral("hero-rename"));
    auto *row = Row(0);
    auto *field = UiKit::Input(QStringLiteral("hero-name"), QStringLiteral("اسم البطل"), hero.Name);
    // Length is the only limit set on this side; an empty name is sent like any other.
    field->SetMaxLength(20);
    Grow::Set(field, 1);
    Element::Add(row, field);
    // The handler is tied to the save button, not to the field, so it holds the field weakly and
    // checks it before reading.
    QPointer<TextField> fieldRef = field;
    auto *save = QuietAction(QStringLiteral("hero-name-save"), QStringLiteral("حفظ الاسم"), {});
    Style::Of(save).Set(QStringLiteral("margin-right"), Style::Px(12));
    QPointer<QAbstractButton> saveRef = save;
    QObject::connect(save, &QPushButton::clicked, save, Guarded([this, fieldRef, saveRef] {
        if (!fieldRef)
            return;
        // Sent as typed: the server judges the name.
        const QString name = fieldRef->Value();
        // The name is copied into the request, so typing on while the order is pending does not
        // alter what is sent.
        StartOrder(
            saveRef,
            [this, name]() -> QCoro::Task<ApiOutcome> {
                co_return co_await _host->Api()->NameHeroAsync(name, _host->Ct());
            },
            QStringLiteral("حُفظ الاسم."));
    }));
    Element::Add(row, save);
    Element::Add(rename, row);
    auto *profile
        = QuietAction(QStringLiteral("hero-profile"), QStringLiteral("بطاقة العضويّة"), Guarded([this] {
              _sheets->CloseSheetScreen();
              _nav->OpenProfile(0);
          }));
    Style::Of(profile).Set(QStringLiteral("margin-top"), Style::Px(10));
    Put(rename, profile, Qt::AlignTrailing);
    Element::Add(list, rename);
}

// Builds one attribute panel: picture, text column with a bar, and the two spending buttons. A max
// of 0 stands for no limit, and on names the attribute both in the object names and in the
// request. The panel is returned rather than added, so the caller can still extend it.
QWidget *HeroScreen::Attribute(const HeroState &hero, qint32 icon, const QString &title, const QString &about,
    qint32 points, const QString &value, const QString &on, qint32 max)
{
    auto *panel = Panel(QStringLiteral("hero-") + on);
    auto *row = Row(0);
    Element::Add(row, icon > 0 ? ItemIcon(icon, 0, 72, title) : ResourceIconBox(72));

    auto *column = Box::Column();
    // With the Ignored policy the text's preferred width does not count, so a long description
    // wraps within the space left over instead of pushing the buttons out. The grow factor then
    // hands that space to the column.
    column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Grow::Set(column, 1);
    Style::Of(column).Set(QStringLiteral("margin-left"), Style::Px(14));
    Style::Of(column).Set(QStringLiteral("margin-right"), Style::Px(14));
    auto *head = Row(0);
    Element::Add(head, Title(title, 24));
    Element::Add(head, Spacer());
    auto *shown = Title(value, 24);
    shown->setObjectName(QStringLiteral("hero-") + on + QStringLiteral("-value"));
    Style::Of(shown).Colour(UiKit::StoreInk);
    Element::Add(head, shown);
    Element::Add(column, head);
    Element::Add(column, Text(about, 17, UiKit::StoreDim));
    const bool capped = max > 0;
    const QString text = capped
        ? UiKit::N(points) + QStringLiteral(" / ") + UiKit::N(max) + QStringLiteral(" نقطة")
        : UiKit::N(points) + QStringLiteral(" نقطة");
    // The casts matter: 25 of 100 must give 0.25, while integer division would give 0 for
    // everything below the limit. Without a limit there is nothing to measure against, so the bar
    // is drawn full.
    const double share = capped ? double(points) / double(max) : 1.0;
    Element::Add(column,
        Bar(QStringLiteral("hero-") + on + QStringLiteral("-bar"), text, share,
            capped ? Rgba(0.75, 0.55, 0.2, 1) : Rgba(0.45, 0.35, 0.2, 1), 22));
    Element::Add(row, column);

    // Spending needs at least one free point and, where a limit exists, room below it. With 3 free
    // points an attribute at 100 of 100 stays closed, while one without a limit stays open.
    const bool open = hero.Points >= 1 && (!capped || points < max);
    auto *buttons = Box::Column();
    auto *add = GoldAction(
        QStringLiteral("hero-") + on + QStringLiteral("-add"), UiKit::Signed(QStringLiteral("1")), {});
    auto *all
        = QuietAction(QStringLiteral("hero-") + on + QStringLiteral("-all"), QStringLiteral("الكلّ"), {});
    // Both buttons share one handler and differ only in the flag captured from the comparison
    // below. The casts give the braced list a single element type.
    for (QAbstractButton *b : { static_cast<QAbstractButton *>(add), static_cast<QAbstractButton *>(all) }) {
        Scale::FixedSize(b, 96, -1);
        b->setEnabled(open);
        const bool every = b == all;
        QPointer<QAbstractButton> self = b;
        // For the second button no amount is worked out here; the flag alone is sent. The strings
        // are captured by value because the parameters are gone by the time of a tap.
        QObject::connect(b, &QAbstractButton::clicked, b, Guarded([this, self, on, every] {
            StartOrder(
                self,
                [this, on, every]() -> QCoro::Task<ApiOutcome> {
                    co_return co_await _host->Api()->SpendHeroPointsAsync(on, every, _host->Ct());
                },
                every ? QStringLiteral("وُزّعت النقاط.") : QStringLiteral("وُزّعت النقطة."));
        }));
    }
    Element::Add(buttons, add);
    Style::Of(all).Set(QStringLiteral("margin-top"), Style::Px(6));
    Element::Add(buttons, all);
    Element::Add(row, buttons);
    Element::Add(panel, row);
    return panel;
}

// Shortens the production list to one line. Four equal amounts of 10 become "10" with the words
// for each kind, a list of 0, 40, 0, 0 becomes "40", and a total of zero becomes "0".
QString HeroScreen::ProductionText(const QList<qint64> &production)
{
    // Summed in 128 bits, since several large 64-bit amounts could overflow a 64-bit total.
    __int128 sum = 0;
    for (qint64 amount : production)
        sum += amount;
    // An empty list also ends here with a sum of 0, which keeps first() below from being called on
    // it.
    if (sum == 0)
        return QStringLiteral("0");
    const qint64 first = production.first();
    if (std::all_of(production.cbegin(), production.cend(), [first](qint64 a) { return a == first; }))
        return UiKit::N(first) + QStringLiteral(" لكلّ نوع");
    QStringList texts;
    // Reads at most four entries, skips those that are not positive and drops repeated texts, so
    // 30, 30, 0, 50 is shown as "30 · 50". The amounts are not labelled with their resource.
    for (qsizetype i = 0; i < production.size() && i < 4; ++i) {
        if (production[i] <= 0)
            continue;
        const QString text = UiKit::N(production[i]);
        if (!texts.contains(text))
            texts.append(text);
    }
    return texts.join(QStringLiteral(" · "));
}

// Kind 0 stands for all four resources together and 1 to 4 for a single one. A current value
// outside that range marks no button and leaves them all enabled.
QWidget *HeroScreen::ResourceKinds(qint32 current)
{
    auto *row = Row(0);
    row->setObjectName(QStringLiteral("hero-resource-kinds"));
    Style::Of(row).Set(QStringLiteral("margin-top"), Style::Px(12));
    PackStart(row);
    for (qint32 kind = 0; kind <= 4; ++kind) {
        const bool chosen = kind == current;
        auto *button = ContentButton(QStringLiteral("hero-kind-") + QString::number(kind), 12);
        Style style = Style::Of(button);
        // The radius of 24 is half the height of 48, which rounds the ends fully; the width
        // follows the content.
        style.Height(48)
            .Set(QStringLiteral("margin-left"), Style::Px(8))
            .BorderWidth(0)
            .Background(chosen ? UiKit::StoreGold : PanelDeep);
        UiKit::Rounded(style, 24);
        UiKit::Pad(style, 0, 12);
        const QColor ink = chosen ? UiKit::StoreDark : UiKit::StoreInk;
        if (kind >= 1) {
            auto *icon = new Image;
            Element::IgnorePointer(icon);
            Scale::FixedSize(icon, 32, 32);
            // The space of 32 by 32 is already reserved, so a missing picture leaves a gap and the
            // label still names the kind.
            if (auto art = UiKit::ResourceArt(kind))
                icon->SetPixmap(*art);
            button->layout()->addWidget(icon);
        }
        // Kind 1 reads index 0. Kind 0 has to take the other branch, because it would read index
        // -1.
        auto *label = new Label(kind >= 1 ? ResourceNames()[kind - 1] : QStringLiteral("الأربعة"));
        Element::IgnorePointer(label);
        Style::Of(label).FontSize(18).Colour(ink).Set(
            QStringLiteral("margin-right"), Style::Px(kind >= 1 ? 6 : 0));
        button->layout()->addWidget(label);
        // The current kind cannot be tapped, so the same choice is not sent again.
        button->setEnabled(!chosen);
        QPointer<QAbstractButton> self = button;
        QObject::connect(button, &QPushButton::clicked, button, Guarded([this, self, kind] {
            StartOrder(
                self,
                [this, kind]() -> QCoro::Task<ApiOutcome> {
                    co_return co_await _host->Api()->ChooseHeroResourceAsync(kind, _host->Ct());
                },
                QStringLiteral("تغيّر نوع الموارد."));
        }));
        Element::Add(row, button);
    }
    return row;
}

// ---- revival ----

void HeroScreen::DrawRevival(QWidget *list, const HeroScreenResponse &s)
{
    // Shows one of three states, tested in this order: a revival already running, no offer at all,
    // or an offer with cost, duration and button.
    auto *panel = Panel(QStringLiteral("hero-revive"));
    Element::Add(panel, Title(QStringLiteral("إحياء البطل"), 28));
    // Tested before the offer, so a running countdown wins even if the reply also carries one.
    // Below one second the offer decides.
    if (s.RevivingSeconds >= 1) {
        Element::Add(panel, _work->Running(QStringLiteral("يعود البطل بعد"), s.RevivingSeconds, nullptr));
    } else if (!s.Revive) {
        Element::Add(panel, Text(QStringLiteral("لا يمكن إحياء البطل الآن."), 19, UiKit::StoreDim));
    } else {
        const HeroCandidateState &offer = *s.Revive;
        Element::Add(panel,
            Text(QStringLiteral(
                     "يُحيا البطل في هذه القرية بمواردها، فيعود إليها وتصير داره، ولا تفقد جنديًّا. والدلو في "
                     "الحقيبة يحييه فورًا."),
                18, UiKit::StoreDim));
        auto *costs = Row(0);
        costs->setObjectName(QStringLiteral("hero-revive-cost"));
        Style::Of(costs).Set(QStringLiteral("margin-top"), Style::Px(14));
        for (const auto &cost : offer.Cost)
            Element::Add(costs, ResourceChip(cost.Id, UiKit::N(cost.Amount), 36));
        Element::Add(costs, Spacer());
        Element::Add(costs, Pill(QStringLiteral("المدّة ") + UiKit::Duration(offer.Seconds), Faint));
        Element::Add(panel, costs);
        auto *go = GoldAction(QStringLiteral("hero-revive-go"), QStringLiteral("إحياء البطل"), {});
        Scale::MinimumSize(go, 300, -1);
        Style::Of(go).Set(QStringLiteral("margin-top"), Style::Px(16));
        // An empty Block means the revival is allowed. Otherwise the button stays visible but
        // disabled, and the same code is turned into the reason shown beneath it.
        go->setEnabled(offer.Block.isEmpty());
        QPointer<QAbstractButton> self = go;
        QObject::connect(go, &QPushButton::clicked, go, Guarded([this, self] {
            // The village is read at the tap, not when the panel was drawn, and is then fixed for
            // the request.
            const qint64 village = _village->VillageId();
            StartOrder(
                self,
                [this, village]() -> QCoro::Task<ApiOutcome> {
                    co_return co_await _host->Api()->ReviveHeroHereAsync(village, _host->Ct());
                },
                QStringLiteral("بدأ إحياء البطل."));
        }));
        Put(panel, go, Qt::AlignHCenter);
        if (!offer.Block.isEmpty()) {
            auto *reason = UiKit::Reason2(FailureText::Reason(offer.Block, offer.ReadyInSeconds));
            reason->setObjectName(QStringLiteral("hero-revive-reason"));
            Element::Add(panel, reason);
        }
    }
    Element::Add(list, panel);
}

// ---- appearance ----

void HeroScreen::DrawAppearance(QWidget *list, const HeroScreenResponse &s)
{
    // A valid draft survives a redraw, so unsaved changes are kept even if the server's look
    // differs. Only an invalid or empty draft is refilled, first from the server's look and, if
    // that is invalid too, from the default.
    if (!IsLook(_draft))
        _draft = IsLook(s.Look) ? s.Look : DefaultLook;
    auto *panel = Panel(QStringLiteral("hero-appearance"));
    auto *head = Row(6);
    Element::Add(head, Title(QStringLiteral("المظهر"), 28));
    Element::Add(head, Spacer());
    Element::Add(head, Pill(QStringLiteral("للزينة وحدها · بلا تكلفة"), Rgba(0.25, 0.5, 0.25, 1)));
    Element::Add(panel, head);

    auto *row = Box::Row();
    row->SetCrossAlignment(Qt::AlignTop);
    Style::Of(row).Set(QStringLiteral("margin-top"), Style::Px(10));
    // Created before the pickers, because their handlers keep a reference to it. RedrawLook
    // searches for the choices beneath the preview's parent, so the pickers have to stay within
    // the same row as the preview.
    auto *preview = Portrait(340, false, _draft);
    preview->setObjectName(QStringLiteral("hero-look-preview"));
    Element::Add(row, preview);
    auto *column = GrowingColumn(26);
    Element::Add(column, GenderPicker(preview));
    Element::Add(column, SwatchPicker(QStringLiteral("لون البشرة"), Skins, 1, preview));
    Element::Add(column, SwatchPicker(QStringLiteral("لون الشعر"), Hairs, 2, preview));
    auto *buttons = Row(0);
    Style::Of(buttons).Set(QStringLiteral("margin-top"), Style::Px(18));
    PackStart(buttons);
    auto *save = GoldAction(QStringLiteral("hero-look-save"), QStringLiteral("حفظ المظهر"), {});
    QPointer<QAbstractButton> saveRef = save;
    QObject::connect(save, &QPushButton::clicked, save, Guarded([this, saveRef] {
        // The look as it is at the tap.
        const QString look = _draft;
        StartOrder(
            saveRef,
            [this, look]() -> QCoro::Task<ApiOutcome> {
                co_return co_await _host->Api()->ChooseHeroLookAsync(look, _host->Ct());
            },
            QStringLiteral("حُفظ مظهر البطل."));
    }));
    Element::Add(buttons, save);
    QPointer<QWidget> previewRef = preview;
    auto *random = QuietAction(
        QStringLiteral("hero-look-random"), QStringLiteral("عشوائيّ"), Guarded([this, previewRef] {
            // bounded(n) yields 0 to n - 1, so each index is valid as long as its list is not
            // empty. There are 2 × 3 × 3 = 18 combinations, and the draw may hit the present one.
            const QChar gender = Genders[int(_random->bounded(quint32(Genders.size())))].Char;
            const QChar skin = Skins[int(_random->bounded(quint32(Skins.size())))].Char;
            const QChar hair = Hairs[int(_random->bounded(quint32(Hairs.size())))].Char;
            // Starting from a QString makes each + append a character, in the fixed order gender,
            // skin, hair. Nothing is sent until the save button is tapped.
            _draft = QString(gender) + skin + hair;
            if (previewRef)
                RedrawLook(previewRef);
        }));
    Style::Of(random).Set(QStringLiteral("margin-right"), Style::Px(12));
    Element::Add(buttons, random);
    Element::Add(column, buttons);
    Element::Add(row, column);
    Element::Add(panel, row);
    Element::Add(list, panel);
}

// Builds the buttons for position 0 of the draft. Each stores its choice, such as "0f", in a
// property that RedrawLook later reads to decide which border to draw.
QWidget *HeroScreen::GenderPicker(QWidget *preview)
{
    auto *picker = Box::Column();
    Element::Add(picker, Text(QStringLiteral("الجنس"), 19, UiKit::StoreDim));
    auto *row = Row(0);
    PackStart(row);
    Style::Of(row).Set(QStringLiteral("margin-top"), Style::Px(6));
    Style::Of(row).Set(QStringLiteral("margin-bottom"), Style::Px(16));
    QPointer<QWidget> previewRef = preview;
    for (const auto &gender : Genders) {
        const QString choice = QStringLiteral("0") + gender.Char;
        auto *button = new Button(gender.Label);
        button->setObjectName(QStringLiteral("hero-look-") + choice);
        button->setProperty("choice", choice);
        Classes::Add(button, QStringLiteral("look-choice"));
        Style style = Style::Of(button);
        style.FontSize(22).Set(QStringLiteral("margin-left"), Style::Px(12));
        Scale::FixedSize(button, 150, 56);
        // Has to equal the fixed height above and be set before MarkChoice runs, which works out
        // the inner height from it.
        button->setProperty(ChoiceHeight, 56.0);
        style.Set(QStringLiteral("padding-top"), Style::Px(0))
            .Set(QStringLiteral("padding-bottom"), Style::Px(0));
        style.Colour(UiKit::StoreInk).Background(PanelDeep);
        UiKit::Rounded(style, 14);
        MarkChoice(button, Picked(_draft, choice));
        QObject::connect(button, &QPushButton::clicked, button, Guarded([this, previewRef, choice] {
            // The character is replaced only in a complete draft; otherwise the tap leaves the
            // draft alone and merely redraws.
            if (_draft.size() == 3)
                _draft[0] = choice[1];
            if (previewRef)
                RedrawLook(previewRef);
        }));
        Element::Add(row, button);
    }
    Element::Add(picker, row);
    return picker;
}

// Serves skin and hair alike. The index is both the position written in the draft and the leading
// digit of the choice, so it must be a single digit: Picked accepts exactly two characters.
QWidget *HeroScreen::SwatchPicker(
    const QString &title, const QList<LookChoice> &options, int index, QWidget *preview)
{
    auto *picker = Box::Column();
    Element::Add(picker, Text(title, 19, UiKit::StoreDim));
    auto *row = Row(0);
    row->SetCrossAlignment(Qt::AlignTop);
    PackStart(row);
    Style::Of(row).Set(QStringLiteral("margin-top"), Style::Px(6));
    Style::Of(row).Set(QStringLiteral("margin-bottom"), Style::Px(16));
    QPointer<QWidget> previewRef = preview;
    for (const auto &option : options) {
        const QString choice = QString::number(index) + option.Char;
        auto *cell = Box::Column();
        cell->layout()->setAlignment(Qt::AlignHCenter);
        Style::Of(cell).Set(QStringLiteral("margin-left"), Style::Px(18));
        auto *button = new Button;
        button->setObjectName(QStringLiteral("hero-look-") + choice);
        button->setProperty("choice", choice);
        // Tooltips interpret text that looks like markup, so the label is escaped to appear
        // literally.
        button->setToolTip(option.Label.toHtmlEscaped());
        Classes::Add(button, QStringLiteral("look-choice"));
        Style style = Style::Of(button);
        style.Width(64).Height(64).Background(option.Colour);
        // Set before MarkChoice, which gives the swatch an inner height of 60 when not picked and
        // 56 when picked, for an outer 64.
        button->setProperty(ChoiceHeight, 64.0);
        // Just under half the side: a style sheet drops a radius that does not fit the border.
        UiKit::Rounded(style, 31);
        style.Set(QStringLiteral("padding"), Style::Px(0));
        MarkChoice(button, Picked(_draft, choice));
        QObject::connect(button, &QPushButton::clicked, button, Guarded([this, previewRef, index, choice] {
            if (index < _draft.size())
                _draft[index] = choice[1];
            if (previewRef)
                RedrawLook(previewRef);
        }));
        Put(cell, button, Qt::AlignHCenter);
        auto *label = Text(option.Label, 16, UiKit::StoreDim);
        label->setWordWrap(false);
        label->setAlignment(Qt::AlignCenter);
        Style::Of(label).Set(QStringLiteral("margin-top"), Style::Px(4));
        Element::Add(cell, label);
        Element::Add(row, cell);
    }
    Element::Add(picker, row);
    return picker;
}

// Updates the existing widgets from the draft instead of rebuilding the tab, so the button whose
// handler is running stays in place. A null preview is accepted and does nothing.
void HeroScreen::RedrawLook(QWidget *preview)
{
    if (!preview)
        return;
    if (auto *art = qobject_cast<HeroArt *>(preview)) {
        // Without a picture for this look and tribe, both the old picture and the old "look"
        // property remain, so the two keep agreeing with each other.
        if (auto picture = LookArt(_draft, Tribe())) {
            art->SetPicture(picture);
            art->setProperty("look", IsLook(_draft) ? _draft : DefaultLook);
        }
    }
    QWidget *scope = preview->parentWidget();
    if (!scope)
        return;
    // Covers the gender, skin and hair rows in one pass: every choice is compared with the draft,
    // so a tap also removes the mark from the option picked before, and a random look updates all
    // three rows.
    for (auto *choice : Element::QAllClass(scope, QStringLiteral("look-choice"))) {
        const bool picked = Picked(_draft, choice->property("choice").toString());
        Classes::Enable(choice, QStringLiteral("picked"), picked);
        MarkChoice(choice, picked);
    }
}
