// The writer's file queue on several threads, with chains of files each naming the one before, as
// owners name their children: each file is linked only after what it names, the last one after
// all; a file that cannot be written ends the save, nothing that waits on it is linked, and what
// was written ahead of its link leaves neither a file nor a descriptor behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "ldm/writer/FileQueue.h"
#include "platform/os/FileFaults.h"
#include "support/PersistenceFixtures.h"
#include "tests/core/TempFolder.h"

namespace {

namespace fs = std::filesystem;
namespace Faults = Ks::OS::FileFaults;
using Ka::Ldm::JsonWriting::FileQueue;
using PersistenceFixtures::FaultsOff;

// Enough files for the queue to write on several threads; chains long enough that most files wait
// on a link when taken.
constexpr std::uint32_t kFiles = 2048;
constexpr std::uint32_t kChain = 16;

std::string nameOf(std::uint32_t i) { return "f" + std::to_string(i) + ".json"; }

// File i names i - 1 within its chain; the last file is a root naming every chain's end.
void queueChains(FileQueue& files)
{
    std::vector<std::uint32_t> names;
    for (std::uint32_t i = 0; i < kFiles; ++i) {
        names.clear();
        if (i % kChain != 0) {
            names.push_back(i - 1);
        }
        files.add(nameOf(i), "content " + std::to_string(i), names, FileQueue::Kind::eNewObject);
    }
    names.clear();
    for (std::uint32_t end = kChain - 1; end < kFiles; end += kChain) {
        names.push_back(end);
    }
    files.add(nameOf(kFiles), "root", names, FileQueue::Kind::eRoot);
}

std::size_t openDescriptors()
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(FileQueue, OnSeveralThreadsEachFileIsLinkedAfterWhatItNamesAndTheRootLast)
{
    FaultsOff off;
    TempFolder folder;
    const std::string path = folder.path();
    Faults::watch();
    {
        FileQueue files(path, kFiles + 1, false, true);
        queueChains(files);
        files.finish();
        for (std::size_t i = 0; i < files.size(); ++i) {
            ASSERT_EQ(files.state(i), FileQueue::State::eLinked) << files.name(i);
        }
    }
    const std::vector<Faults::OperationRecord> operations = Faults::operations();
    Faults::reset();

    std::map<std::string, std::size_t> linkedAt;
    for (std::size_t i = 0; i < operations.size(); ++i) {
        if (operations[i].operation == Faults::Operation::eLink || operations[i].operation == Faults::Operation::eRename) {
            linkedAt[fs::path(operations[i].path).filename().string()] = i;
        }
    }
    ASSERT_EQ(linkedAt.size(), kFiles + 1u);
    for (std::uint32_t i = 0; i < kFiles; ++i) {
        if (i % kChain != 0) {
            EXPECT_LT(linkedAt[nameOf(i - 1)], linkedAt[nameOf(i)]) << nameOf(i) << " was linked before what it names";
        }
        EXPECT_LT(linkedAt[nameOf(i)], linkedAt[nameOf(kFiles)]) << "the root was linked before " << nameOf(i);
        EXPECT_EQ(folder.read(nameOf(i)), "content " + std::to_string(i));
    }
    EXPECT_EQ(namesIn(path).size(), kFiles + 1u);
}

TEST(FileQueue, AFailedFileEndsTheSaveAndWhatWaitsOnItIsNeverLinkedNorLeftBehind)
{
    FaultsOff off;
    TempFolder folder;
    const std::string path = folder.path();
    // A folder at a file's name cannot be replaced by a file: the middle of a chain fails.
    constexpr std::uint32_t kBlocked = 5 * kChain + 3;
    fs::create_directory(folder.file(nameOf(kBlocked)));
    const std::size_t descriptors = openDescriptors();
    {
        FileQueue files(path, kFiles + 1, false, true);
        queueChains(files);
        files.finish();
        EXPECT_EQ(files.state(kBlocked), FileQueue::State::eFailed);
        for (std::uint32_t i = kBlocked + 1; i % kChain != 0; ++i) {
            EXPECT_NE(files.state(i), FileQueue::State::eLinked) << nameOf(i) << " names what failed";
        }
        EXPECT_NE(files.state(kFiles), FileQueue::State::eLinked) << "the root names what failed";
        // What was written ahead is gone once the queue has finished, not when it goes.
        EXPECT_EQ(openDescriptors(), descriptors);
    }
    for (const std::string& name : namesIn(path)) {
        EXPECT_NE(name[0], '.') << "a temporary was left: " << name;
        if (name == nameOf(kBlocked)) {
            continue;
        }
        const std::uint32_t index = static_cast<std::uint32_t>(std::stoul(name.substr(1)));
        EXPECT_FALSE(index > kBlocked && index / kChain == kBlocked / kChain) << name << " names what failed";
        EXPECT_NE(index, kFiles) << "the root was linked";
    }
}

} // namespace
