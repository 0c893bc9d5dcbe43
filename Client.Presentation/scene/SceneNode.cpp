/*
 * Holds the node tree that the canvas draws: a node owns its children, renderer and effect, and
 * keeps a local pose from which its world pose is worked out up the parent chain on demand.
 * Setters that change something take the next number from one process-wide counter and then call
 * one hook. A new pose or renderer look stamps the node and its ancestors, while a change to the
 * tree's make-up or the start or stop of an effect moves the shape stamp. Readers compare stamps
 * to choose between following moved nodes and collecting everything again. Plain public fields
 * such as sortingOrder raise no stamp.
 */
#include "scene/SceneNode.h"

#include "Clock.h"

#include <algorithm>

namespace {

// The shared state sits in function-local statics, so it is ready for its first caller even during
// static initialisation.
std::function<void()> &Hook()
{
    static std::function<void()> hook;
    return hook;
}

unsigned long long &Stamps()
{
    static unsigned long long stamp = 0;
    return stamp;
}

// Holds a number taken from Stamps(), not a count of its own, so the two can be compared: a touch
// gives 5, an added child makes both 6, and the next touch makes Stamps() 7 while this stays 6.
unsigned long long &Shapes()
{
    static unsigned long long stamp = 0;
    return stamp;
}

unsigned long long NextSerial()
{
    static unsigned long long serial = 0;
    return ++serial;
}

double Lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

// The value of piecewise linear keys at t (held beyond the ends).
template <class K, class V, class Get, class Mix>
V Evaluate(const std::vector<K> &keys, double t, V fallback, Get get, Mix mix)
{
    if (keys.empty())
        return fallback;
    if (t <= keys.front().time)
        return get(keys.front());
    // Needs keys in rising time. With values 2 at time 0 and 4 at time 1, t = 0.25 gives f = 0.25
    // and so 2.5. Two keys at the same time make a step: t exactly there takes the earlier key,
    // and just past it the later one.
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].time) {
            const double span = keys[i].time - keys[i - 1].time;
            const double f = span > 0 ? (t - keys[i - 1].time) / span : 1;
            return mix(get(keys[i - 1]), get(keys[i]), f);
        }
    return get(keys.back());
}

} // namespace

// ---- property block ----

const char *const PropertyBlock::BaseColor = "_BaseColor";
const char *const PropertyBlock::BaseMap = "_BaseMap";
const char *const PropertyBlock::BaseMapST = "_BaseMap_ST";

void PropertyBlock::SetColor(const char *name, const Colour &c)
{
    // Names are compared by content, and a name other than the one handled is ignored.
    if (qstrcmp(name, BaseColor) == 0)
        baseColor = c;
}

void PropertyBlock::SetTexture(const char *name, std::shared_ptr<Texture> t)
{
    if (qstrcmp(name, BaseMap) == 0)
        baseMap = std::move(t);
}

void PropertyBlock::SetVector(const char *name, const Vec4 &v)
{
    if (qstrcmp(name, BaseMapST) == 0)
        baseMapST = v;
}

// ---- renderers ----

Renderer::Renderer()
    : _serial(NextSerial())
{
}

// _node and _own keep their defaults, so the copy belongs to no node until one adopts it. Its
// fresh serial draws it after the original when their sorting orders are equal.
Renderer::Renderer(const Renderer &other)
    : enabled(other.enabled)
    , sortingOrder(other.sortingOrder)
    , sharedMaterial(other.sharedMaterial)
    , _serial(NextSerial())
    , _block(other._block)
{
    if (other._own) // a copy shares what the original drew with
        sharedMaterial = std::make_shared<Material>(*other.sharedMaterial);
}

Material &Renderer::OwnMaterial()
{
    if (!_own) {
        sharedMaterial = std::make_shared<Material>(sharedMaterial ? *sharedMaterial : Material {});
        _own = true;
    }
    // Announced before the caller writes through the returned reference, so a hook must put off
    // its look, as the canvas does by queueing its refresh. Writes through a reference kept for
    // later raise no stamp.
    Changed();
    return *sharedMaterial;
}

void Renderer::ReleaseOwnMaterial()
{
    if (!_own)
        return;
    sharedMaterial = std::make_shared<Material>();
    _own = false;
    Changed();
}

void Renderer::SetPropertyBlock(const PropertyBlock &block)
{
    _block = block;
    Changed();
}

Colour Renderer::EffectiveColour() const
{
    if (_block.baseColor)
        return *_block.baseColor;
    return sharedMaterial ? sharedMaterial->baseColor : Colour {};
}

std::shared_ptr<Texture> Renderer::EffectiveTexture() const
{
    // A null texture in the block counts as unset, so a block cannot hide the material's texture.
    if (_block.baseMap)
        return _block.baseMap;
    return sharedMaterial ? sharedMaterial->baseMap : nullptr;
}

