// Peak memory of a project load, set against jsoncpp keeping every document of the same project.
// Each figure is the peak resident size of a fresh process of this program that does only that one
// thing, so both carry the same start-up cost.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/support/BenchSupport.h"

using namespace Bench;

namespace {

int loadOnly(const std::string& folder, const std::string& id)
{
    ApplicationData root;
    LumarekUniqueId rootId;
    rootId.assign(id);
    return loadProject(root, rootId, folder, eFilePerObject) == 0 ? 0 : 1;
}

int parseAndKeep(const std::string& folder)
{
    std::vector<Json::Value> documents;
    for (const fs::path& file : filesOf(folder)) {
        documents.push_back(parseText(readWholeFile(file)));
    }
    return documents.empty() ? 1 : 0;
}

// Peak resident size in MiB of this program run with the given arguments.
double peakOf(const char* self, const std::vector<std::string>& arguments)
{
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv{const_cast<char*>(self)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(self, argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    check(wait4(child, &status, 0, &usage) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0, "child run");
    return usage.ru_maxrss / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--load") {
        return loadOnly(argv[2], argv[3]);
    }
    if (argc == 3 && std::string(argv[1]) == "--parse") {
        return parseAndKeep(argv[2]);
    }
    printHeader();
    for (int n : sizesFromArgs(argc, argv, {10000, 100000})) {
        Scratch folder("memory");
        std::string id;
        {
            const std::unique_ptr<ApplicationData> root = makeApplicationData(n);
            check(saveProject(*root, folder.text(), eFilePerObject) == 0, "save");
            id = root->getId().toString();
        }
        const double ours = peakOf("/proc/self/exe", {"--load", folder.text(), id});
        const double theirs = peakOf("/proc/self/exe", {"--parse", folder.text()});
        printRow("peak memory of a load, one file per object", n + 1, ours, theirs, "jsoncpp keeping every document",
                 "MiB");
    }
    return 0;
}
