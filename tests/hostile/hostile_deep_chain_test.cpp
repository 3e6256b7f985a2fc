// Chains of related objects as deep as a load accepts and one deeper: read, walked and freed on a
// thread with a stack as small as a host's, and saved and read back equal.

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

namespace HostileTests {
namespace {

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

} // namespace
} // namespace HostileTests
