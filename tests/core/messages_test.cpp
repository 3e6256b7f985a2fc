/*
 * Pins how result codes turn into severities, how a log files messages by severity, and the exact
 * wording of the message texts. One table of codes drives the tests of both the severity function
 * and the log, so the two cannot drift apart unnoticed. A message goes to the listener first and
 * then into one of three lists, and its code is handed back to the caller. An object that reports
 * a message supplies the subject, its id and type name, where it has them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/MessageTexts.h"
#include "datamodel/core/ResultCodes.h"

namespace {

using namespace LumarekDataModel;

// Names the list a message is expected in, kept apart from the severity so that the filing is
// checked on its own and not derived from getMessageSeverity().
enum Band { eInInfos, eInWarnings, eInErrors };

struct BandCase {
    int code;
    EMessageSeverity severity;
    Band band;
};

// The codes sit on both sides of each edge: -10000 to -9967 are errors with -10001 and -9966 just
// outside, and 1000 to 1002 are warnings with 999 and 1003 just outside. Everything else listed is
// info, including negative codes such as -1 and both ends of int. A new code outside the two bands
// would therefore be reported as mere info.
const BandCase kBandCases[] = {
    {INT_MIN, eInfo, eInInfos},  {-10001, eInfo, eInInfos},    {-10000, eError, eInErrors},
    {-9990, eError, eInErrors},  {-9967, eError, eInErrors},   {-9966, eInfo, eInInfos},
    {-1, eInfo, eInInfos},       {0, eInfo, eInInfos},         {1, eInfo, eInInfos},
    {2, eInfo, eInInfos},        {3, eInfo, eInInfos},         {4, eInfo, eInInfos},
    {999, eInfo, eInInfos},      {1000, eWarning, eInWarnings}, {1001, eWarning, eInWarnings},
    {1002, eWarning, eInWarnings}, {1003, eInfo, eInInfos},    {INT_MAX, eInfo, eInInfos},
};

TEST(ResultCodes, SeverityBands)
{
    for (const auto& c : kBandCases) {
        EXPECT_EQ(getMessageSeverity(c.code), c.severity) << c.code;
    }
}

// The numbers are spelled out beside the names, so renumbering a code fails here even if it stays
// within its band.
TEST(ResultCodes, EveryCodeWithItsValueAndSeverity)
{
    struct Case { EResultCode code; int value; EMessageSeverity severity; };
    const Case cases[] = {
        {eOk, 0, eInfo},
        {eInfoUnknownData, 3, eInfo},
        {eWarningUnknownType, 1000, eWarning},
        {eWarningFileNotFound, 1001, eWarning},
        {eErrorCannotCreateObject, -10000, eError},
        {eErrorReadFailed, -9996, eError},
        {eErrorSyntax, -9995, eError},
        {eErrorObjectFileNotFound, -9994, eError},
        {eErrorCannotLoad, -9989, eError},
        {eErrorCannotSave, -9988, eError},
        {eErrorTypeMismatch, -9987, eError},
        {eErrorCopyFailed, -9980, eError},
        {eErrorInvalidObjectId, -9978, eError},
        {eErrorProjectNotFullyLoaded, -9976, eError},
        {eErrorIntegerValue, -9975, eError},
        {eErrorNotANumber, -9974, eError},
        {eErrorObjectNotInProject, -9972, eError},
        {eErrorEmptyPath, -9971, eError},
        {eErrorUndefinedObjectId, -9968, eError},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.code), c.value);
        EXPECT_EQ(getMessageSeverity(c.code), c.severity) << c.value;
    }
    // The severities are pinned as numbers too, which catches a reordering of the enum that
    // comparisons by name would miss.
    EXPECT_EQ(static_cast<int>(eInfo), 0);
    EXPECT_EQ(static_cast<int>(eWarning), 1);
    EXPECT_EQ(static_cast<int>(eError), 2);
}

TEST(MessageLog, FilesEachMessageByItsBandAndReturnsTheCode)
{
    for (const auto& c : kBandCases) {
        // A new log for each code lets the three sizes be exactly 0 or 1, so a message filed twice
        // or in two lists is noticed.
        MessageLog log;
        EXPECT_EQ(log.addMessage(c.code, "text", ObjectRef{"id-1", "Type"}), c.code);
        EXPECT_EQ(log.infos.size(), c.band == eInInfos ? 1u : 0u) << c.code;
        EXPECT_EQ(log.warnings.size(), c.band == eInWarnings ? 1u : 0u) << c.code;
        EXPECT_EQ(log.errors.size(), c.band == eInErrors ? 1u : 0u) << c.code;
        const std::vector<LumarekMessage>& filed = c.band == eInInfos ? log.infos : c.band == eInWarnings ? log.warnings : log.errors;
        // This has to be an ASSERT: with an EXPECT the test would go on and index an empty vector.
        ASSERT_EQ(filed.size(), 1u);
        EXPECT_EQ(filed[0].code, c.code);
        EXPECT_EQ(filed[0].text, "text");
        EXPECT_EQ(filed[0].objectId, "id-1");
        EXPECT_EQ(filed[0].typeName, "Type");
    }
}

TEST(MessageLog, KeepsTheOrderAndAcceptsEmptyTexts)
{
    MessageLog log;
    log.addMessage(-9995, "first", ObjectRef{});
    log.addMessage(-9974, "", ObjectRef{});
    // A null text is accepted and filed as an empty one; the message is not dropped and its code
    // is kept.
    log.addMessage(-9978, nullptr, ObjectRef{});
    ASSERT_EQ(log.errors.size(), 3u);
    EXPECT_EQ(log.errors[0].text, "first");
    EXPECT_EQ(log.errors[1].text, "");
    EXPECT_EQ(log.errors[2].text, "");
    EXPECT_EQ(log.errors[2].code, -9978);
}

// The listener runs inside addMessage() and looks at the log's own lists, which at that moment
// still lack the message it is given.
TEST(MessageLog, TheListenerSeesEveryMessageBeforeItIsFiled)
{
    MessageLog log;
    std::vector<int> seen;
    std::vector<std::size_t> filedBefore;
    log.listener = [&](const LumarekMessage& message) {
        seen.push_back(message.code);
        // The total over the three lists is taken during the call: for the fourth message, code 0,
        // it is 3. Filing first would make it 4.
        filedBefore.push_back(log.infos.size() + log.warnings.size() + log.errors.size());
        // The push_back above has already counted this message, so the first one is compared with
        // "m1".
        EXPECT_EQ(message.text, "m" + std::to_string(seen.size()));
    };
    const int codes[] = {3, 1001, -9976, 0, 77};
    int index = 0;
    for (int code : codes) {
        // The temporary string lives until the end of this full expression, so the pointer stays
        // valid throughout the call, the listener's run included.
        log.addMessage(code, ("m" + std::to_string(++index)).c_str(), ObjectRef{});
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 1001, -9976, 0, 77}));
    EXPECT_EQ(filedBefore, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
}

TEST(MessageLog, AListenerThatThrowsLeavesTheMessageUnfiled)
{
    MessageLog log;
    log.listener = [](const LumarekMessage&) { throw std::runtime_error("listener failed"); };
    // The exception passes through addMessage() to the caller. Since the listener comes before the
    // filing, the lists are left as they were.
    EXPECT_THROW(log.addMessage(-9995, "lost", ObjectRef{}), std::runtime_error);
    EXPECT_TRUE(log.errors.empty());
    EXPECT_TRUE(log.infos.empty());
}

// A reporter without an id: its messages carry an empty object id, and a type name only if the
// call passes one.
class PlainReporter : public LumarekObject {
public:
    ~PlainReporter() override = default;
};

class NamedUnique : public LumarekUniqueObject {
public:
    NamedUnique() : LumarekUniqueObject("NamedUnique") {}
    // The kept name goes first. The returned pointer belongs to loadedTypeName, so it is valid
    // only until that string changes.
    const char* getTypeName() const override { return loadedTypeName.empty() ? "NamedUnique" : loadedTypeName.c_str(); }
};

TEST(ReportMessage, TheSubjectFollowsTheReporter)
{
    NamedUnique unique;
    PlainReporter plain;
    MessageLog log;

    // With no type name given, the message takes the reporter's getTypeName(), here "NamedUnique".
    EXPECT_EQ(unique.reportMessage(&log, -9978, "a"), -9978);
    unique.setLoadedTypeName("FutureType");
    // An explicit empty name counts as none given, so the message falls back to getTypeName(),
    // which by now answers "FutureType".
    EXPECT_EQ(unique.reportMessage(&log, 3, "b", std::string()), 3);
    // A name that is given replaces the type name, while the object id still comes from the
    // reporter.
    EXPECT_EQ(unique.reportMessage(&log, 1001, "c", "ExternalFile"), 1001);
    EXPECT_EQ(plain.reportMessage(&log, -9976, "d"), -9976);
    EXPECT_EQ(plain.reportMessage(&log, -9988, "e", "BinarySerializer"), -9988);

    // Each list keeps the order of the reports, so the errors are "a", "d" and "e". The sizes are
    // asserted first because the checks below index the lists.
    ASSERT_EQ(log.errors.size(), 3u);
    ASSERT_EQ(log.infos.size(), 1u);
    ASSERT_EQ(log.warnings.size(), 1u);
    const std::string id = unique.getId().toString();
    EXPECT_EQ(log.errors[0].objectId, id);
    EXPECT_EQ(log.errors[0].typeName, "NamedUnique");
    EXPECT_EQ(log.infos[0].objectId, id);
    EXPECT_EQ(log.infos[0].typeName, "FutureType");
    EXPECT_EQ(log.warnings[0].objectId, id);
    EXPECT_EQ(log.warnings[0].typeName, "ExternalFile");
    EXPECT_EQ(log.errors[1].objectId, "");
    // The type name stays empty although the reporter inherits a getTypeName(): without an id,
    // that name is not used for the subject.
    EXPECT_EQ(log.errors[1].typeName, "");
    EXPECT_EQ(log.errors[2].objectId, "");
    EXPECT_EQ(log.errors[2].typeName, "BinarySerializer");
    EXPECT_EQ(log.errors[2].text, "e");
}

TEST(MessageTexts, EveryTextAsReported)
{
    namespace T = MessageTexts;
    const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    struct Case { std::string text; std::string expected; };
    // The texts are compared character by character, because near twins differ only in small
    // things. The two mismatch texts use single and double quotes, and the enum text has a space
    // before the colon in "Object id :". Property names are joined with ", " and a single one gets
    // no separator. An empty id leaves the colon in place, giving ": Magnitude". The functions
    // that name an object's file append ".json" themselves, so callers pass the bare id or path.
    const Case cases[] = {
        {T::unknownProperties("ForceLoad", {"Colour", "extra"}, id),
         "Type 'ForceLoad' contains (Colour, extra) properties that are unknown for LumarekDataModel library version "
         "14.160.5. Object has been loaded but unknown data will be not accessible. Object id: '" + id + "'"},
        {T::unknownProperties("ForceLoad", {"Colour"}, id),
         "Type 'ForceLoad' contains (Colour) properties that are unknown for LumarekDataModel library version "
         "14.160.5. Object has been loaded but unknown data will be not accessible. Object id: '" + id + "'"},
        {T::unknownEnumValue("LoadType", "Vortex", id),
         "Enum 'LoadType' contains value 'Vortex' that is unknown for LumarekDataModel library version 14.160.5. "
         "Object has been loaded, but unknown data will not be accessible. Object id : '" + id + "'"},
        {T::unknownTypeLoadedAs("FutureLoad", "abc", "LoadBase", id),
         "Type 'FutureLoad' (abc) is unknown for LumarekDataModel library version 14.160.5. Object has been loaded as "
         "'LoadBase' type, unknown data will not be modified. Object id: '" + id + "'"},
        {T::unknownTypeSkipped("FutureLoad", "abc", id),
         "Type 'FutureLoad' (abc) is unknown for LumarekDataModel library version 14.160.5. Object has been skipped "
         "during load - could not create base class object to save forward class data. Object id: '" + id + "'"},
        {T::externalFileNotFound("C:\\in\\model.step"), "External file C:\\in\\model.step not found."},
        {T::externalFileNotFoundQuoted("C:\\in\\x.file.lumarek"), "External file 'C:\\in\\x.file.lumarek' not found."},
        {T::binaryFileNotFound("C:\\p\\x.file.lmk"), "Binary file 'C:\\p\\x.file.lmk' not found."},
        {T::cannotFind("owner", "C:\\p\\x.file.step"), "owner: Cannot find C:\\p\\x.file.step"},
        {T::cannotCreateObject("Material"), "Cannot create object of \"Material\" type."},
        {T::cannotFindRelationships(id), "Cannot find relationships for object: " + id},
        {T::incorrectRelationshipsSyntax(id), "Incorrect syntax in relationships: " + id},
        {T::relationshipsDataNotArray(id), "Incorrect syntax in relationships. \"data\" is not an array: " + id},
        {T::relationshipsDataMissingIdOrType(id),
         "Incorrect syntax in relationships. \"data\" array has missing \"id\" or \"type\" member: " + id},
        {T::binarySerializerCannotBeLoaded(), "BinarySerializer is not LumarekUniqueObject, thus it cannot be loaded directly!"},
        {T::binarySerializerCannotBeSaved(), "BinarySerializer is not LumarekUniqueObject, thus it cannot be saved directly!"},
        {T::typeMismatchInArray("Material"),
         "Error while reading object of type 'Material' from .json file. C++ type doesn't match type from .json. "
         "Object has been skipped."},
        {T::typeMismatchInPointer("Material"),
         "Error while reading object of type \"Material\" from .json file. C++ type doesn't match type from .json. "
         "Object has been skipped."},
        {T::copyingFailed("C:\\in\\model.step"), "Copying C:\\in\\model.step file failed."},
        {T::copyingFailedQuoted("C:\\in\\x.file.lmk"), "Copying 'C:\\in\\x.file.lmk' file failed."},
        {T::invalidObjectId("abc_def"), "Invalid ObjectId: \"abc_def\""},
        {T::propertyError(id, "Magnitude"), id + ": Magnitude"},
        {T::propertyError("", "Magnitude"), ": Magnitude"},
        {T::projectNotFullyLoaded(), "Project is not fully loaded"},
        {T::emptyRelationshipPath(), "Empty path for updating Relationship file"},
        {T::emptyJsonPath(), "Empty path for saving .json file"},
        {T::cannotGetObject(id), "Cannot get object: \"" + id + ".json\""},
        {T::cannotLoad(id), "Cannot load " + id + ".json"},
        {T::forwardMembersCheckFailed(id), "Forward members check failed for " + id + ".json"},
        {T::cannotLoadObject("C:\\p\\" + id), "Cannot load object: \"C:\\p\\" + id + ".json\""},
        {T::cannotSaveMember(id), "Cannot save object with ID=" + id + " internal or binary"},
        {T::cannotSerializeObject(id), "Cannot serialize object: \"" + id + "\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, c.expected);
    }
}

} // namespace
