#pragma once

// Helpers of the record tests: fixtures, the shared client rig, and a bounded wait for its calls.

#include "ApiRig.h"
#include "TestAssets.h"

namespace recordkit {

inline QByteArray Fixture(const char *name)
{
    return TestAssets::Fixture(QString::fromLatin1(name));
}

using Rig = ::ApiRig;

// The scripted transport answers at once, so a call that is not done soon never will be.
template <class T> T Finish(QCoro::Task<T> task)
{
    return RunReal(std::move(task), 2000);
}

} // namespace recordkit
