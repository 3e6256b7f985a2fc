/*
 * Turns a sequence of calls into a saved project folder. Bodies gathered by addBody become
 * geometry in the WriterProject at writeModel, study targets reach the same project through the
 * WriterStudy, and save puts the body files and the JSON on disk. Cleaning, creating and saving
 * first ask the observer whether to fail, before they touch the disk. The study keeps a reference
 * to the project, so the project is built first and destroyed last.
 */
#include "ldm/Writer.h"

#include <boost/filesystem/operations.hpp>

#include "datamodel/classes/ProjectBase.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/ValueConversions.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/WriterObserver.h"
#include "platform/base/StringConversion.h"

namespace Ka::Ldm {

using namespace LumarekDataModel;

namespace {

std::string flag(bool value) { return value ? "true" : "false"; }

} // namespace

Writer::Writer(const boost::filesystem::path& folder, WriterProject::EType projectType, WriterStudy::EType studyType)
    : folder_(folder), project_(std::make_unique<WriterProject>(projectType))
{
    notifyWriterCall("Writer(" + folder.string() + ", " + std::to_string(static_cast<int>(projectType)) + ", " +
                     std::to_string(static_cast<int>(studyType)) + ")");
    study_ = std::make_unique<WriterStudy>(*project_, studyType);
}

Writer::~Writer() { notifyWriterCall("~Writer"); }

void Writer::pidNumberingMethod(EPidNumberingMethod method)
{
    notifyWriterCall("pidNumberingMethod(" + std::to_string(static_cast<int>(method)) + ")");
    pidNumbering_ = method;
}

void Writer::writeMappingData(bool write)
{
    notifyWriterCall("writeMappingData(" + flag(write) + ")");
    writeMapping_ = write;
    // The project reads this flag when it creates a geometry, so geometries that already exist
    // keep the description they have.
    project_->setWriteMapping(write);
}

void Writer::mappingDataLocation(EMappingDataLocation location)
{
    notifyWriterCall("mappingDataLocation(" + std::to_string(static_cast<int>(location)) + ")");
    mappingLocation_ = location;
}

bool Writer::cleanOutputDirecory()
{
    notifyWriterCall("cleanOutputDirecory");
    if (writerStepFails(EWriterStep::eClean)) {
        return false;
    }
    boost::system::error_code error;
    if (!boost::filesystem::exists(folder_, error)) {
        return true;
    }
    if (!boost::filesystem::is_directory(folder_, error)) {
        return false;
    }
    // Empties the folder but keeps the folder itself. A failed open or increment ends the loop
    // with the error set, and the return below reports it.
    for (boost::filesystem::directory_iterator entry(folder_, error), end; !error && entry != end;
         entry.increment(error)) {
        boost::filesystem::remove_all(entry->path(), error);
        if (error) {
            return false;
        }
    }
    return !error;
}

bool Writer::createOutputDirecory()
{
    notifyWriterCall("createOutputDirecory");
    if (writerStepFails(EWriterStep::eCreate)) {
        return false;
    }
    boost::system::error_code error;
    boost::filesystem::create_directories(folder_, error);
    // create_directories returns false for a folder that already exists, so success is judged by
    // the error and by what stands at the path.
    return !error && boost::filesystem::is_directory(folder_, error);
}

void Writer::addBody(const Ks::StrongRef<Ks::Comp::Component>& component, const std::vector<Ks::ObjectPath>& bodies)
{
    // The text lists every path passed in, also those the filter below drops; two paths a and b
    // give "addBody([a, b])".
    std::string call = "addBody([";
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        call += (i == 0 ? "" : ", ") + Ks::ToHString(bodies[i].toString());
    }
    notifyWriterCall(call + "])");
    component_ = component;
    for (const Ks::ObjectPath& path : bodies) {
        if (dynamic_cast<const Ks::Comp::Body*>(path.leaf()) != nullptr) {
            bodies_.push_back(path);
        }
    }
}

bool Writer::writeModel()
{
    notifyWriterCall("writeModel");
    bool complete = true;
    for (const Ks::ObjectPath& path : bodies_) {
        const bool ofComponent = !component_.isNull() && !path.entities().empty() &&
                                 path.entities().front().get() == component_.get(false);
        // One body of another component turns the result false for good, yet the loop goes on and
        // hands the remaining bodies to the project.
        complete = complete && ofComponent;
        project_->geometryFor(path);
    }
    return complete;
}

WriterStudy& Writer::study()
{
    notifyWriterCall("study");
    return *study_;
}

WriterProject& Writer::project()
{
    notifyWriterCall("project");
    return *project_;
}

bool Writer::save()
{
    notifyWriterCall("save");
    if (writerStepFails(EWriterStep::eSave)) {
        return false;
    }
    const std::string folder = wideToUtf8(folder_.wstring());
    // Body files go first: writing them sets each geometry's source path before the JSON writer
    // gets the project, and a failed body file ends the save before any JSON is written.
    if (!project_->writeBodyFiles(folder)) {
        return false;
    }
    const EStorageMode mode = project_->type() == WriterProject::eGenerativeDesign ? eSingleFile : eFilePerObject;
    JsonProjectWriter writer(folder, mode, 0);
    MessageLog messages;
    return writer.save(project_->root(), &messages) == eOk;
}

} // namespace Ka::Ldm
