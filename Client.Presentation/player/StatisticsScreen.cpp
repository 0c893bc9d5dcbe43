/*
 * Draws the statistics panel: ranking tables, top boards and general figures, with the controls to
 * move between them. Open stores the wanted tab and page and opens the panel; LoadAsync sends
 * these with the tribe filter, and DrawStatistics builds the head and the list from the reply. The
 * controls change the stored state and go through Open again. Tab, page and tribe stay until
 * changed, while the search name and rank are spent by one load and must be set before Open is
 * called.
 */
#include "player/StatisticsScreen.h"

#include "host/PanelRegistry.h"

#include "player/CoverPicture.h"

#include "ApiClient.h"
#include "Clock.h"
#include "host/IScreenHost.h"
#include "host/VillageTables.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/Style.h"
#include "ui/Tap.h"
#include "ui/TextField.h"

#include <QPointer>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

const QString Panel = QStringLiteral("statistics");

// Looks come from the class rather than from inline styles. The label ignores the pointer because
// it also sits inside buttons and tappable rows, which are meant to get the tap.
Label *ClassLabel(const QString &text, const QString &cls)
{
    auto *l = new Label(text);
    Classes::Set(l, cls);
    Element::IgnorePointer(l);
    return l;
}

// Brings a 64-bit page number into the range of int. A plain cast could wrap: 4294967297 would
// become 1, while here it becomes 2147483647.
int Clamp32(qint64 v)
{
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double Seconds()
{
    return Time().MonotonicSeconds();
}

// One way of viewing a ranking, with a tab number for players and another for alliances;
// DrawStatistics takes the one that fits the family shown.
struct SubView {
    qint32 players;
    qint32 alliances;
    QString caption;
    QString icon;
};

// Built at the first call and shared afterwards. The tab numbers from 5 to 10 used here must agree
// with the ranges in Family, or the wrong main tab is lit.
const QList<SubView> &SubViews()
{
    static const QList<SubView> views = {
        { 0, 1, QStringLiteral("الترتيب"), QStringLiteral("stat-ranking") },
        { 5, 8, QStringLiteral("أفضل 10"), QStringLiteral("stat-top10") },
        { 6, 9, QStringLiteral("الدفاع"), QStringLiteral("stat-def") },
        { 7, 10, QStringLiteral("الهجوم"), QStringLiteral("stat-off") },
    };
    return views;
}

} // namespace

// The main tabs in the order drawn. The numbers 5 to 10 are absent because they belong to the sub
// views, and 11 is drawn when the reply has KavrolRaised set.
const QList<StatisticsScreen::Entry> StatisticsScreen::StatTabs = {
    { 0, QStringLiteral("اللاعبون") },
    { 1, QStringLiteral("التحالفات") },
    { 2, QStringLiteral("القرى") },
    { 3, QStringLiteral("أبطال") },
    { 4, QStringLiteral("عام") },
    { 11, QStringLiteral("المعجزات") },
};

// The order here is the order drawn, not that of the ids, and 0 stands for no filter. The texts
// also serve as keys: DrawGeneral compares them with names in the reply, so changing one can cost
// that tribe its coin there.
const QList<StatisticsScreen::Entry> StatisticsScreen::StatTribes = {
    { 0, QStringLiteral("الكلّ") },
    { 1, QStringLiteral("الرومان") },
    { 2, QStringLiteral("الجرمان") },
    { 3, QStringLiteral("الإغريق") },
    { 7, QStringLiteral("العرب") },
    { 6, QStringLiteral("المغول") },
    { 8, QStringLiteral("الفراعنة") },
    { 9, QStringLiteral("الإسبرطيون") },
    { 10, QStringLiteral("الفايكنج") },
};

const QStringList StatisticsScreen::BoardIcons = {
    QStringLiteral("stat-off"),
    QStringLiteral("stat-def"),
    QStringLiteral("stat-ranking"),
    QStringLiteral("report-carry"),
    QStringLiteral("stat-top10"),
};

StatisticsScreen::StatisticsScreen(IScreenHost *host)
    : _host(host)
    , _work(host)
    , _nav(host)
{
}

