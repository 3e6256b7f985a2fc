/*
 * Holds one process-wide observer pointer, not owned here, to which the writer classes report
 * calls and which decides whether a step fails.
 */
#include "ldm/WriterObserver.h"

#include <atomic>

namespace Ka::Ldm {

namespace {

std::atomic<WriterObserver*> installed{nullptr};

} // namespace

void setWriterObserver(WriterObserver* observer) { installed.store(observer); }

WriterObserver* writerObserver() { return installed.load(); }

void notifyWriterCall(const std::string& call)
{
    // Loaded once, so the null test and the call use the same pointer.
    if (WriterObserver* observer = installed.load()) {
        observer->onCall(call);
    }
}

bool writerStepFails(EWriterStep step)
{
    WriterObserver* observer = installed.load();
    return observer != nullptr && observer->shouldFail(step);
}

} // namespace Ka::Ldm
