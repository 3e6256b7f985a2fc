#pragma once

// Shared pieces of the benchmark programs: project generation through the real classes, timing by
// median of repeated runs, and one table row per figure with the reference measured in the same run.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <json/reader.h>
#include <json/writer.h>
#include <json/value.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/LoadOptions.h"
#include "datamodel/core/MessageLog.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/ProjectLoading.h"
#include "platform/os/Uuid.h"

namespace Bench {

namespace fs = std::filesystem;
using namespace LumarekDataModel;

// Object counts from the command line ("10000 100000"), or the given defaults.
inline std::vector<int> sizesFromArgs(int argc, char** argv, std::vector<int> defaults)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const int n = std::atoi(argv[i]);
        if (n > 0) {
            sizes.push_back(n);
        }
    }
    return sizes.empty() ? defaults : sizes;
}

// Fewer repetitions for the large sizes keep a full run short; the median hides one slow run.
inline int repeatsFor(int n) { return n >= 50000 ? 3 : 5; }

// Wall time and the CPU time of the whole process (every thread, user and system, and the
// children waited for, e.g. a reference command) across one run.
struct Cost {
    double wall = 0;
    double cpu = 0;
};

inline double processCpuSeconds()
{
    const auto secondsOf = [](int who) {
        rusage usage{};
        getrusage(who, &usage);
        const auto toSeconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
    };
    return secondsOf(RUSAGE_SELF) + secondsOf(RUSAGE_CHILDREN);
}

inline Cost costOf(const std::function<void()>& work)
{
    const double cpuStart = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {wall, processCpuSeconds() - cpuStart};
}

// The median of each figure on its own.
inline Cost middleOf(const std::vector<Cost>& costs)
{
    std::vector<double> walls;
    std::vector<double> cpus;
    for (const Cost& cost : costs) {
        walls.push_back(cost.wall);
        cpus.push_back(cost.cpu);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
}

// One side of a comparison: `prepare` runs untimed before each run of `work`.
struct Timed {
    std::function<void()> prepare;
    std::function<void()> work;
};

// Median of `repeats` runs of one side.
inline Cost median(int repeats, const Timed& side)
{
    std::vector<Cost> costs;
    for (int i = 0; i < repeats; ++i) {
        side.prepare();
        costs.push_back(costOf(side.work));
    }
    return middleOf(costs);
}

// The medians of all sides, run in turn with the first side moving on by one each round (AB BA
// AB ...): on a shared machine all meet the same load, and none always runs on the heap another
// just freed.
inline std::vector<Cost> inTurn(int repeats, const std::vector<Timed>& sides)
{
    std::vector<std::vector<Cost>> costs(sides.size());
    for (int round = 0; round < repeats; ++round) {
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t side = (round + k) % sides.size();
            sides[side].prepare();
            costs[side].push_back(costOf(sides[side].work));
        }
    }
    std::vector<Cost> medians;
    for (const std::vector<Cost>& side : costs) {
        medians.push_back(middleOf(side));
    }
    return medians;
}

struct Medians {
    Cost ours;
    Cost reference;
};

inline Medians sideBySide(int repeats, const Timed& ours, const Timed& reference)
{
    const std::vector<Cost> medians = inTurn(repeats, {ours, reference});
    return {medians[0], medians[1]};
}

inline void printHeader()
{
    std::printf("%-58s %9s %10s %10s %10s %10s %7s %7s  %s\n", "work", "objects", "ours", "ours cpu", "reference",
                "ref cpu", "ratio", "cpu", "reference is");
}

inline void printRow(const std::string& work, int n, Cost ours, Cost reference, const std::string& referenceName)
{
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("%-58s %9d %8.3f s %8.3f s %8.3f s %8.3f s %6.2fx %6.2fx  %s\n", work.c_str(), n, ours.wall, ours.cpu,
                reference.wall, reference.cpu, ratio(ours.wall, reference.wall), ratio(ours.cpu, reference.cpu),
                referenceName.c_str());
    std::fflush(stdout);
}