// Stores the request before the panel opens, since LoadAsync reads it from the members. The tribe
// filter is left as it was. The tab, sub view and tribe buttons pass -1 as the page, the search
// passes 0 and the pager the number chosen.
void StatisticsScreen::Open(qint32 tab, qint64 page)
{
    _statTab = tab;
    _statPage = page;
    _work->OpenWork(Panel, 0, QStringLiteral("الإحصائيات"));
}

// Open keeps the tribe, so this has to be called before it where the ranking should start
// unfiltered. It changes the stored value and redraws nothing.
void StatisticsScreen::ResetTribe()
{
    _statTribe = 0;
}

QCoro::Task<void> StatisticsScreen::LoadAsync(QString panel, qint64 slot)
{
    // A search goes out once: the next load asks without it.
    const QString name = std::exchange(_statName, QString());
    const qint64 rank = std::exchange(_statRank, 0);
    const Guard alive { &_life, _host->Api() };
    const auto result
        = co_await _host->Api()->StatisticsAsync(_statTab, _statPage, _statTribe, name, rank, _host->Ct());
    if (!alive)
        co_return;
    co_await _work->Draw(panel, slot, result, [this](const StatisticsResponse &s) { DrawStatistics(s); });
}

// Finds the main tab to which a tab belongs. Tab 9 gives 1, so the alliances tab is lit and the
// medallions get the alliance numbers; 11 gives itself.
qint32 StatisticsScreen::Family(qint32 tab)
{
    if (tab >= 5 && tab <= 7)
        return 0;
    if (tab >= 8 && tab <= 10)
        return 1;
    return tab;
}

QString StatisticsScreen::Emblem(qint32 tab)
{
    switch (tab) {
    case 3:
        return QStringLiteral("unit-hero");
    case 5:
    case 8:
    case 11:
        return QStringLiteral("stat-top10");
    case 6:
    case 9:
        return QStringLiteral("stat-def");
    case 7:
    case 10:
        return QStringLiteral("stat-off");
    default:
        return QStringLiteral("stat-ranking");
    }
}

// Whole days are written apart and the rest goes to Duration. 90061 seconds give 1 day and
// Duration(3661); 3600 give no day part and Duration(3600). At zero or below, the text says that
// the medals are being handed out.
QString StatisticsScreen::MedalsText(qint64 s)
{
    if (s <= 0)
        return QStringLiteral("توزيع الأوسمة الآن…");
    QString text = QStringLiteral("الأوسمة الأسبوعيّة بعد ");
    if (s >= 86400)
        text += QString::number(s / 86400) + QStringLiteral(" يوم  ·  ");
    return text + UiKit::Duration(s % 86400);
}

