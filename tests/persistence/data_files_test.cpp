/*
 * Checks how data files come in with their owner and how they go out into a save context. The load
 * table writes JSON and data files into a temporary folder, reads a Sample and compares the
 * messages, paths and state. The write table runs one write per row and expects exactly one
 * message from it, whether error or warning. Expected texts carry a {folder} mark, because the
 * temporary path is known only at run time. The single tests cover what the tables do not:
 * persistence, copying, incremental saves, equality and binary data.
 */
#include <gtest/gtest.h>

#include <functional>

#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/ResultCodes.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/ProjectLoading.h"
#include "platform/os/FileSystem.h"
#include "support/PersistenceFixtures.h"
#include "tests/core/TempFolder.h"

namespace {

using namespace PersistenceFixtures;

// An owner "p1" whose relationships list data files, and the file objects they name.
struct LoadCase {
    // Becomes the last part of the test name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    // JSON text of an object, pasted unchanged behind the "relationships" key of the owner.
    std::string relationships;
    // Name and content of each file that exists before the load.
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> texts; // {folder} stands for the folder with its separator
    std::string attachmentFile;     // expected filePath of the external file ("" : unloaded)
    std::string componentFile;
    // Filled in every row, even where the file is absent, because the owner's Data attribute
    // always names p1.file.lmk.
    std::string dataFile;
};

std::string expand(std::string text, const std::string& folder)
{
    const std::string key = "{folder}";
    // Each search starts again at the beginning, so folder must not contain the mark itself, or
    // the loop would not end. For example "{folder}f2.file" with folder "T\" becomes "T\f2.file"
    // in one pass.
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key)) {
        text.replace(at, key.size(), folder);
    }
    return text;
}

class DataFileLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(DataFileLoad, ListsAndReports)
{
    const LoadCase& c = GetParam();
    TempFolder folder;
    // The separator is part of the prefix, so the rows write "{folder}f1.json" with nothing in
    // between. The write table below expands without it and spells out a slash instead.
    const std::string prefix = folder.path() + "\\";
    for (const auto& file : c.files) {
        folder.write(file.first, file.second);
    }
    // The raw string leaves the object open after "relationships"; the row's text and the final
    // brace complete it.
    writeObjectFile(folder.path(), "p1",
                    R"({"id": "p1", "type": "Sample", "attributes": {"Data": "p1.file.lmk"}, "relationships": )"
                        + c.relationships + "}");
    LoadContext context(folder.path(), eFilePerObject);
    Sample sample;
    MessageLog log;
    // The load succeeds in every row, also where files are missing or an entry is invalid. Such
    // problems show up only in the log.
    ASSERT_EQ(Ka::Ldm::readObject(context, sample, makeId("p1"), &log, LoadOptions()), eOk);
    std::vector<std::string> expected;
    for (const std::string& text : c.texts) {
        expected.push_back(expand(text, prefix));
    }
    // Compares the order too: in DataFilesMissing the attachment's message comes before that of
    // the owner's own Data.
    EXPECT_EQ(messageTexts(log), expected);
    EXPECT_EQ(sample.Attachment.filePath, expand(c.attachmentFile, prefix));
    // The state follows the file object, not the data file: in DataFilesMissing there is no
    // f1.file.step, yet the path is set and the state is eLoaded.
    EXPECT_EQ(sample.Attachment.state, c.attachmentFile.empty() ? eNew : eLoaded);
    EXPECT_EQ(sample.Component.filePath, expand(c.componentFile, prefix));
    EXPECT_EQ(sample.Data.filePath, expand(c.dataFile, prefix));
}

// Id and extension together give the data file's name: "f1" and "step" lead to f1.file.step.
const std::string kFileObject = R"({"data": [{"id": "f1", "type": "files", "attributes": {"extension": "step"},
                                   "datafileattributes": {"Persistence": "Transient"}}]})";

