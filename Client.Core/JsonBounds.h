#pragma once

#include "Record.h"

#include <QList>

#include <tuple>
#include <type_traits>

namespace kvjson {

// The bound a record gives one of its list members; none is -1.
struct ListLimit {
    qsizetype most = -1;
    const char *what = nullptr;
};

template <class T, class M> ListLimit LimitOf(M T::*member)
{
    ListLimit limit;
    if constexpr (requires(T * p) { KvBoundsOf(p); }) {
        std::apply(
            [&](const auto &...bound) {
                (
                    [&] {
                        if constexpr (std::is_same_v<std::decay_t<decltype(bound.member)>, M T::*>)
                            if (bound.member == member)
                                limit = ListLimit { bound.most, bound.what };
                    }(),
                    ...);
            },
            KvBoundsOf(static_cast<T *>(nullptr)));
    }
    return limit;
}

// The lists a read cut to their bounds; logged once, when the read has given its value.
class Cuts {
public:
    void Add(qsizetype count, const ListLimit &limit) { _cut.push_back({ count, limit }); }
    void Log() const;

private:
    struct Cut {
        qsizetype count;
        ListLimit limit;
    };
    QList<Cut> _cut;
};

} // namespace kvjson
