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

// Every second object holds the next one twice inline, as attributes of its own; the one between
// names the next through its relationships: 2^(length / 2) paths through length + 1 objects.
std::function<void(const Scratch&)> inlineDuplicateChain(int length)
{
    return [length](const Scratch& s) {
        const auto inlined = [](const std::string& id) {
            const std::string element = R"({"LumarekDerivedTemplateName": "VisualSurface", "id": ")" + id + R"("})";
            return R"("type": "VisualSurface", "attributes": {"Attributes": [)" + element + ", " + element + "]}";
        };
        s.writeObject(kRoot, inlined("x0"));
        for (int i = 0; i < length; ++i) {
            const std::string next = "x" + std::to_string(i + 1);
            s.writeObject("x" + std::to_string(i),
                          i + 1 == length ? surfaceNaming({}) : i % 2 == 0 ? surfaceNaming({next}) : inlined(next));
        }
    };
}

// A hundred owners each name one shared object, which names fifty objects of its own: as a material
// used by many studies, made once per owner.
void sharedByAHundredOwners(const Scratch& s)
{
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
        {"InlineDuplicateChainOf60", inlineDuplicateChain(60), eFilePerObject, eOk},
        {"SharedByAHundredOwners", sharedByAHundredOwners, eFilePerObject, eOk},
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

// A thread's stack as small as a host's may be: 1 MiB under a sanitizer, whose frames are larger,
// 256 KiB otherwise.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kSmallStack = 1024 * 1024;
#else
constexpr std::size_t kSmallStack = 256 * 1024;
#endif

void* runWork(void* work)
{
    (*static_cast<std::function<void()>*>(work))();
    return nullptr;
}

// Runs work on a new thread with the small stack and waits for it.
void onSmallStack(std::function<void()> work)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, kSmallStack), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, runWork, &work), 0);
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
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

    // On a thread with a stack as small as a host's may be.
    auto load = std::async(std::launch::async, [&] {
        int code = eOk;
        onSmallStack([&] { code = loadAndSave(scratch, row); });
        return code;
    });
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
    static const std::vector<Row> table = {
        {"ObjectFileLinksInsideTheFolder",
         [](const Scratch& s) {
             s.write("plain.json", R"({"data": [{"id": ")" + std::string(kRoot) + R"(", "type": "MeshField"}]})");
             fs::create_symlink("plain.json", s.project() / (std::string(kRoot) + ".json"));
         },
         eFilePerObject, eErrorReadFailed},
        {"RelationshipsFileLinksOutOfTheFolder",
         [](const Scratch& s) {
             s.writeObject(kRoot, R"("type": "UnstructuredMesh")");
             std::ofstream(s.secret()) << R"({"relationships": {"nodes": {"data": {"id": "x", "type": "MeshField"}}}, "note": ")"
                                       << kSecret << R"("})";
             fs::create_symlink(s.secret(), s.project() / (std::string(kRoot) + ".relationships.json"));
         },
         eFilePerObject, eErrorReadFailed},
        {"ProjectFileLinksOutOfTheFolder",
         [](const Scratch& s) {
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
             s.writeObject(kRoot, R"("type": "MeshField", "attributes": {"Data": "data.file.lmk"})");
             s.write("plain.bin", "bytes");
             fs::create_symlink("plain.bin", s.project() / "data.file.lmk");
         },
         eFilePerObject, eOk},
    };
    return table;
}