// Fills the head and the list of the work panel. It adds to both without clearing them, so they
// have to be empty when it is called.
void StatisticsScreen::DrawStatistics(const StatisticsResponse &stats)
{
    QWidget *root = _host->Root();
    QWidget *running = Element::Q(root, QStringLiteral("work-running"));
    QWidget *list = Element::Q(root, QStringLiteral("work-list"));
    if (!running || !list)
        return;
    const qint32 family = Family(stats.Tab);
    // Takes the tab from the reply, which may differ from the one asked for; the pager and the
    // search go on from this value.
    _statTab = stats.Tab;
    if (auto *subtitle = Element::Q<QLabel>(root, QStringLiteral("work-subtitle")))
        subtitle->setText(QString());

    Element::Add(running, Crest(stats));

    auto *tabs = Box::Row();
    Classes::Set(tabs, QStringLiteral("stat-tabs"));
    for (const auto &tab : StatTabs) {
        if (tab.id == 11 && !stats.KavrolRaised)
            continue;
        auto *button = new Button(tab.text);
        button->setObjectName(QStringLiteral("stat-tab-") + QString::number(tab.id));
        Classes::Set(
            button, tab.id == family ? QStringLiteral("stat-tab selected") : QStringLiteral("stat-tab"));
        const qint32 id = qint32(tab.id);
        QObject::connect(button, &QPushButton::clicked, button, [this, id] { Open(id, -1); });
        Element::Add(tabs, button);
    }
    Element::Add(running, tabs);

    if (family == 0 || family == 1) {
        QWidget *subs = Medallions();
        for (const auto &view : SubViews()) {
            const qint32 id = family == 0 ? view.players : view.alliances;
            Element::Add(subs,
                Medallion(QStringLiteral("stat-sub-") + QString::number(id), view.icon, view.caption,
                    view.caption, stats.Tab == id, false, [this, id] { Open(id, -1); }));
        }
        Element::Add(running, subs);
    }

    // The filter is offered on tab 0 alone, not on the sub views of the same family.
    if (stats.Tab == 0) {
        QWidget *tribes = Medallions();
        Classes::Add(tribes, QStringLiteral("stat-tribes"));
        for (const auto &tribe : StatTribes) {
            const qint64 id = tribe.id;
            // Id 0 has no picture name, so its coin shows the text instead. The caption is empty
            // for these small medallions, and the tribe's name is in the tooltip.
            Element::Add(tribes,
                Medallion(QStringLiteral("stat-tribe-") + QString::number(id),
                    id > 0 ? QStringLiteral("stat-tribe-") + QString::number(id) : QString(), QString(),
                    tribe.text, id == stats.Tribe, true, [this, id] {
                        _statTribe = id;
                        Open(0, -1);
                    }));
        }
        Element::Add(running, tribes);
    }
    Element::Add(running, Rule());

    // The reply's content decides the form: lines first, then boxes, otherwise a table. The first
    // two return early and so have no pager, search or scrolling to the selected row.
    if (!stats.Lines.isEmpty()) {
        DrawGeneral(list, stats);
        return;
    }
    if (!stats.Boxes.isEmpty()) {
        DrawBoards(list, stats);
        return;
    }
    DrawTable(list, stats);
    if (stats.Tab != 11) {
        UiKit::Pages(
            list, Clamp32(stats.Page), Clamp32(stats.Pages), [this](int page) { Open(_statTab, page); });
        Element::Add(list, Search());
    }
    // Row gives a selected row the class selected-line, and this lookup relies on that name.
    // Without such a row the list stays where it is.
    QPointer<QWidget> selected = Element::QClass(list, QStringLiteral("selected-line"));
    auto *scroll = qobject_cast<ScrollView *>(Element::Q(root, QStringLiteral("work-scroll")));
    if (selected && scroll) {
        QPointer<ScrollView> view(scroll);
        // Rows just added have no final position until they are laid out, so the scrolling waits
        // 60 ms. Either widget may be gone by then, or the row may no longer lie in the view,
        // hence the checks.
        ElementTimer::After(scroll, 60, [view, selected] {
            if (view && selected && view->widget() && view->widget()->isAncestorOf(selected))
                view->ScrollTo(selected);
        });
    }
}

QWidget *StatisticsScreen::Crest(const StatisticsResponse &stats)
{
    auto *crest = Box::Row();
    crest->setObjectName(QStringLiteral("stat-crest"));
    Classes::Set(crest, QStringLiteral("stat-crest"));
    // On tab 0 with a tribe chosen the coin carries the tribe: tribe 7 gives stat-tribe-7. Tab 5
    // keeps its own emblem, whatever the tribe.
    const QString icon = stats.Tab == 0 && stats.Tribe >= 1
        ? QStringLiteral("stat-tribe-") + QString::number(stats.Tribe)
        : Emblem(stats.Tab);
    Element::Add(crest, Coin(icon, QString(), QStringLiteral("stat-crest-coin")));

    auto *words = Box::Column();
    Classes::Set(words, QStringLiteral("stat-crest-words"));
    Grow::Set(words, 1);
    Element::Add(words, ClassLabel(stats.Title, QStringLiteral("stat-crest-title")));
    if (stats.NextMedals >= 0) {
        Label *note = ClassLabel(MedalsText(stats.NextMedals), QStringLiteral("stat-crest-note"));
        note->setObjectName(QStringLiteral("stat-next-medals"));
        // The due moment is fixed once and each tick subtracts the clock from it, so late ticks do
        // not add up to an error.
        const double due = Seconds() + double(stats.NextMedals);
        ElementTimer::Every(
            note, 1000,
            [note, due] {
                note->setText(MedalsText(std::max<qint64>(0, qint64(due - Seconds()))));
                return true;
            },
            1000);
        Element::Add(words, note);
    }
    Element::Add(crest, words);

    // The seal goes with the table form; it is left out for boards and lines, and for a rank below
    // 1.
    if (stats.SelectedRank >= 1 && stats.Boxes.isEmpty() && stats.Lines.isEmpty()) {
        auto *seal = Box::Column();
        seal->setObjectName(QStringLiteral("stat-own-rank"));
        Classes::Set(seal, QStringLiteral("stat-seal"));
        Element::IgnorePointer(seal);
        Element::Add(seal, ClassLabel(UiKit::N(stats.SelectedRank), QStringLiteral("stat-seal-number")));
        Element::Add(seal, ClassLabel(QStringLiteral("ترتيبك"), QStringLiteral("stat-seal-caption")));
        Element::Add(crest, seal);
    }
    return crest;
}