// A row of one figure per side that is no time (e.g. MiB).
inline void printFigureRow(const std::string& work, int n, double ours, double reference, const std::string& referenceName,
                           const char* unit)
{
    std::printf("%-58s %9d %6.1f %-3s %10s %6.1f %-3s %10s %6.2fx %7s  %s\n", work.c_str(), n, ours, unit, "", reference,
                unit, "", reference > 0 ? ours / reference : 0.0, "", referenceName.c_str());
    std::fflush(stdout);
}

// A folder of its own under the system's temporary folder, removed at the end.
class Scratch {
public:
    explicit Scratch(const std::string& name = "bench")
        : path_(fs::temp_directory_path() / ("morvane-" + name + "-" + Ks::OS::createRandomUuid()))
    {
        fs::create_directories(path_);
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const fs::path& path() const { return path_; }
    std::string text() const { return path_.string(); }
    // Empties the folder for the next run.
    void clear() const
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
        fs::create_directories(path_);
    }

private:
    fs::path path_;
};

inline Json::Value parseText(const std::string& text)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    reader->parse(text.data(), text.data() + text.size(), &value, &errors);
    return value;
}

// One read into a buffer of the file's size: the references pay for no copying of their own.
inline std::string readWholeFile(const fs::path& path)
{
    std::string content;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        return content;
    }
    std::error_code error;
    const auto size = fs::file_size(path, error);
    content.resize(error ? 0 : static_cast<std::size_t>(size));
    content.resize(std::fread(content.data(), 1, content.size(), in));
    std::fclose(in);
    return content;
}

inline std::vector<fs::path> filesOf(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The annotations-shaped project: one ApplicationData holding n items, each with a small JSON value.
inline std::unique_ptr<ApplicationData> makeApplicationData(int n)
{
    auto root = std::make_unique<ApplicationData>();
    root->setName("Annotations");
    root->setApplicationName("Brivon");
    root->setVersion("2.4");
    const Json::Value value = parseText("{\"length\": \"mm\", \"angle\": \"deg\", \"scale\": [1, 2.5, 3]}");
    for (int i = 0; i < n; ++i) {
        ApplicationDataItem item; // a fresh id for each
        item.setName("Item" + std::to_string(i));
        item.setValue(LumarekJson(value));
        root->Data.add(item);
    }
    return root;
}

inline int saveProject(LumarekObject& root, const std::string& folder, EStorageMode mode, std::uint32_t flags = 0)
{
    MessageLog log;
    Ka::Ldm::JsonProjectWriter writer(folder, mode, flags);
    return writer.save(root, &log);
}

inline int loadProject(LumarekObject& root, const LumarekUniqueId& id, const std::string& folder, EStorageMode mode)
{
    MessageLog log;
    LoadContext context;
    const int prepared = Ka::Ldm::createLoadContext(folder, mode, context);
    if (prepared != 0) {
        return prepared;
    }
    return Ka::Ldm::readObject(context, root, id, &log, LoadOptions());
}

inline void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "benchmark step failed: %s\n", what);
        std::exit(1);
    }
}

// The project's JSON files: what a load parses (data files are only looked for, not read).
inline std::vector<fs::path> jsonFilesOf(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (fs::path& file : filesOf(folder)) {
        if (file.extension() == ".json") {
            files.push_back(std::move(file));
        }
    }
    return files;
}

// Reads whole files with one open, one fstat, one read and one close, into a buffer that only
// grows, so a run of reads allocates nothing once the largest file was seen.
class WholeFileReader {
public:
    bool read(const char* path)
    {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        struct stat facts {};
        bool ok = ::fstat(fd, &facts) == 0;
        size_ = ok ? static_cast<std::size_t>(facts.st_size) : 0;
        if (buffer_.size() < size_) {
            buffer_.resize(size_);
        }
        ok = ok && (size_ == 0 || ::read(fd, buffer_.data(), size_) == static_cast<ssize_t>(size_));
        ::close(fd);
        return ok;
    }
    const char* begin() const { return buffer_.data(); }
    const char* end() const { return buffer_.data() + size_; }

private:
    std::vector<char> buffer_;
    std::size_t size_ = 0;
};

// The files handed out in turn to `threads` threads (this one among them), each running `work`
// with a state of its own made by `start`.
template <class State, class Start, class Work>
void onThreads(std::size_t threads, std::size_t count, Start start, Work work)
{
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        State state = start();
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            work(state, i);
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t) {
        helpers.emplace_back(run);
    }
    run();
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

