/*
 * Builds the map scene out of loaded scene data and poses its moving parts. The constructor
 * resolves nodes and templates, Show fills a tile with a copied look, and Marches turns a list of
 * moves into trails, heads and pulse rings that FrameStep then poses for a given time. Radius and
 * zoom are shared: Size and Zoom set them, while framing, picking, clipping and animation read
 * them. Trails are clipped when Marches runs, so a later Size leaves them cut to the old radius
 * until the next Marches.
 */
#include "world/MapStage.h"

#include "Clock.h"
#include "scene/Texture.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>

// The far end of each trail is blended 35 percent towards this colour.
const Colour MapStage::Gold { 1, 0.84, 0.45, 1 };
// The position in this list becomes the second digit of a village look's name, so reordering it
// would select different pictures.
const QStringList MapStage::Relations { QStringLiteral("own"), QStringLiteral("pact"), QStringLiteral("war"),
    QStringLiteral("ally"), QStringLiteral("other") };

namespace {

// March start times are stored from this clock, so the time passed to FrameStep must share its
// origin. Being monotonic, it does not jump when the system time is changed.
double Now()
{
    return Clock::Current().MonotonicSeconds();
}

} // namespace

// Parts of the scene data are optional: later methods test board, trail, head and pulse before use
// and skip what depends on them.
MapStage::MapStage(std::unique_ptr<SceneData> data)
    : StageView(std::move(data))
{
    const SceneData &d = *_data;
    const QString boardPath = d.Text(QStringLiteral("board"));
    board = boardPath.isEmpty() ? nullptr : d.Node(boardPath);
    const QString tilesPath = d.Text(QStringLiteral("tiles"));
    // Tiles are kept in child order, and that order is the slot index which Show and Size convert
    // to and from cell offsets.
    if (SceneNode *under = tilesPath.isEmpty() ? nullptr : d.Node(tilesPath))
        for (const auto &tile : under->Children())
            tiles.push_back(tile.get());
    if (d.values.value(QStringLiteral("trail")).isObject()) {
        const QJsonObject t = d.values.value(QStringLiteral("trail")).toObject();
        trail = std::make_shared<Material>();
        trail->baseMap = SceneData::Picture(t.value(QStringLiteral("picture")).toString());
    }
    head = d.Template(d.Text(QStringLiteral("head")));
    pulse = d.Template(d.Text(QStringLiteral("pulse")));
    paintedPitch = d.Number(QStringLiteral("paintedPitch"), paintedPitch);
    paintedYaw = d.Number(QStringLiteral("paintedYaw"), paintedYaw);
    classicLooks = d.Templates(QStringLiteral("classicLooks"));
    classicNames = d.Strings(QStringLiteral("classicNames"));
    // Runs last because it switches the tiles collected above on or off for the starting radius.
    Size(_radius);
}

std::unique_ptr<MapStage> MapStage::Load(const QString &path)
{
    return std::make_unique<MapStage>(SceneData::Load(path));
}

SceneNode *MapStage::Slot(int index) const
{
    return index >= 0 && index < SlotCount() ? tiles[size_t(index)] : nullptr;
}

// The radius is settled first because the zoom is then fitted to it. Tiles stay in place and are
// only hidden: radius 3 keeps offsets -3 to 3 on both axes, a square of at most 7 by 7.
void MapStage::Size(int radius)
{
    _radius = MapMath::SizeRadius(radius);
    _zoom = MapMath::SizeZoom(_zoom, _radius);
    for (int i = 0; i < SlotCount(); ++i)
        if (SceneNode *tile = tiles[size_t(i)])
            tile->SetActive(std::abs(MapMath::DxOf(i)) <= _radius && std::abs(MapMath::DyOf(i)) <= _radius);
}

void MapStage::Zoom(double level)
{
    _zoom = MapMath::ClampZoom(level, _radius, _zoom);
}

// The camera is updated in place and compared with its earlier copy, so a placement pass that
// alters nothing does not mark the scene as changed.
void MapStage::Frame(double aspect, const ViewRect &free)
{
    const OrthoCamera before = _camera;
    StageMath::FrameMap(
        _camera, aspect, free, { paintedPitch, paintedYaw, Object().WorldPosition(), _look, _zoom });
    if (!(_camera == before))
        SceneNode::Changed();
}

