#pragma once

// Single-file projects with a large relationship, and what loading them gives, for the tests of
// reading a relationship's entries on several threads.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/LoadLending.h"
#include "datamodel/core/LoadOptions.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/ResultCodes.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/ProjectLoading.h"
#include "tests/core/TempFolder.h"

namespace AtOnceProjects {

using namespace LumarekDataModel;

inline const char* const kRoot = "root";
inline const char* const kLarge = "large";
constexpr int kEntries = 6000;

using Objects = std::vector<std::pair<std::string, std::string>>;

inline std::string naming(const std::vector<std::string>& ids, const std::string& type = "VisualSurface")
{
    std::string members = R"("type": "VisualSurface")";
    if (ids.empty()) {
        return members;
    }
    members += R"(, "relationships": {"attributes": {"data": [)";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        members += (i == 0 ? "" : ", ") + (R"({"id": ")" + ids[i] + R"(", "type": ")" + type + R"("})");
    }
    return members + "]}}";
}

inline std::string vent(int i, bool extra)
{
    std::string attributes = R"("PassRatio": )" + std::to_string(i) + ".5";
    if (extra) {
        attributes += R"(, "Extra": [)" + std::to_string(i) + ", " + std::to_string(i + 1) + "]";
    }
    return R"("type": "Vent", "attributes": {)" + attributes + "}";
}

inline std::string entryId(int i) { return "c" + std::to_string(i); }

// The root names a surface of kEntries objects, then a surface that many of them name as well.
// Among the entries: vents with a kept member of their own, surfaces naming two vents of their
// own, and surfaces naming the shared surface, which keeps an unknown member.
inline Objects mixedProject()
{
    Objects objects;
    std::vector<std::string> entries;
    for (int i = 0; i < kEntries; ++i) {
        entries.push_back(entryId(i));
        const std::string a = "l" + std::to_string(i) + "a";
        const std::string b = "l" + std::to_string(i) + "b";
        switch (i % 3) {
        case 0: objects.emplace_back(entries.back(), vent(i, true)); break;
        case 1:
            objects.emplace_back(entries.back(), naming({a, b}, "Vent"));
            objects.emplace_back(a, vent(i, false));
            objects.emplace_back(b, vent(i + 1, true));
            break;
        default: objects.emplace_back(entries.back(), naming({"shared"})); break;
        }
    }
    objects.emplace_back("shared", R"("type": "VisualSurface", "attributes": {"Kept": {"by": "all"}})");
    objects.emplace_back(kLarge, naming(entries));
    objects.emplace_back(kRoot, naming({kLarge, "shared"}));
    return objects;
}

// The root names a surface of the given number of vents, each with a kept member.
inline Objects ventsProject(int entries)
{
    Objects objects;
    std::vector<std::string> ids;
    for (int i = 0; i < entries; ++i) {
        ids.push_back(entryId(i));
        objects.emplace_back(ids.back(), vent(i, true));
    }
    objects.emplace_back(kLarge, naming(ids, "Vent"));
    objects.emplace_back(kRoot, naming({kLarge}));
    return objects;
}

// The root names the given number of large surfaces, each of entries objects: vents with a kept
// member, and surfaces naming the surface all share, which keeps an unknown member.
inline Objects manyLargeProject(int larges, int entries)
{
    Objects objects;
    std::vector<std::string> largeIds;
    for (int l = 0; l < larges; ++l) {
        std::vector<std::string> ids;
        for (int i = 0; i < entries; ++i) {
            ids.push_back(entryId(l * entries + i));
            objects.emplace_back(ids.back(), i % 2 == 0 ? vent(i, true) : naming({"shared"}));
        }
        largeIds.push_back(std::string(kLarge) + std::to_string(l));
        objects.emplace_back(largeIds.back(), naming(ids));
    }
    objects.emplace_back("shared", R"("type": "VisualSurface", "attributes": {"Kept": {"by": "all"}})");
    objects.emplace_back(kRoot, naming(largeIds));
    return objects;
}

inline std::string projectText(const Objects& objects)
{
    std::string text = R"({"data": [)";
    for (std::size_t i = 0; i < objects.size(); ++i) {
        text += (i == 0 ? "" : ", ") + (R"({"id": ")" + objects[i].first + R"(", )" + objects[i].second + "}");
    }
    return text + "]}";
}

