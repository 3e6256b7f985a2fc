// A small host program that runs one job through the add-in end to end: it loads the add-in as the
// host does, binds an in-process job service, hands over a small design and follows three solvers
// until the job has ended. Exits 0 only when everything ended as scripted.

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <json/reader.h>
#include <json/writer.h>

#include "Server/Morvane/JobController.h"
#include "Server/Morvane/MorvaneAddIn.h"
#include "Server/Morvane/MorvaneManager.h"
#include "Server/Morvane/SolverInfoCacheHandler.h"
#include "platform/MorvaneSDK/ServiceRegistry.h"
#include "platform/addinmgr/IAddIn.h"
#include "platform/base/Initializer.h"
#include "platform/base/MD5.h"
#include "platform/cloud/ICloudBrowser.h"
#include "platform/os/TextEncoding.h"
#include "testing/DesignBuilder.h"
#include "testing/HostControls.h"
#include "testing/jobservice/ScriptedJobService.h"
#include "testing/jobservice/ServiceBinding.h"
#include "testing/jobservice/ZipInspect.h"

namespace {

namespace bfs = boost::filesystem;
namespace SDK = Ks::MorvaneSDK;
using Ka::Morvane::JobController;
using Ka::Morvane::MorvaneManager;
using MorvaneTesting::IterationScript;
using MorvaneTesting::ServiceCall;
using Clock = std::chrono::steady_clock;
using TextIteration = SDK::SolverIteration<std::wstring>;

const char* const kJobId = "demo-job";
const char* const kConverging = "converging";
const char* const kFailing = "failing";
const char* const kStalled = "stalled";
const char* const kClientSettings = "demo-host:client-settings";
// The job must end well before the demo's own limit of 30 seconds.
constexpr std::chrono::seconds kJobBound{25};

std::string utf8(const std::wstring& text) { return Ks::OS::wideToUtf8(text); }

class Checks
{
public:
    void expect(bool condition, const std::string& what)
    {
        if (!condition) {
            failures_.push_back(what);
        }
    }
    bool passed() const { return failures_.empty(); }
    const std::vector<std::string>& failures() const { return failures_; }

private:
    std::vector<std::string> failures_;
};

// --- the add-in, loaded as the host loads it ------------------------------------------------

struct LoadedAddIn
{
    void* handle = nullptr;
    Ks::IServerAddIn* addIn = nullptr;
};

LoadedAddIn loadAddIn(Checks& checks)
{
    LoadedAddIn loaded;
    loaded.handle = dlopen(MORVANE_ADDIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (loaded.handle == nullptr) {
        checks.expect(false, std::string("dlopen: ") + dlerror());
        return loaded;
    }
    using GetAddIn = Ks::IServerAddIn* (*)();
    const auto get = reinterpret_cast<GetAddIn>(dlsym(loaded.handle, "GetIAddIn"));
    if (get == nullptr) {
        checks.expect(false, "GetIAddIn not found");
        return loaded;
    }
    loaded.addIn = get();
    // The library this program links and the one dlopen answered must be one loaded copy, or the
    // manager reached below would not be the add-in's.
    checks.expect(get == &GetIAddIn, "dlopen loaded a second copy of the add-in");
    checks.expect(loaded.addIn != nullptr && loaded.addIn->isSameOrDerivedFrom("Ks::IServerAddIn"),
                  "GetIAddIn answered no server add-in");
    if (loaded.addIn != nullptr) {
        loaded.addIn->onAddInLoaded();
    }
    // The host runs the modules' initializers once they are loaded; the add-in's builds the manager.
    Ks::Initializer::runAll();
    std::cout << "add-in \"" << Ka::Morvane::MorvaneAddInIdentifier() << "\" loaded from " << MORVANE_ADDIN_PATH
              << (get == &GetIAddIn ? " (one copy: linked and dlopened)" : " (a second copy!)") << "\n";
    return loaded;
}

void unloadAddIn(const LoadedAddIn& loaded)
{
    if (loaded.addIn != nullptr) {
        loaded.addIn->onAddInUnloading();
    }
    if (loaded.handle != nullptr) {
        dlclose(loaded.handle);
    }
}

// --- the job service's script -----------------------------------------------------------------

TextIteration initialState()
{
    TextIteration state;
    state.jobStatus = SDK::eJobUsable;
    state.iterationState = SDK::eIterationNotFinal;
    return state;
}

MorvaneTesting::SolverScript solver(std::vector<IterationScript> timeline, std::vector<IterationScript> all)
{
    return MorvaneTesting::SolverScript{initialState(), std::move(timeline), std::move(all)};
}

MorvaneTesting::JobScript demoJob()
{
    MorvaneTesting::JobScript job;
    job.jobId = kJobId;
    // Iterations arrive not final while the solver runs; once it has reached 100 the full list tells
    // which are final.
    job.solvers[kConverging] = solver({IterationScript::notFinal(25), IterationScript::notFinal(50),
                                       IterationScript::notFinal(75), IterationScript::notFinal(100)},
                                      {IterationScript::usable(25), IterationScript::usable(50),
                                       IterationScript::usable(75), IterationScript::usable(100)});
    job.solvers[kFailing] = solver({IterationScript::usable(20), IterationScript::failed(40)}, {});
    job.solvers[kStalled] = solver({IterationScript::notFinal(50), IterationScript::notFinal(100)},
                                   {IterationScript::usable(50), IterationScript::usable(100).neverFinal()});
    return job;
}

// --- following the job ------------------------------------------------------------------------

const char* stateText(const TextIteration& iteration)
{
    if (SDK::hasFailed(iteration.jobStatus)) {
        return "failed";
    }
    return SDK::isFinal(iteration.iterationState) ? "final" : "not final";
}

// Prints every iteration the add-in caches and every change of its state as it happens, and the
// moment each solver's poller ends.
class UpdatePrinter
{
public:
    explicit UpdatePrinter(Clock::time_point start) : start_(start) {}

    void printNew(const JobController& controller, const std::vector<std::string>& solvers)
    {
        for (const std::string& solverId : solvers) {
            for (const auto& [number, iteration] : MorvaneManager::get().getSolverResults(kJobId, solverId)) {
                const std::string state = stateText(iteration);
                std::string& seen = seen_[solverId][number];
                if (seen == state) {
                    continue;
                }
                seen = state;
                line(solverId) << "iteration " << std::setw(3) << number << "  " << state << std::endl;
            }
            const auto handler = controller.solverHandler(solverId);
            if (handler && handler->get().getIterationCount().has_value() && ended_.insert(solverId).second) {
                line(solverId) << "polling ended" << std::endl;
            }
        }
    }

private:
    std::ostream& line(const std::string& solverId) const
    {
        const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
        return std::cout << "  [" << std::fixed << std::setprecision(1) << std::setw(4) << seconds << " s] "
                         << std::left << std::setw(11) << solverId << std::right << " ";
    }

    Clock::time_point start_;
    std::map<std::string, std::map<std::int32_t, std::string>> seen_;
    std::set<std::string> ended_;
};

JobController::EStatus followJob(JobController& controller, const std::vector<std::string>& solvers,
                                 Clock::time_point start)
{
    UpdatePrinter printer(start);
    // The add-in reports no updates to its caller: a host reads the results cache, here every 20 ms.
    const Clock::time_point deadline = start + kJobBound;
    JobController::EStatus status = controller.status();
    while (status == JobController::eRunning && Clock::now() < deadline) {
        printer.printNew(controller, solvers);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        status = controller.status();
    }
    printer.printNew(controller, solvers);
    return status;
}

// --- the summary ------------------------------------------------------------------------------

const char* statusText(JobController::EStatus status)
{
    switch (status) {
    case JobController::eRunning:
        return "still running";
    case JobController::eFinished:
        return "finished";
    case JobController::eNoTaskData:
        return "no task data";
    case JobController::eUploadFailed:
        return "upload failed";
    case JobController::eStartFailed:
        return "start failed";
    case JobController::eNoSolverInfo:
        return "no solver information";
    }
    return "unknown";
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string compactJson(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// The value of the "DisplayUnits" item of the annotations record, wherever the project holds it.
const Json::Value* findDisplayUnits(const Json::Value& node)
{
    if (node.isObject()) {
        if (node.isMember("Name") && node["Name"] == "DisplayUnits" && node.isMember("Value")) {
            return &node["Value"];
        }
        for (const std::string& name : node.getMemberNames()) {
            if (const Json::Value* found = findDisplayUnits(node[name])) {
                return found;
            }
        }
    } else if (node.isArray()) {
        for (const Json::Value& element : node) {
            if (const Json::Value* found = findDisplayUnits(element)) {
                return found;
            }
        }
    }
    return nullptr;
}

void summariseProject(const MorvaneTesting::ScriptedJobService& service, Checks& checks)
{
    const std::vector<MorvaneTesting::RecordedCall> uploads = service.calls(ServiceCall::eCreateModels);
    if (uploads.size() != 1 || uploads.front().files.size() != 1) {
        checks.expect(false, "the service did not get one archive");
        return;
    }
    const std::wstring archive = uploads.front().files.front();
    std::cout << "exported project, uploaded as " << bfs::path(utf8(archive)).filename().string() << ":\n";
    const auto entries = MorvaneTesting::readZipEntries(archive);
    if (!entries) {
        checks.expect(false, "the uploaded archive cannot be read");
        return;
    }
    std::size_t solids = 0;
    std::size_t meshes = 0;
    const Json::Value* displayUnits = nullptr;
    Json::Value project;
    for (const MorvaneTesting::ZipEntry& entry : *entries) {
        std::cout << "  " << std::left << std::setw(52) << entry.name << std::right << std::setw(6)
                  << entry.bytes.size() << " bytes\n";
        solids += endsWith(entry.name, ".file.brep") ? 1 : 0;
        meshes += endsWith(entry.name, ".file.obj") ? 1 : 0;
        if (entry.name == "project.json" && Json::Reader().parse(entry.bytes, project)) {
            displayUnits = findDisplayUnits(project);
        }
    }
    checks.expect(entries->size() == 3 && solids == 1 && meshes == 1,
                  "the archive should hold project.json, one solid and one mesh body");
    if (displayUnits == nullptr) {
        checks.expect(false, "project.json holds no \"DisplayUnits\" item");
        return;
    }
    std::cout << "  \"DisplayUnits\": " << compactJson(*displayUnits) << "\n";
    checks.expect((*displayUnits)["Units"]["Length"]["UnitType"] == "Inches", "the length unit should be Inches");
}

struct SolverExpectation
{
    const char* solverId;
    std::size_t validIterations;
    std::int32_t lastIteration;
    const char* lastState;
};

void summariseSolvers(const JobController& controller, Checks& checks)
{
    const SolverExpectation expectations[] = {
        {kConverging, 4, 100, "final"},
        {kFailing, 1, 40, "failed"},
        {kStalled, 1, 100, "not final"},
    };
    std::cout << "solvers:\n";
    for (const SolverExpectation& expected : expectations) {
        const auto handler = controller.solverHandler(expected.solverId);
        if (!handler) {
            checks.expect(false, std::string("no handler for ") + expected.solverId);
            continue;
        }
        const std::uint64_t valid = handler->get().getIterationCount().value_or(0);
        const TextIteration last = handler->get().getLastSolverIteration();
        std::string outcome;
        if (SDK::hasFailed(last.jobStatus)) {
            outcome = "failed at iteration " + std::to_string(last.iteration);
        } else if (SDK::isFinal(last.iterationState)) {
            outcome = "completed, every iteration final";
        } else {
            outcome = "time limit passed with iteration " + std::to_string(last.iteration) + " not final";
        }
        std::cout << "  " << std::left << std::setw(11) << expected.solverId << std::right << " " << outcome << " ("
                  << valid << " final iteration" << (valid == 1 ? "" : "s") << ", last " << last.iteration << ")\n";
        checks.expect(valid == expected.validIterations && last.iteration == expected.lastIteration &&
                          std::string(stateText(last)) == expected.lastState,
                      std::string("unexpected outcome for ") + expected.solverId);
    }
}

std::string fileBytes(const std::wstring& path)
{
    std::ifstream in(utf8(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void summariseCachedFiles(const MorvaneTesting::ScriptedJobService& service, const std::vector<std::string>& solvers,
                          Checks& checks)
{
    std::cout << "cached files (size, MD5, the checksum the service announced):\n";
    const MorvaneManager& manager = MorvaneManager::get();
    std::size_t count = 0;
    for (const std::string& solverId : solvers) {
        for (const auto& [number, iteration] : manager.getSolverResults(kJobId, solverId)) {
            const std::pair<SDK::EOutputFileType, const std::wstring*> slots[] = {
                {SDK::eThumbnail, &iteration.thumbnail}, {SDK::ePreview, &iteration.preview}};
            for (const auto& [type, key] : slots) {
                if (key->empty()) {
                    continue;
                }
                const SDK::FileLink cached = manager.fileCache().getFile(*key);
                const std::string bytes = fileBytes(cached.path);
                const std::string md5 = Ks::MD5(bytes).hexdigest();
                const std::string announced =
                    service.fileChecksum(MorvaneTesting::ScriptedJobService::linkFor(kJobId, solverId, number, type));
                const bool matches = !cached.path.empty() && md5 == announced && cached.checksum == announced;
                std::cout << "  " << std::left << std::setw(40) << bfs::path(utf8(cached.path)).filename().string()
                          << std::right << std::setw(5) << bytes.size() << "  " << md5 << "  "
                          << (matches ? "matches" : "DIFFERS: " + announced) << "\n";
                checks.expect(matches, "a cached file does not match the service's checksum");
                ++count;
            }
        }
    }
    // Two preview files for each iteration that came with files: 4 + 1 + 2.
    checks.expect(count == 14, "expected 14 cached files, found " + std::to_string(count));
}

int runDemo()
{
    Checks checks;
    const Clock::time_point start = Clock::now();
    std::cout << "KaMorvane demo: one job, three solvers, through the add-in as a host runs it\n";

    // What the host has in place before the add-in's manager is built.
    MorvaneTesting::ScopedTemporaryDirectory temporary;
    MorvaneTesting::ScopedUserFolderId user(L"demo-user");
    Ks::ICloudBrowser::get().setClientSettings(kClientSettings);

    const LoadedAddIn loaded = loadAddIn(checks);
    if (loaded.addIn == nullptr) {
        for (const std::string& failure : checks.failures()) {
            std::cerr << "demo: " << failure << "\n";
        }
        return 1;
    }

    auto service = std::make_shared<MorvaneTesting::ScriptedJobService>();
    // Answered only for clients built from the host's settings: the add-in must see this
    // program's cloud browser and service registry, not copies of its own.
    service->requireClientSettings(kClientSettings);
    service->addJob(demoJob());
    auto binding = std::make_unique<MorvaneTesting::ServiceBinding>(SDK::ServiceRegistry::kDefaultHost, service);

    MorvaneManager& manager = MorvaneManager::get();
    MorvaneManager::Intervals intervals = manager.intervals();
    intervals.pollSeconds = 1.0;
    intervals.missingIterationsTimeoutSeconds = 3.0;
    manager.intervals(intervals);

    MorvaneTesting::DesignBuilder design(L"in", L"Bracket assembly");
    const Ks::ObjectPath bracket = design.addBody(L"Bracket", 8, "solid geometry of the bracket", "brep");
    const Ks::ObjectPath lattice = design.addBody(L"Lattice", 64, "mesh geometry of the lattice", "obj");
    const Ks::ObjectPath sketch = design.addBody(L"Sketch", 4, "a sketch, not exported", "skt");
    std::cout << "design \"Bracket assembly\" in inches: Bracket (solid, listed twice), Lattice (mesh), "
                 "Sketch (ignored)\n";

    auto record = std::make_unique<Ka::Morvane::TaskData>();
    record->component = &*design.component();
    record->bodies = {bracket, lattice, sketch, bracket};
    record->folder = Ks::OS::utf8ToWide((temporary.path() / "demo-project").string());

    const std::vector<std::string> solvers = {kConverging, kFailing, kStalled};
    std::cout << "job handed to executeJobController; solver updates as they happen:\n";
    JobController* controller = manager.executeJobController(std::move(record));
    const JobController::EStatus status = followJob(*controller, solvers, start);

    std::cout << "\nsummary\n";
    std::cout << "job " << kJobId << ": " << statusText(status) << "\n";
    checks.expect(status == JobController::eFinished, "the job did not finish");
    if (status == JobController::eFinished) {
        summariseProject(*service, checks);
        summariseSolvers(*controller, checks);
        summariseCachedFiles(*service, solvers, checks);
    }

    manager.cleanAll();
    binding.reset();
    Ks::ICloudBrowser::get().setClientSettings("");
    unloadAddIn(loaded);

    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const std::string& failure : checks.failures()) {
        std::cout << "FAILED: " << failure << "\n";
    }
    std::cout << (checks.passed() ? "the job ended as expected" : "the job did not end as expected") << " ("
              << std::fixed << std::setprecision(1) << seconds << " s)\n";
    return checks.passed() ? 0 : 1;
}

} // namespace

int main()
{
    try {
        return runDemo();
    } catch (const std::exception& error) {
        std::cerr << "demo: " << error.what() << "\n";
        return 1;
    }
}