// Gives the name to look up in classicNames, or an empty one for an unknown kind. A village of
// size 2 with relation "war" gives "d22"; size 7 with an unlisted relation is clamped and falls
// back to "other", giving "d34". The tribe 5 case comes first and ignores size and relation.
QString MapStage::LookName(const QString &kind, int image, int size, bool wonderPlan, const QString &relation,
    const QString &mark, int tribe)
{
    if (kind == QLatin1String("oasis"))
        return QLatin1Char('o') + QString::number(image);
    if (kind == QLatin1String("village")) {
        if ((wonderPlan || mark == QLatin1String("artefact")) && tribe == 5)
            return QStringLiteral("o99");
        const int code = int(Relations.indexOf(relation));
        return QLatin1Char('d') + QString::number(std::clamp(size, 0, 3))
            + QString::number(code < 0 ? 4 : code);
    }
    if (kind == QLatin1String("valley"))
        return QLatin1Char('t') + QString::number(image);
    return {};
}

void MapStage::Show(int dx, int dy, const QString &kind, int image, int size, bool wonderPlan,
    const QString &relation, const QString &mark, int tribe)
{
    if (std::abs(dx) > MaxRadius || std::abs(dy) > MaxRadius)
        return;
    if (int(_shown.size()) != SlotCount())
        _shown.assign(size_t(SlotCount()), std::nullopt);
    const int index = IndexOf(dx, dy);
    if (index >= SlotCount())
        return;
    // Every input that can affect the look goes into the key, so a repeated call with equal values
    // costs no new copy. A new input to LookName must be added here too, or its changes would not
    // show.
    const QString key = QStringList { kind, QString::number(image), QString::number(size),
        wonderPlan ? QStringLiteral("True") : QStringLiteral("False"), relation, mark,
        QString::number(tribe) }
                            .join(QLatin1Char(':'));
    if (_shown[size_t(index)] == key)
        return;
    // Stored before the look is resolved: a cell without a matching look is left cleared, and the
    // same values are not tried again.
    _shown[size_t(index)] = key;
    SceneNode *tile = tiles[size_t(index)];
    Clear(tile);
    const QString name = LookName(kind, image, size, wonderPlan, relation, mark, tribe);
    if (name.isEmpty())
        return;
    const auto at = std::find(classicNames.begin(), classicNames.end(), name);
    if (at == classicNames.end())
        return;
    const size_t look = size_t(at - classicNames.begin());
    if (look >= classicLooks.size() || !classicLooks[look])
        return;
    SceneNode *copy = Copy(classicLooks[look], tile, 1);
    // Cells with the same dx - dy share an order, and one step along either axis changes it by 4.
    // For example, dx 2 and dy -1 give 1012.
    const int order = 1000 + 4 * (dx - dy);
    for (Renderer *r : copy->Renderers())
        r->sortingOrder = order;
}

// Empty for an index out of range and for a slot that Show has not filled yet.
QString MapStage::Key(int index) const
{
    return index >= 0 && index < int(_shown.size()) ? _shown[size_t(index)].value_or(QString()) : QString();
}

// Direction matters only for attacks and raids; an unknown kind is white. Inside the class this
// method hides the type of the same name, hence the leading :: on the type.
Colour MapStage::Colour(const QString &kind, bool outgoing)
{
    if (kind == QLatin1String("attack"))
        return outgoing ? ::Colour { 0.93, 0.42, 0.2, 1 } : ::Colour { 0.82, 0.13, 0.11, 1 };
    if (kind == QLatin1String("raid"))
        return outgoing ? ::Colour { 0.96, 0.62, 0.2, 1 } : ::Colour { 0.88, 0.38, 0.1, 1 };
    if (kind == QLatin1String("spy"))
        return { 0.72, 0.38, 1, 1 };
    if (kind == QLatin1String("reinforce"))
        return { 0.22, 1, 0.35, 1 };
    if (kind == QLatin1String("return"))
        return { 0.35, 0.82, 1, 1 };
    if (kind == QLatin1String("merchant"))
        return { 1, 0.86, 0.2, 1 };
    return { 1, 1, 1, 1 };
}

// Colours the quads through their own materials, not the shared one, and leaves other renderer
// kinds alone.
void MapStage::Tint(SceneNode *object, const ::Colour &colour)
{
    if (!object)
        return;
    for (Renderer *r : object->Renderers())
        if (r->Type() == Renderer::Kind::Quad)
            r->OwnMaterial().baseColor = colour;
}

bool MapStage::Clip(const Vec3 &a, const Vec3 &b, double edge, double &t0, double &t1)
{
    return MapMath::Clip(a, b, edge, t0, t1);
}

Vec3 MapStage::Along(const Vec3 &from, const Vec3 &to, double t, double length)
{
    return MapMath::Along(from, to, t, length);
}

