#pragma once

#include "scene/PaintedStage.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class Texture;

// The village centre: what stands on each building site, the wall ground by tribe, and the
// picture-pixel geometry of the sites' tap areas. Slots here are building slots 19 and up
// unless called an index.
class CentreStage : public PaintedStage {
public:
    static constexpr int FirstSlot = 19;
    static constexpr int RallySlot = 39;
    static constexpr int WallSlot = 40;
    static constexpr const char *BaseMap = "_BaseMap";
    // The shipped scene data.
    static constexpr const char *Scene = "Classic/stages/centre";

    explicit CentreStage(std::unique_ptr<SceneData> data);
    // The stage from a scene-data asset; an unreadable one gives a stage without slots.
    static std::unique_ptr<CentreStage> Load(const QString &path = QString::fromLatin1(Scene));

    void Show(int slot, int itemId, int level, int queued);
    void Highlight(int slot);
    void Working(int slot, bool on);
    void Tribe(int tribeId) { _tribe = tribeId; }
    int TribeId() const { return _tribe; }
    static int TribeGround(int tribeId);
    void SetGround(int id);
    double ClassicPixel() const { return classicPixel; }
    std::shared_ptr<Texture> LevelMark() const { return levelMark; }
    Vec3 ClassicHitPoint(int index) const;
    Vec2 ClassicHitFromLevel(int index) const;
    Vec2 ClassicHitSize(int index) const;

    // What a slot index shows now ("" when never shown) and its last level.
    QString Shown(int index) const;
    int LevelOf(int index) const;

    // Editor values.
    std::vector<const SceneNode *> buildings;
    std::vector<const SceneNode *> raising;
    const SceneNode *site = nullptr;
    std::vector<const SceneNode *> rally;
    std::vector<const SceneNode *> wonder;
    std::vector<int> classicOrder;
    int classicWonderOrder = 20;
    SceneNode *classicGround = nullptr;
    std::vector<std::shared_ptr<Texture>> grounds;
    std::vector<int> groundIds;
    double classicPixel = 0.06;
    std::shared_ptr<Texture> levelMark;
    std::vector<Vec2> classicHitFromLevel;
    std::vector<Vec2> classicHitSize;

private:
    std::vector<std::optional<QString>> _shown;
    std::vector<int> _levels;
    int _tribe = 0;
    std::optional<PropertyBlock> _groundBlock;
};