inline std::string& membersOf(Objects& objects, const std::string& id)
{
    for (auto& object : objects) {
        if (object.first == id) {
            return object.second;
        }
    }
    ADD_FAILURE() << "no object " << id;
    return objects.front().second;
}

struct Outcome {
    int code = eOk;
    std::vector<LumarekMessage> messages;
    std::string saved;
    bool keptAtOnce = false;
    // How many of the objects read for "shared" still hold its unknown member once the load's
    // context is gone.
    int sharedKept = 0;
};

inline bool keepsItsMember(const LumarekObject& object)
{
    const auto* surface = dynamic_cast<const VisualSurface*>(&object);
    return surface != nullptr && surface->getId().toString() == "shared" &&
           object.forwardData.value()["attributes"]["Kept"]["by"].asString() == "all";
}

inline int sharedKeptBelow(const VisualSurface& surface)
{
    int kept = 0;
    for (const auto& element : surface.Attributes.elements) {
        kept += keepsItsMember(*element) ? 1 : 0;
        if (const auto* below = dynamic_cast<const VisualSurface*>(element.get())) {
            kept += sharedKeptBelow(*below);
        }
    }
    return kept;
}

inline LumarekUniqueId rootId()
{
    LumarekUniqueId id = LumarekUniqueId::Undefined();
    id.assign(kRoot);
    return id;
}

// Loads the project; a log with a listener has the entries read one by one. The project is saved
// again once the load's context is gone.
inline Outcome load(const std::string& text, bool oneByOne)
{
    TempFolder folder;
    folder.write(Ka::Ldm::kProjectFileName, text);
    Outcome outcome;
    VisualSurface root;
    MessageLog log;
    if (oneByOne) {
        log.listener = [](const LumarekMessage&) {};
    }
    const std::size_t keptBefore = ReadsAtOnce::keptSoFar();
    {
        LoadContext context;
        EXPECT_EQ(Ka::Ldm::createLoadContext(folder.path(), eSingleFile, context), eOk);
        outcome.code = Ka::Ldm::readObject(context, root, rootId(), &log, LoadOptions());
    }
    outcome.keptAtOnce = ReadsAtOnce::keptSoFar() != keptBefore;
    outcome.sharedKept = sharedKeptBelow(root);
    for (const auto* band : {&log.errors, &log.warnings, &log.infos}) {
        outcome.messages.insert(outcome.messages.end(), band->begin(), band->end());
    }
    if (outcome.code == eOk) {
        TempFolder target;
        MessageLog saveLog;
        Ka::Ldm::JsonProjectWriter writer(target.path(), eSingleFile, 0);
        EXPECT_EQ(writer.save(root, &saveLog), eOk);
        outcome.saved = target.read(Ka::Ldm::kProjectFileName);
    }
    return outcome;
}


// The objects of a lattice of the given levels: both objects of each level name both of the next.
// Returns the id of its top.
inline std::string lattice(Objects& objects, int levels)
{
    for (int level = 0; level < levels; ++level) {
        const std::vector<std::string> next = level + 1 < levels
            ? std::vector<std::string>{"a" + std::to_string(level + 1), "b" + std::to_string(level + 1)}
            : std::vector<std::string>{};
        objects.emplace_back("a" + std::to_string(level), naming(next));
        objects.emplace_back("b" + std::to_string(level), naming(next));
    }
    return "a0";
}

// The same code, the same messages in the same order, the same objects and the same bytes saved.
inline void expectSameOutcome(const Outcome& atOnce, const Outcome& oneByOne)
{
    EXPECT_FALSE(oneByOne.keptAtOnce);
    EXPECT_EQ(atOnce.code, oneByOne.code);
    ASSERT_EQ(atOnce.messages.size(), oneByOne.messages.size());
    for (std::size_t i = 0; i < atOnce.messages.size(); ++i) {
        EXPECT_EQ(atOnce.messages[i].code, oneByOne.messages[i].code) << i;
        EXPECT_EQ(atOnce.messages[i].text, oneByOne.messages[i].text) << i;
        EXPECT_EQ(atOnce.messages[i].objectId, oneByOne.messages[i].objectId) << i;
        EXPECT_EQ(atOnce.messages[i].typeName, oneByOne.messages[i].typeName) << i;
    }
    EXPECT_EQ(atOnce.saved, oneByOne.saved);
    EXPECT_EQ(atOnce.sharedKept, oneByOne.sharedKept);
}

} // namespace AtOnceProjects