// Two rows expect silence where one might expect a message. In WrongEntryType the entry's type is
// not "files", so it is passed over although f1.json exists. In NoExtension the attachment loads
// as f2.file, without a final dot, while the component without an extension stays unloaded.
INSTANTIATE_TEST_SUITE_P(
    Rows, DataFileLoad,
    ::testing::Values(
        LoadCase{"AllPresent",
                 R"({"externalfiles": {"data": [{"id": "f1", "type": "files"}]},
                     "files": {"data": [{"id": "s1", "type": "files"}]}})",
                 {{"f1.json", kFileObject},
                  {"s1.json", R"({"data": [{"id": "s1", "type": "files", "attributes": {"extension": "lumarek"}}]})"},
                  {"f1.file.step", "x"}, {"s1.file.lumarek", "y"}, {"p1.file.lmk", "z"}},
                 {}, "{folder}f1.file.step", "{folder}s1.file.lumarek", "{folder}p1.file.lmk"},
        LoadCase{"DataFilesMissing", R"({"externalfiles": {"data": [{"id": "f1", "type": "files"}]}})",
                 {{"f1.json", kFileObject}},
                 {"f1: Cannot find {folder}f1.file.step", "p1: Cannot find {folder}p1.file.lmk"},
                 "{folder}f1.file.step", "", "{folder}p1.file.lmk"},
        LoadCase{"InvalidEntryId", R"({"externalfiles": {"data": [{"id": "bad_id", "type": "files"}]}})",
                 {{"p1.file.lmk", "z"}}, {"Invalid ObjectId: \"bad_id\""}, "", "", "{folder}p1.file.lmk"},
        LoadCase{"FileObjectMissing", R"({"externalfiles": {"data": [{"id": "f9", "type": "files"}]}})",
                 {{"p1.file.lmk", "z"}}, {"Cannot load object: \"{folder}f9.json\""}, "", "", "{folder}p1.file.lmk"},
        LoadCase{"WrongEntryType", R"({"externalfiles": {"data": [{"id": "f1", "type": "externalfiles"}]}})",
                 {{"f1.json", kFileObject}, {"p1.file.lmk", "z"}}, {}, "", "", "{folder}p1.file.lmk"},
        LoadCase{"NoExtension",
                 R"({"externalfiles": {"data": [{"id": "f2", "type": "files"}]},
                     "files": {"data": [{"id": "s2", "type": "files"}]}})",
                 {{"f2.json", R"({"data": [{"id": "f2", "type": "files"}]})"},
                  {"s2.json", R"({"data": [{"id": "s2", "type": "files"}]})"},
                  {"f2.file", "x"}, {"p1.file.lmk", "z"}},
                 {}, "{folder}f2.file", "", "{folder}p1.file.lmk"}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// A plain TEST may share the name DataFileLoad with the table, because the table's tests are
// registered under "Rows/DataFileLoad".
TEST(DataFileLoad, ThePersistenceComesFromTheFileObject)
{
    TempFolder folder;
    folder.write("f1.json", kFileObject);
    folder.write("f1.file.step", "x");
    writeObjectFile(folder.path(), "p1",
                    R"({"id": "p1", "type": "Sample", "attributes": {},
                        "relationships": {"externalfiles": {"data": [{"id": "f1", "type": "files"}]}}})");
    LoadContext context(folder.path(), eFilePerObject);
    Sample sample;
    MessageLog log;
    ASSERT_EQ(Ka::Ldm::readObject(context, sample, makeId("p1"), &log, LoadOptions()), eOk);
    // The value stems from "datafileattributes" in f1.json; the owner's file says nothing about
    // it.
    EXPECT_EQ(sample.Attachment.persistence.value, PersistenceType::eTransient);
    EXPECT_EQ(sample.Attachment.getId().toString(), "f1");
    // After a load the data file in the project counts as the source, the same state that a
    // finished write leaves behind.
    EXPECT_EQ(sample.Attachment.sourcePath, sample.Attachment.filePath);
}

// One write of a data-file member into a save context, with what it must report.
struct WriteCase {
    const char* name;
    std::function<int(LumarekObject& member, TempFolder& folder, MessageLog& log)> write;
    // Return value of the write. A missing data file is no failure: the row has eOk here, and the
    // message carries a warning code.
    int code;
    std::string text; // {folder}: the temporary folder; {source}: the source or old data file
    // Type named in the message. The checks for an empty folder and an undefined owner report the
    // base type LumarekUniqueObject, not the member's own.
    const char* typeName;
};

// Rows print as their name rather than as raw bytes.
void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

class DataFileWrite : public ::testing::TestWithParam<WriteCase> {};

// Stands in for the property when a member is written directly instead of through its owner.
const PropertyDescriptor kNone{};

