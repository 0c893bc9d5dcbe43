#pragma once

#include <QCoro/QCoroTask>

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

// Stands in for the application's run delegate: keeps each piece of work alive until it ends
// and keeps what escapes it, for the test to look at.
class RunRecorder {
public:
    using Work = std::function<QCoro::Task<void>()>;
    using Delegate = std::function<void(Work)>;

    int Started() const { return _state->started; }
    int Ended() const { return _state->ended; }
    bool Idle() const { return _state->started == _state->ended; }
    // What escaped, in order: the exception's what(), or "unknown" for a non-standard one.
    QStringList Escaped() const { return _state->escaped; }
    std::exception_ptr LastError() const { return _state->errors.empty() ? nullptr : _state->errors.back(); }

    // The delegate to hand to a view; it may outlive the recorder.
    Delegate Run() const
    {
        return [state = _state](Work work) {
            ++state->started;
            Go(std::move(work), state);
        };
    }

private:
    struct State {
        int started = 0;
        int ended = 0;
        QStringList escaped;
        std::vector<std::exception_ptr> errors;
    };
    static QCoro::Task<void> Go(Work work, std::shared_ptr<State> state)
    {
        try {
            co_await work();
        } catch (const std::exception &e) {
            state->escaped << QString::fromUtf8(e.what());
            state->errors.push_back(std::current_exception());
        } catch (...) {
            state->escaped << QStringLiteral("unknown");
            state->errors.push_back(std::current_exception());
        }
        ++state->ended;
    }
    std::shared_ptr<State> _state = std::make_shared<State>();
};
