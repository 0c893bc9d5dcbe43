/*
 * Turns the state of each building slot into nodes on the painted centre stage. The constructor
 * copies templates, draw order and tap geometry out of the scene data, and Show then chooses a
 * template and a text key for a slot and rebuilds its node only when that key differs from the one
 * in _shown. _levels runs parallel to _shown, both indexed by slot minus FirstSlot, and decides
 * when a level gain sets off a burst. Tribe has to be set before the wall slot is shown, because
 * Show reads _tribe at that moment to pick the ground texture.
 */
#include "village/CentreStage.h"

#include "scene/Texture.h"

#include <algorithm>

namespace {

// Bounds-checked read that returns a copy. The size is cast to a signed type so that a negative
// index fails the first test and yields the fallback instead of wrapping to a huge unsigned
// number.
template <class T> T At(const std::vector<T> &list, long long index, T fallback)
{
    return index >= 0 && index < (long long)list.size() ? list[size_t(index)] : fallback;
}

} // namespace

CentreStage::CentreStage(std::unique_ptr<SceneData> data)
    : PaintedStage(std::move(data))
{
    const SceneData &d = *_data;
    buildings = d.Templates(QStringLiteral("buildings"));
    raising = d.Templates(QStringLiteral("raising"));
    site = d.Template(d.Text(QStringLiteral("site")));
    rally = d.Templates(QStringLiteral("rally"));
    wonder = d.Templates(QStringLiteral("wonder"));
    classicOrder = d.Integers(QStringLiteral("classicOrder"));
    // The in-class value, 20, is passed along as the default; classicPixel below does the same
    // with 0.06.
    classicWonderOrder = int(d.Number(QStringLiteral("classicWonderOrder"), classicWonderOrder));
    const QString ground = d.Text(QStringLiteral("classicGround"));
    classicGround = ground.isEmpty() ? nullptr : d.Node(ground);
    for (const QString &path : d.Strings(QStringLiteral("grounds")))
        grounds.push_back(SceneData::Picture(path));
    groundIds = d.Integers(QStringLiteral("groundIds"));
    classicPixel = d.Number(QStringLiteral("classicPixel"), classicPixel);
    levelMark = SceneData::Picture(d.Text(QStringLiteral("levelMark")));
    classicHitFromLevel = d.Pairs(QStringLiteral("classicHitFromLevel"));
    classicHitSize = d.Pairs(QStringLiteral("classicHitSize"));
}

std::unique_ptr<CentreStage> CentreStage::Load(const QString &path)
{
    return std::make_unique<CentreStage>(SceneData::Load(path));
}

