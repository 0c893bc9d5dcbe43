#pragma once

#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

class IScreenHost;

// The feature screens of one host, each made on first use with the host and kept while the
// registry lives; they go in the reverse order of their making.
class FeatureScreens {
public:
    explicit FeatureScreens(IScreenHost *host)
        : _host(host)
    {
    }
    FeatureScreens(const FeatureScreens &) = delete;
    FeatureScreens &operator=(const FeatureScreens &) = delete;
    ~FeatureScreens()
    {
        while (!_made.empty()) {
            const Owned gone = std::move(_made.back().screen);
            _made.pop_back();
        }
    }

    // The screen of that type, made now when it was not yet.
    template <class S> S &Get()
    {
        if (S *made = Made<S>())
            return *made;
        auto screen = std::make_unique<S>(_host);
        S *kept = screen.get();
        _made.push_back(Kept { std::type_index(typeid(S)), Owned(screen.release(), &Delete<S>) });
        return *kept;
    }
    // The screen of that type when it was made, else null.
    template <class S> S *Made() const
    {
        for (const Kept &k : _made)
            if (k.type == std::type_index(typeid(S)))
                return static_cast<S *>(k.screen.get());
        return nullptr;
    }
    IScreenHost *Host() const { return _host; }

private:
    using Owned = std::unique_ptr<void, void (*)(void *)>;
    struct Kept {
        std::type_index type;
        Owned screen;
    };
    template <class S> static void Delete(void *screen) { delete static_cast<S *>(screen); }

    IScreenHost *_host;
    std::vector<Kept> _made;
};
