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
#include <json/reader.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/ResultCodes.h"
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
    std::shared_ptr<LumarekUniqueObject> object = std::make_shared<UnstructuredMesh>();
    if (context.getObjectJson(rootId(), json) == eOk && (*json.getValue())["type"] == "MeshField") {
        object = std::make_shared<MeshField>();
    } else if (context.getObjectJson(rootId(), json) == eOk && (*json.getValue())["type"] == "VolumetricModel") {
        object = std::make_shared<VolumetricModel>();
    }
    MessageLog log;
    const int code = Ka::Ldm::readObject(context, *object, rootId(), &log, LoadOptions());
    MessageLog saveLog;
    Ka::Ldm::JsonProjectWriter writer(scratch.saved().string(), row.mode, eSaveCheckFolder);
    writer.save(*object, &saveLog);
    return code;
}

TEST_P(HostileProjectInput, AnswersACodeWithoutHangingOrLeavingTheFolder)
{
    const Row& row = GetParam();
    Scratch scratch;
    row.prepare(scratch);
    const auto before = scratch.outside();

    auto load = std::async(std::launch::async, [&] { return loadAndSave(scratch, row); });
    ASSERT_EQ(load.wait_for(kHangBound), std::future_status::ready) << "the load hangs";
    EXPECT_EQ(load.get(), row.expected);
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
