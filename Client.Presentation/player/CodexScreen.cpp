/*
 * Reads the guide book from the server and draws it on a sheet screen. Open records the tab and
 * sub-tab, opens the sheet unless it is already showing, and starts LoadCodexAsync, which fetches
 * the book if none is held and passes it to DrawCodex. Presses on the rail and on the sub-tabs go
 * through Open again, so they normally redraw from the held book. The builders only return
 * widgets; their callers put them into the tree.
 */
#include "CodexScreen.h"

#include "host/PanelRegistry.h"

#include "ApiClient.h"
#include "Clock.h"
#include "host/IScreenHost.h"
#include "host/VillageTables.h"
#include "kit/FailureText.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/Guard.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/Style.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString SheetName = QStringLiteral("codex");

// The time of reading and the medals countdown must both come from this clock, as only their
// difference is used.
double RealtimeSeconds()
{
    return double(Clock::Current().RealtimeMs()) / 1000.0;
}

// The card look shared by the banners and cards of the book.
void Panel(QWidget *w, double radius, const QColor &back, const QColor &border)
{
    Style::Of(w).Background(back).Radius(radius).BorderWidth(1).BorderColour(border);
}

Label *Text(const QString &text, double size, const QColor &colour, bool bold)
{
    auto *l = new Label(text);
    Element::IgnorePointer(l);
    Style::Of(l).FontSize(size).Bold(bold).Colour(colour);
    return l;
}

// The C locale guarantees the point that the trimming looks for. 6.5 is formatted as "6.50" and
// cut to "6.5"; 10 goes from "10.00" to "10." and then "10". The loop stops at the point, so the
// zero of 10 itself survives.
QString Speed(double fieldsPerHour)
{
    // "0.##": at most two decimals, no trailing zeros.
    QString s = QLocale::c().toString(fieldsPerHour, 'f', 2);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

} // namespace

// The position in this list is the tab number that Open takes, so a new order changes what
// existing numbers mean. The key is also what DrawCodex compares with a text page's Section;
// "troops" and "buildings" are drawn from their own records instead.
const QList<CodexScreen::HelpTab> CodexScreen::HelpTabs = {
    { QStringLiteral("troops"), QStringLiteral("القوات"), QStringLiteral("icon-troops") },
    { QStringLiteral("buildings"), QStringLiteral("المباني"), QStringLiteral("icon-builds") },
    { QStringLiteral("plus"), QStringLiteral("بلاس"), QStringLiteral("icon-gold") },
    { QStringLiteral("awards"), QStringLiteral("الأوسمة"), QStringLiteral("icon-statistics") },
    { QStringLiteral("rules"), QStringLiteral("قواعد اللعبة"), QStringLiteral("icon-notes") },
    { QStringLiteral("faq"), QStringLiteral("أسئلة شائعة"), QStringLiteral("icon-messages") },
    { QStringLiteral("servers"), QStringLiteral("مزايا السيرفر"), QStringLiteral("icon-world") },
};

// The one host serves both members, once for its general services and once for its sheet screens.
// Neither pointer is owned, so the host must outlive this screen.
CodexScreen::CodexScreen(IScreenHost *host)
    : _host(host)
    , _sheets(host)
{
}

void CodexScreen::Open(int tab, int sub)
{
    // Stored before the load starts, because DrawCodex reads these fields after the reply: when
    // another tab is pressed while the book is on its way, the later choice is drawn.
    _helpTab = tab;
    _helpSub = sub;
    // Only a fresh opening drops the held book. A change of tab within the open sheet skips this
    // block and needs no new request.
    if (_sheets->SheetScreenName() != SheetName) {
        _helpBook.reset();
        _sheets->OpenSheetScreen(
            SheetName, QStringLiteral("دليل اللعبة"), QStringLiteral("كلّ ما تحتاج معرفته عن الحرب والبناء"));
    }
    _host->Run([this] { return LoadCodexAsync(); });
}

// Repeats the last choice. This sends a request only if the sheet has to be opened anew or no book
// has arrived yet.
void CodexScreen::Reopen()
{
    Open(_helpTab, _helpSub);
}