void CentreStage::Show(int slot, int itemId, int level, int queued)
{
    // Widened before the subtraction so an extreme slot cannot overflow int. Slot 19 becomes index
    // 0 and the wall, slot 40, index 21.
    const long long index = (long long)slot - FirstSlot;
    if (index < 0 || index >= SlotCount())
        return;
    const size_t i = size_t(index);
    // Sized on first use. If the slot count ever differs, all remembered keys are dropped and each
    // slot is drawn anew on its next Show.
    if (int(_shown.size()) != SlotCount()) {
        _shown.assign(size_t(SlotCount()), std::nullopt);
        _levels.assign(size_t(SlotCount()), 0);
    }
    // A burst needs an earlier showing, an occupied slot and a rise from level 0 or more: 3 to 4
    // bursts, while a first showing does not. An emptied slot stores -1, so a new building
    // arriving there stays quiet until its next gain.
    if (_shown[i] && itemId != 0) {
        const int old = _levels[i];
        _levels[i] = level;
        if (old >= 0 && old < level)
            Burst(slotNodes[i]);
    } else {
        _levels[i] = itemId != 0 ? level : -1;
    }

    // The wall has no node of its own; it only swaps the ground picture. This runs without
    // comparing keys, so a changed tribe takes effect on the next Show.
    if (slot == WallSlot) {
        const int ground = level != 0 || queued != 0 ? TribeGround(_tribe) : 0;
        SetGround(ground);
        _shown[i] = QStringLiteral("wall:") + QString::number(ground);
        return;
    }

    int rank = At(classicOrder, index, 0);
    const SceneNode *templ = nullptr;
    QString key;
    if (slot == RallySlot) {
        // 0 is a standing rally point, 1 its first level under way, 2 everything else. This branch
        // comes before the itemId test, so an empty rally slot gets its own template rather than
        // the general site.
        const int m = itemId != 0 && level != 0 ? 0 : itemId != 0 && level == 0 && queued != 0 ? 1 : 2;
        templ = At<const SceneNode *>(rally, m, nullptr);
        key = QStringLiteral("rally:") + QString::number(m);
    } else if (itemId == 0) {
        templ = site;
        key = QStringLiteral("site");
    } else if (itemId == 40 && !wonder.empty()) {
        // One picture per 20 levels, held at the last: with five pictures, level 45 gives 2 and
        // level 100 gives 5, clamped to 4.
        const int k = std::clamp(level / 20, 0, int(wonder.size()) - 1);
        templ = wonder[size_t(k)];
        rank = classicWonderOrder;
        key = QStringLiteral("wonder:") + QString::number(k);
    } else if (level == 0 && queued > 0 && At<const SceneNode *>(raising, itemId, nullptr)) {
        // The trailing b keeps this key apart from the finished building's, so reaching level 1
        // changes the key and replaces the picture.
        templ = raising[size_t(itemId)];
        key = QString::number(itemId) + QLatin1Char('b');
    } else {
        templ = At<const SceneNode *>(buildings, itemId, nullptr);
        if (!templ)
            templ = site;
        key = QString::number(itemId);
    }

    if (_shown[i] == key)
        return;
    // Stored before placing, so a slot without a template is not tried again until its key
    // changes.
    _shown[i] = key;
    Clear(slotNodes[i]);
    if (!templ)
        return;
    SceneNode *copy = Place(templ, slotNodes[i], 1);
    if (!copy)
        return;
    // Ten steps per rank keep neighbouring buildings apart: rank 3 puts its Picture at 1030 and
    // its other renderers at 1031, below rank 4 at 1040.
    for (Renderer *r : copy->Renderers())
        r->sortingOrder = 1000 + 10 * rank + (r->Node()->name == QLatin1String("Picture") ? 0 : 1);
}

void CentreStage::Highlight(int slot)
{
    HighlightIndex(slot < 0 ? -1 : slot - FirstSlot);
}

void CentreStage::Working(int slot, bool on)
{
    WorkingIndex(slot - FirstSlot, on);
}

int CentreStage::TribeGround(int tribeId)
{
    switch (tribeId) {
    case 1:
    case 7:
        return 11;
    case 2:
        return 12;
    case 3:
        return 1;
    case 6:
        return 16;
    case 8:
        return 17;
    case 9:
        return 18;
    case 10:
        return 19;
    default:
        return 0;
    }
}

void CentreStage::SetGround(int id)
{
    const auto it = std::find(groundIds.begin(), groundIds.end(), id);
    if (it == groundIds.end() || !classicGround || !classicGround->renderer())
        return;
    // groundIds and grounds are parallel lists, so the id's position selects the texture; an id
    // without one leaves the ground as it is.
    const size_t position = size_t(it - groundIds.begin());
    if (position >= grounds.size())
        return;
    if (!_groundBlock)
        _groundBlock.emplace();
    // Starts from the renderer's present block, then changes just the base map.
    classicGround->renderer()->GetPropertyBlock(*_groundBlock);
    _groundBlock->SetTexture(BaseMap, grounds[position]);
    classicGround->renderer()->SetPropertyBlock(*_groundBlock);
}

Vec3 CentreStage::ClassicHitPoint(int index) const
{
    const SceneNode *slot = Slot(index);
    if (!slot)
        return {};
    if (index >= int(classicHitFromLevel.size()))
        return slot->WorldPosition();
    const Vec2 h = classicHitFromLevel[size_t(index)];
    // Picture pixels become world units and picture y becomes negative z: an offset of (10, 5) at
    // 0.06 moves the point by (0.6, 0, -0.3).
    return slot->WorldPosition() + Vec3 { h.x * classicPixel, 0, -h.y * classicPixel };
}

Vec2 CentreStage::ClassicHitFromLevel(int index) const
{
    return At(classicHitFromLevel, index, Vec2 {});
}

Vec2 CentreStage::ClassicHitSize(int index) const
{
    return At(classicHitSize, index, Vec2 { 64, 64 });
}

QString CentreStage::Shown(int index) const
{
    return index >= 0 && index < int(_shown.size()) ? _shown[size_t(index)].value_or(QString()) : QString();
}

int CentreStage::LevelOf(int index) const
{
    // -1 means the slot was last shown empty; 0 also covers an index never recorded.
    return At(_levels, index, 0);
}
