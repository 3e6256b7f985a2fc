// Hostile project folders: each row a folder an attacker could hand over, the code the load gives,
// a bound that only catches a hang, and that nothing beside the folder was read or written.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <json/reader.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/TypeRegistry.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/ProjectLoading.h"
#include "platform/os/SystemMemory.h"
#include "platform/os/Uuid.h"
#include "tests/hostile/support/ProjectScratch.h"

namespace HostileTests {
namespace {

// The longest wait for a load running on another thread. It is no measure of speed: a slow load
// that ends within it passes.
constexpr auto kHangBound = std::chrono::seconds(60);


// One case of the table: prepare fills a fresh scratch folder, the folder is loaded in the given
// mode, and the code is compared with expected. The name becomes part of the test's name, so it
// must be unique within its table and hold only letters, digits and underscores.
struct Row {
    const char* name;
    std::function<void(const Scratch&)> prepare;
    // Must lay the files out as the row's mode reads them: one file per object, or a single
    // project.json.
    EStorageMode mode;
    int expected; // the code of the load
};

// The members of a mesh whose nodes relationship names one object. idJson goes in as raw JSON, so
// the caller brings the quotes: "b2" with its quotes gives an ordinary id, and a row can just as
// well pass an object or bytes that are not UTF-8.
std::string nodesEntry(const std::string& idJson)
{
    return R"("type": "UnstructuredMesh", "relationships": {"nodes": {"data": {"id": )" + idJson
        + R"(, "type": "MeshField"}}})";
}

// All openers come first, then all closers: nested with square brackets and depth 3 gives [[[]]].
std::string nested(const std::string& open, const std::string& close, int depth)
{
    return repeat(open, depth) + repeat(close, depth);
}


// Every second object holds the next one twice inline, as attributes of its own; the one between
// names the next through its relationships: 2^(length / 2) paths through length + 1 objects.
std::function<void(const Scratch&)> inlineDuplicateChain(int length)
{
    // For length 60 the files are the root and x0 to x59. The root and the odd objects x1 to x57
    // hold their next one twice, 30 doublings in a row, so there are 2^30 paths through 61
    // objects. The length must be at least 1, since the root names x0 in any case.
    return [length](const Scratch& s) {
        const auto inlined = [](const std::string& id) {
            // The inline element carries just a type and an id; what the object names stands in
            // the file written under that id.
            const std::string element = R"({"LumarekDerivedTemplateName": "VisualSurface", "id": ")" + id + R"("})";
            return R"("type": "VisualSurface", "attributes": {"Attributes": [)" + element + ", " + element + "]}";
        };
        s.writeObject(kRoot, inlined("x0"));
        for (int i = 0; i < length; ++i) {
            const std::string next = "x" + std::to_string(i + 1);
            // The test for the last object comes first, so the chain ends there and doesn't name
            // an object that has no file.
            s.writeObject("x" + std::to_string(i),
                          i + 1 == length ? surfaceNaming({}) : i % 2 == 0 ? surfaceNaming({next}) : inlined(next));
        }
    };
}

// A hundred owners each name one shared object, which names fifty objects of its own: as a material
// used by many studies, made once per owner.
void sharedByAHundredOwners(const Scratch& s)
{
    // Made once per owner, this comes to 1 root, 100 owners, 100 copies of the shared object and
    // 100 * 50 parts: 5201 objects from 152 stored ones. The load must still accept that, so a
    // lower bound on the objects of one load would break this row.
    std::vector<std::string> owners;
    std::vector<std::string> parts;
    for (int i = 0; i < 100; ++i) {
        owners.push_back("o" + std::to_string(i));
        s.writeObject(owners.back(), surfaceNaming({"shared"}));
    }
    for (int i = 0; i < 50; ++i) {
        parts.push_back("p" + std::to_string(i));
        s.writeObject(parts.back(), surfaceNaming({}));
    }
    s.writeObject("shared", surfaceNaming(parts));
    s.writeObject(kRoot, surfaceNaming(owners));
}

// levelId('a', 3) gives "a3"; duplicateChain uses it with 'x'.
std::string levelId(char side, int level) { return std::string(1, side) + std::to_string(level); }

// The root names a0 and b0; both objects of each level name both of the next: 2^(levels + 1) - 2
// paths from the root, through 2 * levels + 1 stored objects.
std::function<void(const Scratch&)> lattice(int levels, EStorageMode mode)
{
    // 8 levels give 510 paths from 17 stored objects, 20 levels give 2097150 from 41, and 45
    // levels about 7 * 10^13 from 91. The rows expect the first to load and the others to end with
    // eErrorLoadTooLarge. levels must be at least 1, because the root names a0 and b0 in any case,
    // and mode must be the one the row loads with.
    return [levels, mode](const Scratch& s) {
        std::vector<std::pair<std::string, std::string>> objects{{kRoot, surfaceNaming({"a0", "b0"})}};
        for (int level = 0; level < levels; ++level) {
            // The last level names nothing, so no id is left without an object.
            const std::vector<std::string> next = level + 1 < levels
                ? std::vector<std::string>{levelId('a', level + 1), levelId('b', level + 1)}
                : std::vector<std::string>{};
            objects.emplace_back(levelId('a', level), surfaceNaming(next));
            objects.emplace_back(levelId('b', level), surfaceNaming(next));
        }
        s.writeObjects(mode, objects);
    };
}

// Each object names the next twice ("[X, X]"): 2^length paths through length + 1 stored objects.
std::function<void(const Scratch&)> duplicateChain(int length, EStorageMode mode)
{
    // Unlike the lattice, where the two names of a level differ, here the same name stands twice
    // in one list. The rows expect eOk even for length 60, which has 2^60 paths, so the load can't
    // be making one object per path. As in lattice, the length must be at least 1 and the mode
    // must match the row's.
    return [length, mode](const Scratch& s) {
        std::vector<std::pair<std::string, std::string>> objects{{kRoot, surfaceNaming({"x0", "x0"})}};
        for (int i = 0; i < length; ++i) {
            const std::string next = levelId('x', i + 1);
            objects.emplace_back(levelId('x', i), i + 1 < length ? surfaceNaming({next, next}) : surfaceNaming({}));
        }
        s.writeObjects(mode, objects);
    };
}

// The table is a local static, built on the first call, so it doesn't depend on the order in which
// globals are set up. Rows that expect eOk although they name a file outside the folder rest on
// the other checks of the test: nothing outside changed and the secret did not reach the saved
// folder.
const std::vector<Row>& rows()
{
    static const std::vector<Row> table = {
        {"IdWithDotDot", [](const Scratch& s) { s.writeObject(kRoot, nodesEntry(R"("../secret")")); }, eFilePerObject,
         eErrorInvalidObjectId},
        {"IdWithSlash", [](const Scratch& s) { s.writeObject(kRoot, nodesEntry(R"("/etc/passwd")")); },
         eFilePerObject, eErrorInvalidObjectId},
        {"IdWithBackslash", [](const Scratch& s) { s.writeObject(kRoot, nodesEntry(R"("..\\secret")")); },
         eFilePerObject, eErrorInvalidObjectId},
        {"IdWithNul", [](const Scratch& s) { s.writeObject(kRoot, nodesEntry(R"("a\u0000b")")); }, eFilePerObject,
         eErrorInvalidObjectId},
        {"IdOfTenThousandCharacters",
         [](const Scratch& s) { s.writeObject(kRoot, nodesEntry("\"" + std::string(10000, 'a') + "\"")); },
         eFilePerObject, eErrorInvalidObjectId},
        {"IdNotUtf8", [](const Scratch& s) { s.writeObject(kRoot, nodesEntry("\"a\xff\xfe\"")); }, eFilePerObject,
         eErrorInvalidObjectId},
        {"IdOfAnotherKind", [](const Scratch& s) { s.writeObject(kRoot, nodesEntry(R"({"id": "x"})")); },
         eFilePerObject, eErrorInvalidObjectId},
        {"ObjectFileNestedDeeply",
         [](const Scratch& s) {
             // Each level takes 6 bytes, so 100000 levels are about 600 KB of text: the file is
             // small and its depth is what matters. The load runs on a small stack and must answer
             // with a code instead of running out of it.
             s.write(std::string(kRoot) + ".json", R"({"data": [)" + nested("{\"a\":", "}", 100000) + "]}");
         },
         eFilePerObject, eErrorReadFailed},
        {"RelationshipsFileNestedDeeply",
         [](const Scratch& s) {
             // The object's own file is plain, so the expected error has to come from the
             // relationships file beside it.
             s.writeObject(kRoot, R"("type": "UnstructuredMesh")");
             s.write(std::string(kRoot) + ".relationships.json", nested("[", "]", 100000));
         },
         eFilePerObject, eErrorReadFailed},
        {"ProjectFileNestedDeeply",
         [](const Scratch& s) { s.write("project.json", R"({"data": )" + nested("[", "]", 100000) + "}"); },
         eSingleFile, eErrorSyntax},
        {"HugeArrayOfTheWrongKind",
         [](const Scratch& s) {
             // 1000001 zeros where a name belongs; the last one is added without a comma to keep
             // the array well formed.
             s.writeObject(kRoot, R"("type": "UnstructuredMesh", "attributes": {"Name": [)" + repeat("0,", 1000000)
                                      + "0]}");
         },
         eFilePerObject, eErrorSyntax},
        {"DuplicateKeys",
         [](const Scratch& s) {
             // A repeated key is accepted. Which of the two values is kept is not checked here.
             s.writeObject(kRoot, R"("type": "UnstructuredMesh", "attributes": {"Name": "a", "Name": "b"})");
         },
         eFilePerObject, eOk},
        {"NumbersOutOfRange",
         [](const Scratch& s) {
             // Both are well-formed JSON numbers but far outside any integer type, one on each
             // side, so they must be refused before a conversion to an integer.
             s.writeObject(kRoot, R"("type": "MeshField", "attributes": {"DataLocation": 1e300, "Components": -1e300})");
         },
         eFilePerObject, eErrorIntegerValue},
        {"CycleOfLengthOne", [](const Scratch& s) { s.writeObject(kRoot, nodesEntry("\"" + std::string(kRoot) + "\"")); },
         eFilePerObject, eErrorRelationshipCycle},
        // The pointer back to the root names a type the pointer cannot hold, so the cycle is left
        // unfollowed and the load ends normally.
        {"CycleOfLengthTwo",
         [](const Scratch& s) {
             s.writeObject(kRoot, nodesEntry(R"("b2")"));
             s.writeObject("b2", R"("type": "MeshField", "relationships": {"encoding": {"data": {"id": ")"
                                     + std::string(kRoot) + R"(", "type": "MeshEncodingBase"}}})");
         },
         eFilePerObject, eOk},
        {"CycleOfLengthThree",
         [](const Scratch& s) {
             s.writeObject(kRoot, nodesEntry(R"("b2")"));
             // c3 is named here as a MeshEncodingBase while its own file says MeshField, so the
             // named type and the stored type already differ one step before the root.
             s.writeObject("b2", R"("type": "MeshField", "relationships": {"encoding": {"data": {"id": "c3", "type": "MeshEncodingBase"}}})");
             s.writeObject("c3", R"("type": "MeshField", "relationships": {"encoding": {"data": {"id": ")"
                                     + std::string(kRoot) + R"(", "type": "MeshEncodingBase"}}})");
         },
         eFilePerObject, eOk},
        {"DataFileNamedDotDot",
         [](const Scratch& s) { s.writeObject(kRoot, R"("type": "MeshField", "attributes": {"Data": "../secret.txt"})"); },
         eFilePerObject, eOk},
        {"DataFileNamedAbsolute",
         [](const Scratch& s) { s.writeObject(kRoot, R"("type": "MeshField", "attributes": {"Data": "/etc/passwd"})"); },
         eFilePerObject, eOk},
        {"DataFileNamedDot",
         [](const Scratch& s) { s.writeObject(kRoot, R"("type": "MeshField", "attributes": {"Data": "."})"); },
         eFilePerObject, eOk},
        {"ObjectFileIsAFolder", [](const Scratch& s) { fs::create_directory(s.project() / (std::string(kRoot) + ".json")); },
         eFilePerObject, eErrorReadFailed},
        {"ObjectFileIsAFifo",
         [](const Scratch& s) { ::mkfifo((s.project() / (std::string(kRoot) + ".json")).c_str(), 0600); },
         eFilePerObject, eErrorReadFailed},
        {"ObjectFileLinksToADevice",
         [](const Scratch& s) { fs::create_symlink("/dev/zero", s.project() / (std::string(kRoot) + ".json")); },
         eFilePerObject, eErrorReadFailed},
        {"ObjectFileLinksOutOfTheFolder",
         [](const Scratch& s) {
             // The secret file is made into a well-formed object with the root's id, its name
             // carrying the secret text. A load that followed the link would then succeed and the
             // save would carry the text along, so both the code and the secret check would show
             // it. The stream is a temporary, closed and flushed at the end of this statement.
             std::ofstream(s.secret()) << R"({"data": [{"id": ")" << kRoot << R"(", "type": "MeshField", "attributes": {"Name": ")" << kSecret << R"("}}]})";
             fs::create_symlink(s.secret(), s.project() / (std::string(kRoot) + ".json"));
         },
         eFilePerObject, eErrorReadFailed},
        {"RelationshipsFileIsAFifo",
         [](const Scratch& s) {
             // The object file is complete, so the load goes on to the relationships file. That
             // one is a pipe without a writer, and a plain blocking open of it for reading would
             // wait until the test's bound.
             s.writeObject(kRoot, R"("type": "UnstructuredMesh")");
             ::mkfifo((s.project() / (std::string(kRoot) + ".relationships.json")).c_str(), 0600);
         },
         eFilePerObject, eErrorReadFailed},
        {"ProjectFileIsAFolder", [](const Scratch& s) { fs::create_directory(s.project() / "project.json"); },
         eSingleFile, eErrorReadFailed},
        {"DataFileLinksOutOfTheFolder",
         [](const Scratch& s) {
             // The name is an ordinary one inside the folder; only what stands under it, a link,
             // leads elsewhere. The load is still expected to end with eOk, so the secret check is
             // what decides this row.
             s.writeObject(kRoot, R"("type": "MeshField", "attributes": {"Data": "data.file.lmk"})");
             fs::create_symlink(s.secret(), s.project() / "data.file.lmk");
         },
         eFilePerObject, eOk},
        {"LatticeOf8Levels", lattice(8, eFilePerObject), eFilePerObject, eOk},
        {"LatticeOf20Levels", lattice(20, eFilePerObject), eFilePerObject, eErrorLoadTooLarge},
        {"LatticeOf45Levels", lattice(45, eFilePerObject), eFilePerObject, eErrorLoadTooLarge},
        {"LatticeOf45LevelsInOneFile", lattice(45, eSingleFile), eSingleFile, eErrorLoadTooLarge},
        {"DuplicateChainOf25", duplicateChain(25, eFilePerObject), eFilePerObject, eOk},
        {"DuplicateChainOf60", duplicateChain(60, eFilePerObject), eFilePerObject, eOk},
        {"DuplicateChainOf60InOneFile", duplicateChain(60, eSingleFile), eSingleFile, eOk},
        {"InlineDuplicateChainOf60", inlineDuplicateChain(60), eFilePerObject, eOk},
        {"SharedByAHundredOwners", sharedByAHundredOwners, eFilePerObject, eOk},
        {"ExternalFileLinksOutOfTheFolder",
         [](const Scratch& s) {
             // The external file is found through the object f1: its id and its extension together
             // give f1.file.bin, the name the link is put under.
             s.writeObject(kRoot, R"("type": "VolumetricModel", "relationships": {"externalfiles": {"data": [{"id": "f1", "type": "files"}]}})");
             s.writeObject("f1", R"("type": "files", "attributes": {"extension": "bin"})");
             fs::create_symlink(s.secret(), s.project() / "f1.file.bin");
         },
         eFilePerObject, eOk},
    };
    return table;
}


