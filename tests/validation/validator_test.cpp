/*
 * Exercises the validator end to end against an in-process save command, then the folder
 * comparison by itself. In the validator tests, ValidatorRoots points the framework's static roots
 * at a scratch folder, and SaveCommand answers the text command that the validator issues for its
 * output folder. A baseline, where a test needs one, must be exported before the validator runs,
 * because the comparison happens within that call. Command registry, command history and roots are
 * process-wide, so both helpers set them up in their constructors and undo the registration and
 * the roots in their destructors.
 */
#include <vector>

#include <gtest/gtest.h>

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>

#include "Server/Morvane/MorvaneLumarekValidator.h"
#include "Server/Morvane/Utils.h"
#include "ldm/LumarekDataUtils.h"
#include "platform/addinmgr/IAddIn.h"
#include "platform/base/AppLogMgr.h"
#include "platform/base/StringConversion.h"
#include "platform/base/TextCommandMgr.h"
#include "platform/test/ValidationDef.h"
#include "testing/DesignBuilder.h"
#include "testing/HostControls.h"
#include "testing/LogCapture.h"

extern "C" Ks::IServerAddIn* GetIAddIn();

namespace {

namespace bfs = boost::filesystem;
using Ka::MorvaneValidation::MorvaneLumarekValidator;

const wchar_t* const kSaveCommand = L"Morvane.SaveLumarekData";

// Stands in for the host's "Morvane.SaveLumarekData": exports the design it is given into the folder
// the command names, and records the parameters it received.
class SaveCommand
{
public:
    explicit SaveCommand(const MorvaneTesting::DesignBuilder* design) : design_(design)
    {
        // The history outlives a single test, so it is cleared here; the assertions on the whole
        // history depend on starting from nothing.
        Ks::TextCommandMgr::get().clearHistory();
        // The handler captures this, so the object must stay where it was built until the
        // destructor unregisters the command.
        Ks::TextCommandMgr::get().registerCommand(kSaveCommand, [this](const Ks::TextCommandParameters& p, Ks::Status&) {
            received.push_back(p.parameters());
            // Without a design the command just records what it received. With one, it exports if
            // it got exactly one parameter, so a folder split at its blanks would produce no
            // export.
            if (design_ != nullptr && p.parameters().size() == 1) {
                Ka::Morvane::Utils::saveLumarekDataModel(p.parameters()[0], design_->component(), bodies);
            }
        });
    }
    ~SaveCommand() { Ks::TextCommandMgr::get().unregisterCommand(kSaveCommand); }

    // Read when the command runs, not when it is registered, so tests may fill it after
    // constructing the object.
    std::vector<Ks::ObjectPath> bodies;
    std::vector<std::vector<std::wstring>> received;

private:
    // Not owned: the design must outlive this object, so tests declare it first.
    const MorvaneTesting::DesignBuilder* design_;
};

// The validator's baseline and output roots below one scratch folder.
class ValidatorRoots
{
public:
    // The paths are built from scratch_, which therefore has to stay declared before them.
    // rootName becomes a folder level, which lets a test put blanks or quotes into the output
    // path.
    explicit ValidatorRoots(const std::string& rootName = "roots")
        : baseline_(scratch_.path() / rootName / "baseline"), output_(scratch_.path() / rootName / "output")
    {
        Ks::Test::TestValidator::setRoots(baseline_.wstring(), output_.wstring());
    }
    // A destructor body runs before the members are destroyed, so the roots stop naming the
    // scratch folder before scratch_ goes.
    ~ValidatorRoots() { Ks::Test::TestValidator::setRoots(L"", L""); }

