/*
 * Saves a small object graph into a temporary folder, one file per object, and checks which of
 * those files deleteRemovedObjectFiles takes away. SavedProject supplies the graph already saved,
 * so the cleanup tests only choose the LoadOptions and then look at the folder. The visitor tests
 * record the order in which acceptVisitor calls back and which holder is on the path at that
 * moment. The last test pins down how isTypeListed compares types.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/LumarekFileCleanupVisitor.h"
#include "datamodel/core/ResultCodes.h"
#include "ldm/JsonProjectWriter.h"
#include "support/PersistenceFixtures.h"
#include "tests/core/TempFolder.h"

namespace {

using namespace PersistenceFixtures;
using Ka::Ldm::JsonProjectWriter;

// root -> items [removed]; removed -> next target, with an attachment.
struct SavedProject {
    TempFolder folder;
    TempFolder outside;
    Node root;
    std::shared_ptr<Node> removed = std::make_shared<Node>();
    std::shared_ptr<Node> target = std::make_shared<Node>();

    SavedProject()
    {
        // The links must be in place before the save below, since only what is reachable from root
        // at that moment gets files.
        removed->Next.target = target;
        removed->Attachment.setSourcePath(outside.write("part.step", "x"));
        root.Items.elements = {removed};
        MessageLog log;
        JsonProjectWriter writer(folder.path(), eFilePerObject, 0);
        // EXPECT, because the ASSERT macros return a value and cannot be used in a constructor. A
        // failed save therefore does not stop the test.
        EXPECT_EQ(writer.save(root, &log), eOk);
        // The first test expects this file to be gone without checking that it was there, so it
        // has to be created here.
        folder.write(removed->getId().toString() + ".relationships.json", R"({"relationships": {}})");
    }
    std::string file(const LumarekUniqueObject& object, const std::string& suffix = ".json") const
    {
        return object.getId().toString() + suffix;
    }
    bool exists(const std::string& name) const { return folder.exists(name); }
};

TEST(FileCleanup, DeletesTheRemovedObjectAndWhatItReaches)
{
    SavedProject project;
    // One attachment owns two files under the same id: "<id>.json" for the file object and
    // "<id>.file.step" for the data, the extension coming from "part.step".
    const std::string dataFile = project.file(project.removed->Attachment, ".file.step");
    // Without these two checks the EXPECT_FALSE lines below would also pass if nothing had been
    // saved.
    ASSERT_TRUE(project.exists(project.file(*project.removed)));
    ASSERT_TRUE(project.exists(dataFile));
    LoadOptions options;
    options.removeFiles = true;
    deleteRemovedObjectFiles(project.removed.get(), options, project.folder.path());
    EXPECT_FALSE(project.exists(project.file(*project.removed)));
    EXPECT_FALSE(project.exists(project.file(*project.removed, ".relationships.json")));
    EXPECT_FALSE(project.exists(project.file(*project.target)));
    EXPECT_FALSE(project.exists(project.file(project.removed->Attachment))) << "the file object";
    EXPECT_FALSE(project.exists(dataFile));
    // The root names the removed object but is not reachable from it, so its file stays.
    EXPECT_TRUE(project.exists(project.file(project.root)));
}

TEST(FileCleanup, DeletesNothingUnlessAllowed)
{
    SavedProject project;
    deleteRemovedObjectFiles(project.removed.get(), LoadOptions(), project.folder.path());
    EXPECT_TRUE(project.exists(project.file(*project.removed)));
    EXPECT_TRUE(project.exists(project.file(*project.target)));
}

TEST(FileCleanup, SkippedTypesKeepTheirFilesButTheirChildrenAreVisited)
{
    SavedProject project;
    // The removed object is a Node like its target, so skip through a Leaf-holding owner instead:
    // a Sample whose embedded Leaf is skipped while the Sample goes.
    Sample sample;
    MessageLog log;
    JsonProjectWriter writer(project.folder.path(), eFilePerObject, 0);
    ASSERT_EQ(writer.save(sample, &log), eOk);
    LoadOptions options;
    options.removeFiles = true;
    // The list replaces the default one. Sample is not in it, so the outer object goes while its
    // child stays.
    options.skippedTypes = {&typeid(Leaf)};
    deleteRemovedObjectFiles(&sample, options, project.folder.path());
    EXPECT_FALSE(project.exists(project.file(sample)));
    EXPECT_TRUE(project.exists(project.file(sample.Child)));

    // Now both the removed object and its target are of a skipped type, yet the walk still passes
    // through them and reaches the attachment.
    options.skippedTypes = {&typeid(Node)};
    deleteRemovedObjectFiles(project.removed.get(), options, project.folder.path());
    EXPECT_TRUE(project.exists(project.file(*project.removed)));
    EXPECT_TRUE(project.exists(project.file(*project.target)));
    EXPECT_FALSE(project.exists(project.file(project.removed->Attachment, ".file.step")))
        << "the data file member is of another type";
}

// Records the visits: "unique:<type>", "object:<type>", "file:<holder type>".
class RecordingVisitor : public LumarekObjectVisitor {
public:
    void visitObject(LumarekObject& object, VisitPath&) override { visits.push_back(std::string("object:") + object.getTypeName()); }
    void visitUniqueObject(LumarekUniqueObject& object, VisitPath&) override
    {
        visits.push_back(std::string("unique:") + object.getTypeName());
    }
    void visitExternalSerializer(ExternalSerializer&, VisitPath& path) override { holder("serializer", path); }
    void visitBinarySerializer(BinarySerializer&, VisitPath& path) override { holder("binary", path); }
    void visitExternalFile(ExternalFile&, VisitPath& path) override { holder("file", path); }
    // Becomes true with the first recorded visit. The test still expects two entries, so both
    // callbacks for one object run before the walk stops.
    bool isDone() override { return doneAfterFirst && !visits.empty(); }

    void holder(const char* kind, VisitPath& path)
    {
        // The last path element is the direct holder; with an empty path the entry ends after the
        // colon.
        visits.push_back(std::string(kind) + ":" + (path.empty() ? "" : path.back()->getTypeName()));
    }

    bool doneAfterFirst = false;
    std::vector<std::string> visits;
};

TEST(Visitor, WalksEmbeddedObjectsAndDataFilesWithTheHolderOnThePath)
{
    Sample sample;
    RecordingVisitor visitor;
    acceptVisitor(sample, visitor);
    EXPECT_EQ(visitor.visits,
              (std::vector<std::string>{"unique:Sample", "object:Sample", "unique:Leaf", "object:Leaf", "file:Sample",
                                        "serializer:Sample", "binary:Sample"}));

    // A fresh recorder is needed: one that already holds visits would report done from the start.
    RecordingVisitor done;
    done.doneAfterFirst = true;
    acceptVisitor(sample, done);
    EXPECT_EQ(done.visits, (std::vector<std::string>{"unique:Sample", "object:Sample"}));
}

TEST(IsTypeListed, MatchesTheExactTypeOnly)
{
    const Sample sample;
    EXPECT_TRUE(isTypeListed({&typeid(Sample)}, &sample));
    // Sample derives from this type, so listing a base does not cover its derived types.
    EXPECT_FALSE(isTypeListed({&typeid(LumarekUniqueObject)}, &sample));
    EXPECT_FALSE(isTypeListed({}, &sample));
}

} // namespace
