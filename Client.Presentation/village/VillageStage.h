#pragma once

#include "scene/PaintedStage.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class Texture;

// The eighteen resource fields: a model per field kind and level tier, the field-layout ground
// and the drifting clouds. Slot index i is field i + 1.
class VillageStage : public PaintedStage {
public:
    // The field layout without fields: every field model and the centre piece are hidden on it.
    static constexpr int WildLay = 99;
    static constexpr const char *BaseMap = "_BaseMap";
    static constexpr const char *BaseMapSt = "_BaseMap_ST";
    // The shipped scene data.
    static constexpr const char *Scene = "Classic/stages/fields";
    // The clouds' texture offset is handed to their renderer in steps of this many tiles (about
    // a pixel on a phone), so a drift of a few pixels a second repaints a few times a second.
    static constexpr double CloudStep = 1.0 / 512;

    explicit VillageStage(std::unique_ptr<SceneData> data);
    // The stage from a scene-data asset; an unreadable one gives a stage without fields.
    static std::unique_ptr<VillageStage> Load(const QString &path = QString::fromLatin1(Scene));

    void Show(int index, int level);
    void Kind(int index, int kind);
    // Shows the tier models of the field's stored level under every kind.
    void Stage(int index);
    void Lay(int fieldMapsId);
    // Anchor of the "village-centre" button.
    Vec3 CentreTop() const;
    // The level picture of the field badges, null for a level without one.
    std::shared_ptr<Texture> ClassicBadge(int level) const;
    double ClassicPixel() const { return classicPixel; }

    // The highlight pulse, then the cloud drift.
    void FrameStep(double now) override;
    bool Animating() const override;

    // What is stored per field (-1 / 0 when nothing is), the layout shown, the cloud offset.
    int LevelOf(int index) const;
    int KindOf(int index) const;
    int LayShown() const { return _lay; }
    Vec2 Drifted() const { return _drifted; }
    // The tier the stored level gives (1 to 3).
    int TierOf(int index) const;

    // Editor values.
    Vec3 centreSign { 0, 0.35, -2.4 };
    SceneNode *classicGround = nullptr;
    std::vector<std::shared_ptr<Texture>> lays;
    std::vector<int> layIds;
    std::vector<std::shared_ptr<Texture>> levelBadges;
    double classicPixel = 0.095;
    SceneNode *centrePiece = nullptr;
    SceneNode *clouds = nullptr;
    Vec4 cloudTiling { 2, 2, 0, 0 };
    Vec2 wind { 0.006, 0.0025 };

private:
    std::vector<int> _levels;
    std::vector<int> _kinds;
    int _lay = -1;
    std::optional<PropertyBlock> _drift;
    Vec2 _drifted;
    std::optional<Vec2> _handed;
    std::optional<double> _lastStep;
};