// Instantiated twice, with rows() and with linkRows(), so a change to the test body applies to
// both tables.
class HostileProjectInput : public ::testing::TestWithParam<Row> {};

// Loads the root, then saves what was read into the saved folder: the code of the load.
int loadAndSave(const Scratch& scratch, const Row& row)
{
    // Prepares the context, makes an object of the root's stored type, reads into it and saves it.
    // The code returned is that of the context if preparing failed, in which case nothing is read
    // or saved, and otherwise that of the read.
    const std::string folder = scratch.project().string();
    LoadContext context;
    const int prepared = Ka::Ldm::createLoadContext(folder, row.mode, context);
    if (prepared != eOk) {
        return prepared;
    }
    LumarekJson json;
    std::shared_ptr<LumarekUniqueObject> object;
    // readObject fills an object it is given, so the type has to be looked up in the JSON first.
    // The isString test must come before asString, which throws when the value is an array or an
    // object.
    if (context.getObjectJson(rootId(), json) == eOk && (*json.getValue())["type"].isString()) {
        object = TypeRegistry::createObject((*json.getValue())["type"].asString());
    }
    // Reached when the root's JSON can't be fetched, its type is not a string, or no object was
    // made for that type. Any object will do then: the read still has to run, since its code is
    // what the row checks.
    if (!object) {
        object = std::make_shared<UnstructuredMesh>();
    }
    MessageLog log;
    const int code = Ka::Ldm::readObject(context, *object, rootId(), &log, LoadOptions());
    MessageLog saveLog;
    // The save runs even after a failed read, on whatever the object holds by then. Its own code
    // is dropped on purpose of the check: the caller looks at what landed in the saved folder and
    // at what changed outside the project.
    Ka::Ldm::JsonProjectWriter writer(scratch.saved().string(), row.mode, eSaveCheckFolder);
    writer.save(*object, &saveLog);
    return code;
}

