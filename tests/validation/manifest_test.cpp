#include <gtest/gtest.h>

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>

#include "platform/addinmgr/IAddIn.h"
#include "platform/base/UnitTest.h"
#include "platform/base/XMLUtility.h"
#include "platform/hostplatform/PathInfo.h"
#include "testing/HostControls.h"

extern "C" Ks::IServerAddIn* GetIAddIn();

namespace {

namespace bfs = boost::filesystem;

const char* const kSchemaPath = "Quorvex/Server/AddInMgr/Configuration/Schema/AddinSchema.xsd";
const char* const kManifestPath = "Brivon/Server/Morvane/Configuration/KaMorvane10.xml";

// A core add-in directory laid out as the host lays it out, holding our schema and manifest.
class CoreDirectory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetIAddIn(), nullptr);
        place(bfs::path(MORVANE_SOURCE_DIR) / "platform/addinmgr/Configuration/Schema/AddinSchema.xsd", kSchemaPath);
        place(bfs::path(MORVANE_SOURCE_DIR) / "Server/Morvane/Configuration/KaMorvane10.xml", kManifestPath);
    }
    void TearDown() override { Ks::PathInfo::setCoreAddInDirectory(bfs::path()); }

    // Copied byte by byte: Boost's copy_file gives up with "cross-device link" where the kernel
    // refuses copy_file_range between two file systems, as between the sources and a tmpfs TMPDIR.
    void place(const bfs::path& source, const std::string& relative)
    {
        const bfs::path target = core() / relative;
        bfs::create_directories(target.parent_path());
        bfs::ifstream in(source, std::ios::binary);
        ASSERT_TRUE(in.is_open()) << source;
        bfs::ofstream out(target, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        ASSERT_TRUE(out.good()) << target;
    }

    bfs::path core() const { return scratch_.path() / "core"; }

    std::wstring file(const std::string& relative) const { return (core() / relative).wstring(); }

    MorvaneTesting::ScratchFolder scratch_;
};

TEST_F(CoreDirectory, TheManifestTestPassesWithOurManifestAndSchema)
{
    Ks::PathInfo::setCoreAddInDirectory(core());
    const Ks::UnitTest::Outcome outcome = Ks::UnitTest::runTest("morvaneAddInConfigureUnitTests");
    EXPECT_TRUE(outcome.found);
    EXPECT_TRUE(outcome.passed());
    EXPECT_TRUE(outcome.failures.empty()) << outcome.failures.front();
}

TEST_F(CoreDirectory, TheManifestTestFailsWhenTheDirectoryHasNoTrailingSeparator)
{
    Ks::PathInfo::setCoreAddInDirectoryAsGiven(core());
    const Ks::UnitTest::Outcome outcome = Ks::UnitTest::runTest("morvaneAddInConfigureUnitTests");
    ASSERT_TRUE(outcome.found);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_NE(outcome.failures[0].find("XMLUtility::schemaValidator(addInConfigure, addInSchema)"), std::string::npos);
    EXPECT_NE(outcome.failures[0].find("ConfigurationUnitTests.cpp:"), std::string::npos);
}

TEST_F(CoreDirectory, TheSchemaRejectsManifestsThatLackWhatTheHostNeeds)
{
    const std::string manifest = "<?xml version=\"1.0\"?>\n<AddIn SchemaVersion=\"1.0\" Version=\"1.0\">"
                                 "<Name>Morvane</Name><Library>KaMorvane</Library><Side>Server</Side>"
                                 "<Initializer>MVMgrInitializer</Initializer></AddIn>";
    const struct
    {
        std::string from;
        std::string to;
        bool valid;
    } cases[] = {
        {"", "", true},
        {"<Library>KaMorvane</Library>", "", false},
        {"<Initializer>MVMgrInitializer</Initializer>", "", false},
        {"<Name>Morvane</Name>", "", false},
        {" Version=\"1.0\"", "", false},
        {"<Side>Server</Side>", "<Side>Elsewhere</Side>", false},
        {"</AddIn>", "", false},
    };
    for (const auto& c : cases) {
        std::string text = manifest;
        if (!c.from.empty()) {
            text.replace(text.find(c.from), c.from.size(), c.to);
        }
        bfs::ofstream(core() / "candidate.xml") << text;
        EXPECT_EQ(Ks::XMLUtility::schemaValidator((core() / "candidate.xml").wstring(), file(kSchemaPath)), c.valid)
            << c.from;
    }
    EXPECT_FALSE(Ks::XMLUtility::schemaValidator(file(kManifestPath), (core() / "missing.xsd").wstring()));
}

} // namespace