INSTANTIATE_TEST_SUITE_P(LinkRows, HostileProjectInput, ::testing::ValuesIn(linkRows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// A data file that was a plain file of the folder when the project was loaded, replaced by a link
// to a file elsewhere before the save: the save copies the data file, and must not copy that one.
struct DataFileSwap {
    const char* name;
    std::function<void(const Scratch&)> prepare;
    const char* dataFile;
    EStorageMode mode;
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
        Scratch scratch;
        c.prepare(scratch);
        LoadContext context;
        ASSERT_EQ(Ka::Ldm::createLoadContext(scratch.project().string(), c.mode, context), eOk) << c.name;
        std::shared_ptr<LumarekUniqueObject> object = c.make();
        MessageLog log;
        ASSERT_EQ(Ka::Ldm::readObject(context, *object, rootId(), &log, LoadOptions()), eOk) << c.name;
        ASSERT_TRUE(log.warnings.empty()) << c.name << ": the data file was taken at the load";

        const fs::path dataFile = scratch.project() / c.dataFile;
        fs::remove(dataFile);
        fs::create_symlink(scratch.secret(), dataFile);
        const auto before = scratch.outside();
        MessageLog saveLog;
        const int saved = Ka::Ldm::JsonProjectWriter(scratch.saved().string(), c.mode, eSaveCheckFolder).save(*object, &saveLog);

        EXPECT_EQ(saved, eErrorCopyFailed) << c.name;
        EXPECT_FALSE(scratch.secretReachedSavedFolder()) << c.name << ": the file the link leads to was copied";
        EXPECT_EQ(scratch.outside(), before) << c.name;
        EXPECT_EQ(fs::read_symlink(dataFile), scratch.secret()) << c.name;
    }
}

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

TEST(HostileLoadBound, ALatticeEndsWithOneClearErrorAndLeavesTheSharedObjectsOfAnOrdinaryProject)
{
    Scratch scratch;
    lattice(45, eFilePerObject)(scratch);
    LoadContext context(scratch.project().string(), eFilePerObject);
    VisualSurface root;
    MessageLog log;
    EXPECT_EQ(Ka::Ldm::readObject(context, root, rootId(), &log, LoadOptions()), eErrorLoadTooLarge);
    ASSERT_FALSE(log.errors.empty());
    EXPECT_EQ(log.errors.front().code, eErrorLoadTooLarge);
    EXPECT_NE(log.errors.front().text.find("objects named along many paths are made once per path"), std::string::npos)
        << log.errors.front().text;

    // The bound belongs to one read of a root: the next read through the same context starts afresh.
    Scratch shared;
    sharedByAHundredOwners(shared);
    LoadContext sharedContext(shared.project().string(), eFilePerObject);
    for (int round = 0; round < 3; ++round) {
        VisualSurface project;
        MessageLog sharedLog;
        ASSERT_EQ(Ka::Ldm::readObject(sharedContext, project, rootId(), &sharedLog, LoadOptions()), eOk) << round;
        ASSERT_EQ(project.Attributes.elements.size(), 100u);
        const auto& first = dynamic_cast<const VisualSurface&>(*project.Attributes.elements.front());
        const auto& last = dynamic_cast<const VisualSurface&>(*project.Attributes.elements.back());
        ASSERT_EQ(first.Attributes.elements.size(), 1u);
        ASSERT_EQ(last.Attributes.elements.size(), 1u);
        EXPECT_EQ(dynamic_cast<const VisualSurface&>(*last.Attributes.elements.front()).Attributes.elements.size(), 50u);
    }
}

// The deepest chain of related objects a load accepts: as many objects following relationships as
// the bound, and the last one.
constexpr int kDeepestAccepted = static_cast<int>(LoadContext::kMaxLoadDepth) + 1;

struct DeepChainCase {
    const char* name;
    int length; // visual surfaces, each the only attribute of the one before
    EStorageMode mode;
    int expected;
};

class DeepChainOnSmallStack : public ::testing::TestWithParam<DeepChainCase> {};

TEST_P(DeepChainOnSmallStack, LoadsOrEndsWithACode)
{
    const DeepChainCase& chain = GetParam();
    Scratch scratch;
    std::vector<std::pair<std::string, std::string>> objects{{kRoot, surfaceNaming({"c1"})}};
    for (int i = 1; i < chain.length; ++i) {
        objects.emplace_back("c" + std::to_string(i),
                             i + 1 < chain.length ? surfaceNaming({"c" + std::to_string(i + 1)}) : surfaceNaming({}));
    }
    scratch.writeObjects(chain.mode, objects);

    // Loaded, walked and freed on the small stack, as a host thread would.
    int code = eOk;
    int length = 0;
    onSmallStack([&] {
        VisualSurface root;
        LoadContext context;
        MessageLog log;
        code = Ka::Ldm::createLoadContext(scratch.project().string(), chain.mode, context);
        if (code == eOk) {
            code = Ka::Ldm::readObject(context, root, rootId(), &log, LoadOptions());
        }
        length = 1;
        for (const Attribute* link = &root; !dynamic_cast<const VisualSurface&>(*link).Attributes.elements.empty();
             ++length) {
            link = dynamic_cast<const VisualSurface&>(*link).Attributes.elements.front().get();
        }
    });
    EXPECT_EQ(code, chain.expected);
    if (chain.expected == eOk) {
        EXPECT_EQ(length, chain.length);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Chains, DeepChainOnSmallStack,
    ::testing::Values(DeepChainCase{"TwoHundred", 200, eFilePerObject, eOk},
                      DeepChainCase{"TwoHundredInOneFile", 200, eSingleFile, eOk},
                      DeepChainCase{"DeepestAccepted", kDeepestAccepted, eFilePerObject, eOk},
                      DeepChainCase{"DeepestAcceptedInOneFile", kDeepestAccepted, eSingleFile, eOk},
                      DeepChainCase{"OneTooDeep", kDeepestAccepted + 1, eFilePerObject, eErrorSyntax},
                      DeepChainCase{"OneTooDeepInOneFile", kDeepestAccepted + 1, eSingleFile, eErrorSyntax}),
    [](const ::testing::TestParamInfo<DeepChainCase>& info) { return std::string(info.param.name); });

// A chain of visual surfaces built in memory, each the only attribute of the one before.
std::shared_ptr<VisualSurface> surfaceChain(int length)
{
    std::shared_ptr<VisualSurface> chain = std::make_shared<VisualSurface>();
    for (int i = 1; i < length; ++i) {
        auto outer = std::make_shared<VisualSurface>();
        outer->Attributes.add(*chain);
        chain = outer;
    }
    return chain;
}

struct DeepSaveCase {
    const char* name;
    int length;
    EStorageMode mode;
};

class DeepChainRoundTrip : public ::testing::TestWithParam<DeepSaveCase> {};

TEST_P(DeepChainRoundTrip, WhatASaveAcceptsLoadsBackEqualOnASmallStack)
{
    const DeepSaveCase& chain = GetParam();
    Scratch scratch;
    const std::shared_ptr<VisualSurface> saved = surfaceChain(chain.length);
    VisualSurface loaded;
    int saveCode = eOk;
    int loadCode = eOk;
    onSmallStack([&] {
        MessageLog log;
        saveCode = Ka::Ldm::JsonProjectWriter(scratch.saved().string(), chain.mode, 0).save(*saved, &log);
        LoadContext context;
        loadCode = Ka::Ldm::createLoadContext(scratch.saved().string(), chain.mode, context);
        if (loadCode == eOk) {
            loadCode = Ka::Ldm::readObject(context, loaded, saved->getId(), &log, LoadOptions());
        }
    });
    ASSERT_EQ(saveCode, eOk);
    ASSERT_EQ(loadCode, eOk);
    EXPECT_TRUE(loaded.isEqual(*saved, false, true));
}

INSTANTIATE_TEST_SUITE_P(
    Chains, DeepChainRoundTrip,
    ::testing::Values(DeepSaveCase{"TwoHundredFifty", 250, eFilePerObject},
                      DeepSaveCase{"TwoHundredFiftyInOneFile", 250, eSingleFile},
                      DeepSaveCase{"AtTheBound", static_cast<int>(LoadContext::kMaxLoadDepth), eFilePerObject},
                      DeepSaveCase{"AtTheBoundInOneFile", static_cast<int>(LoadContext::kMaxLoadDepth), eSingleFile}),
    [](const ::testing::TestParamInfo<DeepSaveCase>& info) { return std::string(info.param.name); });

TEST(DeepChainSave, NestingTheLoadWouldRefuseIsRefusedBeforeAnyFile)
{
    for (const EStorageMode mode : {eFilePerObject, eSingleFile}) {
        Scratch scratch;
        const std::shared_ptr<VisualSurface> chain = surfaceChain(static_cast<int>(LoadContext::kMaxLoadDepth) + 1);
        MessageLog log;
        int code = eOk;
        onSmallStack([&] { code = Ka::Ldm::JsonProjectWriter(scratch.saved().string(), mode, 0).save(*chain, &log); });
        EXPECT_EQ(code, eErrorCannotSave);
        ASSERT_FALSE(log.errors.empty());
        EXPECT_NE(log.errors.front().text.find("nested more than"), std::string::npos) << log.errors.front().text;
        // No object was handed to the writer: no object file, and a single file holds no object.
        std::vector<std::string> written;
        for (const fs::directory_entry& entry : fs::directory_iterator(scratch.saved())) {
            const std::string name = entry.path().filename().string();
            if (!(mode == eSingleFile && name == "project.json" &&
                  readAll(entry.path()).find(chain->getId().toString()) == std::string::npos)) {
                written.push_back(name);
            }
        }
        EXPECT_EQ(written, std::vector<std::string>()) << "a refused save wrote objects, mode " << mode;
    }
}


// Numbers-only project files: each element of "data" takes a few bytes of text and about a hundred
// in the JSON library's document, so whatever the load keeps per element beside that document
// multiplies the file many times over. The bytes live on the heap and in system blocks are counted
// while the load prepares, and set against the library's own parse of the same text.
namespace memory {

struct Counter {
    std::atomic<std::size_t> live{0};
    std::atomic<std::size_t> peak{0};
    void add(std::size_t bytes)
    {
        const std::size_t now = live.fetch_add(bytes) + bytes;
        std::size_t seen = peak.load();
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    }
    void remove(std::size_t bytes) { live.fetch_sub(bytes); }
    // Runs work and answers the most bytes it held at once beyond what was held before.
    template <class Work>
    std::size_t peakOf(Work&& work)
    {
        const std::size_t before = live.load();
        peak.store(before);
        work();
        return peak.load() - before;
    }
};

Counter& counter()
{
    static Counter instance;
    return instance;
}

std::string numbersFile(const std::string& element, int count)
{
    std::string text = R"({"data": [)";
    for (int i = 0; i < count; ++i) {
        text += i == 0 ? element : "," + element;
    }
    return text + "]}";
}

struct MemoryRow {
    const char* name;
    std::string text;
};

class NumbersOnlyProjectFile : public ::testing::TestWithParam<MemoryRow> {};

TEST_P(NumbersOnlyProjectFile, TakesLittleMoreThanTheJsonLibrarysOwnDocument)
{
    const MemoryRow& row = GetParam();
    Scratch scratch;
    scratch.write("project.json", row.text);
    const std::string path = (scratch.project() / "project.json").string();

    const std::size_t theirs = counter().peakOf([&] {
        const std::string text = readAll(path);
        Json::Value document;
        std::string errors;
        const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &document, &errors)) << errors;
    });
    const std::size_t ours = counter().peakOf([&] {
        LoadContext context;
        EXPECT_EQ(Ka::Ldm::createLoadContext(scratch.project().string(), eSingleFile, context), eOk);
    });
    ASSERT_GT(theirs, row.text.size());
    // A pointer per element beside the document is fine; a table entry per element is not.
    EXPECT_LE(static_cast<double>(ours), 1.25 * static_cast<double>(theirs))
        << "ours " << ours << " bytes, the document " << theirs << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Rows, NumbersOnlyProjectFile,
                         ::testing::Values(MemoryRow{"Numbers", numbersFile("1", 50000)},
                                           MemoryRow{"NegativeReals", numbersFile("-1.5e3", 50000)},
                                           MemoryRow{"EmptyArrays", numbersFile("[]", 50000)},
                                           MemoryRow{"Nulls", numbersFile("null", 50000)}),
                         [](const ::testing::TestParamInfo<MemoryRow>& info) { return std::string(info.param.name); });

// A whole load (the context, then the root read) of one object that keeps a large part of its JSON:
// a raw-JSON member, attributes of a newer version kept for the next save. What the object keeps
// is to stand beside the context's JSON shared, not copied out of it.
std::string numbersArray(int count)
{
    std::string text = "[";
    for (int i = 0; i < count; ++i) {
        text += (i == 0 ? "" : ",") + std::to_string(i % 1000);
    }
    return text + "]";
}

std::string unknownAttributes(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += ", \"Future" + std::to_string(i) + "\": " + std::to_string(i % 1000);
    }
    return text;
}