QWidget *StatisticsScreen::Rule()
{
    auto *rule = Box::Row();
    Classes::Set(rule, QStringLiteral("stat-rule"));
    Element::IgnorePointer(rule);
    for (const char *part : { "stat-rule-line", "stat-rule-gem", "stat-rule-line" }) {
        auto *piece = new Box;
        piece->setAttribute(Qt::WA_StyledBackground);
        Classes::Set(piece, QLatin1String(part));
        if (QLatin1String(part) == QLatin1String("stat-rule-line"))
            Grow::Set(piece, 1);
        Element::Add(rule, piece);
    }
    return rule;
}

QWidget *StatisticsScreen::Medallions()
{
    auto *row = Box::Row();
    Classes::Set(row, QStringLiteral("stat-medallions"));
    return row;
}

QWidget *StatisticsScreen::Medallion(const QString &name, const QString &icon, const QString &caption,
    const QString &tip, bool selected, bool small, std::function<void()> pick)
{
    auto *button = new Button;
    button->setObjectName(name);
    // Turned into escaped rich text, so that characters such as angle brackets appear as written
    // and are not read as markup, and long texts can wrap.
    button->setToolTip(Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal));
    QString classes = QStringLiteral("stat-medallion");
    if (small)
        classes += QStringLiteral(" small");
    if (selected)
        classes += QStringLiteral(" selected");
    Classes::Set(button, classes);
    // A push button takes its size hint from its own text and icon, and this one has neither, so
    // the size is set here to make room for the layout.
    if (small)
        Style::Of(button).Size(68, 68);
    else
        Style::Of(button).Size(112, 132);
    auto *layout = new QVBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->setAlignment(Qt::AlignHCenter);
    Element::Add(button, Coin(icon, tip, QStringLiteral("stat-coin")));
    if (!caption.isEmpty()) {
        Label *label = ClassLabel(caption, QStringLiteral("stat-medallion-caption"));
        label->setAlignment(Qt::AlignCenter);
        Element::Add(button, label);
    }
    QObject::connect(button, &QPushButton::clicked, button, [pick = std::move(pick)] { pick(); });
    return button;
}

QWidget *StatisticsScreen::Coin(const QString &icon, const QString &words, const QString &kind)
{
    auto *coin = Box::Column();
    Classes::Set(coin, kind);
    // The picture the coin asked for, whether it was found or not.
    coin->setProperty("icon", icon);
    Element::IgnorePointer(coin);
    // An empty name is not looked up. A missing or null picture leads to the words, so the coin is
    // not left blank where words are given.
    const auto art = icon.isEmpty() ? std::nullopt : VillageTables::ClassicIcon(icon);
    if (art && !art->isNull()) {
        auto *image = new CoverPicture(*art);
        Classes::Set(image, QStringLiteral("stat-coin-image"));
        Grow::Set(image, 1);
        Element::Add(coin, image);
    } else {
        Label *label = ClassLabel(words, QStringLiteral("stat-coin-words"));
        label->setAlignment(Qt::AlignCenter);
        Grow::Set(label, 1);
        Element::Add(coin, label);
    }
    return coin;
}

// Used for the heads and the rows alike, so the first column takes the spare width in both and the
// columns stay in line.
QWidget *StatisticsScreen::Cell(const QString &text, int column)
{
    auto *cell = new Label(text);
    Classes::Set(
        cell, column == 0 ? QStringLiteral("stat-cell stat-cell-name") : QStringLiteral("stat-cell"));
    Element::IgnorePointer(cell);
    if (column == 0)
        Grow::Set(cell, 1);
    return cell;
}