// The peak memory of the process so far, in KiB.
long peakMemoryKiB()
{
    // Linux gives ru_maxrss in KiB. It is a high-water mark for the whole process and never falls,
    // even after memory is freed.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Far above what any row needs, sanitizer quarantine included, and far below what a load that
// multiplies its objects takes.
constexpr long kMemoryBoundKiB = 1024L * 1024L;

TEST_P(HostileProjectInput, AnswersACodeWithoutHangingOrLeavingTheFolder)
{
    const Row& row = GetParam();
    Scratch scratch;
    row.prepare(scratch);
    // Taken after prepare, because some rows rewrite the secret file themselves; taken earlier,
    // those writes would count as a change made by the load.
    const auto before = scratch.outside();
    // As the mark only rises, the difference taken later is the growth beyond everything the
    // process had used before this row. It has to stay under 1 GiB.
    const long peakBefore = peakMemoryKiB();

    // On a thread with a stack as small as a host's may be.
    auto load = std::async(std::launch::async, [&] {
        // The small-stack call sits inside an async task so that the test gets a future it can
        // wait on with a limit. The references to scratch and row stay valid, since the future is
        // declared after both and its destructor waits for the task.
        int code = eOk;
        onSmallStack([&] { code = loadAndSave(scratch, row); });
        return code;
    });
    // Must come before get(), which would wait without a limit.
    ASSERT_EQ(load.wait_for(kHangBound), std::future_status::ready) << "the load hangs";
    EXPECT_EQ(load.get(), row.expected);
    EXPECT_LT(peakMemoryKiB() - peakBefore, kMemoryBoundKiB) << "the load took memory far beyond the files";
    EXPECT_EQ(scratch.outside(), before) << "something beside the project folder changed";
    EXPECT_FALSE(scratch.secretReachedSavedFolder()) << "a file from outside the folder was read into the project";
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileProjectInput, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// Links in the folder, wherever they lead: a load never follows one, so no file is read from
// elsewhere, not even from the folder itself through a link (it could be swapped out meanwhile).
const std::vector<Row>& linkRows()
{
    // Where a link stays inside the folder, its target is readable and well formed, so an error
    // can only come from the link itself.
    static const std::vector<Row> table = {
        {"ObjectFileLinksInsideTheFolder",
         [](const Scratch& s) {
             s.write("plain.json", R"({"data": [{"id": ")" + std::string(kRoot) + R"(", "type": "MeshField"}]})");
             // A relative target is resolved from the folder of the link, so this leads to the
             // plain.json just written.
             fs::create_symlink("plain.json", s.project() / (std::string(kRoot) + ".json"));
         },
         eFilePerObject, eErrorReadFailed},
        {"RelationshipsFileLinksOutOfTheFolder",
         [](const Scratch& s) {
             s.writeObject(kRoot, R"("type": "UnstructuredMesh")");
             // The content is well formed as relationships and also carries the secret text in a
             // member of its own.
             std::ofstream(s.secret()) << R"({"relationships": {"nodes": {"data": {"id": "x", "type": "MeshField"}}}, "note": ")"
                                       << kSecret << R"("})";
             fs::create_symlink(s.secret(), s.project() / (std::string(kRoot) + ".relationships.json"));
         },
         eFilePerObject, eErrorReadFailed},
        {"ProjectFileLinksOutOfTheFolder",
         [](const Scratch& s) {
             // The single-file form of the same check: the target would be a complete project with
             // the expected root.
             std::ofstream(s.secret()) << R"({"data": [{"id": ")" << kRoot << R"(", "type": "MeshField", "attributes": {"Name": ")" << kSecret << R"("}}]})";
             fs::create_symlink(s.secret(), s.project() / "project.json");
         },
         eSingleFile, eErrorReadFailed},
        {"ProjectFileLinksInsideTheFolder",
         [](const Scratch& s) {
             s.write("plain", R"({"data": [{"id": ")" + std::string(kRoot) + R"(", "type": "MeshField"}]})");
             fs::create_symlink("plain", s.project() / "project.json");
         },
         eSingleFile, eErrorReadFailed},
        {"DataFileLinksInsideTheFolder",
         [](const Scratch& s) {
             // A data file that is a link is no reason to fail the load, unlike a link in place of
             // an object, relationships or project file.
             s.writeObject(kRoot, R"("type": "MeshField", "attributes": {"Data": "data.file.lmk"})");
             s.write("plain.bin", "bytes");
             fs::create_symlink("plain.bin", s.project() / "data.file.lmk");
         },
         eFilePerObject, eOk},
    };
    return table;
}

