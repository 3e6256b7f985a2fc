#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/ResultCodes.h"
#include "ldm/JsonProjectWriter.h"
#include "support/PersistenceFixtures.h"
#include "tests/core/TempFolder.h"

namespace {

using namespace PersistenceFixtures;
using Ka::Ldm::JsonProjectWriter;

} // namespace

// The message of a file that could not be written: its path, then the system's reason.
bool isCannotWrite(const std::string& text, const std::string& path)
{
    const std::string start = "Cannot write file " + path + ": ";
    return text.size() > start.size() && text.compare(0, start.size(), start) == 0;
}

TEST(LargeSave, StopsAtTheFirstFileItCannotWriteAndKeepsNothingThatNothingNames)
{
    TempFolder folder;
    Node root;
    root.Label = "root";
    constexpr int kItems = 1500;
    for (int i = 0; i < kItems; ++i) {
        auto item = std::make_shared<Node>();
        item->Label = "item " + std::to_string(i);
        root.Items.elements.push_back(item);
    }
    // A folder at an object file's name cannot be replaced by a file.
    const std::vector<int> blocked = {7, 700, 1499};
    for (int i : blocked) {
        std::filesystem::create_directory(folder.file(root.Items.elements[i]->getId().toString() + ".json"));
    }

    MessageLog log;
    JsonProjectWriter writer(folder.path(), eFilePerObject, 0);
    EXPECT_EQ(writer.save(root, &log), eErrorCannotSave);

    // The first failure ends the save; the root, which names what failed, is never linked, and the
    // new files linked meanwhile, which nothing names then, are taken back.
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_TRUE(isCannotWrite(log.errors[0].text,
                              joinPath(folder.path(), root.Items.elements[blocked[0]]->getId().toString() + ".json")))
        << log.errors[0].text;
    EXPECT_TRUE(writer.writtenFiles().empty());
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        EXPECT_TRUE(entry.is_directory()) << entry.path();
        ++entries;
    }
    EXPECT_EQ(entries, blocked.size());
}

TEST(LargeSave, ListsTheWrittenFilesInTheOrderTheObjectsAskedForThemWhileTheyAreWrittenMeanwhile)
{
    TempFolder folder;
    Node root;
    constexpr int kItems = 1500;
    for (int i = 0; i < kItems; ++i) {
        auto item = std::make_shared<Node>();
        item->Label = "item " + std::to_string(i);
        root.Items.elements.push_back(item);
    }
    MessageLog first;
    JsonProjectWriter stored(folder.path(), eFilePerObject, 0);
    ASSERT_EQ(stored.save(root, &first), eOk);
    // Each element asks for its file once its members are written, the root after them all.
    std::vector<std::string> expected;
    for (int i = 0; i < kItems; ++i) {
        expected.push_back(root.Items.elements[i]->getId().toString() + ".json");
    }
    expected.push_back(root.getId().toString() + ".json");
    EXPECT_EQ(stored.writtenFiles(), expected);

    // Saved again in place with every object changed and the last element's file blocked: what
    // comes before it is written, the root is not.
    root.setModified();
    for (const auto& item : root.Items.elements) {
        item->setModified();
    }
    const std::string last = root.Items.elements[kItems - 1]->getId().toString() + ".json";
    std::filesystem::remove(folder.file(last));
    std::filesystem::create_directory(folder.file(last));
    MessageLog log;
    JsonProjectWriter writer(folder.path(), eFilePerObject, 0);
    EXPECT_EQ(writer.save(root, &log), eErrorCannotSave);
    expected.resize(kItems - 1);
    EXPECT_EQ(writer.writtenFiles(), expected);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_TRUE(isCannotWrite(log.errors[0].text, joinPath(folder.path(), last))) << log.errors[0].text;
}
