#pragma once

// Gives the heap's free pages back to the system a moment after a view let go of its parts
// (their widgets are deleted on a later turn of the loop). The allocator keeps what a view
// freed in its heap, scattered between what stays, so the heap would stay as large as the
// most any view held. Calls in the same moment make one trim.
namespace HeapTrim {

constexpr int DelayMs = 500;

void Soon();

} // namespace HeapTrim
