#pragma once

#include <functional>

namespace LumarekDataModel {

// Reading and writing follow related objects recursively, and a host may call them on a thread with
// a small stack. Each object checks the room its thread's stack has left; where it runs short, the
// rest of that object's walk goes on on a helper thread with a large stack while the caller waits, so
// the depth a load or save accepts does not depend on the caller's stack.

// Whether the calling thread's stack has less room left than one more level of a walk may need.
bool isStackShort();

// Runs work on a new thread with a large stack and waits for it to end; what work throws is thrown
// here. False, with work not run, when no such thread can be had.
bool runOnLargeStack(const std::function<void()>& work);

} // namespace LumarekDataModel
