// Peak memory of a project load, set against jsoncpp keeping every document of the same project.
// Each figure is the peak resident size (VmHWM) of a fresh process of this program that does only
// that one thing, so both carry the same start-up cost. The child reports its own figure: the
// rusage of a forked child would carry the parent's peak from before the exec.

#include <sys/wait.h>
#include <unistd.h>

#include "bench/support/BenchSupport.h"
#include "bench/support/RealProject.h"

using namespace Bench;

namespace {

// This process's peak resident size in KiB.
long peakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

int reportPeak(bool ok)
{
    std::printf("%ld\n", peakKiB());
    return ok ? 0 : 1;
}

// Loads the project of the given kind ("items" or "real") and reports the peak.
int loadOnly(const std::string& kind, const std::string& folder, const std::string& id, EStorageMode mode)
{
    LumarekUniqueId rootId;
    rootId.assign(id);
    if (kind == "real") {
        ProjectSimulation root;
        const bool ok = loadProject(root, rootId, folder, mode) == 0;
        return reportPeak(ok && !root.Geometry_.elements.empty());
    }
    ApplicationData root;
    const bool ok = loadProject(root, rootId, folder, mode) == 0;
    return reportPeak(ok && !root.Data.elements.empty());
}

int parseAndKeep(const std::string& folder)
{
    std::vector<Json::Value> documents;
    for (const fs::path& file : jsonFilesOf(folder)) {
        documents.push_back(parseText(readWholeFile(file)));
    }
    return reportPeak(!documents.empty());
}

// Peak resident size in MiB of this program run with the given arguments, as the run reports it.
double peakOf(const char* self, const std::vector<std::string>& arguments)
{
    int channel[2];
    check(pipe(channel) == 0, "pipe");
    const pid_t child = fork();
    if (child == 0) {
        dup2(channel[1], STDOUT_FILENO);
        close(channel[0]);
        close(channel[1]);
        std::vector<char*> argv{const_cast<char*>(self)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(self, argv.data());
        _exit(127);
    }
    close(channel[1]);
    std::string output;
    char buffer[64];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(got));
    }
    close(channel[0]);
    int status = 0;
    check(waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0, "child run");
    const long kib = std::atol(output.c_str());
    check(kib > 0, "peak reported");
    return kib / 1024.0;
}


// Saves the project, then measures a load of it and jsoncpp keeping every document, each in a
// process of its own. A save of one file per object gives the object count for both rows.
void measure(const char* work, const char* kind, LumarekUniqueObject& root, EStorageMode mode, int& objects)
{
    Scratch folder("memory");
    check(saveProject(root, folder.text(), mode) == 0, "save");
    const std::string id = root.getId().toString();
    if (mode == eFilePerObject) {
        objects = static_cast<int>(jsonFilesOf(folder.path()).size());
    }
    const char* modeName = mode == eSingleFile ? "single" : "files";
    const double ours = peakOf("/proc/self/exe", {"--load", kind, folder.text(), id, modeName});
    const double theirs = peakOf("/proc/self/exe", {"--parse", folder.text()});
    printFigureRow(work, objects, ours, theirs, "jsoncpp keeping every document", "MiB");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::string(argv[1]) == "--load") {
        return loadOnly(argv[2], argv[3], argv[4], std::string(argv[5]) == "single" ? eSingleFile : eFilePerObject);
    }
    if (argc == 3 && std::string(argv[1]) == "--parse") {
        return parseAndKeep(argv[2]);
    }
    printHeader();
    for (int n : sizesFromArgs(argc, argv, {10000, 100000})) {
        int objects = 0;
        const std::unique_ptr<ApplicationData> items = makeApplicationData(n);
        measure("peak memory of a load, one file per object", "items", *items, eFilePerObject, objects);
        measure("peak memory of a load, single project.json", "items", *items, eSingleFile, objects);
        const std::unique_ptr<ProjectSimulation> real = makeRealProject(n);
        measure("real project: memory, one file per object", "real", *real, eFilePerObject, objects);
        measure("real project: memory, single project.json", "real", *real, eSingleFile, objects);
    }
    return 0;
}
