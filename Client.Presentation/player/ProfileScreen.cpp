/*
 * Loads a player's card and draws it into the host's work area, with ways on to editing, settings,
 * messages, alliance and map. Open stores whose card is wanted and asks _work for the panel;
 * LoadAsync then fetches the data and passes a drawing callback to _work->Draw. The drawing code
 * finds its list by object name and fills it with widgets that keep copies of what their click
 * handlers need, since the response does not outlive the drawing. Medals appear both as tiles and
 * as [#code] tokens inside the descriptions, and both ways end in MedalImage. Because loading
 * suspends, the screen is checked for being alive before its members are touched again.
 */
#include "player/ProfileScreen.h"

#include "host/PanelRegistry.h"

#include "player/CoverPicture.h"

#include "ApiClient.h"
#include "MessageRecords.h"
#include "host/IScreenHost.h"
#include "host/VillageTables.h"
#include "kit/UiKit.h"
#include "ui/Assets.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Style.h"
#include "ui/Tap.h"
#include "ui/TextField.h"

#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>

namespace {

// The profile's work panels.
QStringList ProfileKeys()
{
    // Register and Back share this list, so a panel added here is at once loaded by LoadAsync and
    // handled by Back. LoadAsync treats a key that is neither the card nor the editor as settings.
    return PanelRegistry::Keys({ VillageTables::ProfilePanel, VillageTables::ProfileEditPanel,
        VillageTables::ProfileSettingsPanel });
}

// OpenWork is called with these keys, and LoadAsync and Back compare against them. They have to
// agree with the keys ProfileKeys registers, or Back would not recognise an open panel.
const QString ProfilePanel = QStringLiteral("profile");
const QString EditPanel = QStringLiteral("profile-edit");
const QString SettingsPanel = QStringLiteral("profile-settings");

Label *ClassLabel(const QString &text, const QString &cls)
{
    auto *l = new Label(text);
    Classes::Set(l, cls);
    return l;
}

// Makes a label ignore the pointer so that a press on it reaches the row or tile it lies on. It
// returns the same label, which lets calls be nested.
Label *Still(Label *l)
{
    Element::IgnorePointer(l);
    return l;
}

// Tooltips are rich text: outside text goes in escaped.
QString Tip(const QString &text)
{
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

// Returns the first medal with the code, or null. The pointer leads into the given list and is
// valid only while that list lives unchanged.
const MedalState *FindMedal(const QList<MedalState> &medals, qint64 code)
{
    for (const auto &m : medals)
        if (m.Code == code)
            return &m;
    return nullptr;
}

} // namespace

// The position is the gender number used in the response and in the edit request: 0 is the dash
// for not given, 1 and 2 are the two words. Changing the order would change the meaning of stored
// values.
const QStringList ProfileScreen::Genders = {
    QStringLiteral("\u2014"),
    QStringLiteral("ذكر"),
    QStringLiteral("أنثى"),
};

const QStringList ProfileScreen::SitterRights = {
    QStringLiteral("إرسال الغارات"),
    QStringLiteral("إرسال التعزيزات"),
    QStringLiteral("إرسال الموارد"),
    QStringLiteral("شراء الذهب وصرفه"),
};

ProfileScreen::ProfileScreen(IScreenHost *host)
    : _host(host)
    , _work(host)
    , _sheets(host)
    , _village(host)
    , _nav(host)
{
}

void ProfileScreen::Open(qint64 uid)
{
    // Has to be set before OpenWork, because LoadAsync takes the player from this member and not
    // from the slot. The value 0 asks for the own card.
    _profileId = uid;
    _village->ShowDrawer(QString());
    _work->OpenWork(ProfilePanel, 0, QStringLiteral("بطاقة العضوية"));
}

// Returns false when the open panel is not one of this screen's, leaving the step back to someone
// else. The card itself closes, while the editor and the settings return to the own card.
bool ProfileScreen::Back()
{
    const QString panel = _work->WorkPanel();
    if (!ProfileKeys().contains(panel))
        return false;
    if (panel == ProfilePanel)
        _work->CloseWork();
    else
        Open(0);
    return true;
}

// The panel key is taken by value because the coroutine goes on after its caller's string may be
// gone.
QCoro::Task<void> ProfileScreen::LoadAsync(QString panel, qint64 slot)
{
    // The screen can be deleted while a request runs, so this weak pointer is tested after the
    // wait and before any member is used.
    const QPointer<ProfileScreen> self(this);
    ApiClient *api = _host->Api();
    if (panel == ProfilePanel || panel == EditPanel) {
        // The editor always asks for 0, so the form is filled from the own card even if _profileId
        // still names another player.
        const auto result = co_await api->ProfileAsync(panel == ProfilePanel ? _profileId : 0, _host->Ct());
        if (!self)
            co_return;
        // Awaiting Draw keeps the result alive in this coroutine's frame until the drawing is
        // done, which the callbacks rely on as they get a reference.
        if (panel == ProfilePanel)
            co_await _work->Draw(panel, slot, result, [this](const ProfileResponse &p) { DrawProfile(p); });
        else
            co_await _work->Draw(
                panel, slot, result, [this](const ProfileResponse &p) { DrawProfileEdit(p); });
        co_return;
    }
    const auto result = co_await api->ProfileSettingsAsync(_host->Ct());
    if (!self)
        co_return;
    co_await _work->Draw(
        panel, slot, result, [this](const ProfileSettingsResponse &s) { DrawProfileSettings(s); });
}

// Gives null when the work area has no such list; both the card and the editor then draw nothing.
QWidget *ProfileScreen::List() const
{
    return Element::Q(_host->Root(), QStringLiteral("work-list"));
}

void ProfileScreen::Subtitle(const QString &text)
{
    if (auto *subtitle = Element::Q<QLabel>(_host->Root(), QStringLiteral("work-subtitle")))
        subtitle->setText(text);
}

// ---- small builders ----

QWidget *ProfileScreen::ProfileSection(const QString &name, const QString &title)
{
    auto *section = Box::Column();
    section->setObjectName(name);
    Classes::Set(section, QStringLiteral("profile-section"));
    Element::Add(section, Still(ClassLabel(title, QStringLiteral("profile-section-title"))));
    return section;
}

Label *ProfileScreen::ProfileChip(const QString &text, const QString &kind)
{
    return Still(ClassLabel(text, QStringLiteral("profile-chip ") + kind));
}

QAbstractButton *ProfileScreen::ProfileAction(
    const QString &name, const QString &text, bool quiet, std::function<void()> click)
{
    auto *button = new Button(text);
    button->setObjectName(name);
    Classes::Set(button, quiet ? QStringLiteral("profile-action quiet") : QStringLiteral("profile-action"));
    // The button is also the context of the connection, so the callback goes away with it. The
    // callback must not be empty, since calling an empty std::function throws.
    QObject::connect(button, &QPushButton::clicked, button, [click = std::move(click)] { click(); });
    return button;
}

// The value stands above its name, the reverse of the parameter order.
QWidget *ProfileScreen::StatTile(const QString &name, const QString &value)
{
    auto *tile = Box::Column();
    Classes::Set(tile, QStringLiteral("profile-stat"));
    Element::IgnorePointer(tile);
    Element::Add(tile, Still(ClassLabel(value, QStringLiteral("profile-stat-value"))));
    Element::Add(tile, Still(ClassLabel(name, QStringLiteral("profile-stat-name"))));
    return tile;
}

QWidget *ProfileScreen::MedalGrid()
{
    auto *grid = Box::Flow();
    Classes::Set(grid, QStringLiteral("profile-medals-grid"));
    return grid;
}

// Adds one piece of text between two medal pictures. Empty pieces add no label, so a token at the
// start of a line or two tokens side by side leave no gap.
void ProfileScreen::Words(QWidget *row, const QString &text)
{
    if (text.isEmpty())
        return;
    auto *words = ClassLabel(text, QStringLiteral("message-body"));
    // A piece of several words may run longer than the line; a single word stays whole.
    words->Wrap(text.trimmed().contains(QLatin1Char(' ')));
    Element::Add(row, words);
}

// The limit of 2000 characters applies to each description by itself.
TextField *ProfileScreen::Area(const QString &name, const QString &label, const QString &value)
{
    auto *field = new TextField;
    field->setObjectName(name);
    field->SetLabel(label);
    field->SetMultiline(true);
    field->SetMaxLength(2000);
    field->SetValue(value);
    Classes::Set(field, QStringLiteral("field war-field message-input"));
    return field;
}

// ---- the banner ----

QWidget *ProfileScreen::ProfileBanner(const ProfileResponse &p, const QString &name)
{
    auto *banner = Box::Row();
    banner->setObjectName(name);
    Classes::Set(banner, QStringLiteral("profile-banner"));
    const auto art = UiKit::TribeArt(p.TribeId);
    // The tribe picture can be absent or null. The banner then has no backdrop, and the portrait
    // box stays empty but keeps its 150 by 150 size, so the words do not shift.
    if (art && !art->isNull()) {
        auto *shade = new CoverPicture(*art, 0.22);
        Classes::Set(shade, QStringLiteral("profile-banner-shade"));
        Style::Of(shade).Fill();
        // Added before the portrait and the words so that they are painted over it.
        Element::Add(banner, shade);
    }

    auto *portrait = Box::Column();
    Classes::Set(portrait, QStringLiteral("profile-portrait"));
    Element::IgnorePointer(portrait);
    Style::Of(portrait).Size(150, 150);
    if (art && !art->isNull()) {
        auto *image = new CoverPicture(*art);
        Classes::Set(image, QStringLiteral("profile-portrait-image"));
        Grow::Set(image, 1);
        Element::Add(portrait, image);
    }
    Element::Add(banner, portrait);

    auto *words = Box::Column();
    Classes::Set(words, QStringLiteral("profile-banner-words"));
    Grow::Set(words, 1);
    Element::Add(words, Still(ClassLabel(p.Name, QStringLiteral("profile-name")))->SetIsolated());
    Element::Add(
        words, Still(ClassLabel(QStringLiteral("قبيلة ") + p.TribeName, QStringLiteral("profile-tribe"))));
    auto *tags = Box::Flow();
    Classes::Set(tags, QStringLiteral("profile-tags"));
    // An id of 0 or less means no alliance and gives a plain chip. Otherwise the chip is a real
    // button, as ProfileChip labels ignore the pointer.
    if (p.AllianceId <= 0) {
        Element::Add(tags, ProfileChip(QStringLiteral("بلا تحالف"), QStringLiteral("muted")));
    } else {
        auto *alliance = new Button(QStringLiteral("التحالف: ") + p.AllianceName);
        alliance->setObjectName(QStringLiteral("profile-alliance"));
        Classes::Set(alliance, QStringLiteral("profile-chip alliance"));
        // Only the id is kept for the click, because the response is no longer there by then.
        const qint64 id = p.AllianceId;
        QObject::connect(alliance, &QPushButton::clicked, alliance, [this, id] { _nav->OpenAlliance(id); });
        Element::Add(tags, alliance);
    }
    if (p.Mine)
        Element::Add(tags, ProfileChip(QStringLiteral("بطاقتي"), QStringLiteral("mine")));
    if (p.Blocked)
        Element::Add(tags, ProfileChip(QStringLiteral("موقوف"), QStringLiteral("danger")));
    Element::Add(words, tags);
    Element::Add(banner, words);

    auto *rank = Box::Column();
    // Ranks 1 to 3 get the highlighted look. A rank of 0 or less counts as unranked and is shown
    // as a dash below.
    Classes::Set(rank,
        p.Rank >= 1 && p.Rank <= 3 ? QStringLiteral("profile-rank top") : QStringLiteral("profile-rank"));
    Element::IgnorePointer(rank);
    Element::Add(rank,
        Still(ClassLabel(
            p.Rank <= 0 ? QStringLiteral("-") : UiKit::N(p.Rank), QStringLiteral("profile-rank-number"))));
    Element::Add(rank, Still(ClassLabel(QStringLiteral("المرتبة"), QStringLiteral("profile-rank-word"))));
    Element::Add(banner, rank);
    return banner;
}

// ---- the card ----

void ProfileScreen::DrawProfile(const ProfileResponse &p)
{
    QWidget *list = List();
    if (!list)
        return;
    Subtitle(p.Mine ? QStringLiteral("بطاقتي") : p.Name);
    Element::Add(list, ProfileBanner(p, QStringLiteral("profile-head")));

    auto *actions = Box::Row();
    actions->setObjectName(QStringLiteral("profile-actions"));
    Classes::Set(actions, QStringLiteral("profile-actions"));
    // The own card leads to editing and settings, another player's card to a message. Both panels
    // are opened through _work directly, which leaves _profileId as it is.
    if (p.Mine) {
        Element::Add(actions,
            ProfileAction(QStringLiteral("profile-edit"), QStringLiteral("تعديل البطاقة"), false,
                [this] { _work->OpenWork(EditPanel, 0, QStringLiteral("تعديل البطاقة")); }));
        Element::Add(actions,
            ProfileAction(QStringLiteral("profile-settings"), QStringLiteral("الإعدادات"), true,
                [this] { _work->OpenWork(SettingsPanel, 0, QStringLiteral("الإعدادات")); }));
    } else {
        // Copied for the click handler; it becomes the recipient of the draft.
        const QString to = p.Name;
        Element::Add(actions,
            ProfileAction(QStringLiteral("profile-write"), QStringLiteral("إرسال رسالة"), false, [this, to] {
                SendMessageRequest draft;
                draft.To = to;
                _nav->Write(draft);
            }));
    }
    Element::Add(list, actions);

    auto *stats = Box::Row();
    stats->setObjectName(QStringLiteral("profile-stats"));
    Classes::Set(stats, QStringLiteral("profile-stats"));
    Element::Add(stats, StatTile(QStringLiteral("الترتيب"), UiKit::N(p.Rank)));
    Element::Add(stats, StatTile(QStringLiteral("السكّان"), UiKit::N(p.Population)));
    Element::Add(stats, StatTile(QStringLiteral("القرى"), UiKit::N(p.VillagesCount)));
    Element::Add(stats, StatTile(QStringLiteral("الأوسمة"), UiKit::N(p.Medals.size())));
    Element::Add(list, stats);

    QWidget *about = ProfileSection(QStringLiteral("profile-about"), QStringLiteral("عن اللاعب"));
    if (p.Age > 0)
        Element::Add(about, UiKit::Line(QStringLiteral("العمر"), UiKit::N(p.Age)));
    // The test also keeps the index inside Genders, so an unexpected number leaves the line out
    // instead of reading past the list.
    if (p.Gender == 1 || p.Gender == 2)
        Element::Add(about, UiKit::Line(QStringLiteral("الجنس"), Genders[p.Gender]));
    if (!p.House.isEmpty())
        Element::Add(about, UiKit::Line(QStringLiteral("الموقع"), p.House));
    Element::Add(about, UiKit::Line(QStringLiteral("التسجيل"), p.Registered));
    Element::Add(list, about);

    // The pairs point into the response instead of copying the long texts, which is fine as they
    // are used only within this call. The key gives the object names as well: "profile-desc1" for
    // the text and "profile-desc1-card" for the section around it.
    const std::pair<QString, const QString *> descriptions[] = {
        { QStringLiteral("profile-desc1"), &p.Description1 },
        { QStringLiteral("profile-desc2"), &p.Description2 },
    };
    for (const auto &[key, text] : descriptions) {
        // A description of nothing but white space gets no card.
        if (text->trimmed().isEmpty())
            continue;
        QWidget *card = ProfileSection(key + QStringLiteral("-card"),
            key == QLatin1String("profile-desc1") ? QStringLiteral("كلمة اللاعب")
                                                  : QStringLiteral("كلمة أخرى"));
        Classes::Add(card, QStringLiteral("profile-parchment"));
        Element::Add(card, Described(key, *text, p));
        Element::Add(list, card);
    }

    QWidget *medals = ProfileSection(QStringLiteral("profile-medals"), QStringLiteral("خزانة الأوسمة"));
    if (p.Medals.isEmpty()) {
        Element::Add(medals,
            UiKit::Note(p.Mine ? QStringLiteral("لم تنل وسامًا بعد. تُوزَّع الأوسمة كلّ أسبوع على الأوائل.")
                               : QStringLiteral("لم ينل وسامًا بعد.")));
    } else {
        QWidget *grid = MedalGrid();
        for (const auto &medal : p.Medals) {
            // Put together now and captured by value, so the click does not depend on the medal
            // still existing.
            const QString words = MedalWords(medal);
            Element::Add(grid,
                MedalTile(medal, QStringLiteral("medal-") + QString::number(medal.Code),
                    [this, words] { _host->Toast(words); }));
        }
        Element::Add(medals, grid);
    }
    Element::Add(list, medals);

    QWidget *villages = ProfileSection(QStringLiteral("profile-villages"), QStringLiteral("القرى"));
    QList<ProfileVillageState> sorted = p.Villages;
    // The capital comes first whatever its size, then the others by falling population. A capital
    // of 200 with villages of 500 and 900 gives 200, 900, 500. The stable sort keeps villages of
    // equal population in the order they arrived.
    std::stable_sort(
        sorted.begin(), sorted.end(), [](const ProfileVillageState &a, const ProfileVillageState &b) {
            if (a.IsCapital != b.IsCapital)
                return a.IsCapital;
            return a.Population > b.Population;
        });
    for (const auto &village : sorted)
        Element::Add(villages, VillageRow(village));
    Element::Add(list, villages);
}

QWidget *ProfileScreen::VillageRow(const ProfileVillageState &v)
{
    auto *row = Box::Row();
    row->setObjectName(QStringLiteral("profile-village-") + QString::number(v.Id));
    Classes::Set(
        row, v.IsCapital ? QStringLiteral("profile-village capital") : QStringLiteral("profile-village"));
    auto *name = Still(ClassLabel(v.Name, QStringLiteral("profile-village-name")));
    name->SetIsolated();
    Grow::Set(name, 1);
    Element::Add(row, name);
    if (v.IsCapital)
        Element::Add(row, ProfileChip(QStringLiteral("العاصمة"), QStringLiteral("mine")));
    Element::Add(row,
        Still(ClassLabel(
            UiKit::N(v.Population) + QStringLiteral(" نسمة"), QStringLiteral("profile-village-pop"))));
    auto *coords = Still(ClassLabel(UiKit::Coords(v.X, v.Y), QStringLiteral("profile-village-coords")));
    // Forced left to right, since the surrounding Arabic layout could otherwise swap the order of
    // the two numbers.
    coords->setLayoutDirection(Qt::LeftToRight);
    Element::Add(row, coords);
    // The village id doubles as the map cell, so the map is opened by it and gets no coordinates.
    const qint64 cell = v.Id;
    Tap::On(row, [this, cell] { _nav->OpenMap(std::nullopt, std::nullopt, cell); });
    return row;
}

// ---- medals ----

QString ProfileScreen::MedalWords(const MedalState &m)
{
    // Parts whose number is 0 are left out. Week 3, rank 2 and 1500 points give the title, the
    // week, the place and the points in that order. A medal with a category but no rank is called
    // a ribbon instead of getting a place.
    QString words = m.Title;
    if (m.Week > 0)
        words += QStringLiteral("  ·  الأسبوع ") + UiKit::N(m.Week);
    if (m.Rank > 0)
        words += QStringLiteral("  ·  المركز ") + UiKit::N(m.Rank);
    else if (m.Category > 0)
        words += QStringLiteral("  ·  شريط إنجاز");
    if (m.Points > 0)
        words += QStringLiteral("  ·  ") + UiKit::N(m.Points);
    return words;
}

QString ProfileScreen::MedalMeta(const MedalState &m)
{
    const QString week = m.Week > 0 ? QStringLiteral("الأسبوع ") + UiKit::N(m.Week) : QString();
    const QString place = m.Rank > 0 ? QStringLiteral("المركز ") + UiKit::N(m.Rank)
        : m.Category > 0             ? QStringLiteral("شريط إنجاز")
                                     : QString();
    // The separator appears only between two parts. With one of them empty, joining the strings
    // gives the other alone, and with both empty the tile gets no such line.
    if (!week.isEmpty() && !place.isEmpty())
        return week + QStringLiteral("  ·  ") + place;
    return week + place;
}

// The labels, the stand and the picture all ignore the pointer, so a press anywhere on the tile
// reaches the one handler set on it. The caller decides what it does: the card shows the medal's
// words, the editor inserts its token.
QWidget *ProfileScreen::MedalTile(const MedalState &m, const QString &name, std::function<void()> press)
{
    auto *tile = Box::Column();
    tile->setObjectName(name);
    tile->setToolTip(Tip(MedalWords(m)));
    Classes::Set(tile, m.Rank == 1 ? QStringLiteral("medal-tile gold") : QStringLiteral("medal-tile"));
    tile->SetCrossAlignment(Qt::AlignHCenter);

    auto *stand = Box::Column();
    Classes::Set(stand, QStringLiteral("medal-stand"));
    Element::IgnorePointer(stand);
    stand->SetCrossAlignment(Qt::AlignHCenter);
    Element::Add(stand, MedalImage(m.Image, m.Title, 112));
    Element::Add(tile, stand);

    auto *title = Still(ClassLabel(m.Title, QStringLiteral("medal-tile-title")));
    title->setAlignment(Qt::AlignCenter);
    Element::Add(tile, title);
    const QString meta = MedalMeta(m);
    if (!meta.isEmpty()) {
        auto *metaLabel = Still(ClassLabel(meta, QStringLiteral("medal-tile-meta")));
        metaLabel->setAlignment(Qt::AlignCenter);
        Element::Add(tile, metaLabel);
    }
    // Shows the code exactly as it has to be typed in a description, for instance [#7]. Left to
    // right keeps the brackets and the hash sign in that order within Arabic text.
    auto *code = Still(ClassLabel(QStringLiteral("[#") + QString::number(m.Code) + QStringLiteral("]"),
        QStringLiteral("medal-tile-code")));
    code->setLayoutDirection(Qt::LeftToRight);
    code->setAlignment(Qt::AlignCenter);
    Element::Add(tile, code);
    Tap::On(tile, std::move(press));
    return tile;
}

// The name becomes part of an asset path, so it is held to letters, digits, underscore and hyphen.
// An empty name or one like "../a" gives no value, and MedalImage then draws the medal itself.
std::optional<QString> ProfileScreen::PictureName(const QString &name)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (!safe.match(name).hasMatch())
        return std::nullopt;
    return name;
}

