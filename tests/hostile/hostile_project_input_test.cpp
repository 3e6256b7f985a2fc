// Hostile project folders: each row a folder an attacker could hand over, the code the load gives,
// a bound that only catches a hang, and that nothing beside the folder was read or written.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/TypeRegistry.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/ProjectLoading.h"
#include "platform/os/Uuid.h"

namespace HostileTests {
namespace {

using namespace LumarekDataModel;
namespace fs = std::filesystem;

constexpr auto kHangBound = std::chrono::seconds(60);
const char* const kRoot = "0b1e0c7a-5d1f-4a52-9c8e-00000000000a";
const char* const kSecret = "secret bytes of another user";

LumarekUniqueId rootId()
{
    LumarekUniqueId id = LumarekUniqueId::Undefined();
    id.assign(kRoot);
    return id;
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string repeat(const std::string& text, int count)
{
    std::string out;
    out.reserve(text.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        out += text;
    }
    return out;
}

// A scratch area: the project folder, the folder saved into, and a secret file beside them that no
// load or save may read into the project or change.
class Scratch {
public:
    Scratch() : root_(fs::temp_directory_path() / ("hostile-project-" + Ks::OS::createRandomUuid()))
    {
        fs::create_directories(project());
        fs::create_directories(saved());
        std::ofstream(secret()) << kSecret;
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path project() const { return root_ / "project"; }
    fs::path saved() const { return root_ / "saved"; }
    fs::path secret() const { return root_ / "secret.txt"; }
    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(project() / name, std::ios::binary) << bytes;
    }
    void writeObject(const std::string& id, const std::string& members) const
    {
        write(id + ".json", R"({"data": [{"id": ")" + id + R"(", )" + members + "}]}");
    }
    // The objects (id, members as writeObject takes them) as the storage mode keeps them.
    void writeObjects(EStorageMode mode, const std::vector<std::pair<std::string, std::string>>& objects) const
    {
        if (mode == eFilePerObject) {
            for (const auto& object : objects) {
                writeObject(object.first, object.second);
            }
            return;
        }
        std::string text = R"({"data": [)";
        for (std::size_t i = 0; i < objects.size(); ++i) {
            text += (i == 0 ? "" : ", ") + (R"({"id": ")" + objects[i].first + R"(", )" + objects[i].second + "}");
        }
        write("project.json", text + "]}");
    }
    // Every entry outside the project and saved folders, with its bytes.
    std::map<std::string, std::string> outside() const
    {
        std::map<std::string, std::string> entries;
        for (const fs::directory_entry& entry : fs::directory_iterator(root_)) {
            if (entry.path() != project() && entry.path() != saved()) {
                entries[entry.path().string()] = readAll(entry.path());
            }
        }
        return entries;
    }
    // True when some file of the saved folder holds the secret.
    bool secretReachedSavedFolder() const
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(saved())) {
            if (readAll(entry.path()).find(kSecret) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

private:
    fs::path root_;
};

struct Row {
    const char* name;
    std::function<void(const Scratch&)> prepare;
    EStorageMode mode;
    int expected; // the code of the load
};

std::string nodesEntry(const std::string& idJson)
{
    return R"("type": "UnstructuredMesh", "relationships": {"nodes": {"data": {"id": )" + idJson
        + R"(, "type": "MeshField"}}})";
}

std::string nested(const std::string& open, const std::string& close, int depth)
{
    return repeat(open, depth) + repeat(close, depth);
}

// A visual surface whose attributes are the named visual surfaces, in order (none: no relationships).
std::string surfaceNaming(const std::vector<std::string>& ids)
{
    std::string members = R"("type": "VisualSurface")";
    if (ids.empty()) {
        return members;
    }
    members += R"(, "relationships": {"attributes": {"data": [)";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        members += (i == 0 ? "" : ", ") + (R"({"id": ")" + ids[i] + R"(", "type": "VisualSurface"})");
    }
    return members + "]}}";
}

std::string levelId(char side, int level) { return std::string(1, side) + std::to_string(level); }

// The root names a0 and b0; both objects of each level name both of the next: 2^(levels + 1) - 2
// paths from the root, through 2 * levels + 1 stored objects.
std::function<void(const Scratch&)> lattice(int levels, EStorageMode mode)
{
    return [levels, mode](const Scratch& s) {
        std::vector<std::pair<std::string, std::string>> objects{{kRoot, surfaceNaming({"a0", "b0"})}};
        for (int level = 0; level < levels; ++level) {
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
    return [length, mode](const Scratch& s) {
        std::vector<std::pair<std::string, std::string>> objects{{kRoot, surfaceNaming({"x0", "x0"})}};
        for (int i = 0; i < length; ++i) {
            const std::string next = levelId('x', i + 1);
            objects.emplace_back(levelId('x', i), i + 1 < length ? surfaceNaming({next, next}) : surfaceNaming({}));
        }
        s.writeObjects(mode, objects);
    };
}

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
             s.write(std::string(kRoot) + ".json", R"({"data": [)" + nested("{\"a\":", "}", 100000) + "]}");
         },
         eFilePerObject, eErrorReadFailed},
        {"RelationshipsFileNestedDeeply",
         [](const Scratch& s) {
             s.writeObject(kRoot, R"("type": "UnstructuredMesh")");
             s.write(std::string(kRoot) + ".relationships.json", nested("[", "]", 100000));
         },
         eFilePerObject, eErrorReadFailed},
        {"ProjectFileNestedDeeply",
         [](const Scratch& s) { s.write("project.json", R"({"data": )" + nested("[", "]", 100000) + "}"); },
         eSingleFile, eErrorSyntax},
        {"HugeArrayOfTheWrongKind",
         [](const Scratch& s) {
             s.writeObject(kRoot, R"("type": "UnstructuredMesh", "attributes": {"Name": [)" + repeat("0,", 1000000)
                                      + "0]}");
         },
         eFilePerObject, eErrorSyntax},
        {"DuplicateKeys",
         [](const Scratch& s) {
             s.writeObject(kRoot, R"("type": "UnstructuredMesh", "attributes": {"Name": "a", "Name": "b"})");
         },
         eFilePerObject, eOk},
        {"NumbersOutOfRange",
         [](const Scratch& s) {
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
             std::ofstream(s.secret()) << R"({"data": [{"id": ")" << kRoot << R"(", "type": "MeshField", "attributes": {"Name": ")" << kSecret << R"("}}]})";
             fs::create_symlink(s.secret(), s.project() / (std::string(kRoot) + ".json"));
         },
         eFilePerObject, eErrorReadFailed},
        {"RelationshipsFileIsAFifo",
         [](const Scratch& s) {
             s.writeObject(kRoot, R"("type": "UnstructuredMesh")");
             ::mkfifo((s.project() / (std::string(kRoot) + ".relationships.json")).c_str(), 0600);
         },
         eFilePerObject, eErrorReadFailed},
        {"ProjectFileIsAFolder", [](const Scratch& s) { fs::create_directory(s.project() / "project.json"); },
         eSingleFile, eErrorReadFailed},
        {"DataFileLinksOutOfTheFolder",
         [](const Scratch& s) {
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
        {"ExternalFileLinksOutOfTheFolder",
         [](const Scratch& s) {
             s.writeObject(kRoot, R"("type": "VolumetricModel", "relationships": {"externalfiles": {"data": [{"id": "f1", "type": "files"}]}})");
             s.writeObject("f1", R"("type": "files", "attributes": {"extension": "bin"})");
             fs::create_symlink(s.secret(), s.project() / "f1.file.bin");
         },
         eFilePerObject, eOk},
    };
    return table;
}

class HostileProjectInput : public ::testing::TestWithParam<Row> {};

// Loads the root, then saves what was read into the saved folder: the code of the load.
int loadAndSave(const Scratch& scratch, const Row& row)
{
    const std::string folder = scratch.project().string();
    LoadContext context;
    const int prepared = Ka::Ldm::createLoadContext(folder, row.mode, context);
    if (prepared != eOk) {
        return prepared;
    }
    LumarekJson json;
    std::shared_ptr<LumarekUniqueObject> object;
    if (context.getObjectJson(rootId(), json) == eOk && (*json.getValue())["type"].isString()) {
        object = TypeRegistry::createObject((*json.getValue())["type"].asString());
    }
    if (!object) {
        object = std::make_shared<UnstructuredMesh>();
    }
    MessageLog log;
    const int code = Ka::Ldm::readObject(context, *object, rootId(), &log, LoadOptions());
    MessageLog saveLog;
    Ka::Ldm::JsonProjectWriter writer(scratch.saved().string(), row.mode, eSaveCheckFolder);
    writer.save(*object, &saveLog);
    return code;
}

// The peak memory of the process so far, in KiB.
long peakMemoryKiB()
{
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
    const auto before = scratch.outside();
    const long peakBefore = peakMemoryKiB();

    auto load = std::async(std::launch::async, [&] { return loadAndSave(scratch, row); });
    ASSERT_EQ(load.wait_for(kHangBound), std::future_status::ready) << "the load hangs";
    EXPECT_EQ(load.get(), row.expected);
    EXPECT_LT(peakMemoryKiB() - peakBefore, kMemoryBoundKiB) << "the load took memory far beyond the files";
    EXPECT_EQ(scratch.outside(), before) << "something beside the project folder changed";
    EXPECT_FALSE(scratch.secretReachedSavedFolder()) << "a file from outside the folder was read into the project";
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileProjectInput, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST(HostileProjectWrite, ASaveInPlaceReplacesALinkInsteadOfWritingThroughIt)
{
    Scratch scratch;
    MeshField field;
    field.setName("first");
    MessageLog log;
    ASSERT_EQ(Ka::Ldm::JsonProjectWriter(scratch.project().string(), eFilePerObject, 0).save(field, &log), eOk);
    const fs::path objectFile = scratch.project() / (field.getId().toString() + ".json");
    fs::remove(objectFile);
    fs::create_symlink(scratch.secret(), objectFile);

    field.setName("second");
    ASSERT_EQ(Ka::Ldm::JsonProjectWriter(scratch.project().string(), eFilePerObject, 0).save(field, &log), eOk);
    EXPECT_EQ(readAll(scratch.secret()), kSecret);
    EXPECT_FALSE(fs::is_symlink(objectFile));
    EXPECT_NE(readAll(objectFile).find("second"), std::string::npos);
}

TEST(HostileProjectWrite, AChainOfTwentyThousandKeptObjectsLoads)
{
    // Objects of a type this version lacks, each relating to the next: kept, not walked on the stack.
    Scratch scratch;
    const int length = 20000;
    scratch.writeObject(kRoot, R"("type": "UnstructuredMesh", "attributes": {"Name": "m"}, "relationships": {"future": {"data": {"id": "k0", "type": "Future"}}})");
    for (int i = 0; i < length; ++i) {
        const std::string next = i + 1 < length
            ? R"(, "relationships": {"future": {"data": {"id": "k)" + std::to_string(i + 1) + R"(", "type": "Future"}}})"
            : std::string();
        scratch.writeObject("k" + std::to_string(i), R"("type": "Future")" + next);
    }
    LoadContext context(scratch.project().string(), eFilePerObject);
    UnstructuredMesh mesh;
    MessageLog log;
    auto load = std::async(std::launch::async,
                           [&] { return Ka::Ldm::readObject(context, mesh, rootId(), &log, LoadOptions()); });
    ASSERT_EQ(load.wait_for(kHangBound), std::future_status::ready) << "the load hangs";
    EXPECT_EQ(load.get(), eOk);
    EXPECT_EQ(mesh.forwardObjects.size(), static_cast<std::size_t>(length));
}

} // namespace
} // namespace HostileTests