struct KeptJsonRow {
    const char* name;
    EStorageMode mode;
    std::string members; // the root's members but its id
    int valueSize;       // the elements the root's Value holds once read
};

void PrintTo(const KeptJsonRow& row, std::ostream* out) { *out << row.name; }

class ObjectKeepingItsJson : public ::testing::TestWithParam<KeptJsonRow> {};

TEST_P(ObjectKeepingItsJson, LoadsInLittleMoreThanTheJsonLibrarysOwnDocument)
{
    const KeptJsonRow& row = GetParam();
    Scratch scratch;
    scratch.writeObjects(row.mode, {{kRoot, row.members}});
    const std::string file = row.mode == eSingleFile ? "project.json" : std::string(kRoot) + ".json";
    const std::string path = (scratch.project() / file).string();

    const std::size_t theirs = counter().peakOf([&] {
        const std::string text = readAll(path);
        Json::Value document;
        std::string errors;
        const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &document, &errors)) << errors;
    });
    int code = eErrorCannotLoad;
    Json::ArrayIndex valueSize = 0;
    const std::size_t ours = counter().peakOf([&] {
        LoadContext context;
        ASSERT_EQ(Ka::Ldm::createLoadContext(scratch.project().string(), row.mode, context), eOk);
        ApplicationDataItem item;
        MessageLog log;
        code = Ka::Ldm::readObject(context, item, rootId(), &log, LoadOptions());
        valueSize = item.Value.value().size();
    });
    EXPECT_EQ(code, eOk);
    EXPECT_EQ(valueSize, static_cast<Json::ArrayIndex>(row.valueSize));
    EXPECT_LE(static_cast<double>(ours), 1.5 * static_cast<double>(theirs))
        << "ours " << ours << " bytes, the document " << theirs << " bytes";
}