QWidget *ProfileScreen::MedalImage(const QString &name, const QString &tip, double height)
{
    QString path;
    QSize size;
    if (const auto safe = PictureName(name)) {
        // The folders are tried in this order and the first usable picture wins. Requiring a
        // height above 0 also protects the division that computes the width further down.
        for (const char *folder : { "Classic/medals/", "Kavrolin/medals/" }) {
            const QString candidate = QLatin1String(folder) + *safe;
            const auto texture = Assets::Texture(candidate);
            if (texture && texture->height() > 0) {
                path = candidate;
                size = texture->size();
                break;
            }
        }
    }
    // The name is passed on even if PictureName refused it, because here it only chooses a colour
    // and a label and is not used as a path.
    if (path.isEmpty())
        return DrawnMedal(name, tip, height);
    auto *image = new Image;
    image->SetSource(path);
    Classes::Set(image, QStringLiteral("medal-image"));
    image->setToolTip(Tip(tip));
    Element::IgnorePointer(image);
    // The width follows the picture's proportions: 100 by 200 pixels at a height of 112 gives a
    // width of 56. The height is a double and comes first, so no step divides whole numbers.
    Style::Of(image).Size(height * size.width() / size.height(), height).Margin(0, 4, 0, 4).NoShrink();
    return image;
}