void StatisticsScreen::DrawTable(QWidget *list, const StatisticsResponse &stats)
{
    if (!stats.Columns.isEmpty()) {
        auto *head = Box::Row();
        head->setObjectName(QStringLiteral("stat-columns"));
        Classes::Set(head, QStringLiteral("stat-head"));
        Element::Add(head, ClassLabel(QStringLiteral("#"), QStringLiteral("stat-rank-head")));
        for (int i = 0; i < stats.Columns.size(); ++i)
            Element::Add(head, Cell(stats.Columns[i], i));
        Element::Add(list, head);
    }
    for (const auto &row : stats.Rows) {
        QWidget *line = Row(row, row.Cells);
        line->setObjectName(QStringLiteral("stat-row-") + QString::number(row.Rank));
        Element::Add(list, line);
    }
    if (stats.Rows.isEmpty())
        Element::Add(list, UiKit::Empty(QStringLiteral("لا شيء بعد.")));
}

QWidget *StatisticsScreen::Row(const StatRowState &row, const QList<QString> &cells)
{
    auto *line = Box::Row();
    QStringList classes { QStringLiteral("stat-row") };
    if (row.Selected)
        classes << QStringLiteral("selected-line");
    if (row.Muted)
        classes << QStringLiteral("muted");
    if (row.Rank >= 1 && row.Rank <= 3)
        classes << QStringLiteral("podium-") + QString::number(row.Rank);
    // Copied for the lambdas, which outlive the reply that row belongs to.
    const qint64 target = row.TargetId;
    // Stays empty for a kind not named below; such a row gets neither the class opens nor a tap
    // handler.
    std::function<void()> open;
    if (row.Kind == QLatin1String("player"))
        open = [this, target] { _nav->OpenProfile(target); };
    else if (row.Kind == QLatin1String("alliance"))
        open = [this, target] { _nav->OpenAlliance(target); };
    else if (row.Kind == QLatin1String("village"))
        open = [this, target] { _nav->OpenMap(std::nullopt, std::nullopt, target); };
    if (open)
        classes << QStringLiteral("opens");
    Classes::Set(line, classes.join(QLatin1Char(' ')));
    Element::Add(line,
        ClassLabel(row.Rank < 1 ? QStringLiteral("؟") : UiKit::N(row.Rank), QStringLiteral("stat-rank")));
    for (int i = 0; i < cells.size(); ++i)
        Element::Add(line, Cell(cells[i], i));
    // The move empties open, so it has to come after the test that adds the class.
    if (open)
        Tap::On(line, std::move(open));
    return line;
}

QWidget *StatisticsScreen::Search()
{
    auto *search = Box::Row();
    search->setObjectName(QStringLiteral("stat-search"));
    Classes::Set(search, QStringLiteral("stat-search"));
    QPointer<TextField> name = UiKit::Input(QStringLiteral("stat-name"), QStringLiteral("الاسم"), QString());
    name->SetMaxLength(60);
    QPointer<TextField> rank
        = UiKit::Input(QStringLiteral("stat-rank"), QStringLiteral("أو الترتيب"), QString());
    rank->SetMaxLength(9);
    for (TextField *field : { name.data(), rank.data() }) {
        Classes::Add(field, QStringLiteral("stat-search-field"));
        Grow::Set(field, 1);
        Element::Add(search, field);
    }
    auto *go = new Button(QStringLiteral("بحث"));
    go->setObjectName(QStringLiteral("stat-search-go"));
    Classes::Set(go, QStringLiteral("primary stat-search-go"));
    QObject::connect(go, &QPushButton::clicked, go, [this, name, rank] {
        // Both values are stored before Open and are used up by the next LoadAsync. A rank that
        // gives no number is sent as 0.
        _statName = name ? name->Value() : QString();
        _statRank = rank ? UiKit::Number(rank->Value()).value_or(0) : 0;
        Open(_statTab, 0);
    });
    Element::Add(search, go);
    return search;
}