Vec4 Renderer::EffectiveST() const
{
    if (_block.baseMapST)
        return *_block.baseMapST;
    return sharedMaterial ? sharedMaterial->baseMapST : Vec4 { 1, 1, 0, 0 };
}

// Without a node there is nothing to stamp, so the change counts as one of shape and everything is
// collected again.
void Renderer::Changed() const
{
    if (_node)
        _node->Touch();
    else
        SceneNode::Changed();
}

void LineRenderer::SetPositions(std::vector<Vec3> points)
{
    _points = std::move(points);
    Changed();
}

double LineRenderer::WidthAt(double t) const
{
    return widthMultiplier
        * Evaluate(
            widthCurve, t, 1.0, [](const CurveKey &k) { return k.value; },
            [](double a, double b, double f) { return Lerp(a, b, f); });
}

Colour LineRenderer::ColourAt(double t) const
{
    // The colour keys give only red, green and blue; the alpha comes from its own keys, which may
    // lie at other times.
    Colour c = Evaluate(
        colourKeys, t, Colour {}, [](const ColourKey &k) { return k.colour; },
        [](const Colour &a, const Colour &b, double f) {
            return Colour { Lerp(a.r, b.r, f), Lerp(a.g, b.g, f), Lerp(a.b, b.b, f), 1 };
        });
    c.a = Evaluate(
        alphaKeys, t, 1.0, [](const AlphaKey &k) { return k.alpha; },
        [](double a, double b, double f) { return Lerp(a, b, f); });
    return c;
}

// ---- effects ----

void ParticleEffect::Play()
{
    _startedAt = Clock::Current().MonotonicSeconds();
    SceneNode::ShapeChanged();
}

void ParticleEffect::Stop()
{
    _startedAt.reset();
    SceneNode::ShapeChanged();
}

bool ParticleEffect::Playing() const
{
    // A one-shot effect that runs out keeps its start time and raises no stamp, so its end is
    // noticed only by asking here.
    return _startedAt && (loop || Age() < duration);
}

double ParticleEffect::Age() const
{
    return _startedAt ? Clock::Current().MonotonicSeconds() - *_startedAt : 0;
}

// ---- nodes ----

SceneNode::SceneNode(QString name)
    : name(std::move(name))
{
}

SceneNode::~SceneNode()
{
    // Popping fixes the order of destruction, which a vector does not promise, and ends the
    // children before this node's own renderer and effect.
    while (!_children.empty())
        _children.pop_back(); // the last first
}

SceneNode *SceneNode::ChildAt(int i) const
{
    return i >= 0 && i < ChildCount() ? _children[size_t(i)].get() : nullptr;
}

SceneNode *SceneNode::Child(const QString &n) const
{
    for (const auto &c : _children)
        if (c->name == n)
            return c.get();
    return nullptr;
}

SceneNode *SceneNode::Find(const QString &path) const
{
    // An empty path gives this node itself, and doubled or outer slashes are skipped, so "a//b"
    // finds the same node as "a/b".
    const SceneNode *at = this;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        at = at->Child(part);
        if (!at)
            return nullptr;
    }
    return const_cast<SceneNode *>(at);
}

SceneNode *SceneNode::AddChild(std::unique_ptr<SceneNode> child)
{
    if (!child)
        return nullptr;
    child->_parent = this;
    _children.push_back(std::move(child));
    ShapeChanged();
    return _children.back().get();
}

SceneNode *SceneNode::AddChild(const QString &n)
{
    return AddChild(std::make_unique<SceneNode>(n));
}

// Pointers to the child or to anything below it dangle afterwards; the shape stamp tells holders
// of such pointers to collect again.
void SceneNode::RemoveChild(SceneNode *child)
{
    auto it = std::find_if(
        _children.begin(), _children.end(), [child](const auto &c) { return c.get() == child; });
    if (it == _children.end())
        return;
    _children.erase(it);
    ShapeChanged();
}

void SceneNode::ClearChildren()
{
    if (_children.empty())
        return;
    while (!_children.empty())
        _children.pop_back();
    ShapeChanged();
}

void SceneNode::SetLocalPosition(const Vec3 &p)
{
    // An unchanged value raises no stamp, so setting the same position every frame causes no
    // repaint.
    if (p == _position)
        return;
    _position = p;
    Touch();
}

void SceneNode::SetLocalRotation(const Quat &q)
{
    _rotation = q;
    Touch();
}

void SceneNode::SetLocalScale(const Vec3 &s)
{
    if (s == _scale)
        return;
    _scale = s;
    Touch();
}

bool SceneNode::ActiveInHierarchy() const
{
    for (const SceneNode *n = this; n; n = n->_parent)
        if (!n->_active)
            return false;
    return true;
}

void SceneNode::SetActive(bool on)
{
    if (on == _active)
        return;
    // Counts as shape, not looks, because lists of drawn items leave out whole switched-off
    // subtrees.
    _active = on;
    ShapeChanged();
}

Quat SceneNode::WorldRotation() const
{
    return _parent ? _parent->WorldRotation() * _rotation : _rotation;
}

