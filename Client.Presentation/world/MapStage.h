#pragma once

#include "scene/StageView.h"
#include "scene/math/MapMath.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class LineRenderer;
struct Material;

// One troop movement to draw; offsets are cells from the window centre.
struct MapMarch {
    MapMarch() = default;
    MapMarch(QString kind, bool outgoing, bool known, std::pair<int, int> from, std::pair<int, int> to,
        double remaining, double total, bool isPublic, int tribe)
        : Kind(std::move(kind))
        , Tribe(tribe)
        , Public(isPublic)
        , Outgoing(outgoing)
        , Known(known)
        , From(from)
        , To(to)
        , Remaining(remaining)
        , Total(total)
    {
    }
    QString Kind;
    int Tribe = 0;
    bool Public = false;
    bool Outgoing = false;
    bool Known = false;
    std::pair<int, int> From;
    std::pair<int, int> To;
    double Remaining = 0;
    double Total = 0;
};

// The world-map board: a window of 21 x 21 cells around a centre cell, the look of each cell,
// the known marches as arced trails with a moving head and a medallion, and a pulsing ring on
// the target of every attack and raid. It turns view rays into cells and frames its camera into
// the free part of the screen.
class MapStage : public StageView {
public:
    static constexpr int Side = MapMath::Side;
    static constexpr int MaxRadius = MapMath::MaxRadius;
    static constexpr double Step = MapMath::Step;
    static constexpr double MinZoom = MapMath::MinZoom;
    static constexpr double TrailHeight = MapMath::TrailHeight;
    static constexpr double TrailArc = MapMath::TrailArc;
    static constexpr int TrailPoints = MapMath::TrailPoints;
    static constexpr double RippleSeconds = MapMath::RippleSeconds;
    static const ::Colour Gold;
    static const QStringList Relations;
    // The shipped scene data.
    static constexpr const char *Scene = "Classic/stages/map";

    // A drawn march.
    struct Drawn {
        Drawn(LineRenderer *line, SceneNode *head, Vec3 from, Vec3 to, double length, double remaining,
            double total, double started, double t0, double t1)
            : Line(line)
            , Head(head)
            , From(from)
            , To(to)
            , Length(length)
            , Remaining(remaining)
            , Total(total)
            , Started(started)
            , T0(t0)
            , T1(t1)
        {
        }
        LineRenderer *Line;
        SceneNode *Head;
        Vec3 From, To;
        double Length, Remaining, Total, Started, T0, T1;
    };
    struct Ring {
        SceneNode *node;
        std::vector<Renderer *> renderers;
        ::Colour colour;
        double phase;
    };

    explicit MapStage(std::unique_ptr<SceneData> data);
    // The stage from a scene-data asset; an unreadable one gives a stage without tiles.
    static std::unique_ptr<MapStage> Load(const QString &path = QString::fromLatin1(Scene));

    int Radius() const { return _radius; }
    double ZoomLevel() const { return _zoom; }
    void Size(int radius);
    void Zoom(double level);
    static int IndexOf(int dx, int dy) { return MapMath::IndexOf(dx, dy); }
    void Show(int dx, int dy, const QString &kind, int image, int size, bool wonderPlan,
        const QString &relation, const QString &mark, int tribe);
    // The look name a cell gets ("" for none).
    static QString LookName(const QString &kind, int image, int size, bool wonderPlan,
        const QString &relation, const QString &mark, int tribe);
    void Marches(const std::vector<MapMarch> &list);
    static ::Colour Colour(const QString &kind, bool outgoing);
    bool Ground(const Ray &ray, Vec3 &point) const;
    bool CellAt(const Ray &ray, int &dx, int &dy) const;
    void Slide(const Vec3 &offset);

    // The contract.
    int SlotCount() const override { return int(tiles.size()); }
    double Reach() const override { return (_zoom + 0.5) * Step; }
    SceneNode *Slot(int index) const override;
    // An aspect that is not a positive finite number leaves the camera as it was.
    void Frame(double aspect, const ViewRect &free) override;
    // The marches' animation.
    void FrameStep(double now) override;
    bool Animating() const override;
    // The marches step at 30 frames a second: every step redraws each trail's dashes.
    int StepMs() const override { return 33; }

    const std::vector<Drawn> &DrawnMarches() const { return _marches; }
    const std::vector<Ring> &Pulses() const { return _pulses; }
    SceneNode *Moves() const { return _moves; }
    // The key of what tile index shows ("" when never drawn).
    QString Key(int index) const;

    // Editor values.
    SceneNode *board = nullptr;
    std::vector<SceneNode *> tiles;
    std::shared_ptr<Material> trail;
    const SceneNode *head = nullptr;
    const SceneNode *pulse = nullptr;
    double paintedPitch = 90;
    double paintedYaw = 0;
    std::vector<const SceneNode *> classicLooks;
    std::vector<QString> classicNames;

private:
    static void Tint(SceneNode *object, const ::Colour &colour);
    static bool Clip(const Vec3 &a, const Vec3 &b, double edge, double &t0, double &t1);
    static Vec3 Along(const Vec3 &from, const Vec3 &to, double t, double length);
    void Medallion(SceneNode *head, const MapMarch &march);

    int _radius = 3;
    double _zoom = 3;
    std::vector<std::optional<QString>> _shown;
    std::vector<Drawn> _marches;
    std::vector<Ring> _pulses;
    SceneNode *_moves = nullptr;
};