QCoro::Task<void> CodexScreen::LoadCodexAsync()
{
    if (!_helpBook) {
        // Set up before the await, since the screen may be destroyed while the request is out;
        // after that no member may be touched, _host included.
        const Guard alive { &_life, _host->Api() };
        const auto result = co_await _host->Api()->HelpAsync(_host->Ct());
        if (!alive)
            co_return;
        if (!result.Ok()) {
            // Only the sheet that asked hears of the failure.
            if (Element::Q(_host->Root(), QStringLiteral("codex-body"))) {
                _host->Toast(FailureText::WarReason(result));
                _sheets->CloseSheetScreen();
            }
            co_return;
        }
        // A successful reply without a value becomes a default book rather than an error, so the
        // tabs are still drawn.
        _helpBook = result.Value().value_or(HelpResponse {});
        // Stamped together with the book, because NextMedalsSeconds counts from its reading.
        // Redraws from the held book must keep the old stamp, or the countdown would start over
        // with each press.
        _helpBookAt = RealtimeSeconds();
    }
    // Looked up only now, as the sheet may have closed during the await; the book is then stored
    // but not drawn.
    if (QWidget *body = Element::Q(_host->Root(), QStringLiteral("codex-body")))
        DrawCodex(body, *_helpBook);
}

void CodexScreen::DrawCodex(QWidget *body, const HelpResponse &book)
{
    Element::Clear(body);
    // Rail and page fill the sheet's height.
    if (auto *row = qobject_cast<Box *>(body))
        row->SetCrossAlignment({});
    // A tab number outside the list, for instance -1 or 7 with the seven entries above, falls back
    // to the first tab.
    const int tab = _helpTab >= 0 && _helpTab < HelpTabs.size() ? _helpTab : 0;

    QList<QPair<QString, QString>> entries;
    for (const auto &t : HelpTabs)
        entries.append({ t.title, t.icon });
    // Another tab starts at sub-tab 0, because a sub-tab number counts tribes in one tab and
    // building groups in another.
    Element::Add(body, UiKit::Rail(entries, tab, [this](int i) { Open(i, 0); }));

    // ScreenPages sets list to the container that the rest of this method fills; the widget it
    // returns is what goes into the body.
    QWidget *list = nullptr;
    Element::Add(body, UiKit::ScreenPages(list));

    if (auto *subtitle = Element::Q<QLabel>(_host->Root(), QStringLiteral("codex-subtitle")))
        subtitle->setText(HelpTabs[tab].title);

    const QString &key = HelpTabs[tab].key;
    if (key == QLatin1String("troops")) {
        // The names keep the order of book.Tribes, so a sub-tab's number can index that list
        // directly below.
        QStringList names;
        for (const auto &t : book.Tribes)
            names.append(t.Name);
        Element::Add(list, SubTabs(names));
        Box *grid = UiKit::Grid();
        // The book may hold fewer tribes than the requested number assumes; the page then shows
        // the sub-tabs above an empty grid.
        if (_helpSub >= 0 && _helpSub < book.Tribes.size()) {
            const auto &tribe = book.Tribes[_helpSub];
            Element::Add(list, TribeBanner(tribe));
            for (qint64 id : tribe.Troops) {
                // A tribe lists only ids, so each is searched for among the book's troops. The
                // tribe's list sets the order of the cards, and an id without a record gets no
                // card.
                const auto it = std::find_if(
                    book.Troops.begin(), book.Troops.end(), [id](const auto &t) { return t.Id == id; });
                if (it != book.Troops.end())
                    Element::Add(grid, HelpTroop(*it));
            }
        }
        Element::Add(list, grid);
        return;
    }
    if (key == QLatin1String("buildings")) {
        QStringList names;
        for (const auto &g : book.Groups)
            names.append(g.Title);
        Element::Add(list, SubTabs(names));
        Box *grid = UiKit::Grid();
        if (_helpSub >= 0 && _helpSub < book.Groups.size()) {
            // Joined like the troops: the group's ids set the order, and an id without a building
            // is passed over.
            for (qint64 id : book.Groups[_helpSub].Items) {
                const auto it = std::find_if(
                    book.Buildings.begin(), book.Buildings.end(), [id](const auto &b) { return b.Id == id; });
                if (it != book.Buildings.end())
                    Element::Add(grid, HelpBuilding(*it));
            }
        }
        Element::Add(list, grid);
        return;
    }
    // A negative number means no banner, while 0 still draws one. The tab then goes on to its text
    // pages like the remaining tabs.
    if (key == QLatin1String("awards") && book.NextMedalsSeconds >= 0)
        Element::Add(list, MedalsBanner(book.NextMedalsSeconds));
    // Counts only the pages of this section. The count numbers their object names from 0, makes
    // the first page the one that starts unfolded, and leads to the empty note when it stays 0.
    int shown = 0;
    for (const auto &page : book.Pages) {
        if (page.Section != key)
            continue;
        Element::Add(list,
            UiKit::Fold(
                QStringLiteral("help-page-") + QString::number(shown), page.Title, page.Body, shown == 0));
        ++shown;
    }
    if (shown == 0)
        Element::Add(list, UiKit::Dim(QStringLiteral("لا شيء في هذا الباب بعد.")));
}

