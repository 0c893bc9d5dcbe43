#pragma once

#include "scene/math/SceneMath.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Texture;
class SceneNode;

// Per-renderer material values: "_BaseColor" (a tint that may exceed 1), "_BaseMap" (the
// texture) and "_BaseMap_ST" (texture scale x, y and offset x, y). Unset values fall back to the
// renderer's material.
class PropertyBlock {
public:
    static const char *const BaseColor;
    static const char *const BaseMap;
    static const char *const BaseMapST;

    void SetColor(const char *name, const Colour &c);
    void SetTexture(const char *name, std::shared_ptr<Texture> t);
    void SetVector(const char *name, const Vec4 &v);
    void Clear() { *this = {}; }

    std::optional<Colour> baseColor;
    std::shared_ptr<Texture> baseMap;
    std::optional<Vec4> baseMapST;
};

// What a renderer draws with; shared by the renderers of a template's copies until one asks for
// a material of its own.
struct Material {
    Colour baseColor;
    std::shared_ptr<Texture> baseMap;
    Vec4 baseMapST { 1, 1, 0, 0 };
};

// A drawing component of a node.
class Renderer {
public:
    enum class Kind { Quad, Line };
    virtual ~Renderer() = default;
    virtual Kind Type() const = 0;
    virtual std::unique_ptr<Renderer> Clone() const = 0;

    SceneNode *Node() const { return _node; }
    bool enabled = true;
    int sortingOrder = 0;
    // Creation order: ties of the sorting order draw in it.
    unsigned long long Serial() const { return _serial; }

    std::shared_ptr<Material> sharedMaterial = std::make_shared<Material>();
    // A copy of the shared material owned by this renderer, made on first use.
    Material &OwnMaterial();
    bool HasOwnMaterial() const { return _own; }
    // Forgets the renderer's own material (the shared one is drawn again).
    void ReleaseOwnMaterial();

    void GetPropertyBlock(PropertyBlock &block) const { block = _block; }
    void SetPropertyBlock(const PropertyBlock &block);
    const PropertyBlock &Block() const { return _block; }

    // What is drawn: the property block over the material.
    Colour EffectiveColour() const;
    std::shared_ptr<Texture> EffectiveTexture() const;
    Vec4 EffectiveST() const;

protected:
    Renderer();
    Renderer(const Renderer &other);
    void Changed() const;

private:
    friend class SceneNode;
    SceneNode *_node = nullptr;
    unsigned long long _serial = 0;
    PropertyBlock _block;
    bool _own = false;
};

// A textured unit quad in the node's local x-y plane (centred, facing -z); its world size is
// the node's scale.
class QuadRenderer final : public Renderer {
public:
    Kind Type() const override { return Kind::Quad; }
    std::unique_ptr<Renderer> Clone() const override { return std::make_unique<QuadRenderer>(*this); }
};

struct CurveKey {
    double time = 0;
    double value = 0;
};
struct ColourKey {
    double time = 0;
    Colour colour;
};
struct AlphaKey {
    double time = 0;
    double alpha = 1;
};

// A polyline that faces the camera: points in the node's local space, a width curve over the
// line's length (times widthMultiplier), colour and alpha gradients, and a texture tiled along
// the line ("_BaseMap_ST" scale and offset) drawn as a dashed pen.
class LineRenderer final : public Renderer {
public:
    Kind Type() const override { return Kind::Line; }
    std::unique_ptr<Renderer> Clone() const override { return std::make_unique<LineRenderer>(*this); }

    void SetPositions(std::vector<Vec3> points);
    const std::vector<Vec3> &Positions() const { return _points; }
    double widthMultiplier = 1;
    std::vector<CurveKey> widthCurve { { 0, 1 }, { 1, 1 } };
    std::vector<ColourKey> colourKeys { { 0, {} }, { 1, {} } };
    std::vector<AlphaKey> alphaKeys { { 0, 1 }, { 1, 1 } };
    int endCapVertices = 0;
    bool tiled = false;

    double WidthAt(double t) const;
    Colour ColourAt(double t) const;

private:
    std::vector<Vec3> _points;
};

// A stand-in particle effect: a short glow. A looping one plays until stopped; another plays
// once for its duration. Playing reads the clock service.
class ParticleEffect {
public:
    bool loop = false;
    double duration = 1.0;
    Colour colour { 1, 0.9, 0.5, 1 };
    double radius = 1.0;
    int sortingOrder = 0;