const std::string kLargeValue = R"("type": "ApplicationDataItem", "attributes": {"Name": "n", "Value": )" + numbersArray(50000) + "}";
const std::string kManyUnknown = R"("type": "ApplicationDataItem", "attributes": {"Name": "n", "Value": [1])" + unknownAttributes(50000) + "}";
const std::string kBoth =
    R"("type": "ApplicationDataItem", "attributes": {"Name": "n", "Value": )" + numbersArray(25000) + unknownAttributes(25000) + "}";

INSTANTIATE_TEST_SUITE_P(Rows, ObjectKeepingItsJson,
                         ::testing::Values(KeptJsonRow{"LargeJsonMember", eSingleFile, kLargeValue, 50000},
                                           KeptJsonRow{"LargeJsonMemberOwnFile", eFilePerObject, kLargeValue, 50000},
                                           KeptJsonRow{"ManyUnknownAttributes", eSingleFile, kManyUnknown, 1},
                                           KeptJsonRow{"ManyUnknownAttributesOwnFile", eFilePerObject, kManyUnknown, 1},
                                           KeptJsonRow{"LargeMemberAndUnknownAttributes", eSingleFile, kBoth, 25000}),
                         [](const ::testing::TestParamInfo<KeptJsonRow>& info) { return std::string(info.param.name); });

} // namespace memory
} // namespace
} // namespace HostileTests