Vec3 SceneNode::LossyScale() const
{
    return _parent ? _parent->LossyScale().Scaled(_scale) : _scale;
}

Vec3 SceneNode::ToWorld(const Vec3 &local) const
{
    // Scale, then rotation, then offset, repeated at each ancestor. Unrotated at (3, 0, 0) with
    // scale 2, local (1, 0, 0) becomes (5, 0, 0) in the parent's space.
    const Vec3 inParent = _position + _rotation.Rotate(local.Scaled(_scale));
    return _parent ? _parent->ToWorld(inParent) : inParent;
}

void SceneNode::SetWorldPosition(const Vec3 &p)
{
    if (!_parent) {
        SetLocalPosition(p);
        return;
    }
    // Undoes the parent's pose in reverse: offset, rotation (the conjugate inverts a unit
    // quaternion), then scale. With an unrotated parent at x = 10 and scale 2, world x = 14 gives
    // local x = 2. An axis of zero scale gets 0 instead of a division by zero.
    const Quat r = _parent->WorldRotation();
    const Quat inverse { r.w, -r.x, -r.y, -r.z };
    const Vec3 s = _parent->LossyScale();
    const Vec3 d = inverse.Rotate(p - _parent->WorldPosition());
    SetLocalPosition({ s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0, s.z != 0 ? d.z / s.z : 0 });
}

Vec3 SceneNode::WorldPosition() const
{
    return _parent ? _parent->ToWorld(_position) : _position;
}

void SceneNode::AdoptRenderer(std::unique_ptr<Renderer> r)
{
    // The former renderer is destroyed here, so pointers to it end. The back pointer is set before
    // the stamp so that the new one can already reach its node.
    _renderer = std::move(r);
    if (_renderer)
        _renderer->_node = this;
    ShapeChanged();
}

ParticleEffect *SceneNode::SetEffect(std::unique_ptr<ParticleEffect> e)
{
    _effect = std::move(e);
    ShapeChanged();
    return _effect.get();
}

std::vector<Renderer *> SceneNode::Renderers(bool includeInactive) const
{
    std::vector<Renderer *> out;
    // Parents come before children. The active test starts at this node, so a switched-off
    // ancestor above it does not count.
    std::function<void(const SceneNode *)> walk = [&](const SceneNode *n) {
        if (!includeInactive && !n->_active)
            return;
        if (n->_renderer)
            out.push_back(n->_renderer.get());
        for (const auto &c : n->_children)
            walk(c.get());
    };
    walk(this);
    return out;
}

std::vector<ParticleEffect *> SceneNode::Effects(bool includeInactive) const
{
    std::vector<ParticleEffect *> out;
    std::function<void(const SceneNode *)> walk = [&](const SceneNode *n) {
        if (!includeInactive && !n->_active)
            return;
        if (n->_effect)
            out.push_back(n->_effect.get());
        for (const auto &c : n->_children)
            walk(c.get());
    };
    walk(this);
    return out;
}

void SceneNode::PlayEffects()
{
    for (ParticleEffect *e : Effects())
        e->Play();
}

void SceneNode::StopEffects()
{
    for (ParticleEffect *e : Effects())
        e->Stop();
}

std::unique_ptr<SceneNode> SceneNode::Copy() const
{
    // Fields are written directly, without stamps, and the copy has no parent until it is added
    // somewhere. Each renderer is cloned before those of the children, so the new serials rise in
    // tree order.
    auto copy = std::make_unique<SceneNode>(name);
    copy->_position = _position;
    copy->_rotation = _rotation;
    copy->_scale = _scale;
    copy->_active = _active;
    if (_renderer) {
        copy->_renderer = _renderer->Clone();
        copy->_renderer->_node = copy.get();
    }
    if (_effect) {
        copy->_effect = std::make_unique<ParticleEffect>(*_effect);
        // The copied effect brings the original's start time along; stopping clears it.
        copy->_effect->Stop();
    }
    for (const auto &c : _children)
        copy->AddChild(c->Copy());
    return copy;
}

void SceneNode::SetChangeHook(std::function<void()> hook)
{
    Hook() = std::move(hook);
}

void SceneNode::Changed()
{
    ShapeChanged();
}

void SceneNode::ShapeChanged()
{
    Shapes() = ++Stamps();
    Notify();
}

void SceneNode::Touch()
{
    _stamp = ++Stamps();
    // Raising _below up to the root lets a reader skip each subtree with nothing new. Descendants
    // are not stamped although their world poses move too, so a reader must carry the change down
    // itself.
    for (SceneNode *n = this; n; n = n->_parent)
        n->_below = _stamp;
    Notify();
}

void SceneNode::Notify()
{
    // The hook runs synchronously inside the setter, and an empty one is skipped.
    if (const auto &hook = Hook())
        hook();
}

unsigned long long SceneNode::LastStamp()
{
    return Stamps();
}

unsigned long long SceneNode::ShapeStamp()
{
    return Shapes();
}
