// A relationships file beside a valid owner written by this library (a mesh with embedded fields, a
// field array, pointers and binary data; a volumetric model with an external file), and the same
// JSON handed straight to the containers' read operations.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <json/reader.h>

#include <unistd.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/containers/LumarekArrayImpl.h"
#include "datamodel/containers/LumarekObjectsArrayImpl.h"
#include "datamodel/containers/LumarekPtrImpl.h"
#include "datamodel/core/MessageLog.h"
#include "ldm/JsonProjectWriter.h"
#include "tests/fuzz/FuzzProject.h"
#include "tests/fuzz/FuzzWorkspace.h"

namespace {

using namespace LumarekDataModel;
namespace fs = std::filesystem;

// Holds the folder with the two saved owners and their ids. The ids matter later because the
// relationships file of an owner is named after its id.
struct Owners {
    ~Owners()
    {
        // The error_code overload reports a failed removal through its argument; an exception
        // leaving a destructor would end the process.
        std::error_code ignored;
        // Removes the parent, which is the per-process directory, so "source.bin" beside the
        // folder goes too.
        fs::remove_all(folder.parent_path(), ignored);
    }
    fs::path folder;
    std::string meshId;
    std::string modelId;
};

const Owners& owners()
{
    // Built on the first call only. Later inputs copy the same files, so the ids stay fixed for
    // the whole run.
    static const Owners made = [] {
        Owners result;
        // Beside the workspace, not in it: the workspace's outside is checked to stay unchanged.
        result.folder = fs::temp_directory_path() / ("morvane-fuzz-owners-" + std::to_string(::getpid())) / "owners";
        fs::create_directories(result.folder);
        UnstructuredMesh mesh;
        FuzzSupport::fillSampleMesh(mesh);
        VolumetricModel model;
        FuzzSupport::fillSampleModel(model, (result.folder.parent_path() / "source.bin").string());
        MessageLog log;
        for (LumarekUniqueObject* object : {static_cast<LumarekUniqueObject*>(&mesh),
                                            static_cast<LumarekUniqueObject*>(&model)}) {
            // Each object gets a writer of its own, in the same one-file-per-object mode that the
            // load uses later.
            Ka::Ldm::JsonProjectWriter writer(result.folder.string(), eFilePerObject, 0);
            writer.save(*object, &log);
        }
        result.meshId = mesh.getId().toString();
        result.modelId = model.getId().toString();
        return result;
    }();
    return made;
}

// Feeds one JSON value to a container's read, whatever its shape. The result is not looked at: a
// refusal is as good as a success, and only a crash, a sanitizer report or an escaping exception
// counts.
template <class Container>
void readDirectly(const Json::Value& value)
{
    LoadContext context(FuzzSupport::workspace().inputFolder(), eSingleFile);
    MessageLog log;
    LoadOptions options;
    Container container;
    container.read(context, LumarekJson(value), &log, &options);
}

// Reaches readRelationship without any file: a made-up owner holding the given relationships is
// put into the context's jsonCache, under the same id that is then passed to the container.
template <class Container>
void readRelationshipDirectly(const Json::Value& relationships)
{
    LoadContext context(FuzzSupport::workspace().inputFolder(), eSingleFile);
    const std::string ownerId = "f0f0f0f0-0000-4000-8000-000000000001";
    Json::Value owner(Json::objectValue);
    owner["id"] = ownerId;
    owner["type"] = "UnstructuredMesh";
    owner["relationships"] = relationships;
    context.jsonCache[ownerId] = owner;
    LumarekUniqueId id = LumarekUniqueId::Undefined();
    id.assign(ownerId);
    const PropertyDescriptor descriptor{"Fields", "Fields", "Fields", 0, ePropertyObjectsArray, false, nullptr};
    const PropertyDescriptor pointer{"Encoding", "Encoding", "Encoding", 0, ePropertyPtr, false, nullptr};
    MessageLog log;
    LoadOptions options;
    Container container;
    // The descriptor has to fit the kind of container: a pointer is read as "Encoding", an objects
    // array as "Fields".
    container.readRelationship(context, container.isPtr() ? pointer : descriptor, id, &log, &options);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Below, data[0] is read and size - 1 is taken, which would wrap round for an empty input.
    if (size == 0) {
        return 0;
    }
    const Owners& made = owners();
    FuzzSupport::Workspace& workspace = FuzzSupport::workspace();
    // Reset and copy come first, so each input starts from the saved owners and not from what the
    // previous one left behind.
    workspace.reset();
    workspace.copyIn(made.folder);
    // The lowest bit of the first byte picks the owner: 0x30 takes the mesh, 0x31 the model. The
    // remaining bytes are the text.
    const bool model = (data[0] & 1) != 0;
    const std::string& ownerId = model ? made.modelId : made.meshId;
    // Written after the copy, so the input's text is what stands under this name. An input of one
    // byte gives an empty file.
    workspace.write(ownerId + ".relationships.json", data + 1, size - 1);
    FuzzSupport::loadSaveReload(workspace.inputFolder(), workspace.outputFolder(), eFilePerObject, ownerId);

    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const char* text = reinterpret_cast<const char*>(data + 1);
    // JsonCpp reports bad syntax by returning false but throws when the nesting exceeds its stack
    // limit; both end the input here.
    try {
        if (!reader->parse(text, text + size - 1, &value, &errors)) {
            workspace.checkNothingElseChanged();
            return 0;
        }
    } catch (const Json::Exception&) {
        workspace.checkNothingElseChanged();
        return 0;
    }
    // Takes a whole relationships file or its inner part: {"relationships": {"Fields": []}} hands
    // on {"Fields": []}, while [1, 2] goes on as it is. isObject() must come first, since
    // isMember() throws on an array or a number.
    const Json::Value& inner = value.isObject() && value.isMember("relationships") ? value["relationships"] : value;
    readDirectly<LumarekArray<std::string>>(inner);
    readDirectly<LumarekArray<bool>>(inner);
    readDirectly<LumarekArray<double>>(inner);
    readDirectly<LumarekObjectsArray<MeshField>>(inner);
    readDirectly<LumarekPtr<MeshEncodingBase>>(inner);
    readRelationshipDirectly<LumarekObjectsArray<MeshField>>(inner);
    readRelationshipDirectly<LumarekPtr<MeshEncodingBase>>(inner);
    workspace.checkNothingElseChanged();
    return 0;
}