struct ParseState {
    std::unique_ptr<Json::CharReader> reader;
    WholeFileReader file;
    Json::Value value;
};

// What jsoncpp alone costs to read the folder's JSON files: one reader per thread, reused for
// every file; each document is freed as the next is parsed into its place, and the last one
// before the run ends.
inline Timed parseAll(const fs::path& folder, std::size_t threads = 1)
{
    auto files = std::make_shared<std::vector<std::string>>();
    for (const fs::path& file : jsonFilesOf(folder)) {
        files->push_back(file.string());
    }
    return {[] {}, [files, threads] {
                onThreads<ParseState>(
                    threads, files->size(),
                    [] { return ParseState{std::unique_ptr<Json::CharReader>(Json::CharReaderBuilder().newCharReader()), {}, {}}; },
                    [&](ParseState& state, std::size_t i) {
                        check(state.file.read((*files)[i].c_str()), "read");
                        std::string errors;
                        check(state.reader->parse(state.file.begin(), state.file.end(), &state.value, &errors) &&
                                  !state.value.isNull(),
                              "parse");
                    });
            }};
}

// How many threads the project writer writes a save's files on.
inline std::size_t writerThreads(std::size_t files)
{
    const std::size_t hardware = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    return std::min({std::size_t{4}, hardware, std::max<std::size_t>(1, files / 256)});
}

// How many threads a one-file-per-object load reads and parses its files on: the loading one and
// up to four reading ahead of it.
inline std::size_t loaderThreads(std::size_t files)
{
    const std::size_t hardware = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    return files < 512 ? 1 : std::min({std::size_t{5}, hardware, files / 256 + 1});
}

// The write references: each file's bytes written with stdio, or a document with jsoncpp's writer,
// into the target folder emptied before each run.
struct FileBytes {
    std::string name;
    std::string bytes;
};

inline std::vector<FileBytes> contentsOf(const fs::path& folder)
{
    std::vector<FileBytes> contents;
    for (const fs::path& file : filesOf(folder)) {
        contents.push_back({file.filename().string(), readWholeFile(file)});
    }
    return contents;
}

inline Timed stdioWrite(const std::vector<FileBytes>& contents, const Scratch& target, std::size_t threads = 1)
{
    return {[&target] { target.clear(); }, [&contents, &target, threads] {
                onThreads<int>(threads, contents.size(), [] { return 0; }, [&](int&, std::size_t i) {
                    const FileBytes& file = contents[i];
                    const std::string path = (target.path() / file.name).string();
                    std::FILE* out = std::fopen(path.c_str(), "wb");
                    check(out != nullptr, "open");
                    check(std::fwrite(file.bytes.data(), 1, file.bytes.size(), out) == file.bytes.size(), "fwrite");
                    check(std::fclose(out) == 0, "close");
                });
            }};
}

inline Timed jsoncppWrite(const Json::Value& document, const Scratch& target)
{
    return {[&target] { target.clear(); }, [&document, &target] {
                Json::StreamWriterBuilder builder;
                std::ofstream out(target.path() / "project.json", std::ios::binary);
                std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
                writer->write(document, &out);
            }};
}

// A figure of ours beside each of its references.
struct Reference {
    std::string name;
    Timed timed;
};

struct Compared {
    Cost ours;
    std::vector<std::pair<std::string, Cost>> references;
};

inline Compared compare(int repeats, const Timed& ours, const std::vector<Reference>& references)
{
    std::vector<Timed> sides{ours};
    for (const Reference& reference : references) {
        sides.push_back(reference.timed);
    }
    const std::vector<Cost> medians = inTurn(repeats, sides);
    Compared compared{medians[0], {}};
    for (std::size_t i = 0; i < references.size(); ++i) {
        compared.references.emplace_back(references[i].name, medians[i + 1]);
    }
    return compared;
}

inline void printRows(const std::string& work, int n, const Compared& compared)
{
    for (const auto& reference : compared.references) {
        printRow(work, n, compared.ours, reference.second, reference.first);
    }
}

