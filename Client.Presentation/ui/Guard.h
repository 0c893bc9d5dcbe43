#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <initializer_list>
#include <vector>

// What a coroutine holds across a co_await: its owner, the client it calls and every widget it
// touches afterwards. After each co_await the step goes on only while the guard holds:
//
//     const Guard alive { this, _api, button };
//     const auto result = co_await _api->SendAsync(...);
//     if (!alive)
//         co_return; // the view, the client or the button is gone: the outcome is dropped
//
// The guard fails once any held object was deleted, or a held widget that was attached under a
// UI root when it was taken has been detached (Element::Remove detaches at once, deletes later).
// Null pointers are not held.
class Guard {
public:
    Guard() = default;
    Guard(std::initializer_list<QObject *> held)
    {
        for (QObject *o : held)
            Hold(o);
    }

    // Holds one more object; gives it back, so `auto *b = alive.Hold(button)` reads in one line.
    template <class T> T *Hold(T *object)
    {
        Add(object);
        return object;
    }

    bool Alive() const;
    explicit operator bool() const { return Alive(); }

private:
    struct Held {
        QPointer<QObject> object;
        QWidget *widget = nullptr; // for the attached check, read only while object lives
        bool attached = false;
    };
    void Add(QObject *object);

    std::vector<Held> _held;
};
