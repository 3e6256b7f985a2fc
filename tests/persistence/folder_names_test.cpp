// Project folders named at the edges of what a path text can say: any UTF-8 name is saved to and
// loaded from the folder of exactly that name; a text that is no UTF-8 names no folder, and is
// refused both ways instead of reaching the folder its mended form would name.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/ValueConversions.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/ProjectLoading.h"
#include "platform/os/Uuid.h"

namespace {

using namespace LumarekDataModel;
namespace fs = std::filesystem;

class Parent {
public:
    Parent() : path_(fs::temp_directory_path() / ("folder-names-" + Ks::OS::createRandomUuid()))
    {
        fs::create_directories(path_);
    }
    ~Parent()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Parent(const Parent&) = delete;
    Parent& operator=(const Parent&) = delete;

    // The folder text of a child, and the child as the system names it (the same bytes).
    std::string text(const std::string& name) const { return path_.string() + "/" + name; }
    fs::path child(const std::string& name) const { return path_ / name; }

    // Every folder and file below the parent, files with their bytes.
    std::map<std::string, std::string> tree() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(path_)) {
            if (entry.is_directory()) {
                files[entry.path().string() + "/"] = std::string();
                continue;
            }
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    }

private:
    fs::path path_;
};

int saveField(const std::string& folder, EStorageMode mode, MeshField& field, MessageLog& log)
{
    return Ka::Ldm::JsonProjectWriter(folder, mode, 0).save(field, &log);
}

const EStorageMode kModes[] = {eFilePerObject, eSingleFile};

TEST(FolderNames, AProjectRoundTripsThroughAFolderOfAnyUtf8Name)
{
    const char* const names[] = {"plain", "caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80",
                                 "with space", "mended\xEF\xBF\xBD", "back\\slash", "\x7F\x01"};
    for (const EStorageMode mode : kModes) {
        for (const std::string name : names) {
            Parent parent;
            MeshField field;
            field.setName("named " + name);
            MessageLog log;
            ASSERT_EQ(saveField(parent.text(name), mode, field, log), eOk) << name;
            // A backslash joins path texts, as the data model does it everywhere.
            const std::string onDisk = name == "back\\slash" ? "back/slash" : name;
            ASSERT_TRUE(fs::is_directory(parent.child(onDisk))) << name;

            LoadContext context;
            ASSERT_EQ(Ka::Ldm::createLoadContext(parent.text(name), mode, context), eOk) << name;
            MeshField loaded;
            ASSERT_EQ(Ka::Ldm::readObject(context, loaded, field.getId(), &log, LoadOptions()), eOk) << name;
            EXPECT_EQ(loaded.Name, "named " + name);
        }
    }
}

TEST(FolderNames, AFolderTextThatIsNoUtf8IsRefusedBothWaysAndNamingIt)
{
    struct Case {
        std::string name;
        std::string shown; // how the refusal names the folder
    };
    const Case cases[] = {
        {"out\xFF", "out\\xFF"},
        {"truncated\xC3", "truncated\\xC3"},
        {"overlong\xC0\xAF", "overlong\\xC0\\xAF"},
        {"surrogate\xED\xA0\x80", "surrogate\\xED\\xA0\\x80"},
        {std::string("nul\0after", 9), "nul\\x00after"},
    };
    for (const EStorageMode mode : kModes) {
        for (const Case& c : cases) {
            Parent parent;
            // The folder the text's mended wide form names (U+FFFD, or cut at the NUL) holds a
            // project of its own: neither direction may reach it.
            const std::string twin = wideToUtf8(utf8ToWide(c.name));
            MeshField other;
            other.setName("twin");
            MessageLog log;
            ASSERT_EQ(saveField(parent.text(twin), mode, other, log), eOk) << c.shown;
            const auto before = parent.tree();

            MeshField field;
            field.setName("refused");
            MessageLog saveLog;
            EXPECT_EQ(saveField(parent.text(c.name), mode, field, saveLog), eErrorCannotSave) << c.shown;
            ASSERT_FALSE(saveLog.errors.empty()) << c.shown;
            EXPECT_NE(saveLog.errors[0].text.find(c.shown), std::string::npos) << saveLog.errors[0].text;
            EXPECT_EQ(parent.tree(), before) << c.shown << ": a save wrote elsewhere";

            // The folder of exactly those bytes holds the project too, where the system can name it.
            if (c.name.find('\0') == std::string::npos) {
                fs::copy(parent.child(twin), parent.child(c.name));
            }
            LoadContext prepared;
            EXPECT_EQ(Ka::Ldm::createLoadContext(parent.text(c.name), mode, prepared), eErrorReadFailed) << c.shown;
            LoadContext context(parent.text(c.name), mode);
            MeshField loaded;
            MessageLog loadLog;
            EXPECT_EQ(Ka::Ldm::readObject(context, loaded, other.getId(), &loadLog, LoadOptions()),
                      mode == eFilePerObject ? eErrorReadFailed : eErrorObjectNotInProject)
                << c.shown;
            ASSERT_EQ(loadLog.errors.size(), 1u) << c.shown;
            EXPECT_NE(loadLog.errors[0].text.find(c.shown), std::string::npos) << loadLog.errors[0].text;
            EXPECT_NE(loaded.Name, "twin") << c.shown;
        }
    }
}

} // namespace