// The references of writing what folder holds: stdio on one thread and on as many as the project
// writer uses, or jsoncpp's writer of the single file's document. Each writes into target.
struct WriteReferences {
    std::vector<FileBytes> contents;
    Json::Value document;
    int objects = 0;
};

inline std::shared_ptr<WriteReferences> writeReferenceData(const fs::path& folder, EStorageMode mode)
{
    auto data = std::make_shared<WriteReferences>();
    if (mode == eFilePerObject) {
        data->contents = contentsOf(folder);
        data->objects = static_cast<int>(jsonFilesOf(folder).size());
    } else {
        data->document = parseText(readWholeFile(folder / "project.json"));
        data->objects = static_cast<int>(data->document["data"].size());
    }
    return data;
}

inline std::vector<Reference> writeReferences(const WriteReferences& data, EStorageMode mode, const Scratch& target)
{
    if (mode == eSingleFile) {
        return {{"jsoncpp's writer of the same document", jsoncppWrite(data.document, target)}};
    }
    const std::size_t threads = writerThreads(data.contents.size());
    std::vector<Reference> references{{"the same bytes, stdio, 1 thread", stdioWrite(data.contents, target)}};
    if (threads > 1) {
        references.push_back({"the same bytes, stdio, " + std::to_string(threads) + " threads",
                              stdioWrite(data.contents, target, threads)});
    }
    return references;
}

// The read references of a folder: one reader's parse on one thread and, where the load reads
// on several, one reader per thread on as many.
inline std::vector<Reference> readReferences(const fs::path& folder, EStorageMode mode)
{
    std::vector<Reference> references{{"jsoncpp, one reader, 1 thread", parseAll(folder)}};
    const std::size_t threads = mode == eFilePerObject ? loaderThreads(jsonFilesOf(folder).size()) : 1;
    if (threads > 1) {
        references.push_back(
            {"jsoncpp, a reader per thread, " + std::to_string(threads) + " threads", parseAll(folder, threads)});
    }
    return references;
}

// Saves of the project make() builds, timed against the references of the storage mode writing
// the same bytes. root keeps the project last saved into folder; objects is how many objects the
// save wrote.
struct SaveTimes {
    Compared times;
    int objects = 0;
};

template <class Project, class Make>
SaveTimes timeSaves(int repeats, EStorageMode mode, const Scratch& folder, std::unique_ptr<Project>& root, Make make)
{
    const Timed ours{[&] {
                         folder.clear();
                         root.reset();
                         root = make();
                     },
                     [&] { check(saveProject(*root, folder.text(), mode) == 0, "save"); }};
    // The references write the bytes ours writes: a first save, untimed, gives them.
    ours.prepare();
    ours.work();
    const std::shared_ptr<WriteReferences> data = writeReferenceData(folder.path(), mode);
    Scratch target("write-reference");
    return {compare(repeats, ours, writeReferences(*data, mode, target)), data->objects};
}

// A load of the project in folder, what was loaded destroyed inside the timed run, against the
// read references. Loaded must hold what root holds, as `complete` checks.
template <class Project, class Complete>
Compared timeLoads(int repeats, EStorageMode mode, const Scratch& folder, const LumarekUniqueId& id, Complete complete)
{
    const Timed ours{[] {}, [&] {
                         auto loaded = std::make_unique<Project>();
                         check(loadProject(*loaded, id, folder.text(), mode) == 0, "load");
                         check(complete(*loaded), "all loaded");
                     }};
    return compare(repeats, ours, readReferences(folder.path(), mode));
}

// Prints the table's header, then measures each object count in both storage modes.
inline int measureBothModes(int argc, char** argv, void (*measure)(int, EStorageMode))
{
    printHeader();
    // BENCH_MODE=files or single measures one storage mode alone, e.g. for a profile.
    const char* only = std::getenv("BENCH_MODE");
    const bool files = only == nullptr || std::string(only) != "single";
    const bool single = only == nullptr || std::string(only) != "files";
    for (int n : sizesFromArgs(argc, argv, {10000, 100000})) {
        if (files) {
            measure(n, eFilePerObject);
        }
        if (single) {
            measure(n, eSingleFile);
        }
    }
    return 0;
}

} // namespace Bench