QWidget *CodexScreen::SubTabs(const QStringList &names)
{
    auto *row = Box::Flow();
    Style::Of(row).Margin(0, 0, 14, 0);
    for (int i = 0; i < names.size(); ++i) {
        auto *b = new Button(names[i]);
        b->setObjectName(QStringLiteral("help-sub-") + QString::number(i));
        // Compared with the raw _helpSub, so no button is marked when that number is out of range.
        const bool selected = i == _helpSub;
        if (selected)
            Classes::Set(b, QStringLiteral("selected"));
        UiKit::Chip(b, selected ? UiKit::StoreGold : UiKit::Rgba(1, 1, 1, 0.08),
            selected ? UiKit::StoreDark : UiKit::StoreInk);
        Style::Of(b).FontSize(21).Padding(8, 20, 8, 20);
        // The button is also the context object, so the connection ends when a redraw destroys it.
        // The number is captured by value, as the loop variable is gone by the time of the press.
        QObject::connect(b, &QPushButton::clicked, b, [this, i] { Open(_helpTab, i); });
        Element::Add(row, b);
    }
    return row;
}

QWidget *CodexScreen::TribeBanner(const HelpTribeState &tribe)
{
    auto *banner = Box::Row();
    banner->setObjectName(QStringLiteral("help-tribe-") + QString::number(tribe.Id));
    Element::IgnorePointer(banner);
    banner->SetCrossAlignment(Qt::AlignVCenter);
    Panel(banner, 18, UiKit::Rgba(1, 1, 1, 0.05), UiKit::Rgba(1, 1, 1, 0.08));
    Style::Of(banner).Margin(0, 0, 16, 0).Padding(12, 16, 12, 16);
    // The cast below keeps only 32 bits: without this test an id of 4294967297 would turn into 1
    // and fetch the picture of tribe 1.
    const bool inRange
        = tribe.Id >= std::numeric_limits<qint32>::min() && tribe.Id <= std::numeric_limits<qint32>::max();
    // Without art the banner is made of the name alone.
    if (const auto art = inRange ? UiKit::TribeArt(qint32(tribe.Id)) : std::nullopt) {
        auto *picture = new Image;
        Element::IgnorePointer(picture);
        picture->SetPixmap(*art);
        Style::Of(picture).Width(120).Height(120).Radius(14).Margin(0, 0, 0, 18);
        Element::Add(banner, picture);
    }
    auto *name = Text(tribe.Name, 34, UiKit::StoreGold, true);
    Grow::Set(name, 1);
    Element::Add(banner, name);
    return banner;
}

// Builds only the frame and the head with emblem and title; HelpTroop and HelpBuilding add their
// own rows below it. The art wins when present, and otherwise the named icon fills the emblem.
QWidget *CodexScreen::CodexCard(
    const QString &name, const QString &title, const QString &icon, const std::optional<QPixmap> &art)
{
    auto *card = Box::Column();
    card->setObjectName(name);
    Panel(card, 18, UiKit::Rgba(1, 1, 1, 0.05), UiKit::Rgba(1, 1, 1, 0.08));
    Style::Of(card).Width(440).Margin(0, 0, 16, 16).Padding(14, 18, 14, 18);

    auto *head = Box::Row();
    head->SetCrossAlignment(Qt::AlignVCenter);
    Style::Of(head).Margin(0, 0, 10, 0);
    auto *emblem = Box::Column();
    emblem->SetCrossAlignment(Qt::AlignCenter);
    // The radius of 29 is half the side of 58, which makes the box a circle. A picture of 44
    // leaves 7 on each side of it, and an icon of 36 leaves 11.
    Style::Of(emblem)
        .Width(58)
        .Height(58)
        .NoShrink()
        .Radius(29)
        .Background(UiKit::Rgba(0.35, 0.22, 0.1, 1))
        .BorderWidth(2)
        .BorderColour(UiKit::StoreGold);
    if (art) {
        auto *picture = new Image;
        Element::IgnorePointer(picture);
        picture->SetPixmap(*art);
        Style::Of(picture).Width(44).Height(44);
        Element::Add(emblem, picture);
    } else {
        Element::Add(emblem, UiKit::Icon(icon, 36, UiKit::StoreGold));
    }
    Element::Add(head, emblem);
    auto *titleLabel = Text(title, 26, UiKit::StoreInk, true);
    Style::Of(titleLabel).Margin(0, 12, 0, 0).Wrap();
    Grow::Set(titleLabel, 1);
    Element::Add(head, titleLabel);
    Element::Add(card, head);
    return card;
}

