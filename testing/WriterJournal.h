#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ldm/WriterObserver.h"

namespace MorvaneTesting {

// Installed as the writer library's observer for its lifetime: records every call in order and
// makes the chosen steps fail.
class WriterJournal : public Ka::Ldm::WriterObserver
{
public:
    WriterJournal();
    ~WriterJournal() override;
    WriterJournal(const WriterJournal&) = delete;
    WriterJournal& operator=(const WriterJournal&) = delete;

    void failStep(Ka::Ldm::EWriterStep step);
    std::vector<std::string> calls() const;

    void onCall(const std::string& call) override;
    bool shouldFail(Ka::Ldm::EWriterStep step) override;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::set<Ka::Ldm::EWriterStep> failing_;
};

} // namespace MorvaneTesting
