// The order and the outcome of a save in place: files are linked only after what they name, the
// roots last and removals after everything; a failed save leaves the old project loadable, takes
// back what nothing names and leaves the objects unsaved for the next save; leftovers of a cut-off
// save are swept; failures say why; stored type names go back byte for byte.
#include <gtest/gtest.h>
#include <json/value.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/MessageLog.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/JsonText.h"
#include "ldm/ProjectLoading.h"
#include "platform/os/FileFaults.h"
#include "platform/os/FileSystem.h"
#include "support/PersistenceFixtures.h"
#include "testing/SaveFaults.h"
#include "tests/core/TempFolder.h"

namespace {

namespace fs = std::filesystem;
namespace Faults = Ks::OS::FileFaults;
using namespace LumarekDataModel;
using PersistenceFixtures::FaultsOff;
using PersistenceFixtures::parseJson;


// Lists the folder itself without descending, dot files included, so comparing two of these sets
// shows a leftover temporary as well as a lost or added file.
std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Drops the folder part, so that a path from an operation record can be compared with the bare
// names that namesIn gives.
std::string fileName(const std::string& path) { return fs::path(path).filename().string(); }

// The ids an object file or a relationships file names.
std::set<std::string> namedIds(const std::string& text)
{
    std::set<std::string> ids;
    const Json::Value file = parseJson(text);
    // An object file wraps its object in a "data" array, while a relationships file has
    // "relationships" at the top. Both values are const, so looking up an absent member yields
    // null and inserts nothing.
    const Json::Value& relationships =
        file.isMember("data") ? file["data"][0u]["relationships"] : file["relationships"];
    // A file without relationships names nothing, which is a normal result here and not an error.
    if (!relationships.isObject()) {
        return ids;
    }
    for (const Json::Value& member : relationships) {
        const Json::Value& data = member["data"];
        // A relationship to many objects holds an array of entries and a relationship to one holds
        // a single object; a null one adds no id.
        if (data.isArray()) {
            for (const Json::Value& entry : data) {
                ids.insert(entry["id"].asString());
            }
        } else if (data.isObject()) {
            ids.insert(data["id"].asString());
        }
    }
    return ids;
}

std::string readText(const std::string& path)
{
    std::string text;
    Ks::OS::readFileUtf8(path, text);
    return text;
}

// A project read from its folder and changed as a user would, ready to be saved in place.
struct ChangedProject {
    // The folders are declared before the project, so the project is destroyed first, while both
    // folders still exist.
    TempFolder folder;
    TempFolder sources;
    LumarekUniqueId rootId;
    std::unique_ptr<ProjectSimulation> project;
    // File names present before the save in place. The order test uses them to tell files that
    // were already there from files the save adds.
    std::set<std::string> storedNames;
    MorvaneTesting::FolderState before;