// Every allocation of this program goes through the counter above; the load's large tables come
// from system blocks, which are counted too.
namespace {

constexpr std::size_t kHeader = alignof(std::max_align_t);

void* countedAllocate(std::size_t bytes)
{
    void* block = std::malloc(bytes + kHeader);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    *static_cast<std::size_t*>(block) = bytes;
    HostileTests::memory::counter().add(bytes);
    return static_cast<char*>(block) + kHeader;
}

void countedFree(void* pointer) noexcept
{
    if (pointer == nullptr) {
        return;
    }
    void* block = static_cast<char*>(pointer) - kHeader;
    HostileTests::memory::counter().remove(*static_cast<std::size_t*>(block));
    std::free(block);
}

} // namespace

void* operator new(std::size_t bytes) { return countedAllocate(bytes); }
void* operator new[](std::size_t bytes) { return countedAllocate(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    try {
        return countedAllocate(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept { return operator new(bytes, tag); }
void operator delete(void* pointer) noexcept { countedFree(pointer); }
void operator delete[](void* pointer) noexcept { countedFree(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { countedFree(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { countedFree(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { countedFree(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { countedFree(pointer); }

namespace Ks::OS {

void* allocateSystemBlock(std::size_t bytes)
{
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        return nullptr;
    }
    HostileTests::memory::counter().add(bytes);
    return block;
}

void freeSystemBlock(void* block, std::size_t bytes)
{
    if (block != nullptr) {
        HostileTests::memory::counter().remove(bytes);
        ::munmap(block, bytes);
    }
}

} // namespace Ks::OS