int writeInto(LumarekObject& member, const std::string& folder, MessageLog& log, const LumarekUniqueId& owner,
              std::uint8_t textCopies = 0)
{
    // Each call gets its own context, so nothing recorded by one row can reach another.
    RecordingSaveContext context(folder);
    // The second zero is the place where the incremental test passes eSaveIncremental, so these
    // are full writes. The pointer to textCopies is valid only during this call.
    return member.write(kNone, context, &log, 0, 0, owner, &textCopies);
}

TEST_P(DataFileWrite, ReportsTheCodeAndText)
{
    const WriteCase& c = GetParam();
    TempFolder folder;
    ExternalFile member;
    MessageLog log;
    EXPECT_EQ(c.write(member, folder, log), c.code);
    // Puts errors and warnings into one list, so the size check below catches a stray second
    // message of either kind.
    const std::vector<LumarekMessage> all = [&log] {
        std::vector<LumarekMessage> messages(log.errors);
        messages.insert(messages.end(), log.warnings.begin(), log.warnings.end());
        return messages;
    }();
    // ASSERT, because all[0] is read next and must exist.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].text, expand(c.text, folder.path()));
    // Turns the row's eOk into the expected warning code. With eErrorCopyFailed the message must
    // carry the same code as the return value.
    EXPECT_EQ(all[0].code, c.code == eOk ? eWarningFileNotFound : c.code);
    EXPECT_EQ(all[0].typeName, c.typeName);
}

const LumarekUniqueId& owner()
{
    // Built on the first call, so it does not depend on the order in which static objects of
    // different source files are set up.
    static const LumarekUniqueId id = makeId("owner1");
    return id;
}