void StatisticsScreen::DrawBoards(QWidget *list, const StatisticsResponse &stats)
{
    auto *boards = Box::Column();
    Classes::Set(boards, QStringLiteral("stat-boards"));
    for (int i = 0; i < stats.Boxes.size(); ++i) {
        const StatBoxState &box = stats.Boxes[i];
        auto *board = Box::Column();
        board->setObjectName(QStringLiteral("stat-box-") + QString::number(i));
        Classes::Set(board, QStringLiteral("stat-board"));
        auto *head = Box::Row();
        Classes::Set(head, QStringLiteral("stat-board-head"));
        // The index is held to the last icon: with five icons, a board at index 6 uses min(6, 4) =
        // 4.
        Element::Add(head,
            Coin(BoardIcons[std::min<qsizetype>(i, BoardIcons.size() - 1)], QString(),
                QStringLiteral("stat-board-coin")));
        Label *title = ClassLabel(box.Title, QStringLiteral("stat-board-title"));
        Grow::Set(title, 1);
        Element::Add(head, title);
        Element::Add(head, ClassLabel(box.ValueLabel, QStringLiteral("stat-board-counted")));
        Element::Add(board, head);
        for (const auto &row : box.Rows) {
            // Two cells, empty where the row has fewer.
            QWidget *line = Row(row, { row.Cells.value(0), row.Cells.value(1) });
            Classes::Add(line, QStringLiteral("compact"));
            Element::Add(board, line);
        }
        if (box.Rows.isEmpty())
            Element::Add(board, UiKit::Note(QStringLiteral("لا أحد بعد.")));
        Element::Add(boards, board);
    }
    Element::Add(list, boards);
}

void StatisticsScreen::DrawGeneral(QWidget *list, const StatisticsResponse &stats)
{
    // Sections are gathered in the order they first appear, so their lines need not lie together.
    // Lines of sections A, B, A give two boards, A with two tiles and B with one.
    QStringList sections;
    for (const auto &line : stats.Lines)
        if (!sections.contains(line.Section))
            sections << line.Section;
    for (const QString &section : sections) {
        auto *board = Box::Column();
        board->setObjectName(QStringLiteral("stat-") + section);
        Classes::Set(board, QStringLiteral("stat-board"));
        auto *head = Box::Row();
        Classes::Set(head, QStringLiteral("stat-board-head"));
        Element::Add(head, ClassLabel(section, QStringLiteral("stat-board-title")));
        Element::Add(board, head);
        auto *tiles = Box::Column();
        Classes::Set(tiles, QStringLiteral("stat-tiles"));
        QWidget *tileRow = nullptr;
        int inRow = 0;
        for (const auto &line : stats.Lines) {
            if (line.Section != section)
                continue;
            // Four tiles to a row.
            if (!tileRow || inRow == 4) {
                // Six lines make rows of four and two. The count goes back to 0 with a new row and
                // is raised for the tile right after.
                tileRow = Box::Row();
                Classes::Set(tileRow, QStringLiteral("stat-tile-row"));
                Element::Add(tiles, tileRow);
                inRow = 0;
            }
            ++inRow;
            auto *tile = Box::Column();
            Classes::Set(tile, QStringLiteral("stat-tile"));
            // Stays 0 when the name matches no tribe; the tile then shows the name as text. The
            // entry with id 0 is left out of the match, as it is no tribe.
            qint64 tribe = 0;
            for (const auto &t : StatTribes)
                if (t.id > 0 && t.text == line.Name)
                    tribe = t.id;
            if (tribe > 0) {
                tile->setToolTip(Qt::convertFromPlainText(line.Name, Qt::WhiteSpaceNormal));
                Element::Add(tile,
                    Coin(QStringLiteral("stat-tribe-") + QString::number(tribe), line.Name,
                        QStringLiteral("stat-tile-coin")));
            } else {
                Element::Add(tile, ClassLabel(line.Name, QStringLiteral("stat-tile-name")));
            }
            Element::Add(tile, ClassLabel(line.Value, QStringLiteral("stat-tile-value")));
            // Tiles of one row share its width evenly, so the two of a short row are wider than
            // those in a full one.
            Grow::Set(tile, 1);
            Element::Add(tileRow, tile);
        }
        Element::Add(board, tiles);
        Element::Add(list, board);
    }
}

void StatisticsScreen::Register(PanelRegistry &panels)
{
    panels.Add(
        { VillageTables::StatisticsPanel }, PanelRegistry::LoadOf<StatisticsScreen>(), PanelRegistry::Close);
}