// Replaces all earlier moves with the given list; an empty list just removes them. Without a board
// nothing is drawn.
void MapStage::Marches(const std::vector<MapMarch> &list)
{
    if (!board)
        return;
    if (!_moves)
        _moves = board->AddChild(QStringLiteral("Moves"));
    // The stored line, head and ring pointers refer to nodes under _moves, so they are used and
    // dropped before Clear removes those nodes.
    for (const Drawn &d : _marches)
        if (d.Line)
            d.Line->ReleaseOwnMaterial();
    _marches.clear();
    _pulses.clear();
    Clear(_moves);
    const double now = Now();
    for (const MapMarch &march : list) {
        const ::Colour colour = Colour(march.Kind, march.Outgoing);
        const Vec3 b { march.To.first * Step, 0, march.To.second * Step };
        // The ring marks the target and is added before the origin is checked, so an attack from
        // an unknown place still shows one. Phases step by 0.37 (0, 0.37, 0.74), which keeps the
        // rings from beating together.
        if ((march.Kind == QLatin1String("attack") || march.Kind == QLatin1String("raid")) && pulse) {
            SceneNode *ring = Copy(pulse, _moves, 1);
            ring->SetLocalPosition({ b.x, 0.05, b.z });
            Tint(ring, colour);
            _pulses.push_back({ ring, ring->Renderers(), colour, double(_pulses.size()) * 0.37 });
        }
        if (!march.Known)
            continue;
        const Vec3 a { march.From.first * Step, 0, march.From.second * Step };
        double t0 = 0, t1 = 1;
        // The route is cut to a square two cells wider than the visible radius, and a route wholly
        // outside it gets no trail or head. From here on p, q and length describe the visible part
        // only.
        if (!Clip(a, b, (_radius + 2) * Step, t0, t1))
            continue;
        const Vec3 p = a + (b - a) * Clamp01(t0);
        const Vec3 q = a + (b - a) * Clamp01(t1);
        const double length = (q - p).Length();

        SceneNode *trailNode = _moves->AddChild(QStringLiteral("Trail ") + march.Kind);
        auto *line = trailNode->SetRenderer(std::make_unique<LineRenderer>());
        if (trail)
            line->sharedMaterial = trail;
        // Taken after the shared trail material is assigned. Each line needs its own because
        // tiling depends on its length and FrameStep scrolls it.
        Material &own = line->OwnMaterial();
        own.baseColor = { 1, 1, 1, 1 };
        // For an outgoing attack the green part goes from 0.42 to 0.42 + (0.84 - 0.42) * 0.35 =
        // 0.567.
        const ::Colour end { colour.r + (Gold.r - colour.r) * 0.35, colour.g + (Gold.g - colour.g) * 0.35,
            colour.b + (Gold.b - colour.b) * 0.35, 1 };
        line->colourKeys = { { 0, colour }, { 0.75, colour }, { 1, end } };
        line->alphaKeys
            = { { 0, 0.08 }, { 0.6, march.Public ? 0.45 : 0.75 }, { 1, march.Public ? 0.6 : 1.0 } };
        line->tiled = true;
        line->endCapVertices = 4;
        // The trail widens towards its target: an outgoing one runs from 0.12 to 0.2, before
        // FrameStep applies the zoom multiplier.
        const double w = march.Outgoing ? 0.2 : 0.28;
        line->widthCurve = { { 0, 0.6 * w }, { 1, w } };
        std::vector<Vec3> points;
        points.reserve(TrailPoints);
        for (int i = 0; i < TrailPoints; ++i)
            points.push_back(Along(p, q, double(i) / (TrailPoints - 1), length));
        line->SetPositions(std::move(points));
        // The picture repeats once per 1.32 units so that it is not stretched: a length of 6.6
        // gives 5 repeats, and a short trail keeps at least one.
        own.baseMapST = { std::max(1.0, length / 1.32), 1, 0, 0 };
        line->sortingOrder = 2990;

        SceneNode *headNode = nullptr;
        if (head) {
            headNode = Copy(head, _moves, 1);
            Tint(headNode, { colour.r, colour.g, colour.b, 0.5 });
            for (Renderer *r : headNode->Renderers()) {
                r->sortingOrder = 3000;
                // The enlargement goes on the renderers' nodes because FrameStep overwrites the
                // scale of the head node itself.
                r->Node()->SetLocalScale(r->Node()->LocalScale() * 1.7);
            }
            // Added after the tint and the loop above, so the medallion keeps its own colour,
            // order and size.
            Medallion(headNode, march);
        }
        // The total is raised to at least 1 so that progress is never measured against a zero
        // duration. t0 and t1 record which share of the whole route lies between p and q.
        _marches.emplace_back(
            line, headNode, p, q, length, march.Remaining, std::max(march.Total, 1.0), now, t0, t1);
    }
}

