/*
 * Takes an object through read, save and read again, and aborts when a folder that was saved does
 * not read back as promised. One internal load runs the read steps and returns the first code that
 * is not eOk; both round trips enter through it and use it again for the check. Input that does
 * not load ends the trip quietly, since broken input is expected here. The sample builders at the
 * end fill objects that the caller owns.
 */
#include "tests/fuzz/FuzzProject.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/TypeRegistry.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/ResultCodes.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/ProjectLoading.h"
#include "tests/fuzz/FuzzWorkspace.h"

namespace FuzzSupport {

using namespace LumarekDataModel;

std::shared_ptr<LumarekUniqueObject> objectFor(const Json::Value& json)
{
    std::shared_ptr<LumarekUniqueObject> object;
    // The isObject test must come first: looking up a member by name in a JSON array or text is an
    // error in the JSON library.
    if (json.isObject() && json["type"].isString()) {
        object = TypeRegistry::createObject(json["type"].asString());
    }
    // The fallback keeps the result non-null, which load relies on when it dereferences it.
    return object != nullptr ? object : std::make_shared<UnstructuredMesh>();
}

namespace {

// FUZZ_VERBOSE=1 prints what each step answered, for looking into a finding.
void explain(const char* step, int code, const MessageLog& log)
{
    // Only the variable's presence counts, so FUZZ_VERBOSE=0 prints as well.
    if (std::getenv("FUZZ_VERBOSE") == nullptr) {
        return;
    }
    std::fprintf(stderr, "%s: %d\n", step, code);
    for (const auto* list : {&log.errors, &log.warnings, &log.infos}) {
        for (const LumarekMessage& message : *list) {
            std::fprintf(stderr, "  %d %s\n", message.code, message.text.c_str());
        }
    }
}

// When preparing or the lookup fails, object stays as it was; after a failed read it is set but
// may be half filled, so callers must go by the code.
int load(const std::string& folder, EStorageMode mode, const LumarekUniqueId& id,
         std::shared_ptr<LumarekUniqueObject>& object)
{
    LoadContext context;
    const int prepared = Ka::Ldm::createLoadContext(folder, mode, context);
    if (prepared != eOk) {
        explain("prepare", prepared, MessageLog());
        return prepared;
    }
    LumarekJson json;
    const int found = context.getObjectJson(id, json);
    if (found != eOk) {
        explain("lookup", found, MessageLog());
        return found;
    }
    object = objectFor(*json.getValue());
    MessageLog log;
    const int code = Ka::Ldm::readObject(context, *object, id, &log, LoadOptions());
    explain("read", code, log);
    return code;
}

} // namespace

namespace {

// The object of the id text read from the folder; null when the text is no id or the read fails.
std::shared_ptr<LumarekUniqueObject> loadRoot(const std::string& folder, EStorageMode mode, const std::string& idText)
{
    LumarekUniqueId id = LumarekUniqueId::Undefined();
    std::shared_ptr<LumarekUniqueObject> object;
    // The short circuit keeps load from running with an id that was not parsed.
    if (!id.assign(idText) || load(folder, mode, id, object) != eOk) {
        return nullptr;
    }
    return object;
}

} // namespace

void loadSaveReload(const std::string& inputFolder, const std::string& outputFolder, EStorageMode mode,
                    const std::string& idText)
{
    const std::shared_ptr<LumarekUniqueObject> object = loadRoot(inputFolder, mode, idText);
    if (object == nullptr) {
        return;
    }
    MessageLog log;
    Ka::Ldm::JsonProjectWriter writer(outputFolder, mode, eSaveCheckFolder);
    const int saved = writer.save(*object, &log);
    explain("save", saved, log);
    // A failed save is no finding; only an answer of eOk promises a folder that reads back.
    if (saved != eOk) {
        return;
    }
    std::shared_ptr<LumarekUniqueObject> again;
    if (load(outputFolder, mode, object->getId(), again) != eOk) {
        fail("a project this library wrote does not read back");
    }
}

void loadSaveInPlaceReload(const std::string& inputFolder, const std::string& outputFolder, EStorageMode mode,
                           const std::string& idText)
{
    const std::shared_ptr<LumarekUniqueObject> object = loadRoot(inputFolder, mode, idText);
    if (object == nullptr) {
        return;
    }
    // The two folder texts must differ, because comparing with inputFolder decides which rule
    // applies below.
    for (const std::string& folder : {outputFolder, inputFolder}) {
        MessageLog log;
        Ka::Ldm::JsonProjectWriter writer(folder, mode, eSaveCheckFolder);
        const int saved = writer.save(*object, &log);
        explain(folder == inputFolder ? "save in place" : "save", saved, log);
        std::shared_ptr<LumarekUniqueObject> again;
        const int read = load(folder, mode, object->getId(), again);
        if (saved == eOk && read != eOk) {
            fail("a project this library wrote does not read back");
        }
        // In place, the save's answer does not matter, because loadRoot has already read this
        // folder. If save and read both fail here, the test above lets it pass and this one stops
        // the run.
        if (folder == inputFolder && read != eOk) {
            fail("a save in place left a folder that read before unreadable");
        }
    }
}

void fillSampleMesh(UnstructuredMesh& mesh)
{
    mesh.setName("mesh");
    mesh.Nodes.setName("nodes");
    mesh.Elements.setName("elements");
    MeshField field;
    field.setName("temperature");
    mesh.Fields.add(field);
    mesh.Fields.add(field);
}

void fillSampleModel(VolumetricModel& model, const std::string& source)
{
    // The temporary stream closes at the end of this statement, so the bytes are written before
    // the path is handed on. The folder must already exist, as a stream creates none.
    std::ofstream(source) << "volume";
    model.File.setSourcePath(source);
}

} // namespace FuzzSupport