QWidget *CodexScreen::Tiles()
{
    auto *row = Box::Flow();
    Element::IgnorePointer(row);
    Style::Of(row).Margin(0, 0, 6, 0);
    return row;
}

QWidget *CodexScreen::Tile(const QString &name, const QString &value, const QColor &colour)
{
    auto *tile = Box::Column();
    Element::IgnorePointer(tile);
    // Three tiles of 126 with a side margin of 8 add up to 402. A card's 440 less two side
    // paddings of 18 and two borders of 1 is 402 as well, so change these numbers together.
    Style::Of(tile)
        .Width(126)
        .Margin(0, 0, 8, 8)
        .Background(UiKit::Rgba(0, 0, 0, 0.3))
        .Radius(12)
        .Padding(8, 6, 8, 6);
    auto *v = Text(value, 24, colour, true);
    v->setAlignment(Qt::AlignCenter);
    auto *n = Text(name, 16, UiKit::StoreDim, false);
    n->setAlignment(Qt::AlignCenter);
    Element::Add(tile, v);
    Element::Add(tile, n);
    return tile;
}

QWidget *CodexScreen::CodexLabel(const QString &text)
{
    auto *l = Text(text, 18, UiKit::StoreGold, false);
    Style::Of(l).Margin(4, 0, 4, 0);
    return l;
}

QWidget *CodexScreen::CodexFoot(const QString &first, const QString &needs, const QString &description)
{
    auto *foot = Box::Column();
    Style::Of(foot)
        .Margin(10, 0, 0, 0)
        .BorderWidth(1, 0, 0, 0)
        .BorderColour(UiKit::Rgba(1, 1, 1, 0.08))
        .Padding(8, 0, 0, 0);
    // An empty text adds no line, which is how HelpBuilding leaves out the first and the last.
    for (const QString &text : { first, needs, description })
        if (!text.isEmpty())
            Element::Add(foot, UiKit::Dim(text));
    return foot;
}

QWidget *CodexScreen::HelpTroop(const HelpTroopState &t)
{
    // The picture is looked up by the troop's id, "unit-7" for id 7; when none is found, CodexCard
    // falls back to the troops icon.
    QWidget *card = CodexCard(QStringLiteral("help-troop-") + QString::number(t.Id), t.Name,
        QStringLiteral("icon-troops"),
        VillageTables::ClassicIcon(QStringLiteral("unit-") + QString::number(t.Id)));
    QWidget *tiles = Tiles();
    const QColor blue = UiKit::Rgba(0.5, 0.75, 1, 1);
    Element::Add(tiles, Tile(QStringLiteral("الهجوم"), UiKit::N(t.Attack), UiKit::Rgba(0.9, 0.45, 0.4, 1)));
    Element::Add(tiles, Tile(QStringLiteral("دفاع المشاة"), UiKit::N(t.DefenseInfantry), blue));
    Element::Add(tiles, Tile(QStringLiteral("دفاع الفرسان"), UiKit::N(t.DefenseCavalry), blue));
    // Formatted by Speed rather than UiKit::N, so that a fraction such as 6.5 keeps its decimals.
    Element::Add(
        tiles, Tile(QStringLiteral("السرعة"), Speed(t.Speed) + QStringLiteral(" حقل/س"), UiKit::StoreInk));
    Element::Add(tiles, Tile(QStringLiteral("الحمولة"), UiKit::N(t.Carry), UiKit::StoreInk));
    Element::Add(tiles, Tile(QStringLiteral("القمح"), UiKit::N(t.Crop), UiKit::Rgba(0.95, 0.85, 0.4, 1)));
    Element::Add(card, tiles);
    Element::Add(card, CodexLabel(QStringLiteral("الكلفة")));
    Element::Add(card, UiKit::ResourceRow(t.Cost, 34));
    Element::Add(card,
        CodexFoot(QStringLiteral("التدريب ") + UiKit::Duration(t.TrainingSeconds),
            QStringLiteral("الشروط: ") + t.Requires, t.Description));
    return card;
}