// The rows pair two situations for each kind of data file: the old or source file is missing,
// which is a warning, or it exists but cannot be copied, which is an error. The others cover an
// empty folder, an undefined owner and a binary written by the wrong call.
INSTANTIATE_TEST_SUITE_P(
    Rows, DataFileWrite,
    ::testing::Values(
        WriteCase{"ExternalSourceMissing",
                  [](LumarekObject&, TempFolder& folder, MessageLog& log) {
                      ExternalFile file;
                      // file() only forms a path, while write() also creates the file. That
                      // difference decides between the "missing" and the "copy failed" rows.
                      file.setSourcePath(folder.file("gone.step"));
                      return writeInto(file, folder.path(), log, owner());
                  },
                  eOk, "External file {folder}/gone.step not found.", "ExternalFile"},
        WriteCase{"ExternalCopyFailed",
                  [](LumarekObject&, TempFolder& folder, MessageLog& log) {
                      ExternalFile file;
                      file.setSourcePath(folder.write("model.step", "x"));
                      // The target folder is a plain file: nothing can be written into it.
                      return writeInto(file, folder.write("not-a-folder", ""), log, owner());
                  },
                  eErrorCopyFailed, "Copying {folder}/model.step file failed.", "ExternalFile"},
        WriteCase{"SerializerOldFileMissing",
                  [](LumarekObject&, TempFolder& folder, MessageLog& log) {
                      ExternalSerializer file;
                      // A serializer takes its old data from filePath, where an external file uses
                      // its source path.
                      file.filePath = folder.file("old.lumarek");
                      return writeInto(file, folder.path(), log, owner());
                  },
                  eOk, "External file '{folder}/old.lumarek' not found.", "ExternalSerializer"},
        WriteCase{"SerializerCopyFailed",
                  [](LumarekObject&, TempFolder& folder, MessageLog& log) {
                      ExternalSerializer file;
                      file.filePath = folder.write("old.lumarek", "x");
                      return writeInto(file, folder.write("not-a-folder", ""), log, owner());
                  },
                  eErrorCopyFailed, "Copying '{folder}/old.lumarek' file failed.", "ExternalSerializer"},
        WriteCase{"EmptyFolder",
                  [](LumarekObject&, TempFolder& folder, MessageLog& log) {
                      ExternalFile file;
                      // The source exists, so the empty target folder is the only thing left to
                      // report.
                      file.setSourcePath(folder.write("model.step", "x"));
                      return writeInto(file, "", log, owner());
                  },
                  eErrorEmptyPath, "Empty path for saving .json file", "LumarekUniqueObject"},
        WriteCase{"UndefinedOwner",
                  [](LumarekObject&, TempFolder& folder, MessageLog& log) {
                      ExternalFile file;
                      file.setSourcePath(folder.write("model.step", "x"));
                      // The file has to be listed in the relationships of its owner, which is
                      // impossible without an owner id.
                      return writeInto(file, folder.path(), log, LumarekUniqueId::Undefined());
                  },
                  eErrorEmptyPath, "Empty path for updating Relationship file", "LumarekUniqueObject"},
        WriteCase{"BinaryWrittenDirectly",
                  [](LumarekObject&, TempFolder& folder, MessageLog& log) {
                      BinarySerializer binary;
                      // A binary has no object file of its own and refuses write(); the rows below
                      // go through writeDataFile, which takes the owner's id as the base of the
                      // file name.
                      return writeInto(binary, folder.path(), log, owner());
                  },
                  eErrorCannotSave, "BinarySerializer is not LumarekUniqueObject, thus it cannot be saved directly!",
                  "BinarySerializer"},
        WriteCase{"BinaryOldFileMissing",
                  [](LumarekObject&, TempFolder& folder, MessageLog& log) {
                      BinarySerializer binary;
                      // Loaded but holding no data, so the write depends on the old file, which is
                      // absent here.
                      binary.state = eLoaded;
                      binary.filePath = folder.file("owner1.file.lmk");
                      RecordingSaveContext context(folder.path());
                      return binary.writeDataFile(context, "owner1", nullptr, &log);
                  },
                  eOk, "Binary file '{folder}/owner1.file.lmk' not found.", "BinarySerializer"},
        WriteCase{"BinaryCopyFailed",
                  [](LumarekObject&, TempFolder& folder, MessageLog& log) {
                      BinarySerializer binary;
                      binary.state = eLoaded;
                      binary.filePath = folder.write("old.file.lmk", "x");
                      RecordingSaveContext context(folder.write("not-a-folder", ""));
                      return binary.writeDataFile(context, "owner1", nullptr, &log);
                  },
                  eErrorCopyFailed, "Copying '{folder}/old.file.lmk' file failed.", "BinarySerializer"}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(ExternalFileWrite, CopiesTheSourceListsItAndTakesTheDataFileAsSource)
{
    TempFolder outside;
    TempFolder project;
    ExternalFile file;
    // Source and project lie in different folders, so the data can only arrive by being copied.
    file.setSourcePath(outside.write("model.step", "geometry"));
    RecordingSaveContext context(project.path());
    MessageLog log;
    std::uint8_t flag = 0;
    ASSERT_EQ(file.write(kNone, context, &log, 0, 0, owner(), &flag), eOk);
    const std::string id = file.getId().toString();
    EXPECT_EQ(project.read(id + ".file.step"), "geometry");
    // One entry under the owner's id, in the "externalfiles" relationship that the load table
    // reads back.
    EXPECT_EQ(context.relationships, std::vector<std::string>{"owner1|externalfiles|files|" + id + "|array|full"});
    EXPECT_EQ(context.values[id + ".extension"].asString(), "step");
    EXPECT_EQ(context.values[id + ".datafileattributes.Persistence"].asString(), "Persistent");
    EXPECT_EQ(context.objectFiles, std::vector<std::string>{id + ":files"});
    // The source moves from the outside folder to the copy in the project, so later saves no
    // longer need the original file.
    EXPECT_EQ(file.sourcePath, project.path() + "\\" + id + ".file.step");
    EXPECT_EQ(file.state, eSaved);

    // Written again into the same folder: the source is the data file itself; nothing is copied.
    file.setModified();
    ASSERT_EQ(file.write(kNone, context, &log, 0, 0, owner(), &flag), eOk);
    // The log is shared by both writes, so this covers the first one as well.
    EXPECT_TRUE(log.errors.empty() && log.warnings.empty());
}

TEST(ExternalFileWrite, ASourceWithoutExtensionIsNamedWithoutAFinalDot)
{
    TempFolder outside;
    TempFolder project;
    ExternalFile file;
    file.setSourcePath(outside.write("README", "text"));
    RecordingSaveContext context(project.path());
    MessageLog log;
    ASSERT_EQ(file.write(kNone, context, &log, 0, 0, owner(), nullptr), eOk);
    // The counterpart of the NoExtension load row: the name ends in ".file" and no extension value
    // is recorded, which is what the loader needs to find it again.
    EXPECT_TRUE(project.exists(file.getId().toString() + ".file"));
    EXPECT_FALSE(context.has(file.getId().toString() + ".extension"));
}

TEST(ExternalFileWrite, AnUnchangedLoadedFileIsNotWrittenIncrementally)
{
    TempFolder project;
    ExternalFile file;
    file.state = eLoaded;
    // The file already lies in the folder being saved to, so an incremental save has nothing to
    // carry over.
    file.folder = project.path();
    file.setSourcePath(project.write("x.file.step", "x"));
    RecordingSaveContext context(project.path());
    MessageLog log;
    ASSERT_EQ(file.write(kNone, context, &log, 0, eSaveIncremental, owner(), nullptr), eOk);
    // The owner gets no new relationship entry either; the whole write is skipped, yet it returns
    // eOk.
    EXPECT_TRUE(context.relationships.empty());
    EXPECT_EQ(file.state, eLoaded);
}

TEST(DataFileEquality, NewObjectsWithTheSamePathAreEqualWhateverTheirIds)
{
    ExternalSerializer a;
    ExternalSerializer b;
    a.filePath = b.filePath = "same";
    // Both are new, so the path decides and the different ids do not count.
    EXPECT_TRUE(a.isEqual(b, false, false));
    b.state = eLoaded;
    a.state = eLoaded;
    // The path is still the same, but once both are loaded it is no longer enough for equality.
    EXPECT_FALSE(a.isEqual(b, false, false));
    ExternalFile other;
    other.filePath = "same";
    EXPECT_FALSE(other.isEqual(a, false, false)) << "an external file is no serializer";
}

TEST(BinaryWrite, WritesNewDataAndCarriesAnExistingFileOver)
{
    TempFolder first;
    TempFolder second;
    BinarySerializer binary;
    binary.data = std::make_unique<MemoryDataSource>("bytes");
    // Comes back in the text copy as "text 3: bytes", which shows that the option reaches the data
    // source.
    binary.textOption = 3;
    RecordingSaveContext context(first.path());
    MessageLog log;
    // A non-zero value asks for a readable copy beside the binary, named by adding ".txt" to the
    // data file's name.
    const std::uint8_t textCopies = 1;
    ASSERT_EQ(binary.writeDataFile(context, "owner1", &textCopies, &log), eOk);
    EXPECT_EQ(first.read("owner1.file.lmk"), "bytes");
    EXPECT_EQ(first.read("owner1.file.lmk.txt"), "text 3: bytes");
    EXPECT_EQ(binary.dataFileName(), "owner1.file.lmk");
    EXPECT_EQ(binary.state, eSaved);

    // Unchanged and without data: the file and its text copy move to the next folder.
    binary.data.reset();
    RecordingSaveContext next(second.path());
    ASSERT_EQ(binary.writeDataFile(next, "owner1", &textCopies, &log), eOk);
    EXPECT_EQ(second.read("owner1.file.lmk"), "bytes");
    EXPECT_EQ(second.read("owner1.file.lmk.txt"), "text 3: bytes");
    // The binary now points to the second folder, so a further save would start from there.
    EXPECT_EQ(binary.filePath, second.path() + "\\owner1.file.lmk");
    EXPECT_TRUE(log.errors.empty() && log.warnings.empty());
}

TEST(BinaryWrite, AFailingSourceIsAMemberFailureOfTheOwner)
{
    TempFolder project;
    Sample sample;
    auto source = std::make_unique<MemoryDataSource>("bytes");
    // A distinctive code, so that the check below proves it is passed through the owner unchanged.
    // It is set before the source is moved into the sample.
    source->binaryResult = -9988;
    sample.Data.data = std::move(source);
    RecordingSaveContext context(project.path());
    MessageLog log;
    // A Sample can be written without an owner, unlike the external file in the UndefinedOwner
    // row.
    EXPECT_EQ(sample.write(kNone, context, &log, 0, 0, LumarekUniqueId::Undefined(), nullptr), -9988);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].text, "Cannot save object with ID=" + sample.getId().toString() + " internal or binary");
    EXPECT_TRUE(context.has(sample.getId().toString() + ".Data")) << "the name is handed over first";
    // The embedded child was written before; the owner's own file is not.
    EXPECT_EQ(context.objectFiles, std::vector<std::string>{sample.Child.getId().toString() + ":Leaf"});
    // A failed write must not mark the owner as saved, even though its child has already been
    // written.
    EXPECT_EQ(sample.state, eNew);
}

} // namespace