    void Play();
    void Stop();
    bool Playing() const;
    // Seconds since the last Play.
    double Age() const;

private:
    std::optional<double> _startedAt;
};

// A node of a stage's scene: name, ordered children, a local pose, an active flag, and at most
// one renderer and one particle effect.
class SceneNode {
public:
    explicit SceneNode(QString name = {});
    ~SceneNode();
    SceneNode(const SceneNode &) = delete;
    SceneNode &operator=(const SceneNode &) = delete;

    QString name;

    SceneNode *Parent() const { return _parent; }
    const std::vector<std::unique_ptr<SceneNode>> &Children() const { return _children; }
    int ChildCount() const { return int(_children.size()); }
    SceneNode *ChildAt(int i) const;
    // The first child of that name, or null.
    SceneNode *Child(const QString &name) const;
    // A descendant by a path of child names joined by "/".
    SceneNode *Find(const QString &path) const;
    SceneNode *AddChild(std::unique_ptr<SceneNode> child);
    SceneNode *AddChild(const QString &name);
    // Destroys the child.
    void RemoveChild(SceneNode *child);
    // Destroys every child, the last first.
    void ClearChildren();

    Vec3 LocalPosition() const { return _position; }
    Quat LocalRotation() const { return _rotation; }
    Vec3 LocalScale() const { return _scale; }
    void SetLocalPosition(const Vec3 &p);
    void SetLocalRotation(const Quat &q);
    void SetLocalScale(const Vec3 &s);

    bool ActiveSelf() const { return _active; }
    bool ActiveInHierarchy() const;
    void SetActive(bool on);

    Vec3 WorldPosition() const;
    Quat WorldRotation() const;
    // The product of the scales up the tree (rotations ignored).
    Vec3 LossyScale() const;
    Vec3 Right() const { return WorldRotation().Right(); }
    Vec3 Up() const { return WorldRotation().Up(); }
    Vec3 Forward() const { return WorldRotation().Forward(); }
    // Local point to world.
    Vec3 ToWorld(const Vec3 &local) const;
    // Moves the node so that its world position is p.
    void SetWorldPosition(const Vec3 &p);

    Renderer *renderer() const { return _renderer.get(); }
    template <class R> R *SetRenderer(std::unique_ptr<R> r)
    {
        R *raw = r.get();
        AdoptRenderer(std::move(r));
        return raw;
    }
    ParticleEffect *effect() const { return _effect.get(); }
    ParticleEffect *SetEffect(std::unique_ptr<ParticleEffect> e);

    // Every renderer at or below this node, inactive ones included, in tree order.
    std::vector<Renderer *> Renderers(bool includeInactive = true) const;
    std::vector<ParticleEffect *> Effects(bool includeInactive = true) const;
    // Plays or stops every effect at or below this node.
    void PlayEffects();
    void StopEffects();

    // A deep copy: nodes, renderers (sharing their materials) and effects (not playing).
    std::unique_ptr<SceneNode> Copy() const;

    // Called after any change of any node, renderer or effect: the canvas repaints.
    static void SetChangeHook(std::function<void()> hook);
    // A change no node is named for: whoever draws looks at everything again.
    static void Changed();

    // Change stamps, rising with every change: when the node itself last changed (its pose, or
    // its renderer's looks), and when anything at or below it last did.
    unsigned long long Stamp() const { return _stamp; }
    unsigned long long StampBelow() const { return _below; }
    // The latest stamp of any change, and of the latest change to the shape of any tree (a
    // child added or removed, a node switched, a renderer or effect set, an effect played or
    // stopped, or a change no node is named for).
    static unsigned long long LastStamp();
    static unsigned long long ShapeStamp();

private:
    friend class Renderer;
    friend class ParticleEffect;
    void AdoptRenderer(std::unique_ptr<Renderer> r);
    // Stamps this node (and what lies above it) and tells the hook.
    void Touch();
    static void ShapeChanged();
    static void Notify();
    SceneNode *_parent = nullptr;
    std::vector<std::unique_ptr<SceneNode>> _children;
    Vec3 _position;
    Quat _rotation;
    Vec3 _scale { 1, 1, 1 };
    bool _active = true;
    std::unique_ptr<Renderer> _renderer;
    std::unique_ptr<ParticleEffect> _effect;
    unsigned long long _stamp = 0;
    unsigned long long _below = 0;
};
