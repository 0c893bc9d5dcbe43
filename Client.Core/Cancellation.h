#pragma once

#include <exception>
#include <stop_token>

// The one exception a cancelled wait ends with.
class OperationCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "The operation was cancelled."; }
};

inline void ThrowIfCancelled(const std::stop_token &ct)
{
    if (ct.stop_requested())
        throw OperationCancelled();
}
