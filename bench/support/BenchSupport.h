#pragma once

// Shared pieces of the benchmark programs: project generation through the real classes, timing by
// median of repeated runs, and one table row per figure with the reference measured in the same run.

#include <algorithm>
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
#include <vector>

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

inline double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double middleOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Median of `repeats` runs of `work`; `prepare` runs untimed before each.
inline double median(int repeats, const std::function<void()>& prepare, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        prepare();
        times.push_back(seconds(work));
    }
    return middleOf(std::move(times));
}

// One side of a comparison: `prepare` runs untimed before each run of `work`.
struct Timed {
    std::function<void()> prepare;
    std::function<void()> work;
};

struct Medians {
    double ours = 0;
    double reference = 0;
};

// The medians of both sides, each run of ours followed by one of the reference: on a shared
// machine both then meet the same load, which a block of runs of each would not.
inline Medians sideBySide(int repeats, const Timed& ours, const Timed& reference)
{
    std::vector<double> oursTimes;
    std::vector<double> referenceTimes;
    for (int i = 0; i < repeats; ++i) {
        ours.prepare();
        oursTimes.push_back(seconds(ours.work));
        reference.prepare();
        referenceTimes.push_back(seconds(reference.work));
    }
    return {middleOf(std::move(oursTimes)), middleOf(std::move(referenceTimes))};
}

inline void printHeader()
{
    std::printf("%-44s %9s %12s %12s %8s  %s\n", "work", "objects", "ours", "reference", "ratio", "reference is");
}

inline std::string formatFigure(double value, const char* unit)
{
    char text[64];
    if (std::string(unit) == "s") {
        std::snprintf(text, sizeof text, "%.3f s", value);
    } else {
        std::snprintf(text, sizeof text, "%.1f %s", value, unit);
    }
    return text;
}

inline void printRow(const std::string& work, int n, double ours, double reference, const std::string& referenceName,
                     const char* unit = "s")
{
    std::printf("%-44s %9d %12s %12s %7.2fx  %s\n", work.c_str(), n, formatFigure(ours, unit).c_str(),
                formatFigure(reference, unit).c_str(), reference > 0 ? ours / reference : 0.0, referenceName.c_str());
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

inline int saveProject(LumarekObject& root, const std::string& folder, EStorageMode mode)
{
    MessageLog log;
    Ka::Ldm::JsonProjectWriter writer(folder, mode, 0);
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

// What jsoncpp alone costs to read the folder: each file read and parsed, nothing kept.
inline Timed parseAll(const fs::path& folder)
{
    auto files = std::make_shared<std::vector<fs::path>>(filesOf(folder));
    return {[] {}, [files] {
                for (const fs::path& file : *files) {
                    check(!parseText(readWholeFile(file)).isNull(), "parse");
                }
            }};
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

inline Timed stdioWrite(const std::vector<FileBytes>& contents, const Scratch& target)
{
    return {[&target] { target.clear(); }, [&contents, &target] {
                for (const FileBytes& file : contents) {
                    const std::string path = (target.path() / file.name).string();
                    std::FILE* out = std::fopen(path.c_str(), "wb");
                    check(out != nullptr, "open");
                    check(std::fwrite(file.bytes.data(), 1, file.bytes.size(), out) == file.bytes.size(), "fwrite");
                    check(std::fclose(out) == 0, "close");
                }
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

// Saves of the project make() builds, timed against the reference of the storage mode writing the
// same bytes: stdio for one file per object, jsoncpp's writer for a single file. root keeps the
// project last saved into folder; objects is how many objects the save wrote.
struct SaveTimes {
    Medians times;
    int objects = 0;
};

template <class Project, class Make>
SaveTimes timeSaves(int repeats, EStorageMode mode, const Scratch& folder, std::unique_ptr<Project>& root, Make make)
{
    const Timed ours{[&] {
                         folder.clear();
                         root = make();
                     },
                     [&] { check(saveProject(*root, folder.text(), mode) == 0, "save"); }};
    // The reference writes the bytes ours writes: a first save, untimed, gives them.
    ours.prepare();
    ours.work();

    Scratch target("write-reference");
    if (mode == eFilePerObject) {
        const std::vector<FileBytes> contents = contentsOf(folder.path());
        return {sideBySide(repeats, ours, stdioWrite(contents, target)), static_cast<int>(contents.size())};
    }
    const Json::Value document = parseText(readWholeFile(folder.path() / "project.json"));
    return {sideBySide(repeats, ours, jsoncppWrite(document, target)), static_cast<int>(document["data"].size())};
}

// What the reference of a save is, as the table names it.
inline const char* saveReferenceName(EStorageMode mode)
{
    return mode == eSingleFile ? "jsoncpp's writer of the same document" : "the same bytes written with stdio";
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