    bfs::path baselineFor(const std::wstring& name) const { return baseline_ / L"MorvaneLumarekValidator" / name; }
    bfs::path outputFor(const std::wstring& name) const { return output_ / L"MorvaneLumarekValidator" / name; }

private:
    MorvaneTesting::ScratchFolder scratch_;
    bfs::path baseline_;
    bfs::path output_;
};

TEST(Validator, IsOfferedToTheTestFrameworkWithItsNameParameter)
{
    ASSERT_NE(GetIAddIn(), nullptr);
    const auto* definition = Ks::Test::Validation::ValidationDef::find(L"MorvaneLumarekValidator");
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->category(), L"Morvane");
    EXPECT_EQ(definition->description(), L"Lumarek data validation");
    EXPECT_TRUE(definition->flags().empty());
    // Fatal, unlike the checks around it, because the lines below index the first parameter.
    ASSERT_EQ(definition->parameters().size(), 1u);
    EXPECT_EQ(definition->parameters()[0].displayName, L"Name");
    EXPECT_EQ(definition->parameters()[0].hint, L"Name is used to distinguish between the different instances of validator");
    EXPECT_EQ(definition->parameters()[0].defaultValue, "v0");
    EXPECT_FALSE(definition->parameters()[0].flag);
}

TEST(Validator, RunsTheSaveCommandWithTheOutputFolderQuotedAsOneParameter)
{
    // The first case passes two parameters and expects the context under the first, v7, with the
    // second having no effect; the other case passes none at all.
    const struct
    {
        std::vector<std::wstring> parameters;
        std::wstring name;
    } cases[] = {{{L"v7", L"ignored"}, L"v7"}, {{}, L""}};
    for (const auto& c : cases) {
        ValidatorRoots roots("roots with blanks");
        // Built anew in each round, so history and received hold one run's command and not the sum
        // of both.
        SaveCommand command(nullptr);
        Ks::Status status;
        ASSERT_TRUE(Ks::Test::Validation::ValidationDef::run(L"MorvaneLumarekValidator",
                                                             Ks::TextCommandParameters(c.parameters), status));
        const std::wstring folder =
            Ks::Test::TestValidator::contextFor(L"MorvaneLumarekValidator", c.name).outputFolder;
        // Guards the test itself: if the folder had no blanks, the quoting checked below would
        // prove nothing.
        ASSERT_NE(folder.find(L"roots with blanks"), std::wstring::npos);
        EXPECT_EQ(Ks::TextCommandMgr::get().history(),
                  std::vector<std::wstring>{L"Morvane.SaveLumarekData \"" + folder + L"\""});
        // The history holds the text with quotes; the handler must get the same folder without
        // them, as one parameter.
        EXPECT_EQ(command.received, std::vector<std::vector<std::wstring>>{{folder}});
    }
}

TEST(Validator, RefusesAnOutputFolderHoldingAQuote)
{
    // The folder is passed between quotes, so a quote inside it would leave unclear where the
    // parameter ends and whether -x belongs to it.
    ValidatorRoots roots("say \"hi\" -x");
    SaveCommand command(nullptr);
    MorvaneTesting::LogCapture log;
    Ks::Status status;
    Ka::MorvaneValidation::validationCommand(Ks::TextCommandParameters({L"v1"}), status);
    EXPECT_TRUE(Ks::TextCommandMgr::get().history().empty());
    EXPECT_TRUE(command.received.empty());
    const std::vector<std::string> errors = log.texts(Ks::eAppLogError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("MorvaneLumarekValidator: refusing output folder with a quote"), std::string::npos);
}

void exportBaseline(const bfs::path& folder, const MorvaneTesting::DesignBuilder& design,
                    const std::vector<Ks::ObjectPath>& bodies)
{
    // A fatal assertion returns from this helper only; the calling test is marked as failed but
    // carries on.
    ASSERT_TRUE(Ka::Morvane::Utils::saveLumarekDataModel(folder.wstring(), design.component(), bodies));
}