    ChangedProject(int objects, EStorageMode mode)
    {
        // This first object tree serves to fill the folder. The project under test is a second
        // one, read back from disk, so the save in place starts from loaded objects.
        std::unique_ptr<ProjectSimulation> made = MorvaneTesting::makeUserProject(objects, sources.path());
        rootId = made->getId();
        MessageLog log;
        // EXPECT is used throughout the constructor because the ASSERT macros of Google Test
        // return from the function and cannot be used in a constructor.
        EXPECT_EQ(MorvaneTesting::saveProject(*made, folder.path(), mode, 0, log), 0);
        TempFolder scratch;
        before = MorvaneTesting::readFolderState(folder.path(), rootId, scratch.path());
        EXPECT_EQ(before.code, 0) << before.messages;
        project = load();
        // The changes are made in memory after the folder was written and read, so the folder
        // keeps the old state until save is called.
        MorvaneTesting::changeAsAUser(*project, sources.path());
        storedNames = namesIn(folder.path());
    }
    // With a code pointer the caller receives the load's result and judges it; without one, a
    // nonzero result fails the running test. A bare call to load() is therefore a check in itself.
    std::unique_ptr<ProjectSimulation> load(int* code = nullptr) const
    {
        MessageLog log;
        int loaded = 0;
        auto read = MorvaneTesting::loadProject(folder.path(), rootId, loaded, log);
        if (code != nullptr) {
            *code = loaded;
        } else {
            // The streamed part is evaluated when the expectation fails, so the second read of the
            // folder costs nothing on success.
            EXPECT_EQ(loaded, 0) << MorvaneTesting::readFolderState(folder.path(), rootId, folder.path() + "-x").messages;
        }
        return read;
    }
    // Writes into the folder the project was loaded from and returns the code unchecked, since
    // some tests need this save to fail.
    int save(EStorageMode mode, std::uint32_t flags, MessageLog& log)
    {
        return MorvaneTesting::saveProject(*project, folder.path(), mode, flags, log);
    }
};

struct FlagsCase {
    const char* name;
    std::uint32_t flags;
};

class SaveOrder : public ::testing::TestWithParam<FlagsCase> {};

// Large enough that the writer links on several threads.
constexpr int kThreadedObjects = 1500;

TEST_P(SaveOrder, EveryFileIsLinkedAfterWhatItNamesTheRootLastAndRemovalsAfterAll)
{
    FaultsOff off;
    ChangedProject changed(kThreadedObjects, eFilePerObject);
    MessageLog log;
    // Recording starts after ChangedProject is built, so its first save and its load do not mix
    // with the operations examined below.
    Faults::watch();
    ASSERT_EQ(changed.save(eFilePerObject, GetParam().flags, log), 0);
    const std::vector<Faults::OperationRecord> operations = Faults::operations();
    Faults::reset();

    // Where each name was put in place in this save, and where the first removal came.
    std::map<std::string, std::size_t> linkedAt;
    std::size_t lastLink = 0;
    // Starts one past the last index so that std::min can take any real position. With no removal
    // it would stay there and pass the comparison below, which is why the removals are counted
    // too.
    std::size_t firstRemoval = operations.size();
    std::size_t removals = 0;
    for (std::size_t i = 0; i < operations.size(); ++i) {
        const Faults::OperationRecord& operation = operations[i];
        const std::string name = fileName(operation.path);
        // A file counts as in place when a link or a rename gives it a name without a leading dot;
        // names with a dot are temporaries. If a name is put in place twice, the later position
        // stands.
        if (operation.operation == Faults::Operation::eLink || operation.operation == Faults::Operation::eRename) {
            if (name[0] != '.') {
                linkedAt[name] = i;
                lastLink = i;
            }
        } else if (operation.operation == Faults::Operation::eRemove && name[0] != '.') {
            firstRemoval = std::min(firstRemoval, i);
            ++removals;
        }
    }
    // Without a removal the next expectation would hold for any order and prove nothing.
    ASSERT_GT(removals, 0u) << "the changes remove objects";
    // With the last link at index 12, a first removal at 13 passes and one at 11 fails, as a kill
    // between the two could leave a file naming something already gone.
    EXPECT_GT(firstRemoval, lastLink) << "a file was deleted before every file was in place";
    const std::string rootFile = changed.rootId.toString() + ".json";
    // Checked before the lookup below, because operator[] on the map would insert position 0 for
    // an absent root file.
    ASSERT_EQ(linkedAt.count(rootFile), 1u);
    EXPECT_EQ(linkedAt[rootFile], lastLink) << "the root is linked last";

    for (const auto& linked : linkedAt) {
        // The length test comes first: for a name shorter than five characters the subtraction
        // would wrap around and compare would throw.
        if (linked.first.size() < 5 || linked.first.compare(linked.first.size() - 5, 5, ".json") != 0) {
            continue;
        }
        for (const std::string& id : namedIds(readText(changed.folder.path() + "/" + linked.first))) {
            const auto named = linkedAt.find(id + ".json");
            // The order matters just for a target that this save put in place and that was not
            // stored before. A target already in the folder can be named at any time, since its
            // old file is there to be loaded. For example, a study linked at 40 may name a new
            // load linked at 31, but not one linked at 45.
            if (named != linkedAt.end() && changed.storedNames.count(id + ".json") == 0) {
                EXPECT_LT(named->second, linked.second) << linked.first << " was linked before " << id << ".json";
            }
        }
    }
    // Expects the saved folder to load with code 0.
    changed.load();
}

INSTANTIATE_TEST_SUITE_P(Flags, SaveOrder,
                         ::testing::Values(FlagsCase{"Full", 0}, FlagsCase{"Incremental", eSaveIncremental}),
                         [](const ::testing::TestParamInfo<FlagsCase>& info) { return info.param.name; });

// The studies' loads and materials, each by its name and what a change sets on it.
std::vector<std::string> contentsOf(ProjectSimulation& project)
{
    // Entries keep the order of the elements, so comparing two results also compares the order of
    // loads and materials.
    std::vector<std::string> contents;
    for (const auto& element : project.ProblemDefinitionStudies.elements) {
        // Elements of another class are passed over, so a difference in them does not show in this
        // comparison.
        auto* study = dynamic_cast<ProblemDefinitionStudySimulation*>(element.get());
        if (study == nullptr) {
            continue;
        }
        for (const auto& load : study->Loads.elements) {
            const auto* force = dynamic_cast<const ForceLoad*>(load.get());
            // std::to_string prints six decimals, so a magnitude of 250 becomes "250.000000"; a
            // load that is not a ForceLoad gives its name alone.
            contents.push_back(load->Name + (force != nullptr ? " " + std::to_string(force->Magnitude) : ""));
        }
        for (const auto& material : study->Materials.elements) {
            // The target may be null; the entry is then the name and a trailing space, which
            // differs from a material whose asset id was kept.
            const auto* physical = material->Physical.target.get();
            contents.push_back(material->Name + " " + (physical != nullptr ? physical->AssetId : std::string()));
        }
    }
    return contents;
}

struct RetryCase {
    const char* name;
    EStorageMode mode;
    std::uint32_t flags;
};

class FailedSave : public ::testing::TestWithParam<RetryCase> {};

// The last file operation of the save fails (in single-file mode: the project file's own write):
// the project on disk stays loadable, and the next save, with nothing failing, writes every change.
TEST_P(FailedSave, LeavesTheObjectsUnsavedSoTheNextSaveWritesTheWholeNewState)
{
    FaultsOff off;
    const RetryCase& retry = GetParam();
    ChangedProject changed(60, retry.mode);
    // How many operations the save makes, and how many files it leaves, on a like project.
    std::size_t filesAfterSave = 0;
    {
        // The operations are counted on a second project built in the same way, because a trial
        // save of the first would already write the changes that the failing save has to find
        // unsaved.
        ChangedProject dry(60, retry.mode);
        MessageLog log;
        Faults::watch();
        ASSERT_EQ(dry.save(retry.mode, retry.flags, log), 0);
        // Counted from one, with 0 meaning that no write was seen: writes at indices 0, 3 and 7
        // give 8. The last eWrite record is taken, so links or removals may still follow it in the
        // list.
        std::uint64_t lastWrite = 0;
        const std::vector<Faults::OperationRecord> operations = Faults::operations();
        for (std::size_t i = 0; i < operations.size(); ++i) {
            if (operations[i].operation == Faults::Operation::eWrite) {
                lastWrite = i + 1;
            }
        }
        Faults::reset();
        // A count is kept and not the names, so the two projects need not have the same ids.
        filesAfterSave = namesIn(dry.folder.path()).size();
        ASSERT_GT(lastWrite, 0u);
        // Armed for the save of the other project, after the reset has ended the recording of this
        // one. ENOSPC makes the write fail as on a full disk.
        Faults::failAt(lastWrite, ENOSPC);
    }
    MessageLog failedLog;
    EXPECT_NE(changed.save(retry.mode, retry.flags, failedLog), 0);
    // A nonzero code could have another cause; this shows that the planned fault was really met.
    EXPECT_TRUE(Faults::anyFailed());
    // Must come before the load and the second save, which have to run with no fault armed.
    Faults::reset();
    changed.load();

    MessageLog log;
    // The same objects in memory are saved again. If the failed save had marked them as saved, an
    // incremental save would skip them and the comparisons below would differ.
    ASSERT_EQ(changed.save(retry.mode, retry.flags, log), 0);
    std::unique_ptr<ProjectSimulation> reread = changed.load();
    EXPECT_EQ(reread->Name, "Bracket (revised)");
    EXPECT_EQ(contentsOf(*reread), contentsOf(*changed.project));
    // Removed objects do not show in the contents compared above when they are of other classes,
    // so the number of files tells whether their files were deleted by the second save.
    EXPECT_EQ(namesIn(changed.folder.path()).size(), filesAfterSave) << "the removals went with the failed save";
}

INSTANTIATE_TEST_SUITE_P(Modes, FailedSave,
                         ::testing::Values(RetryCase{"FilePerObjectFull", eFilePerObject, 0},
                                           RetryCase{"FilePerObjectIncremental", eFilePerObject, eSaveIncremental},
                                           RetryCase{"SingleFileFull", eSingleFile, 0},
                                           RetryCase{"SingleFileIncremental", eSingleFile, eSaveIncremental}),
                         [](const ::testing::TestParamInfo<RetryCase>& info) { return info.param.name; });

// Runs the save in a child process whose files may not grow beyond the limit; the save's code and
// its error texts, one per line, come back through a pipe.
int saveUnderFileSizeLimit(LumarekObject& root, const std::string& folder, rlim_t limit, std::string& errors)
{
    // Returns -1 when there is no pipe or no report; otherwise the writer's own code. The limit is
    // set in a child because it applies to a whole process, and a lowered hard limit cannot be
    // raised again without privilege.
    int channel[2];
    if (::pipe(channel) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write beyond the limit returns EFBIG to the writer; by default
        // the signal would end the child before it could clean up or report.
        const struct rlimit bound{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &bound);
        MessageLog log;
        // After the fork the child works on its own copy of the objects, so nothing this save does
        // to them reaches the parent; the files and the report are what the parent can see.
        Ka::Ldm::JsonProjectWriter writer(folder, eFilePerObject, 0);
        const int code = writer.save(root, &log);
        std::string report = std::to_string(code) + "\n";
        for (const LumarekMessage& message : log.errors) {
            report += message.text + "\n";
        }
        // The size limit does not apply to a pipe. The _exit that follows runs no destructors or
        // exit handlers, so the child does not tear down the test's temporary folders that it
        // holds copies of.
        const ssize_t ignored = ::write(channel[1], report.data(), report.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[4096];
    // The loop ends when every write end is closed, which is why the parent closed its own first.
    // Reading comes before waitpid, because a child with more text than the pipe holds would block
    // while the parent waited.
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The first line is the code and the rest are the messages: "5\nCannot write file a\n" returns
    // 5 and leaves "Cannot write file a\n" in errors.
    const std::size_t line = report.find('\n');
    if (line == std::string::npos) {
        return -1;
    }
    errors = report.substr(line + 1);
    return std::stoi(report.substr(0, line));
}

// Five loads added, one of which does not fit under the file-size limit: the folder still holds
// the old project, nothing that the failed save added stays behind, and the message says which
// file and why.
TEST(FailedSave, InPlaceKeepsTheOldProjectAndTakesBackTheFilesNothingNames)
{
    TempFolder folder;
    Project project;
    project.Name = "Bracket";
    auto study = std::make_shared<ProblemDefinitionStudySimulation>();
    study->Name = "Static";
    project.ProblemDefinitionStudies.elements.push_back(study);
    MessageLog firstLog;
    Ka::Ldm::JsonProjectWriter first(folder.path(), eFilePerObject, 0);
    ASSERT_EQ(first.save(project, &firstLog), 0);
    // The exact set of files after a good save, which the failed one must leave neither larger nor
    // smaller.
    const std::set<std::string> stored = namesIn(folder.path());

    std::vector<std::shared_ptr<ForceLoad>> added;
    for (int i = 0; i < 5; ++i) {
        auto load = std::make_shared<ForceLoad>();
        load->Name = "Force" + std::to_string(i);
        study->Loads.add(*load);
    }
    // The new name marks the new state of the study, so reading "Static" at the end shows that the
    // old study file is still in place.
    study->setName("Static (loaded)");
    auto* tooLarge = dynamic_cast<ForceLoad*>(study->Loads.elements[3].get());
    ASSERT_NE(tooLarge, nullptr);
    // 131072 characters against a limit of 65536 bytes: the name alone is larger than the file may
    // grow.
    tooLarge->Name.assign(128 * 1024, 'x');
    const std::string tooLargeFile = tooLarge->getId().toString() + ".json";

    std::string errors;
    EXPECT_NE(saveUnderFileSizeLimit(project, folder.path(), 64 * 1024, errors), 0);
    // The whole line is matched, path and system error text included, so a message about another
    // file or without the reason does not pass.
    const std::string expected = "Cannot write file " + joinPath(folder.path(), tooLargeFile) + ": File too large\n";
    EXPECT_NE(errors.find(expected), std::string::npos) << errors;
    EXPECT_EQ(namesIn(folder.path()), stored) << "the failed save left files nothing names";

    Project reread;
    // Read back into a fresh Project, since the one in memory still holds the five loads and the
    // new name.
    LoadContext context;
    ASSERT_EQ(Ka::Ldm::createLoadContext(folder.path(), eFilePerObject, context), 0);
    MessageLog readLog;
    ASSERT_EQ(Ka::Ldm::readObject(context, reread, project.getId(), &readLog, LoadOptions()), 0);
    ASSERT_EQ(reread.ProblemDefinitionStudies.elements.size(), 1u);
    auto* storedStudy = dynamic_cast<ProblemDefinitionStudySimulation*>(reread.ProblemDefinitionStudies.elements[0].get());
    ASSERT_NE(storedStudy, nullptr);
    EXPECT_EQ(storedStudy->Name, "Static");
    EXPECT_TRUE(storedStudy->Loads.elements.empty());
}

TEST(LeftoverTemporaries, OnlyNamesOfTheWritersOwnPatternAreSwept)
{
    // A null name stands for one that contains the project's id, which is known only at run time
    // and is filled in below.
    struct Leftover {
        const char* name;
        bool swept;
    };
    Project project;
    const std::string id = project.getId().toString();
    // Each name that must stay breaks the pattern in one way: another extension, seven characters
    // at the end, punctuation among the six, no leading dot, or a stem that is neither "project"
    // nor an id.
    const std::vector<Leftover> leftovers = {
        {".project.json.Ab12Cd", true},
        {nullptr, true}, // ".<id>.json.x9Y8z7"
        {nullptr, true}, // ".<id>.relationships.json.QwErTy"
        {".notes.txt.abcdef", false},
        {".project.json.toolong", false},
        {".project.json.ab-cd!", false},
        {"project.json.Ab12Cd", false},
        {".my notes.json.Ab12Cd", false},
        {nullptr, true}, // ".<id>.file.lmk.Ab12Cd": a data file's
    };
    // Both modes must sweep the same names, so a file-per-object save also removes a leftover of
    // project.json, and a single-file save those of object files.
    for (const EStorageMode mode : {eFilePerObject, eSingleFile}) {
        SCOPED_TRACE(mode);
        TempFolder folder;
        std::vector<std::pair<std::string, bool>> names;
        for (const Leftover& leftover : leftovers) {
            names.emplace_back(leftover.name != nullptr ? leftover.name : std::string(), leftover.swept);
        }
        // The indices 1, 2 and 8 are the positions of the null names in the table; a row inserted
        // before one of them shifts these too.
        names[1].first = "." + id + ".json.x9Y8z7";
        names[2].first = "." + id + ".relationships.json.QwErTy";
        names[8].first = "." + id + ".file.lmk.Ab12Cd";
        for (const auto& name : names) {
            folder.write(name.first, "cut off");
        }
        MessageLog log;
        Ka::Ldm::JsonProjectWriter writer(folder.path(), mode, 0);
        ASSERT_EQ(writer.save(project, &log), 0);
        for (const auto& name : names) {
            // A name marked as swept must be gone and each other must still exist, so a sweep that
            // takes too much fails as surely as one that takes too little.
            EXPECT_EQ(folder.exists(name.first), !name.second) << name.first;
        }
    }
}

// A study whose loads hold an object of a class this version lacks, named with a NUL inside.
TEST(StoredTypeNames, ANameWithANulGoesBackByteForByteInBothModes)
{
    // The length is given because a string built from the literal alone would end at the NUL,
    // after 13 characters; the NUL and the x make 15.
    const std::string typeName("VisualSurface\0x", 15);
    const std::string unknownId = "7e3d0a52-4c1b-4f00-9a00-00000000f0aa";
    TempFolder original;
    Project made;
    auto study = std::make_shared<ProblemDefinitionStudySimulation>();
    made.ProblemDefinitionStudies.elements.push_back(study);
    MessageLog madeLog;
    Ka::Ldm::JsonProjectWriter maker(original.path(), eFilePerObject, 0);
    ASSERT_EQ(maker.save(made, &madeLog), 0);
    const std::string studyFile = study->getId().toString() + ".json";
    Json::Value stored = parseJson(original.read(studyFile));
    Json::Value entry(Json::objectValue);
    entry["id"] = unknownId;
    entry["type"] = typeName;
    // The study now names the unknown object, and the object's own file is written below under the
    // same id and type. Access through a non-const Json::Value creates members that are absent, so
    // the list need not exist beforehand.
    stored["data"][0u]["relationships"]["loads"]["data"].append(entry);
    original.write(studyFile, Ka::Ldm::renderJson(stored, 0));
    Json::Value unknown(Json::objectValue);
    unknown["id"] = unknownId;
    unknown["type"] = typeName;
    unknown["attributes"]["Name"] = "Gust";
    Json::Value file(Json::objectValue);
    file["data"].append(unknown);
    original.write(unknownId + ".json", Ka::Ldm::renderJson(file, 0));

    // Read from the folder of the previous step, written in the next mode, read back.
    std::string from = original.path();
    EStorageMode fromMode = eFilePerObject;
    // Keeps every folder alive until the test ends, because each round reads from the folder that
    // the round before it wrote.
    std::vector<std::unique_ptr<TempFolder>> folders;
    // Starting from a file-per-object folder, the three rounds cross from one mode to the other
    // each time, so the name is both read and written in each mode.
    for (const EStorageMode mode : {eSingleFile, eFilePerObject, eSingleFile}) {
        SCOPED_TRACE(mode);
        Project loaded;
        LoadContext context;
        ASSERT_EQ(Ka::Ldm::createLoadContext(from, fromMode, context), 0);
        MessageLog readLog;
        ASSERT_EQ(Ka::Ldm::readObject(context, loaded, made.getId(), &readLog, LoadOptions()), 0)
            << PersistenceFixtures::messageTexts(readLog).front();
        folders.push_back(std::make_unique<TempFolder>());
        MessageLog log;
        Ka::Ldm::JsonProjectWriter writer(folders.back()->path(), mode, 0);
        ASSERT_EQ(writer.save(loaded, &log), 0);
        // In single-file mode the unknown object is inside project.json; otherwise it has a file
        // named by its id.
        const std::string text =
            folders.back()->read(mode == eSingleFile ? "project.json" : unknownId + ".json");
        EXPECT_NE(text.find("\"VisualSurface\\u0000x\""), std::string::npos) << text;
        EXPECT_EQ(text.find("\"VisualSurface\""), std::string::npos) << text;
        from = folders.back()->path();
        fromMode = mode;
    }
}

} // namespace