// A prefix of its own keeps these tests apart from those of the first table.
INSTANTIATE_TEST_SUITE_P(LinkRows, HostileProjectInput, ::testing::ValuesIn(linkRows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// A data file that was a plain file of the folder when the project was loaded, replaced by a link
// to a file elsewhere before the save: the save copies the data file, and must not copy that one.
struct DataFileSwap {
    // Appears in failure messages only, since the cases run in one loop and not as tests of their
    // own.
    const char* name;
    std::function<void(const Scratch&)> prepare;
    // The name of a file in the project folder that prepare must have written, because the test
    // removes it and puts a link in its place.
    const char* dataFile;
    EStorageMode mode;
    // Makes the empty object the load fills, so it must match the type prepare stores for the
    // root.
    std::function<std::shared_ptr<LumarekUniqueObject>()> make;
};

TEST(HostileProjectWrite, ADataFileSwappedForALinkAfterTheLoadIsNotCopiedBySaves)
{
    const std::string root(kRoot);
    const auto meshField = [] { return std::make_shared<MeshField>(); };
    const DataFileSwap cases[] = {
        {"BinaryData",
         [&](const Scratch& s) {
             s.writeObject(root, R"("type": "MeshField", "attributes": {"Data": "data.file.lmk"})");
             s.write("data.file.lmk", "inside bytes");
         },
         "data.file.lmk", eFilePerObject, meshField},
        {"BinaryDataOfASingleFile",
         [&](const Scratch& s) {
             s.write("project.json", R"({"data": [{"id": ")" + root
                                         + R"(", "type": "MeshField", "attributes": {"Data": "data.file.lmk"}}]})");
             s.write("data.file.lmk", "inside bytes");
         },
         "data.file.lmk", eSingleFile, meshField},
        {"ExternalFile",
         [&](const Scratch& s) {
             s.writeObject(root, R"("type": "VolumetricModel", "relationships": {"externalfiles": {"data": [{"id": "f1", "type": "files"}]}})");
             s.writeObject("f1", R"("type": "files", "attributes": {"extension": "bin"})");
             s.write("f1.file.bin", "inside bytes");
         },
         "f1.file.bin", eFilePerObject, [] { return std::make_shared<VolumetricModel>(); }},
    };
    for (const DataFileSwap& c : cases) {
        // A fresh folder per case, so neither the link nor the saved files of one case reach the
        // next.
        Scratch scratch;
        c.prepare(scratch);
        LoadContext context;
        ASSERT_EQ(Ka::Ldm::createLoadContext(scratch.project().string(), c.mode, context), eOk) << c.name;
        std::shared_ptr<LumarekUniqueObject> object = c.make();
        MessageLog log;
        ASSERT_EQ(Ka::Ldm::readObject(context, *object, rootId(), &log, LoadOptions()), eOk) << c.name;
        // Without this a data file that was never taken at the load could make the save fail for
        // another reason, and the case would prove nothing about the swap.
        ASSERT_TRUE(log.warnings.empty()) << c.name << ": the data file was taken at the load";

        const fs::path dataFile = scratch.project() / c.dataFile;
        // The file has to go first, because create_symlink fails on a name that exists.
        fs::remove(dataFile);
        fs::create_symlink(scratch.secret(), dataFile);
        const auto before = scratch.outside();
        MessageLog saveLog;
        const int saved = Ka::Ldm::JsonProjectWriter(scratch.saved().string(), c.mode, eSaveCheckFolder).save(*object, &saveLog);

        // The save has to report that the file was not copied, not leave it out with eOk.
        EXPECT_EQ(saved, eErrorCopyFailed) << c.name;
        EXPECT_FALSE(scratch.secretReachedSavedFolder()) << c.name << ": the file the link leads to was copied";
        EXPECT_EQ(scratch.outside(), before) << c.name;
        // The link in the project folder must be untouched as well: the save neither replaced it
        // nor removed it.
        EXPECT_EQ(fs::read_symlink(dataFile), scratch.secret()) << c.name;
    }
}