TEST(Validator, ComparesTheGeneratedProjectWithTheBaselineIgnoringIds)
{
    ValidatorRoots roots;
    MorvaneTesting::DesignBuilder design(L"in");
    SaveCommand command(&design);
    command.bodies = {design.addBody(L"Solid", 8, "solid", "brep"), design.addBody(L"Mesh", 64, "mesh", "obj")};
    // Baseline and output are separate exports of the same bodies, so a difference in ids is all
    // that the comparison has to overlook.
    exportBaseline(roots.baselineFor(L"same"), design, command.bodies);

    Ks::Status status;
    Ka::MorvaneValidation::validationCommand(Ks::TextCommandParameters({L"same"}), status);
    EXPECT_TRUE(status.isOk()) << status.message();
    EXPECT_TRUE(bfs::exists(roots.outputFor(L"same") / "project.json"));
}

TEST(Validator, ReportsAChangedAttributeWithItsFileAndPath)
{
    ValidatorRoots roots;
    MorvaneTesting::DesignBuilder baselineDesign(L"mm");
    // The baseline is in millimetres and the output in inches, with equal bodies, so the unit is
    // the one difference expected.
    exportBaseline(roots.baselineFor(L"units"), baselineDesign, {baselineDesign.addBody(L"Solid", 8, "solid", "brep")});

    MorvaneTesting::DesignBuilder design(L"in");
    SaveCommand command(&design);
    command.bodies = {design.addBody(L"Solid", 8, "solid", "brep")};
    Ks::Status status;
    Ka::MorvaneValidation::validationCommand(Ks::TextCommandParameters({L"units"}), status);
    ASSERT_EQ(status.errors().size(), 1u) << status.message();
    const std::string& error = status.errors()[0];
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The part between /data/ and /attributes is left open.
    EXPECT_EQ(error.rfind("project.json /data/", 0), 0u) << error;
    // The baseline's value stands on the left and the generated one on the right.
    EXPECT_NE(error.find("/attributes/Value/Units/Length/UnitType: \"Millimeters\" != \"Inches\""), std::string::npos)
        << error;
}

TEST(Validator, AMissingBaselineIsAnError)
{
    ValidatorRoots roots;
    MorvaneTesting::DesignBuilder design;
    SaveCommand command(&design);
    Ks::Status status;
    Ka::MorvaneValidation::validationCommand(Ks::TextCommandParameters({L"none"}), status);
    ASSERT_EQ(status.errors().size(), 1u);
    EXPECT_EQ(status.errors()[0].rfind("no baseline at ", 0), 0u);
}

// Two exports of the same design: folders whose ids all differ.
class FolderComparison : public ::testing::Test
{
protected:
    // Runs before each test on a new fixture object, so edits to the second folder do not reach
    // other tests.
    void SetUp() override
    {
        bodies_ = {design_.addBody(L"Solid", 8, "solid", "brep"), design_.addBody(L"Mesh", 64, "mesh", "obj")};
        exportBaseline(first(), design_, bodies_);
        exportBaseline(second(), design_, bodies_);
    }

    bfs::path first() const { return scratch_.path() / "first"; }
    bfs::path second() const { return scratch_.path() / "second"; }

    bool compare(Ks::Status& status, const Ka::Ldm::LumarekDataUtils::IgnorePaths& extra = {})
    {
        return Ka::Ldm::LumarekDataUtils::compareLumarekFolders(
            nullptr, first().wstring(), second().wstring(),
            Ka::Ldm::LumarekDataUtils::standardLumarekCompareJsonIgnorePaths(extra), status);
    }

