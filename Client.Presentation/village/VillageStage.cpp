/*
 * Builds a stage of field slots from scene data and switches child models on and off as levels,
 * kinds and the ground layout change. Show and Kind store a value per slot and then call Stage,
 * which derives the tier from the stored level. Lay records the layout and replays the stored
 * kinds, because Kind consults the layout when it picks a model. FrameStep advances the cloud
 * offset by elapsed time and hands it to the renderer only once it has moved far enough.
 */
#include "village/VillageStage.h"

#include "scene/Texture.h"

#include <algorithm>
#include <cmath>

namespace {

SceneNode *NodeAt(const SceneData &d, const QString &key)
{
    const QString path = d.Text(key);
    return path.isEmpty() ? nullptr : d.Node(path);
}

std::vector<std::shared_ptr<Texture>> Pictures(const SceneData &d, const QString &key)
{
    std::vector<std::shared_ptr<Texture>> out;
    for (const QString &path : d.Strings(key))
        out.push_back(SceneData::Picture(path));
    return out;
}

// Wraps a tile offset into the range from 0 up to but not including 1. Because floor rounds down,
// a negative value wraps too: -0.25 gives 0.75.
double Fraction(double v)
{
    const double f = v - std::floor(v);
    // A tiny negative v can round to exactly 1 after the subtraction, which would fall outside the
    // range.
    return f >= 1 ? 0 : f;
}

// The distance between two offsets on the unit circle of a tile.
double Apart(double a, double b)
{
    // Both offsets must already be wrapped. For 0.99 and 0.01 the plain difference is 0.98, but
    // the way across the seam is 0.02.
    const double d = std::abs(a - b);
    return std::min(d, 1 - d);
}

} // namespace

VillageStage::VillageStage(std::unique_ptr<SceneData> data)
    : PaintedStage(std::move(data))
{
    const SceneData &d = *_data;
    centreSign = d.Triple(QStringLiteral("centreSign"), centreSign);
    classicGround = NodeAt(d, QStringLiteral("classicGround"));
    lays = Pictures(d, QStringLiteral("lays"));
    layIds = d.Integers(QStringLiteral("layIds"));
    levelBadges = Pictures(d, QStringLiteral("levelBadges"));
    classicPixel = d.Number(QStringLiteral("classicPixel"), classicPixel);
    centrePiece = NodeAt(d, QStringLiteral("centrePiece"));
    clouds = NodeAt(d, QStringLiteral("clouds"));
    // FrameStep tests only clouds before it uses the renderer, so a node without one is treated as
    // no clouds.
    if (clouds && !clouds->renderer())
        clouds = nullptr;
    const Vec2 tiling = d.Pair(QStringLiteral("cloudTiling"), { cloudTiling.x, cloudTiling.y });
    // Both factors must be positive; otherwise the default tiling stays as a whole.
    if (tiling.x > 0 && tiling.y > 0)
        cloudTiling = { tiling.x, tiling.y, 0, 0 };
    wind = d.Pair(QStringLiteral("wind"), wind);
}

std::unique_ptr<VillageStage> VillageStage::Load(const QString &path)
{
    return std::make_unique<VillageStage>(SceneData::Load(path));
}

void VillageStage::Show(int index, int level)
{
    if (index < 0 || index >= SlotCount())
        return;
    // The store is sized on first use, and -1 marks a slot whose level is not known yet.
    if (int(_levels.size()) != SlotCount())
        _levels.assign(size_t(SlotCount()), -1);
    const int old = _levels[size_t(index)];
    // Only a rise from a known level bursts: 3 to 4 does, while a first level (-1 to 3) or a drop
    // does not.
    if (old >= 0 && old < level)
        Burst(slotNodes[size_t(index)]);
    _levels[size_t(index)] = level;
    Stage(index);
}

void VillageStage::Kind(int index, int kind)
{
    if (index < 0 || index >= SlotCount())
        return;
    if (int(_kinds.size()) != SlotCount())
        _kinds.assign(size_t(SlotCount()), 0);
    _kinds[size_t(index)] = kind;
    SceneNode *field = slotNodes[size_t(index)];
    // The kind is stored even on WildLay, where no model is active, so a later Lay can bring the
    // model back. A kind outside 1 to 4 hides all four.
    for (int k = 1; k <= 4; ++k)
        if (SceneNode *model = field->Child(QStringLiteral("Kind") + QString::number(k)))
            model->SetActive(_lay != WildLay && kind == k);
    Stage(index);
}