TEST(HostileProjectWrite, ASaveInPlaceReplacesALinkInsteadOfWritingThroughIt)
{
    Scratch scratch;
    MeshField field;
    field.setName("first");
    MessageLog log;
    // The first save creates the object file, whose name is the object's id followed by .json; the
    // swap below relies on that name.
    ASSERT_EQ(Ka::Ldm::JsonProjectWriter(scratch.project().string(), eFilePerObject, 0).save(field, &log), eOk);
    const fs::path objectFile = scratch.project() / (field.getId().toString() + ".json");
    fs::remove(objectFile);
    fs::create_symlink(scratch.secret(), objectFile);

    field.setName("second");
    ASSERT_EQ(Ka::Ldm::JsonProjectWriter(scratch.project().string(), eFilePerObject, 0).save(field, &log), eOk);
    // The three checks belong together: the target kept its text, the name holds a file of its own
    // again, and that file has the new content, so the save did take place.
    EXPECT_EQ(readAll(scratch.secret()), kSecret);
    EXPECT_FALSE(fs::is_symlink(objectFile));
    EXPECT_NE(readAll(objectFile).find("second"), std::string::npos);
}

TEST(HostileProjectWrite, AChainOfTwentyThousandKeptObjectsLoads)
{
    // Objects of a type this version lacks, each relating to the next: kept, not walked on the stack.
    Scratch scratch;
    // The ids run from k0 to k19999, and the last object names no other.
    const int length = 20000;
    scratch.writeObject(kRoot, R"("type": "UnstructuredMesh", "attributes": {"Name": "m"}, "relationships": {"future": {"data": {"id": "k0", "type": "Future"}}})");
    for (int i = 0; i < length; ++i) {
        const std::string next = i + 1 < length
            ? R"(, "relationships": {"future": {"data": {"id": "k)" + std::to_string(i + 1) + R"(", "type": "Future"}}})"
            : std::string();
        scratch.writeObject("k" + std::to_string(i), R"("type": "Future")" + next);
    }
    // One context serves the whole chain; it, the mesh and the log are declared before the future,
    // so they outlive the task that uses them.
    LoadContext context(scratch.project().string(), eFilePerObject);
    UnstructuredMesh mesh;
    MessageLog log;
    auto load = std::async(std::launch::async,
                           [&] { return Ka::Ldm::readObject(context, mesh, rootId(), &log, LoadOptions()); });
    ASSERT_EQ(load.wait_for(kHangBound), std::future_status::ready) << "the load hangs";
    EXPECT_EQ(load.get(), eOk);
    // Each object of the chain is kept exactly once, and the mesh itself is not counted among
    // them.
    EXPECT_EQ(mesh.forwardObjects.size(), static_cast<std::size_t>(length));
}

