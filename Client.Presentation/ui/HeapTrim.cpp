#include "ui/HeapTrim.h"

#include "Clock.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace HeapTrim {

void Soon()
{
#ifdef __GLIBC__
    static TimerHandle pending;
    // On the clock it was set on: a test's clock may be gone before it was due.
    static const Clock *on = nullptr;
    if (pending.Active() && on == &Clock::Current())
        return;
    on = &Clock::Current();
    pending = Clock::Current().RunAfter(DelayMs, nullptr, [] { malloc_trim(0); });
#endif
}

} // namespace HeapTrim
