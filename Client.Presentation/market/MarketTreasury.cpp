/*
 * Draws the treasury's artefact list and the detail of a single artefact, and moves between them
 * and the map. The list has two views chosen by _treasuryMine, which also goes into the server
 * request. A press stores its choice in a member and then opens a panel by key; the load that
 * follows reads that member, so the order of the two steps matters.
 */
#include "MarketScreen.h"

#include "kit/MarketKit.h"

#include "host/IScreenHost.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "ui/Tap.h"

using namespace marketkit;

namespace {
QString PlayerOf(const ArtefactState &a)
{
    // The id decides, not the name: with an id of 0 or below a dash is shown even if a name came
    // along.
    return a.PlayerId > 0 ? a.PlayerName : QStringLiteral("-");
}

QString AllianceOf(const ArtefactState &a)
{
    return a.AllianceName.isEmpty() ? QStringLiteral("-") : a.AllianceName;
}
} // namespace

void MarketScreen::OpenArtefact(qint64 villageId)
{
    // Stored before the panel opens, because OpenWork carries only key, slot and name. LoadAsync
    // takes the village for its request from this member.
    _artefactVillage = villageId;
    _work->OpenWork(QStringLiteral("treasury-artefact"), _work->WorkSlot(), _work->WorkName());
}

void MarketScreen::ShowCell(qint64 villageId)
{
    // Both optional arguments stay empty, so the village id alone says what the map should show.
    _nav->OpenMap(std::nullopt, std::nullopt, villageId);
}

void MarketScreen::DrawTreasury(const TreasuryResponse &treasury)
{
    auto *tabs = Box::Row();
    Classes::Set(tabs, QStringLiteral("war-tabs"));
    const struct {
        const char *name;
        QString caption;
        bool mine;
    } views[] = { { "treasury-all", QStringLiteral("التحف"), false },
        { "treasury-mine", QStringLiteral("التحف الخاصة بي"), true } };
    for (const auto &v : views) {
        auto *tab = TabButton(QString::fromLatin1(v.name), v.caption, v.mine == _treasuryMine);
        const bool mine = v.mine;
        // The flag changes first and the panel is opened again after it, so the new read asks for
        // the chosen view. Redrawing the present list would not do, since it was fetched for the
        // other one.
        QObject::connect(tab, &QPushButton::clicked, tab, [this, mine] {
            _treasuryMine = mine;
            _work->OpenWork(QStringLiteral("treasury"), _work->WorkSlot(), _work->WorkName());
        });
        Element::Add(tabs, tab);
    }
    Element::Add(Find(QStringLiteral("work-running")), tabs);

    QWidget *list = Find(QStringLiteral("work-list"));
    for (const auto &a : treasury.Artefacts) {
        QWidget *card = UiKit::Card(QStringLiteral("artefact-") + QString::number(a.Id), a.Name);
        // The facts two to a row, each name near its value.
        QList<QWidget *> facts { UiKit::Line(QStringLiteral("الحجم"), a.SizeLabel) };
        // The handlers below run long after this loop, when the response may be gone, so they
        // capture the id by value.
        const qint64 village = a.VillageId;
        // The player's own view leaves out owner and distance and shows the status and a village
        // link instead.
        if (_treasuryMine) {
            facts.append(UiKit::Line(QStringLiteral("الحالة"), a.Status));
            QWidget *link = UiKit::Link(
                QStringLiteral("القرية"), a.VillageName, [this, village] { ShowCell(village); });
            // The link takes its own presses: it opens the map, never also the detail.
            link->setAttribute(Qt::WA_NoMousePropagation);
            facts.append(link);
        } else {
            facts.append(UiKit::Line(QStringLiteral("اللاعب"), PlayerOf(a)));
            facts.append(UiKit::Line(QStringLiteral("التحالف"), AllianceOf(a)));
            facts.append(UiKit::Line(QStringLiteral("المسافة"), QString::number(a.Distance)));
        }
        InPairs(card, facts, QStringLiteral("fact-pairs"));
        Element::Add(card,
            UiKit::Note(QStringLiteral("الخزنة ") + QString::number(a.RequiredLevel)
                + QStringLiteral("، التأثير ") + a.Effect));
        // The whole card opens the detail, which is why the map link inside it has to keep its
        // presses to itself.
        Tap::On(card, [this, village] { OpenArtefact(village); });
        Element::Add(list, card);
    }
    if (treasury.Artefacts.isEmpty())
        Element::Add(list,
            UiKit::Empty(
                _treasuryMine ? QStringLiteral("انت لا تملك اي تحفة") : QStringLiteral("لا يوجد تحف")));
}

void MarketScreen::DrawArtefact(const ArtefactState &a)
{
    if (auto *subtitle = qobject_cast<QLabel *>(Find(QStringLiteral("work-subtitle")))) {
        // Plain text is set before the name, since a QLabel left on automatic detection could read
        // markup in it.
        subtitle->setTextFormat(Qt::PlainText);
        subtitle->setText(a.Name);
    }
    QWidget *card = UiKit::Card(QStringLiteral("artefact-detail"), a.Name);
    Element::Add(card, UiKit::Note(a.Description));
    Element::Add(card, UiKit::Line(QStringLiteral("الحجم"), a.SizeLabel));
    Element::Add(card, UiKit::Line(QStringLiteral("اللاعب"), PlayerOf(a)));
    Element::Add(card, UiKit::Line(QStringLiteral("التحالف"), AllianceOf(a)));
    const qint64 village = a.VillageId;
    Element::Add(
        card, UiKit::Link(QStringLiteral("القرية"), a.VillageName, [this, village] { ShowCell(village); }));
    Element::Add(card, UiKit::Line(QStringLiteral("التأثير"), a.Effect));
    Element::Add(card, UiKit::Line(QStringLiteral("الحالة"), a.Status));
    Element::Add(card, UiKit::Line(QStringLiteral("مستوى الخزنة المطلوب"), QString::number(a.RequiredLevel)));
    Element::Add(Find(QStringLiteral("work-list")), card);
}