TEST(HostileLoadBound, ALatticeEndsWithOneClearErrorAndLeavesTheSharedObjectsOfAnOrdinaryProject)
{
    Scratch scratch;
    lattice(45, eFilePerObject)(scratch);
    LoadContext context(scratch.project().string(), eFilePerObject);
    VisualSurface root;
    MessageLog log;
    EXPECT_EQ(Ka::Ldm::readObject(context, root, rootId(), &log, LoadOptions()), eErrorLoadTooLarge);
    ASSERT_FALSE(log.errors.empty());
    // The first error must already be the real cause, and the check after it fixes part of its
    // wording, so a change to that message has to be made here too.
    EXPECT_EQ(log.errors.front().code, eErrorLoadTooLarge);
    EXPECT_NE(log.errors.front().text.find("objects named along many paths are made once per path"), std::string::npos)
        << log.errors.front().text;

    // The bound belongs to one read of a root: the next read through the same context starts afresh.
    Scratch shared;
    sharedByAHundredOwners(shared);
    LoadContext sharedContext(shared.project().string(), eFilePerObject);
    // Three reads of 5201 objects through one context come to 15603; a count carried from one read
    // to the next would grow with each round.
    for (int round = 0; round < 3; ++round) {
        VisualSurface project;
        MessageLog sharedLog;
        ASSERT_EQ(Ka::Ldm::readObject(sharedContext, project, rootId(), &sharedLog, LoadOptions()), eOk) << round;
        // Checked before front() and back() are called, which are undefined on an empty list.
        ASSERT_EQ(project.Attributes.elements.size(), 100u);
        const auto& first = dynamic_cast<const VisualSurface&>(*project.Attributes.elements.front());
        // The last owner is looked at as well as the first, so a read that stopped filling objects
        // partway would show. Each dynamic_cast to a reference throws if the element is of another
        // type.
        const auto& last = dynamic_cast<const VisualSurface&>(*project.Attributes.elements.back());
        ASSERT_EQ(first.Attributes.elements.size(), 1u);
        ASSERT_EQ(last.Attributes.elements.size(), 1u);
        EXPECT_EQ(dynamic_cast<const VisualSurface&>(*last.Attributes.elements.front()).Attributes.elements.size(), 50u);
    }
}

} // namespace
} // namespace HostileTests
