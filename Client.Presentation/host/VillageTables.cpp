/*
 * Holds the fixed texts, icon names, angles and colours of the village screen, along with two
 * builders for slider rows. The title maps are keyed by panel or tab name, and the work sheet
 * reads its subtitles from them with QMap::value, so a missing key gives an empty text and not an
 * error. CountRow puts a heading above the row that SliderRow builds; in that row the slider is
 * the one source of the number, and the count label and the link both work through it.
 */
#include "host/VillageTables.h"

#include "kit/AppKit.h"
#include "kit/UiKit.h"
#include "ui/Assets.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "ui/Slider.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace {

QString S(QLatin1StringView key)
{
    return QString(key);
}

} // namespace

const QStringList VillageTables::ResourceNames = {
    QStringLiteral("الخشب"),
    QStringLiteral("الطين"),
    QStringLiteral("الحديد"),
    QStringLiteral("القمح"),
};

// Also the sheet's subtitle: OpenWork reads it for every panel, OpenWarAt for those that WarTitles
// lacks.
const QMap<QString, QString> VillageTables::PanelButtons = {
    { S(Panels::Troops), QStringLiteral("تدريب الجنود") },
    { S(Panels::Academy), QStringLiteral("الأبحاث") },
    { S(Panels::Smithy), QStringLiteral("تطوير القوّات") },
    { S(Panels::Celebrations), QStringLiteral("الاحتفالات") },
    { S(Panels::Brewery), QStringLiteral("المعصرة") },
    { S(Panels::Demolish), QStringLiteral("هدم المباني") },
    { S(Panels::Rally), QStringLiteral("نقطة التجمّع") },
    { S(Panels::Market), QStringLiteral("السوق") },
    { S(Panels::Treasury), QStringLiteral("التحف") },
    { S(Panels::Residence), QStringLiteral("التوسّع") },
    { S(Panels::Hospital), QStringLiteral("المستشفى") },
    { S(Panels::Embassy), QStringLiteral("التحالف") },
    { S(Panels::Mansion), QStringLiteral("البطل") },
    { S(Panels::Warriors), QStringLiteral("سوق المحاربين") },
};

// Subtitles under the fixed market title. Panels::Market is in PanelButtons too, with another
// text: OpenMarket shows the one here, OpenWork the one there.
const QMap<QString, QString> VillageTables::MarketTitles = {
    { S(Panels::Market), QStringLiteral("إرسال الموارد") },
    { QStringLiteral("market-offers"), QStringLiteral("شراء") },
    { QStringLiteral("market-own"), QStringLiteral("بيع") },
    { QStringLiteral("market-npc"), QStringLiteral("مبادلة NPC") },
    { QStringLiteral("market-routes"), QStringLiteral("طرق التجارة") },
};

// Looked up before PanelButtons by OpenWarAt, so a key present in both would take its text from
// here.
const QMap<QString, QString> VillageTables::WarTitles = {
    { QStringLiteral("send"), QStringLiteral("إرسال قوات") },
    { QStringLiteral("farms"), QStringLiteral("قائمة المزارع") },
    { QStringLiteral("simulator"), QStringLiteral("محاكي المعركة") },
    { QStringLiteral("back"), QStringLiteral("إرجاع القوات") },
};

// The order is kept in a list of its own because a QMap iterates by sorted key, which would put
// "builds" first. A new tab needs an entry here and one in Titles.
const QStringList VillageTables::Tabs = {
    QStringLiteral("troops"),
    QStringLiteral("movements"),
    QStringLiteral("builds"),
    QStringLiteral("production"),
    QStringLiteral("villages"),
};

const QMap<QString, QString> VillageTables::Titles = {
    { QStringLiteral("troops"), QStringLiteral("الوحدات") },
    { QStringLiteral("movements"), QStringLiteral("تحرّكات القوات") },
    { QStringLiteral("builds"), QStringLiteral("البناء") },
    { QStringLiteral("production"), QStringLiteral("الإنتاج") },
    { QStringLiteral("villages"), QStringLiteral("القرى") },
};