QColor ProfileScreen::DrawnRing(const QString &name)
{
    if (name.startsWith(QLatin1Char('a')))
        return UiKit::Rgba(0.8, 0.82, 0.86, 1);
    // The size test comes first because the next ones index into the name. The first underscore
    // must stand at position 3 or later, so "t21_5" gets the light blue ring while "t2_5", with
    // its underscore at position 2, falls through to gold.
    if (name.size() >= 3 && name[0] == QLatin1Char('t') && name[1] == QLatin1Char('2')
        && name.indexOf(QLatin1Char('_')) >= 3)
        return UiKit::Rgba(0.55, 0.8, 1, 1);
    return UiKit::StoreGold;
}

QString ProfileScreen::DrawnLabel(const QString &name)
{
    // Takes what follows the first underscore: "t21_5" gives "5" and "a_b_c" gives "b_c". Without
    // an underscore the label is empty and only the ring shows.
    const int at = int(name.indexOf(QLatin1Char('_')));
    return at < 0 ? QString() : name.mid(at + 1);
}

// Stands in for a missing picture with a ring whose measures all follow from the height. The
// radius is half the side, which makes the box a circle. A height of 112 gives a side of 89.6, a
// radius of 44.8 and a border of 7; below a height of 32 the border stays at 2.
QWidget *ProfileScreen::DrawnMedal(const QString &name, const QString &tip, double height)
{
    const QColor ring = DrawnRing(name);
    auto *medal = Box::Column();
    medal->setToolTip(Tip(tip));
    Classes::Set(medal, QStringLiteral("medal-image"));
    Element::IgnorePointer(medal);
    medal->SetCrossAlignment(Qt::AlignHCenter);
    Style::Of(medal)
        .Size(0.8 * height, 0.8 * height)
        .Margin(0, 4, 0, 4)
        .NoShrink()
        .Background(UiKit::Rgba(0.2, 0.14, 0.08, 1))
        .Radius(0.4 * height)
        .BorderWidth(std::max(2.0, 0.0625 * height))
        .BorderColour(ring);
    auto *label = Still(new Label(DrawnLabel(name)));
    label->setAlignment(Qt::AlignCenter);
    Style::Of(label).FontSize(0.34 * height).Bold().Colour(ring);
    Grow::Set(label, 1);
    Element::Add(medal, label);
    return medal;
}