int VillageStage::TierOf(int index) const
{
    const int level = LevelOf(index);
    if (level < 0)
        return 3;
    // Levels 0 to 4 give tier 1, 5 to 9 tier 2, and 10 upwards tier 3, the same tier as an unknown
    // level.
    return level <= 4 ? 1 : level <= 9 ? 2 : 3;
}

void VillageStage::Stage(int index)
{
    if (index < 0 || index >= SlotCount())
        return;
    const int tier = TierOf(index);
    SceneNode *field = slotNodes[size_t(index)];
    for (int k = 1; k <= 4; ++k) {
        SceneNode *model = field->Child(QStringLiteral("Kind") + QString::number(k));
        if (!model)
            continue;
        for (int t = 1; t <= 3; ++t)
            if (SceneNode *look = model->Child(QStringLiteral("Tier") + QString::number(t)))
                look->SetActive(t == tier);
    }
}

void VillageStage::Lay(int fieldMapsId)
{
    if (!classicGround || fieldMapsId == _lay)
        return;
    const auto it = std::find(layIds.begin(), layIds.end(), fieldMapsId);
    // An id missing from layIds is accepted only while no layout has been set, and then takes
    // picture 0. After that it leaves the current layout alone.
    if (it == layIds.end() && _lay != -1)
        return;
    const size_t picture = it == layIds.end() ? 0 : size_t(it - layIds.begin());
    _lay = fieldMapsId;
    // Scene data without that picture leaves the ground as it is.
    if (Renderer *ground = classicGround->renderer(); ground && picture < lays.size() && lays[picture]) {
        if (!Glow)
            Glow.emplace();
        ground->GetPropertyBlock(*Glow);
        Glow->SetTexture(BaseMap, lays[picture]);
        ground->SetPropertyBlock(*Glow);
    }
    if (centrePiece)
        centrePiece->SetActive(fieldMapsId != WildLay);
    // Runs after _lay is set, since Kind reads it to decide whether a model may be active.
    for (int i = 0; i < int(_kinds.size()) && i < SlotCount(); ++i)
        Kind(i, _kinds[size_t(i)]);
}

Vec3 VillageStage::CentreTop() const
{
    return Object().WorldPosition() + centreSign;
}

std::shared_ptr<Texture> VillageStage::ClassicBadge(int level) const
{
    // Levels start at 1 and the list at 0, so level 1 takes the first picture.
    if (level <= 0 || level > int(levelBadges.size()))
        return nullptr;
    return levelBadges[size_t(level - 1)];
}

int VillageStage::LevelOf(int index) const
{
    return index >= 0 && index < int(_levels.size()) ? _levels[size_t(index)] : -1;
}

int VillageStage::KindOf(int index) const
{
    return index >= 0 && index < int(_kinds.size()) ? _kinds[size_t(index)] : 0;
}

void VillageStage::FrameStep(double now)
{
    PaintedStage::FrameStep(now);
    // A frame's duration; the first frame after a pause does not jump.
    const double dt = _lastStep ? std::clamp(now - *_lastStep, 0.0, 0.1) : 0.0;
    _lastStep = now;
    if (!clouds)
        return;
    if (!_drift)
        _drift.emplace();
    _drifted = { Fraction(_drifted.x + wind.x * dt), Fraction(_drifted.y + wind.y * dt) };
    _drift->SetVector(BaseMapSt, { cloudTiling.x, cloudTiling.y, _drifted.x, _drifted.y });
    // The comparison is with the offset last handed over, not the previous frame's, so small steps
    // add up. At a wind of 0.006 the x axis passes 1/512 after about a third of a second.
    if (_handed && Apart(_handed->x, _drifted.x) < CloudStep && Apart(_handed->y, _drifted.y) < CloudStep)
        return;
    _handed = _drifted;
    clouds->renderer()->SetPropertyBlock(*_drift);
}

bool VillageStage::Animating() const
{
    return (clouds && (wind.x != 0 || wind.y != 0)) || PaintedStage::Animating();
}
