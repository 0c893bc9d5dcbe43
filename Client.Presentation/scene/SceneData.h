#pragma once

#include "scene/SceneNode.h"

#include <QJsonObject>
#include <QString>

#include <map>
#include <memory>
#include <vector>

// A stage's scene data, read from one JSON asset: the node tree under "root", template trees
// under "templates" (each by its "name") and the editor values under "values".
//
// A node: { "name", "position": [x, y, z], "rotation": [pitch, yaw, roll] (degrees),
//   "scale": [x, y, z] or a number, "active": flag, "quad": { "picture", "order", "colour" },
//   "line": { "picture", "order", "colour" }, "effect": { "loop", "duration", "radius",
//   "colour", "order" }, "children": [...] }.
class SceneData {
public:
    // Null when the asset is missing or is not a JSON object.
    static std::unique_ptr<SceneData> Load(const QString &path);
    static std::unique_ptr<SceneData> FromJson(const QJsonObject &json);
    // A node tree from its JSON form.
    static std::unique_ptr<SceneNode> MakeNode(const QJsonObject &json);
    // Textures are shared by path for as long as something holds them.
    static std::shared_ptr<Texture> Picture(const QString &path);

    std::unique_ptr<SceneNode> root;
    std::map<QString, std::unique_ptr<SceneNode>> templates;
    QJsonObject values;

    const SceneNode *Template(const QString &name) const;
    // Templates by a list of names in a value (null entries where the list has none).
    std::vector<const SceneNode *> Templates(const QString &key) const;
    SceneNode *Node(const QString &path) const { return root ? root->Find(path) : nullptr; }
    std::vector<SceneNode *> Nodes(const QString &key) const;

    double Number(const QString &key, double fallback) const;
    Vec2 Pair(const QString &key, Vec2 fallback) const;
    Vec3 Triple(const QString &key, Vec3 fallback) const;
    std::vector<int> Integers(const QString &key) const;
    std::vector<Vec2> Pairs(const QString &key) const;
    std::vector<QString> Strings(const QString &key) const;
    QString Text(const QString &key) const;
};