// Makes a medal out of the protection picture so that tiles and descriptions can treat it like the
// others. It is not part of p.Medals, so callers have to add it or look for code 0 themselves.
MedalState ProfileScreen::ProtectionMedal(const ProfileResponse &p)
{
    MedalState badge;
    badge.Title = QStringLiteral("حماية المبتدئين");
    badge.Image = p.Protection;
    badge.Code = 0;
    return badge;
}

// Turns a description into one row per line, with medal pictures in place of the tokens the player
// can show. For a player without medal 99, "Hi [#0] there [#99]" becomes "Hi ", the protection
// badge and " there [#99]".
QWidget *ProfileScreen::Described(const QString &name, const QString &text, const ProfileResponse &p)
{
    // Nine digits at most, so a longer number does not match and stays as plain text. Leading
    // zeros are accepted: "[#007]" means code 7.
    static const QRegularExpression token(QStringLiteral("\\[#([0-9]{1,9})\\]"));
    auto *box = Box::Column();
    box->setObjectName(name);
    // Lives for the whole call, because the medal pointer in the loop may point to it.
    const MedalState badge = ProtectionMedal(p);
    QString all = text;
    // Windows line ends are reduced first, or each line but the last would keep a carriage return
    // after the split.
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString &line : all.split(QLatin1Char('\n'))) {
        // Pieces flow from the reading start, as the sentence they make up reads.
        auto *row = Box::Flow();
        Classes::Set(row, QStringLiteral("profile-desc-row"));
        // An empty line keeps a line's height.
        Style::Of(row).MinSize(-1, 30);
        // Marks where the text not yet shown begins. It moves only past tokens that became a
        // picture.
        qsizetype from = 0;
        auto it = token.globalMatch(line);
        while (it.hasNext()) {
            const auto match = it.next();
            const qint64 code = match.captured(1).toLongLong();
            const MedalState *medal = code == 0 ? &badge : FindMedal(p.Medals, code);
            // An unknown code leaves the mark where it was, so the token comes out literally with
            // the next piece of text.
            if (!medal)
                continue;
            Words(row, line.mid(from, match.capturedStart() - from));
            Element::Add(row, MedalImage(medal->Image, medal->Title, 48));
            from = match.capturedEnd();
        }
        // Adds what follows the last picture, or the whole line if there was none.
        Words(row, line.mid(from));
        Element::Add(box, row);
    }
    return box;
}

// Has to run before a profile panel is opened, as it ties the three keys to LoadAsync and Back.
void ProfileScreen::Register(PanelRegistry &panels)
{
    panels.Add(ProfileKeys(), PanelRegistry::LoadOf<ProfileScreen>(), PanelRegistry::BackOf<ProfileScreen>());
}
