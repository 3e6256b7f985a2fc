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

TEST(LargeSave, WritesEveryFileAndReportsTheOnesItCannotInTheObjectsOrder)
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
    std::vector<std::string> written;
    JsonProjectWriter writer(folder.path(), eFilePerObject, 0);
    EXPECT_EQ(writer.save(root, &log), eErrorCannotSave);
    written = writer.writtenFiles();

    std::vector<std::string> expected;
    expected.push_back(root.getId().toString() + ".json");
    for (int i = 0; i < kItems; ++i) {
        if (std::find(blocked.begin(), blocked.end(), i) == blocked.end()) {
            expected.push_back(root.Items.elements[i]->getId().toString() + ".json");
        }
    }
    std::sort(expected.begin(), expected.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, expected);
    ASSERT_EQ(log.errors.size(), blocked.size());
    for (std::size_t k = 0; k < blocked.size(); ++k) {
        const std::string path = joinPath(folder.path(), root.Items.elements[blocked[k]]->getId().toString() + ".json");
        EXPECT_EQ(log.errors[k].text, "Cannot write file " + path);
    }
    for (const std::string& name : expected) {
        EXPECT_TRUE(std::filesystem::is_regular_file(folder.file(name))) << name;
    }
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
    // Blocked early, while most objects are still laid out, and at the very end.
    const std::vector<int> blocked = {1, kItems - 1};
    for (int i : blocked) {
        std::filesystem::create_directory(folder.file(root.Items.elements[i]->getId().toString() + ".json"));
    }

    MessageLog log;
    JsonProjectWriter writer(folder.path(), eFilePerObject, 0);
    EXPECT_EQ(writer.save(root, &log), eErrorCannotSave);

    // Each element asks for its file once its members are written, the root after them all.
    std::vector<std::string> expected;
    for (int i = 0; i < kItems; ++i) {
        if (std::find(blocked.begin(), blocked.end(), i) == blocked.end()) {
            expected.push_back(root.Items.elements[i]->getId().toString() + ".json");
        }
    }
    expected.push_back(root.getId().toString() + ".json");
    EXPECT_EQ(writer.writtenFiles(), expected);
    ASSERT_EQ(log.errors.size(), blocked.size());
    for (std::size_t k = 0; k < blocked.size(); ++k) {
        const std::string path = joinPath(folder.path(), root.Items.elements[blocked[k]]->getId().toString() + ".json");
        EXPECT_EQ(log.errors[k].text, "Cannot write file " + path);
    }
}
