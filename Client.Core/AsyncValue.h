/*
 * Keeps one value or error in a shared State and wakes the coroutines waiting for it. Wait
 * suspends through an Awaiter, which adds a Waiter to the State; Set or SetError then marks it
 * done and resumes the waiters inside that same call. A stop request takes the other path and
 * resumes from the application's event loop. The Waiter's resumed flag decides between the two, so
 * a handle is resumed once.
 */
#pragma once

#include "Cancellation.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

// A value that arrives once and that any number of coroutines await, each under its own
// cancellation token (a QCoro task can be awaited only once).
template <class T> class AsyncValue {
    struct Waiter {
        std::coroutine_handle<> handle;
        bool resumed = false;
        bool cancelled = false;
    };
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
        std::vector<std::shared_ptr<Waiter>> waiters;
    };

public:
    AsyncValue()
        : _s(std::make_shared<State>())
    {
    }

    bool Done() const { return _s->done; }

    void Set(T value)
    {
        // The first Set or SetError wins; later calls change nothing.
        if (_s->done)
            return;
        _s->value = std::move(value);
        Finish();
    }
    void SetError(std::exception_ptr error)
    {
        if (_s->done)
            return;
        _s->error = std::move(error);
        Finish();
    }

    class Awaiter {
    public:
        Awaiter(std::shared_ptr<State> s, std::stop_token ct)
            : _s(std::move(s))
            , _ct(std::move(ct))
        {
        }
        bool await_ready() const { return _s->done || _ct.stop_requested(); }
        void await_suspend(std::coroutine_handle<> h)
        {
            _w = std::make_shared<Waiter>();
            _w->handle = h;
            _s->waiters.push_back(_w);
            if (_ct.stop_possible()) {
                std::weak_ptr<Waiter> weak = _w;
                // If the stop has already been requested, this constructor runs the callback at
                // once. Posting to the event loop keeps the coroutine from being resumed inside
                // its own await_suspend.
                _onStop = std::make_unique<std::stop_callback<std::function<void()>>>(
                    _ct, std::function<void()>([weak] {
                        QMetaObject::invokeMethod(
                            QCoreApplication::instance(),
                            [weak] {
                                auto w = weak.lock();
                                // The value may have arrived while this call was queued.
                                if (!w || w->resumed)
                                    return;
                                w->resumed = true;
                                w->cancelled = true;
                                w->handle.resume();
                            },
                            Qt::QueuedConnection);
                    }));
            }
        }
        // True when the wait was cancelled. Never throws: g++ 12 destroys an awaiter twice
        // when its await_resume throws.
        bool await_resume()
        {
            _onStop.reset();
            // Without a Waiter the coroutine never suspended. A value already set then beats a
            // stopped token: done and stopped gives false.
            return (_w && _w->cancelled) || (!_s->done && _ct.stop_requested());
        }

    private:
        std::shared_ptr<State> _s;
        std::stop_token _ct;
        std::shared_ptr<Waiter> _w;
        std::unique_ptr<std::stop_callback<std::function<void()>>> _onStop;
    };

    // The value; throws what was set with SetError, or OperationCancelled when ct stops first.
    QCoro::Task<T> Wait(std::stop_token ct = {}) const { return WaitOn(_s, std::move(ct)); }

private:
    // Static, with the State as a parameter, so a pending wait outlives the AsyncValue it came
    // from.
    static QCoro::Task<T> WaitOn(std::shared_ptr<State> s, std::stop_token ct)
    {
        const bool cancelled = co_await Awaiter(s, ct);
        if (cancelled)
            throw OperationCancelled();
        if (s->error)
            std::rethrow_exception(s->error);
        co_return *s->value;
    }

    void Finish()
    {
        _s->done = true;
        auto waiters = std::move(_s->waiters);
        // A resumed coroutine may destroy this AsyncValue, so the loop uses locals alone.
        auto keep = _s;
        for (auto &w : waiters) {
            // Cancelled waiters stay listed until now, and their handles may no longer be valid.
            if (w->resumed)
                continue;
            w->resumed = true;
            w->handle.resume();
        }
    }
    std::shared_ptr<State> _s;
};