// The tribe's picture is preferred, with an icon by kind as fallback. A spy or merchant march
// without a tribe picture gets no medallion.
void MapStage::Medallion(SceneNode *headNode, const MapMarch &march)
{
    std::shared_ptr<Texture> icon;
    if (march.Tribe >= 1)
        icon = SceneData::Picture(QStringLiteral("Classic/march-tribe-") + QString::number(march.Tribe));
    if (!icon) {
        if (march.Kind == QLatin1String("attack") || march.Kind == QLatin1String("raid"))
            icon = SceneData::Picture(QStringLiteral("Kavrolin/Icons/swords"));
        else if (march.Kind == QLatin1String("reinforce") || march.Kind == QLatin1String("return"))
            icon = SceneData::Picture(QStringLiteral("Kavrolin/Icons/shield"));
    }
    const Renderer *source = nullptr;
    for (const Renderer *r : headNode->Renderers())
        if (r->Type() == Renderer::Kind::Quad) {
            source = r;
            break;
        }
    if (!icon || !source)
        return;
    SceneNode *medallion = headNode->AddChild(QStringLiteral("Medallion"));
    medallion->SetLocalPosition({ 0, 0.08, 0 });
    // The pitch of 90 lays the quad flat, and the yaw is the one Frame gives the camera.
    medallion->SetLocalRotation(Quat::Euler(90, paintedYaw, 0));
    const double s = march.Outgoing ? 0.62 : 0.74;
    medallion->SetLocalScale({ s, s, s });
    auto *quad = medallion->SetRenderer(std::make_unique<QuadRenderer>());
    // The head's first quad supplies the material settings. It is copied, since changing the
    // picture on the shared one would reach its other users.
    auto material
        = std::make_shared<Material>(source->sharedMaterial ? *source->sharedMaterial : Material {});
    material->baseMap = icon;
    material->baseColor = march.Public ? ::Colour { 1, 1, 1, 0.7 } : ::Colour { 1, 1, 1, 1 };
    quad->sharedMaterial = std::move(material);
    quad->sortingOrder = 3001;
}

bool MapStage::Ground(const Ray &ray, Vec3 &point) const
{
    return MapMath::Ground(ray, Object().WorldPosition(), point);
}

// When the ray misses the ground the result is false with both offsets at 0. The board's position
// is passed along so that a slid map is taken into account.
bool MapStage::CellAt(const Ray &ray, int &dx, int &dy) const
{
    dx = dy = 0;
    Vec3 point;
    if (!Ground(ray, point))
        return false;
    return MapMath::CellAt(point, board ? board->LocalPosition() : Vec3 {}, _radius, dx, dy);
}

// Height is dropped. Trails, heads and rings hang under the board and move with it.
void MapStage::Slide(const Vec3 &offset)
{
    if (board)
        board->SetLocalPosition({ offset.x, 0, offset.z });
}

// Each pose is computed from the absolute time instead of being accumulated, so skipped or uneven
// frames cause no drift.
void MapStage::FrameStep(double now)
{
    const double k = MapMath::TrailWidth(_zoom);
    for (const Drawn &d : _marches) {
        if (!d.Line)
            continue;
        d.Line->widthMultiplier = k;
        Material &m = d.Line->OwnMaterial();
        // Only the offset changes; the tiling set in Marches is kept. At time 10 the offset is
        // -16.
        m.baseMapST = { m.baseMapST.x, m.baseMapST.y, -1.6 * now, 0 };
        if (!d.Head)
            continue;
        const MapMath::HeadState s = MapMath::Head(
            { d.From, d.To, d.Length, d.Remaining, d.Total, d.Started, d.T0, d.T1 }, now, _zoom);
        d.Head->SetLocalPosition(s.position);
        d.Head->SetLocalScale({ s.scale, s.scale, s.scale });
        d.Head->SetActive(s.active);
    }
    for (const Ring &ring : _pulses) {
        if (!ring.node)
            continue;
        const MapMath::PulseState s = MapMath::Pulse(ring.phase, now, _zoom);
        ring.node->SetLocalScale({ s.scale, s.scale, s.scale });
        for (Renderer *r : ring.renderers)
            r->OwnMaterial().baseColor = { ring.colour.r, ring.colour.g, ring.colour.b, s.alpha };
    }
}

// A march or ring counts until the next Marches call removes it, even if its head has been made
// inactive.
bool MapStage::Animating() const
{
    return !_marches.empty() || !_pulses.empty() || StageView::Animating();
}