    // Rewrites the second folder's project file through a text edit.
    void editSecond(const std::string& from, const std::string& to)
    {
        // Replaces the first match only, and matches the exported text exactly, blanks after
        // colons included.
        const bfs::path file = second() / "project.json";
        std::string text;
        {
            // The inner block closes the reader before the same file is opened for writing.
            bfs::ifstream in(file);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        // The temporary stream is closed at the end of the statement, so the new text is on disk
        // before a comparison reads it.
        bfs::ofstream(file) << text;
    }

    MorvaneTesting::ScratchFolder scratch_;
    MorvaneTesting::DesignBuilder design_;
    std::vector<Ks::ObjectPath> bodies_;
};

TEST_F(FolderComparison, EqualProjectsWithOtherIdsCompareEqual)
{
    Ks::Status status;
    EXPECT_TRUE(compare(status));
    EXPECT_TRUE(status.isOk()) << status.message();
}

TEST_F(FolderComparison, ChangedAttributeIsReportedAndAnExtraIgnoredPathSkipsIt)
{
    editSecond("\"Name\": \"Solid\"", "\"Name\": \"Changed\"");
    Ks::Status status;
    EXPECT_FALSE(compare(status));
    ASSERT_EQ(status.errors().size(), 1u) << status.message();
    EXPECT_NE(status.errors()[0].find("/attributes/Name: \"Solid\" != \"Changed\""), std::string::npos)
        << status.errors()[0];

    // A separate status, since the first one already holds the reported error. The ignored path is
    // written without the leading slash that the error text shows.
    Ks::Status skipping;
    EXPECT_TRUE(compare(skipping, {{"Geometry", "attributes/Name"}})) << skipping.message();
}

TEST_F(FolderComparison, MissingMembersAndChangedDataFilesAreReported)
{
    // The trailing comma goes too, so the project file stays valid JSON and the missing member is
    // what gets reported.
    editSecond("\"Description\": \"Design/Solid\",", "");
    for (bfs::directory_iterator entry(second()), end; entry != end; ++entry) {
        if (entry->path().extension() == ".brep") {
            bfs::ofstream(entry->path()) << "other bytes";
        }
    }
    Ks::Status status;
    EXPECT_FALSE(compare(status));
    // Both findings are looked for in one message, so the comparison must go on after its first
    // difference.
    const std::string all = status.message();
    EXPECT_NE(all.find("/attributes/Description: missing in the second folder"), std::string::npos) << all;
    EXPECT_NE(all.find(".file.brep differs"), std::string::npos) << all;
}

// A data file of the second folder that is a link, even to a file of the same bytes, is not read
// through: the folder holds no such file of its own.
TEST_F(FolderComparison, ADataFileThatIsALinkIsNotReadThrough)
{
    // Paths are collected first and the folder changed afterwards, because changing a directory
    // during iteration leaves it unspecified which entries are seen.
    std::vector<bfs::path> dataFiles;
    for (bfs::directory_iterator entry(second()), end; entry != end; ++entry) {
        if (entry->path().extension() == ".brep") {
            dataFiles.push_back(entry->path());
        }
    }
    ASSERT_EQ(dataFiles.size(), 1u);
    // Placed beside the second folder, not in it, with identical bytes, so the content cannot be
    // what makes the comparison fail.
    const bfs::path copy = second().parent_path() / "outside.brep";
    bfs::copy_file(dataFiles[0], copy);
    // The name has to be free, as creating a link fails where a file already exists.
    bfs::remove(dataFiles[0]);
    bfs::create_symlink(copy, dataFiles[0]);
    Ks::Status status;
    EXPECT_FALSE(compare(status));
    const std::string all = status.message();
    EXPECT_NE(all.find(".file.brep missing in the second folder"), std::string::npos) << all;
}

} // namespace

namespace {

TEST_F(FolderComparison, MalformedProjectFilesAreReportedNotThrown)
{
    // In turn: data that is no array; text that is no JSON; a number among the entries plus a
    // relationship whose data is a string; a numeric type with relationships given as an array. An
    // escaping exception would fail the test.
    const std::string cases[] = {
        "{\"data\": 5}",
        "not json",
        "{\"data\": [7, {\"id\": \"a\", \"type\": \"Project\", \"relationships\": {\"geometry\": {\"data\": \"x\"}}}]}",
        "{\"data\": [{\"id\": \"a\", \"type\": 3, \"relationships\": [1]}]}",
    };
    for (const std::string& text : cases) {
        // Opening for output truncates, so each case replaces the previous one whole while the
        // first folder stays well formed.
        bfs::ofstream(second() / "project.json") << text;
        Ks::Status status;
        EXPECT_FALSE(compare(status)) << text;
        EXPECT_FALSE(status.isOk()) << text;
    }
}

} // namespace
