// The memory of a load set against the JSON library's own document of the same text.

#include <atomic>
#include <new>
#include <sys/mman.h>

#include <json/reader.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/ResultCodes.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/ProjectLoading.h"
#include "tests/hostile/support/ProjectScratch.h"
#include "platform/os/SystemMemory.h"

namespace HostileTests {
namespace {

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

// The most bytes the JSON library's own parse of the file holds at once.
std::size_t documentPeak(const std::string& path)
{
    return counter().peakOf([&] {
        const std::string text = readAll(path);
        Json::Value document;
        std::string errors;
        const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &document, &errors)) << errors;
    });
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

    const std::size_t theirs = documentPeak(path);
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

    const std::size_t theirs = documentPeak(path);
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