// Each direction is paired with "attack" and then "reinforce", and the list keeps the rows in this
// order. A movement is told apart by both fields together, as neither is unique alone.
const QList<VillageTables::MovementRow> VillageTables::MovementOrder = {
    { QStringLiteral("in"), QStringLiteral("attack"), QStringLiteral("القوات المهاجمة القادمة"),
        QStringLiteral("att1") },
    { QStringLiteral("in"), QStringLiteral("reinforce"), QStringLiteral("القوات المتعاونة القادمة"),
        QStringLiteral("def1") },
    { QStringLiteral("out"), QStringLiteral("attack"), QStringLiteral("قواتي المهاجمة"),
        QStringLiteral("att2") },
    { QStringLiteral("out"), QStringLiteral("reinforce"), QStringLiteral("قواتي المتعاونة"),
        QStringLiteral("def2") },
    { QStringLiteral("oasis"), QStringLiteral("attack"), QStringLiteral("القوات المهاجمة للواحات"),
        QStringLiteral("att3") },
    { QStringLiteral("oasis"), QStringLiteral("reinforce"), QStringLiteral("القوات المتعاونة للواحات"),
        QStringLiteral("def3") },
};

// Written by icon for easy reading, then turned round once at start-up for lookup by id: the crop
// group yields 4, 8, 9, 35 and 41, each mapped to "crop". The ids 1 to 42 each appear once; an id
// put in two groups would take the icon of the later one, because insert replaces.
const QHash<qint32, QString> VillageTables::KindIcons = [] {
    const QList<QPair<QString, QList<qint32>>> groups = {
        { QStringLiteral("wood"), { 1, 5 } },
        { QStringLiteral("clay"), { 2, 6 } },
        { QStringLiteral("iron"), { 3, 7 } },
        { QStringLiteral("crop"), { 4, 8, 9, 35, 41 } },
        { QStringLiteral("warehouse"), { 10, 11, 38, 39 } },
        { QStringLiteral("swords"), { 12, 19, 21, 29, 42 } },
        { QStringLiteral("shield"), { 13, 23, 31, 32, 33, 36 } },
        { QStringLiteral("troops"), { 14, 20, 30 } },
        { QStringLiteral("builds"), { 15 } },
        { QStringLiteral("movements"), { 16 } },
        { QStringLiteral("gold"), { 17, 27, 28 } },
        { QStringLiteral("messages"), { 18 } },
        { QStringLiteral("notes"), { 22 } },
        { QStringLiteral("castle"), { 24, 25, 26, 40 } },
        { QStringLiteral("production"), { 34 } },
        { QStringLiteral("profile"), { 37 } },
    };
    QHash<qint32, QString> icons;
    for (const auto &[icon, ids] : groups)
        for (qint32 id : ids)
            icons.insert(id, icon);
    return icons;
}();

// Even steps of 40 down from 150, and of 34 up from 168 for portrait; both arrays hold four
// places, so a fifth needs the array type changed too.
const std::array<float, 4> VillageTables::RingAngles = { 150, 110, 70, 30 };
const std::array<float, 4> VillageTables::PortraitRingAngles = { 168, 202, 236, 270 };
const QColor VillageTables::BubbleBuild = QColor::fromRgbF(0.86f, 0.55f, 0.12f, 0.96f);
const QColor VillageTables::BubbleAttack = QColor::fromRgbF(0.78f, 0.10f, 0.08f, 0.97f);

