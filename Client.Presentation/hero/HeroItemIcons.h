#pragma once

#include <QHash>

// Item id to the id of the picture it shows: the three tiers of one kind share the
// picture of the family's first id. Ids the map lacks use their own picture.
class HeroItemIcons {
public:
    static const QHash<qint32, qint32> Of;
};
