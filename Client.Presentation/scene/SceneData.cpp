/*
 * Scene JSON becomes a tree of nodes, a set of named templates and a bag of raw values. Load
 * parses the text, FromJson splits it up and MakeNode builds each node together with its children.
 * The values stay as JSON and are converted only when a typed getter asks for them, as the
 * PaintedStage constructor does. Malformed entries turn into fallbacks, defaults or nulls instead
 * of errors, and the pointers handed out for templates still belong to this object.
 */
#include "scene/SceneData.h"

#include "scene/Texture.h"
#include "ui/Assets.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace {

double Num(const QJsonValue &v, double fallback)
{
    return v.isDouble() && std::isfinite(v.toDouble()) ? v.toDouble() : fallback;
}

// A value that is no array, or has fewer than three entries, gives the whole fallback; a bad entry
// is replaced alone. [1, "a", 3] with fallback 0, 5, 0 gives 1, 5, 3.
Vec3 TripleOf(const QJsonValue &v, Vec3 fallback)
{
    const QJsonArray a = v.toArray();
    if (a.size() < 3)
        return fallback;
    return { Num(a[0], fallback.x), Num(a[1], fallback.y), Num(a[2], fallback.z) };
}

Colour ColourOf(const QJsonValue &v, Colour fallback)
{
    const QJsonArray a = v.toArray();
    if (a.size() < 3)
        return fallback;
    // Here a bad entry becomes 1, not the fallback's component, and a missing alpha means opaque:
    // [0.5, 0.2, 0] gets alpha 1.
    return { Num(a[0], 1), Num(a[1], 1), Num(a[2], 1), a.size() > 3 ? Num(a[3], 1) : 1 };
}

void Dress(Renderer &r, const QJsonObject &json)
{
    r.sortingOrder = int(Num(json.value(QLatin1String("order")), 0));
    // Each renderer gets a material of its own, so changing one does not affect another; only the
    // texture is shared, through Picture.
    auto material = std::make_shared<Material>();
    material->baseColor = ColourOf(json.value(QLatin1String("colour")), Colour {});
    material->baseMap = SceneData::Picture(json.value(QLatin1String("picture")).toString());
    r.sharedMaterial = std::move(material);
}

} // namespace

std::shared_ptr<Texture> SceneData::Picture(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    // The cache holds weak pointers: renderers using the same path share one texture, which is
    // freed with its last user and loaded again on the next request.
    static std::map<QString, std::weak_ptr<Texture>> cache;
    if (auto held = cache[path].lock())
        return held;
    auto t = Texture::Load(path);
    cache[path] = t;
    return t;
}

// Null means that the text could not be had or that its top level is not a JSON object; callers
// have to check for it.
std::unique_ptr<SceneData> SceneData::Load(const QString &path)
{
    const auto text = Assets::Text(path);
    if (!text)
        return nullptr;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    if (!doc.isObject())
        return nullptr;
    return FromJson(doc.object());
}

std::unique_ptr<SceneData> SceneData::FromJson(const QJsonObject &json)
{
    auto data = std::make_unique<SceneData>();
    // A missing root reads as an empty object, so there is always a root node, if only a default
    // one.
    data->root = MakeNode(json.value(QLatin1String("root")).toObject());
    for (const QJsonValue &t : json.value(QLatin1String("templates")).toArray()) {
        auto node = MakeNode(t.toObject());
        // The name is copied before the node is moved into the map. Templates without a name are
        // dropped, since nothing could look them up, and of two with the same name the later one
        // stays.
        const QString name = node->name;
        if (!name.isEmpty())
            data->templates[name] = std::move(node);
    }
    data->values = json.value(QLatin1String("values")).toObject();
    return data;
}

