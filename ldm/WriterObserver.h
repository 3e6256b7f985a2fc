#pragma once

#include <string>

namespace Ka::Ldm {

// The writer's steps whose outcome an observer may decide.
enum class EWriterStep
{
    eClean,
    eCreate,
    eSave,
};

// Sees every call made on the writer library, in order, and may make a step fail. One observer at a
// time, installed before the writer is used.
class WriterObserver
{
public:
    virtual ~WriterObserver() = default;
    virtual void onCall(const std::string& call) = 0;
    virtual bool shouldFail(EWriterStep step) = 0;
};

// Null removes the observer.
void setWriterObserver(WriterObserver* observer);
WriterObserver* writerObserver();

// Hands the call to the observer, if there is one.
void notifyWriterCall(const std::string& call);
bool writerStepFails(EWriterStep step);

} // namespace Ka::Ldm
