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
    if (pending.Active())
        return;
    pending = Clock::Current().RunAfter(DelayMs, nullptr, [] { malloc_trim(0); });
#endif
}

} // namespace HeapTrim