std::unique_ptr<SceneNode> SceneData::MakeNode(const QJsonObject &json)
{
    auto node = std::make_unique<SceneNode>(json.value(QLatin1String("name")).toString());
    node->SetLocalPosition(TripleOf(json.value(QLatin1String("position")), {}));
    const Vec3 euler = TripleOf(json.value(QLatin1String("rotation")), {});
    node->SetLocalRotation(Quat::Euler(euler.x, euler.y, euler.z));
    const QJsonValue scale = json.value(QLatin1String("scale"));
    // A single number scales all axes alike, so 2 means 2, 2, 2; otherwise three numbers are
    // expected, with 1 for what is missing.
    if (scale.isDouble())
        node->SetLocalScale({ scale.toDouble(), scale.toDouble(), scale.toDouble() });
    else
        node->SetLocalScale(TripleOf(scale, { 1, 1, 1 }));
    node->SetActive(json.value(QLatin1String("active")).toBool(true));
    // A node is given one renderer here, so if both kinds are present "quad" wins and "line" is
    // ignored.
    if (json.value(QLatin1String("quad")).isObject()) {
        auto quad = std::make_unique<QuadRenderer>();
        Dress(*quad, json.value(QLatin1String("quad")).toObject());
        node->SetRenderer(std::move(quad));
    } else if (json.value(QLatin1String("line")).isObject()) {
        auto line = std::make_unique<LineRenderer>();
        Dress(*line, json.value(QLatin1String("line")).toObject());
        node->SetRenderer(std::move(line));
    }
    // Independent of the renderer: a node can have a picture and an effect together.
    if (json.value(QLatin1String("effect")).isObject()) {
        const QJsonObject e = json.value(QLatin1String("effect")).toObject();
        auto effect = std::make_unique<ParticleEffect>();
        effect->loop = e.value(QLatin1String("loop")).toBool(false);
        effect->duration = Num(e.value(QLatin1String("duration")), 1.0);
        effect->radius = Num(e.value(QLatin1String("radius")), 1.0);
        effect->colour = ColourOf(e.value(QLatin1String("colour")), effect->colour);
        effect->sortingOrder = int(Num(e.value(QLatin1String("order")), 0));
        node->SetEffect(std::move(effect));
    }
    // Children are built recursively in file order. An entry that is no object still adds a
    // default node.
    for (const QJsonValue &c : json.value(QLatin1String("children")).toArray())
        node->AddChild(MakeNode(c.toObject()));
    return node;
}

const SceneNode *SceneData::Template(const QString &name) const
{
    const auto it = templates.find(name);
    return it == templates.end() ? nullptr : it->second.get();
}

std::vector<const SceneNode *> SceneData::Templates(const QString &key) const
{
    std::vector<const SceneNode *> out;
    // An entry that is no string or names no template stays in the list as null, so positions
    // match the JSON. Callers must test each pointer.
    for (const QJsonValue &v : values.value(key).toArray())
        out.push_back(v.isString() ? Template(v.toString()) : nullptr);
    return out;
}

std::vector<SceneNode *> SceneData::Nodes(const QString &key) const
{
    std::vector<SceneNode *> out;
    // Nulls are kept here too; PaintedStage filters them out when it collects its slots.
    for (const QJsonValue &v : values.value(key).toArray())
        out.push_back(v.isString() ? Node(v.toString()) : nullptr);
    return out;
}

double SceneData::Number(const QString &key, double fallback) const
{
    return Num(values.value(key), fallback);
}

Vec2 SceneData::Pair(const QString &key, Vec2 fallback) const
{
    const QJsonArray a = values.value(key).toArray();
    if (a.size() < 2)
        return fallback;
    return { Num(a[0], fallback.x), Num(a[1], fallback.y) };
}

Vec3 SceneData::Triple(const QString &key, Vec3 fallback) const
{
    return TripleOf(values.value(key), fallback);
}

std::vector<int> SceneData::Integers(const QString &key) const
{
    std::vector<int> out;
    for (const QJsonValue &v : values.value(key).toArray())
        out.push_back(int(Num(v, 0)));
    return out;
}

std::vector<Vec2> SceneData::Pairs(const QString &key) const
{
    std::vector<Vec2> out;
    for (const QJsonValue &v : values.value(key).toArray()) {
        const QJsonArray a = v.toArray();
        // An entry that is too short becomes a default pair instead of being skipped, so later
        // pairs keep their index.
        out.push_back(a.size() >= 2 ? Vec2 { Num(a[0], 0), Num(a[1], 0) } : Vec2 {});
    }
    return out;
}

std::vector<QString> SceneData::Strings(const QString &key) const
{
    std::vector<QString> out;
    for (const QJsonValue &v : values.value(key).toArray())
        out.push_back(v.toString());
    return out;
}

// A missing key and a value that is no string both read as an empty text, so callers cannot tell
// them apart.
QString SceneData::Text(const QString &key) const
{
    return values.value(key).toString();
}
