// Writes the seed corpora of the fuzz targets from files this library's own writer produces:
// make_seeds <corpus folder>, which receives one folder per target.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <json/reader.h>
#include <json/writer.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/MessageLog.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/ProjectLoading.h"
#include "tests/fuzz/FuzzProject.h"

using namespace LumarekDataModel;
namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeSeed(const fs::path& folder, const std::string& name, const std::string& bytes)
{
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << bytes;
}

std::vector<LumarekUniqueObject*> sampleObjects(UnstructuredMesh& mesh, VolumetricModel& model, ApplicationData& app,
                                                TcodeEdit& tcode, const fs::path& scratch)
{
    FuzzSupport::fillSampleMesh(mesh);
    FuzzSupport::fillSampleModel(model, (scratch / "volume.bin").string());
    app.setName("app");
    ApplicationDataItem item;
    item.setName("item");
    app.Data.add(item);
    return {&mesh, &model, &app, &tcode};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds <corpus folder>\n");
        return 2;
    }
    const fs::path corpus(argv[1]);
    const fs::path scratch = fs::temp_directory_path() / "morvane-fuzz-seeds";
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    UnstructuredMesh mesh;
    VolumetricModel model;
    ApplicationData app;
    TcodeEdit tcode;
    int count = 0;
    for (LumarekUniqueObject* object : sampleObjects(mesh, model, app, tcode, scratch)) {
        for (EStorageMode mode : {eFilePerObject, eSingleFile}) {
            const fs::path folder = scratch / ("p" + std::to_string(count++));
            MessageLog log;
            Ka::Ldm::JsonProjectWriter writer(folder.string(), mode, 0);
            writer.save(*object, &log);
            for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
                const std::string name = entry.path().filename().string();
                const std::string bytes = readAll(entry.path());
                if (name == Ka::Ldm::kProjectFileName) {
                    writeSeed(corpus / "single_file_project", std::to_string(count) + ".json", bytes);
                    writeSeed(corpus / "project_split", std::to_string(count) + ".json", bytes);
                    continue;
                }
                if (entry.path().extension() != ".json") {
                    continue;
                }
                writeSeed(corpus / "object_file", std::to_string(count) + "-" + name, bytes);
                Json::Value root;
                Json::CharReaderBuilder builder;
                std::string errors;
                std::istringstream in(bytes);
                if (Json::parseFromStream(builder, in, &root, &errors) && root["data"][0u].isMember("relationships")) {
                    Json::Value file(Json::objectValue);
                    file["relationships"] = root["data"][0u]["relationships"];
                    const std::string text = Json::writeString(Json::StreamWriterBuilder(), file);
                    writeSeed(corpus / "relationships", std::to_string(count) + "-mesh-" + name, std::string(1, '\0') + text);
                    writeSeed(corpus / "relationships", std::to_string(count) + "-model-" + name, std::string(1, '\1') + text);
                }
            }
        }
    }
    const char* texts[] = {"0b1e0c7a-5d1f-4a52-9c8e-000000000001", "14.160.5", "2024-05-06T07:08:09Z", "1.7976931348623157e+308",
                           "LoadType::force", "Float64", "\"quoted\\\\\ttext\"", "-9223372036854775808"};
    for (std::size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i) {
        writeSeed(corpus / "text_conversions", std::to_string(i), texts[i]);
    }
    const std::string pairs[] = {std::string("job-1\0solver-1\0job-1\0solver-2", 29),
                                 std::string("a+b\0c\0a\0b+c", 11), std::string("j%2B\0s\0j+\0s", 11)};
    for (std::size_t i = 0; i < sizeof pairs / sizeof pairs[0]; ++i) {
        writeSeed(corpus / "pipeline_names", std::to_string(i), pairs[i]);
    }
    fs::remove_all(scratch);
    return 0;
}
