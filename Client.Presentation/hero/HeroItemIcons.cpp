#include "HeroItemIcons.h"

namespace {
QHash<qint32, qint32> Build()
{
    QHash<qint32, qint32> map;
    // Families of three counted from first to last; single kinds map to themselves.
    const auto family = [&map](qint32 first, qint32 last) {
        for (qint32 id = first; id <= last; ++id)
            map.insert(id, id - (id - first) % 3);
    };
    const auto single = [&map](qint32 first, qint32 last) {
        for (qint32 id = first; id <= last; ++id)
            map.insert(id, id);
    };
    family(1, 69);
    family(73, 105);
    single(106, 114);
    family(115, 144);
    single(145, 148);
    family(149, 178);
    single(179, 179);
    return map;
}
} // namespace

const QHash<qint32, qint32> HeroItemIcons::Of = Build();