QWidget *CodexScreen::HelpBuilding(const HelpBuildingState &b)
{
    // No art is passed, so the emblem of each building shows the same icon.
    QWidget *card = CodexCard(QStringLiteral("help-building-") + QString::number(b.Id), b.Name,
        QStringLiteral("icon-builds"), std::nullopt);
    // A building's description stands at the top of its card, unlike a troop's, and so the foot
    // below gets an empty one.
    if (!b.Description.isEmpty()) {
        auto *description = UiKit::Dim(b.Description);
        Style::Of(description).Margin(0, 0, 8, 0);
        Element::Add(card, description);
    }
    Element::Add(card, CodexLabel(QStringLiteral("الكلفة في المستوى 1")));
    Element::Add(card, UiKit::ResourceRow(b.Cost, 34));
    QWidget *tiles = Tiles();
    Element::Add(tiles, Tile(QStringLiteral("السكّان"), UiKit::N(b.People), UiKit::StoreInk));
    Element::Add(tiles, Tile(QStringLiteral("المدّة"), UiKit::Duration(b.BuildSeconds), UiKit::StoreInk));
    Element::Add(card, tiles);
    Element::Add(card, CodexFoot(QString(), QStringLiteral("الشروط: ") + b.Requires, QString()));
    return card;
}

// Counts down on its own realtime timer from the moment the book was read: the village
// screen's clocks count from the last village read and are dropped at its next redraw.
QWidget *CodexScreen::MedalsBanner(qint64 seconds)
{
    auto *banner = Box::Row();
    banner->setObjectName(QStringLiteral("help-medals-next"));
    Element::IgnorePointer(banner);
    banner->SetCrossAlignment(Qt::AlignVCenter);
    Panel(banner, 16, UiKit::WithAlpha(UiKit::StoreGold, 0.14), UiKit::StoreGold);
    // The label's right margin of 12 is the row's spacing: a label's own margin is not laid out.
    Style::Of(banner).Margin(0, 0, 14, 0).Padding(12, 18, 12, 18).Spacing(12);
    Element::Add(banner, UiKit::Icon(QStringLiteral("icon-statistics"), 34, UiKit::StoreGold));
    auto *label = Text(QString(), 24, UiKit::StoreInk, true);
    Grow::Set(label, 1);
    Element::Add(banner, label);

    // Copied into the closure together with seconds, because the two belong to the same reading.
    // Were _helpBookAt read on each tick, a newer book would shift a banner that still holds the
    // older seconds.
    const double readAt = _helpBookAt;
    const auto write = [label, seconds, readAt] {
        // With 90 seconds read at 100.0 and the clock at 112.7, the age is 12 and 78 are left. A
        // clock behind the stamp counts as age 0, and once the time is up the text stays at zero
        // instead of going negative.
        const qint64 age = qint64(std::floor(std::max(0.0, RealtimeSeconds() - readAt)));
        const qint64 left = std::max<qint64>(0, seconds - age);
        label->setText(QStringLiteral("التوزيع القادم للأوسمة بعد ") + UiKit::Duration(left));
    };
    // The label was created empty, so it gets its text now and not at the timer's first tick.
    write();
    // The closure holds the label as a bare pointer, which is why the timer is tied to that label:
    // it must not tick after the label is gone.
    ElementTimer::Every(
        label, 1000,
        [write] {
            write();
            return true;
        },
        1000);
    return banner;
}

void CodexScreen::Register(PanelRegistry &panels)
{
    // Showing the help panel returns to the last tab and sub-tab, which are both 0 until Open has
    // been called.
    panels.AddShown(
        { VillageTables::HelpPanel }, [](FeatureScreens &screens) { screens.Get<CodexScreen>().Reopen(); });
}