const QList<QPair<QString, QString>> VillageTables::Credits = {
    { QStringLiteral("أيقونات الأزرار"),
        QStringLiteral("رُسمت أيقونات الأزرار لهذه اللعبة رسومًا متّجهة بسيطة بخطّ واحد، وتُلوَّن داخل اللعبة بلون "
                       "الزرّ الذي تظهر عليه. هي من عمل فريق اللعبة وتُوزَّع معها.") },
    { QStringLiteral("الخطوط"),
        QStringLiteral("النصوص العربيّة والأرقام بخطّ Noto Sans Arabic والحروف اللاتينيّة بخطّ Noto Sans، "
                       "وكلاهما مرخَّص برخصة SIL Open Font License 1.1.") },
    { QStringLiteral("الأصوات والموسيقى"),
        QStringLiteral(
            "الأصوات والموسيقى نغمات مولَّدة بالحساب داخل فريق اللعبة: موجات بسيطة مع غلاف صوتيّ قصير، "
            "بلا تسجيلات من مصادر أخرى.") },
    { QStringLiteral("هويّة اللعبة"),
        QStringLiteral("الشعار وخلفيّة الدخول والفرسان وصور القبائل وخريطة التسجيل رُسمت لهذه اللعبة خصّيصًا.") },
    { QStringLiteral("رسوم الحقول والقرية والخريطة"),
        QStringLiteral(
            "الحقول ومباني مركز القرية وخلايا الخريطة رسوم متّجهة بسيطة من عمل فريق اللعبة، تُرسم على "
            "المسرح بألوان الأرض والمباني.") },
};

// Holds a slot at the nearest 32-bit limit instead of letting the cast wrap: 2147483648 becomes
// 2147483647, where a plain cast would give -2147483648.
qint32 VillageTables::Slot32(qint64 slot)
{
    return qint32(
        std::clamp<qint64>(slot, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

std::optional<QPixmap> VillageTables::ClassicIcon(const QString &name)
{
    return Assets::Texture(QStringLiteral("Classic/") + name);
}

// Builds the count, the slider and the link that jumps to the maximum. The row is returned without
// a parent, so the caller has to add it to one; slider is set to the control inside it and lives
// as long as the row.
QWidget *VillageTables::SliderRow(
    const QString &name, qint64 max, qint64 start, const QString &all, QSlider *&slider)
{
    constexpr qint64 top = std::numeric_limits<qint32>::max();
    // QSlider works in int, so max is brought into range before the cast, and start is then held
    // within the result: max 50 with start 80 starts at 50, and a max of -3 gives a slider fixed
    // at 0.
    const int high = int(std::clamp<qint64>(max, 0, top));
    auto *s = new Slider(0, high, int(std::clamp<qint64>(start, 0, high)));
    s->setObjectName(name);
    Classes::Set(s, QStringLiteral("train-slider"));
    // Filled from the slider's own value, after clamping, because valueChanged is not emitted
    // until the value first changes.
    auto *count = new Label(UiKit::N(s->value()));
    Classes::Set(count, QStringLiteral("train-count"));
    QObject::connect(s, &QSlider::valueChanged, count, [count](int v) { count->setText(UiKit::N(v)); });
    auto *link = new Button(all);
    Classes::Set(link, QStringLiteral("link"));
    // Reads the maximum at the click, so a range changed later is respected; setValue emits
    // valueChanged, which updates the count.
    QObject::connect(link, &QAbstractButton::clicked, s, [s] { s->setValue(s->maximum()); });

    auto *row = Box::Row();
    Classes::Set(row, QStringLiteral("train-row"));
    Element::Add(row, count);
    Element::Add(row, s);
    Grow::Set(s, 1);
    Element::Add(row, link);
    slider = s;
    return row;
}

// Adds a heading with the maximum in brackets and the slider row below it to parent, which then
// owns both. Only the slider is returned, for reading the chosen number.
QSlider *VillageTables::CountRow(
    QWidget *parent, const QString &name, const QString &title, qint64 max, qint64 start)
{
    auto *head = new Label(title + QStringLiteral("  (") + UiKit::N(max) + QStringLiteral(")"));
    Classes::Set(head, QStringLiteral("option-desc"));
    Element::Add(parent, head);
    QSlider *slider = nullptr;
    Element::Add(parent, SliderRow(name, max, start, QStringLiteral("الكل"), slider));
    return slider;
}
