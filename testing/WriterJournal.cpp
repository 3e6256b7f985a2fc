/*
 * Records the writer library's calls and answers whether a step should fail, with one mutex
 * guarding both the list and the set.
 */
#include "testing/WriterJournal.h"

namespace MorvaneTesting {

WriterJournal::WriterJournal() { Ka::Ldm::setWriterObserver(this); }

// Sets nullptr, not the observer that was there before, so journals do not nest.
WriterJournal::~WriterJournal() { Ka::Ldm::setWriterObserver(nullptr); }

void WriterJournal::failStep(Ka::Ldm::EWriterStep step)
{
    std::lock_guard<std::mutex> lock(mutex_);
    failing_.insert(step);
}

std::vector<std::string> WriterJournal::calls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

void WriterJournal::onCall(const std::string& call)
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
}

bool WriterJournal::shouldFail(Ka::Ldm::EWriterStep step)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failing_.count(step) != 0;
}

} // namespace MorvaneTesting
