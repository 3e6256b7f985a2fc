/*
 * Compares two project folders whose objects may carry different ids and lists the differences in
 * a status. loadProject reads each folder into a map from id to object, rootIds picks the objects
 * that no relationship points to, and compareLumarekFolders pairs the roots of both sides by
 * position. From each pair Comparison walks both graphs in step, matching related objects by
 * relationship key and entry index, not by id. Ignore patterns are tested on the way down, so an
 * ignored member hides everything below it. The result is true only when the walk found no
 * difference and the status gained no error.
 */
#include "ldm/LumarekDataUtils.h"

#include <fnmatch.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include <boost/filesystem/operations.hpp>
#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "ldm/ProjectLoading.h"
#include "platform/base/StringConversion.h"
#include "platform/os/FileSystem.h"
#include "platform/os/TextEncoding.h"

namespace Ka::Ldm {

namespace {

namespace bfs = boost::filesystem;

// One object of a project folder: its JSON and where it is stored.
struct StoredObject
{
    Json::Value json;
    std::string file;
    std::string path; // JSON path of the object in its file
};

// A folder as loaded: its objects by id, with separately stored relationships already put in
// place. Walking the map goes in id order, whatever file an object came from.
struct Project
{
    bfs::path folder;
    // The folder's files are read through it: no link is followed, wherever it leads.
    std::shared_ptr<const Ks::OS::OpenFolder> opened;
    std::map<std::string, StoredObject> objects;
    bool readable = true;
};

bool parseFile(const Project& project, const bfs::path& file, Json::Value& value)
{
    std::string text;
    if (!project.opened->readFile(Ks::OS::wideToUtf8(file.filename().wstring()), text)) {
        return false;
    }
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
}

// A relationship's entries: "data" holds an array, or one entry for a single related object.
Json::Value entriesOf(const Json::Value& relationship)
{
    const Json::Value& data = relationship.isObject() ? relationship["data"] : Json::Value::nullSingleton();
    if (data.isArray()) {
        return data;
    }
    Json::Value entries(Json::arrayValue);
    if (data.isObject()) {
        entries.append(data);
    }
    return entries;
}

// Gives an empty string for a missing member, for one that is not a string and for a value that is
// no object, so callers cannot tell these from empty text. The isObject test comes first because
// jsoncpp does not allow a lookup by name in, say, a string or an array.
std::string textMember(const Json::Value& value, const char* key)
{
    return value.isObject() && value[key].isString() ? value[key].asString() : std::string();
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

Project loadProject(const bfs::path& folder, Ks::Status& status)
{
    Project project;
    project.folder = folder;
    project.opened = std::make_shared<const Ks::OS::OpenFolder>(Ks::OS::wideToUtf8(folder.wstring()));
    boost::system::error_code error;
    if (!bfs::is_directory(folder, error)) {
        status.addError(folder.string() + ": not a folder");
        project.readable = false;
        return project;
    }
    const bfs::path single = folder / kProjectFileName;
    std::vector<bfs::path> files;
    // The project file decides the storage mode: when it exists, the folder's other files are not
    // listed as object files.
    if (bfs::exists(single, error)) {
        files.push_back(single);
    } else {
        for (bfs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            // A relationships file also ends in ".json", so it has to be excluded by its longer
            // ending; it is read below, together with the object it belongs to.
            if (endsWith(name, ".json") && !endsWith(name, ".relationships.json")) {
                files.push_back(entry->path());
            }
        }
        std::sort(files.begin(), files.end());
    }
    for (const bfs::path& file : files) {
        Json::Value root;
        if (!parseFile(project, file, root) || !root.isObject() || !root["data"].isArray()) {
            status.addError(file.filename().string() + ": not a project file");
            project.readable = false;
            // Goes on with the next file, so that one run reports each bad file of the folder.
            continue;
        }
        for (Json::ArrayIndex i = 0; i < root["data"].size(); ++i) {
            const Json::Value& object = root["data"][i];
            if (!object.isObject() || !object["id"].isString()) {
                continue;
            }
            StoredObject stored{object, file.filename().string(), "/data/" + std::to_string(i)};
            // Relationships written apart from their object's file replace the ones in it.
            const bfs::path relationships = folder / (object["id"].asString() + ".relationships.json");
            Json::Value apart;
            if (bfs::exists(relationships, error) && parseFile(project, relationships, apart) && apart.isObject()) {
                stored.json["relationships"] = apart["relationships"];
            }
            // emplace leaves an existing entry alone: of two objects with the same id, the one in
            // the earlier file, or earlier in the same array, stays. The sorting above makes that
            // choice repeatable.
            project.objects.emplace(object["id"].asString(), std::move(stored));
        }
    }
    return project;
}

// Returns the ids that no relationship entry of the project names: with A leading to B and C, only
// A. The candidates are collected in id order, and the stable sort by type keeps that order among
// roots of one type.
std::vector<std::string> rootIds(const Project& project)
{
    std::set<std::string> referenced;
    for (const auto& entry : project.objects) {
        const Json::Value& relationships = entry.second.json["relationships"];
        if (!relationships.isObject()) {
            continue;
        }
        for (const std::string& key : relationships.getMemberNames()) {
            for (const Json::Value& target : entriesOf(relationships[key])) {
                if (!textMember(target, "id").empty()) {
                    referenced.insert(textMember(target, "id"));
                }
            }
        }
    }
    std::vector<std::pair<std::string, std::string>> roots;
    for (const auto& entry : project.objects) {
        if (referenced.count(entry.first) == 0) {
            roots.emplace_back(textMember(entry.second.json, "type"), entry.first);
        }
    }
    // Ids differ between exports; the order of types and then the files' order pairs roots up.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> ids;
    for (const auto& root : roots) {
        ids.push_back(root.second);
    }
    return ids;
}

std::string shortText(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    std::string text = Json::writeString(builder, value);
    return text.size() > 80 ? text.substr(0, 77) + "..." : text;
}

// Holds references only, so both projects, the patterns and the status must outlive it. visited_
// and differences_ carry over from one call of objects() to the next, so an object shared by
// several roots is compared once and equal() speaks for all the roots.
class Comparison
{
public:
    Comparison(const Project& first, const Project& second, const LumarekDataUtils::IgnorePaths& ignore,
               Ks::Status& status)
        : first_(first), second_(second), ignore_(ignore), status_(status)
    {
    }

    // Both ids must exist in their projects, since at() throws otherwise; rootIds and the lookups
    // in relationships() see to that.
    void objects(const std::string& firstId, const std::string& secondId)
    {
        // An object is marked by its id in the first folder, before its relationships are
        // followed. That ends cycles: with A leading to B and B back to A, the second arrival at A
        // returns at once.
        if (!visited_.insert(firstId).second) {
            return;
        }
        const StoredObject& a = first_.objects.at(firstId);
        const StoredObject& b = second_.objects.at(secondId);
        const std::string type = textMember(a.json, "type");
        if (type != textMember(b.json, "type")) {
            report(a, "/type", shortText(a.json["type"]) + " != " + shortText(b.json["type"]));
            return;
        }
        std::vector<std::string> steps;
        for (const std::string& member : unionOfMembers(a.json, b.json)) {
            // Related objects have ids of their own in each folder, so relationships() compares
            // what the entries lead to instead of their raw JSON.
            if (member == "relationships") {
                continue;
            }
            steps.push_back(member);
            // Reading a missing member of a const value gives null; the isMember flags are needed
            // to tell that from a stored null.
            values(a, type, steps, a.json[member], b.json[member], a.json.isMember(member), b.json.isMember(member));
            steps.pop_back();
        }
        relationships(a, b, type);
        if (type == "files") {
            dataFile(a, b);
        }
    }

    bool equal() const { return differences_ == 0; }

private:
    static std::vector<std::string> unionOfMembers(const Json::Value& a, const Json::Value& b)
    {
        std::set<std::string> names;
        for (const Json::Value* value : {&a, &b}) {
            if (value->isObject()) {
                for (const std::string& name : value->getMemberNames()) {
                    names.insert(name);
                }
            }
        }
        return std::vector<std::string>(names.begin(), names.end());
    }

    bool ignored(const std::string& type, const std::vector<std::string>& steps) const
    {
        for (const auto& entry : ignore_) {
            if (entry.first != "*" && entry.first != type) {
                continue;
            }
            std::vector<std::string> pattern;
            std::string::size_type start = 0;
            // The test is <= so that the text after a final slash still counts as a part: "a/"
            // gives "a" and an empty part. After the last part start is size + 1, which ends the
            // loop.
            while (start <= entry.second.size()) {
                const std::string::size_type slash = entry.second.find('/', start);
                const std::string::size_type end = slash == std::string::npos ? entry.second.size() : slash;
                pattern.push_back(entry.second.substr(start, end - start));
                start = end + 1;
            }
            if (pattern.size() != steps.size()) {
                continue;
            }
            bool matches = true;
            for (std::size_t i = 0; matches && i < steps.size(); ++i) {
                matches = fnmatch(pattern[i].c_str(), steps[i].c_str(), 0) == 0;
            }
            if (matches) {
                return true;
            }
        }
        return false;
    }

    static std::string joined(const std::vector<std::string>& steps)
    {
        std::string path;
        for (const std::string& step : steps) {
            path += "/" + step;
        }
        return path;
    }

    // The place given is the object's in the first folder, as in: x.json /data/0/attributes/name:
    // "a" != "b".
    void report(const StoredObject& where, const std::string& path, const std::string& what)
    {
        ++differences_;
        status_.addError(where.file + " " + where.path + path + ": " + what);
    }

    void values(const StoredObject& where, const std::string& type, std::vector<std::string>& steps,
                const Json::Value& a, const Json::Value& b, bool inFirst, bool inSecond)
    {
        if (ignored(type, steps)) {
            return;
        }
        if (!inFirst || !inSecond) {
            report(where, joined(steps), inFirst ? "missing in the second folder" : "missing in the first folder");
            return;
        }
        if (a.isObject() && b.isObject()) {
            for (const std::string& member : unionOfMembers(a, b)) {
                steps.push_back(member);
                values(where, type, steps, a[member], b[member], a.isMember(member), b.isMember(member));
                steps.pop_back();
            }
            return;
        }
        if (a.isArray() && b.isArray()) {
            // Runs to the longer length, so surplus elements are reported too: with 2 and 3
            // elements, index 2 counts as missing in the first folder.
            const Json::ArrayIndex count = std::max(a.size(), b.size());
            for (Json::ArrayIndex i = 0; i < count; ++i) {
                steps.push_back(std::to_string(i));
                values(where, type, steps, a.get(i, Json::Value()), b.get(i, Json::Value()), i < a.size(), i < b.size());
                steps.pop_back();
            }
            return;
        }
        // Values of different kinds also end up here, such as an object against a string. jsoncpp
        // treats values of different types as unequal, so 1 and 1.0 differ.
        if (!(a == b)) {
            report(where, joined(steps), shortText(a) + " != " + shortText(b));
        }
    }

    void relationships(const StoredObject& a, const StoredObject& b, const std::string& type)
    {
        const Json::Value ra = a.json["relationships"].isObject() ? a.json["relationships"] : Json::Value();
        const Json::Value rb = b.json["relationships"].isObject() ? b.json["relationships"] : Json::Value();
        for (const std::string& key : unionOfMembers(ra, rb)) {
            const std::string path = "/relationships/" + key + "/data";
            // A key absent on one side becomes an empty array here, so it equals a key whose data
            // is empty.
            const Json::Value ea = entriesOf(ra.isObject() ? ra[key] : Json::Value());
            const Json::Value eb = entriesOf(rb.isObject() ? rb[key] : Json::Value());
            if (ea.size() != eb.size()) {
                report(a, path, std::to_string(ea.size()) + " entries != " + std::to_string(eb.size()));
            }
            // After a count mismatch the common entries are still compared: with 3 and 5 entries,
            // the first 3 pairs.
            const Json::ArrayIndex count = std::min(ea.size(), eb.size());
            for (Json::ArrayIndex i = 0; i < count; ++i) {
                std::vector<std::string> steps = {"relationships", key, "data", std::to_string(i), "type"};
                const Json::Value typeA(textMember(ea[i], "type"));
                const Json::Value typeB(textMember(eb[i], "type"));
                values(a, type, steps, typeA, typeB, true, true);
                const std::string idA = textMember(ea[i], "id");
                const std::string idB = textMember(eb[i], "id");
                const bool hasA = first_.objects.count(idA) != 0;
                const bool hasB = second_.objects.count(idB) != 0;
                if (!hasA || !hasB) {
                    // A target that neither folder holds is no difference; one that a single
                    // folder holds is.
                    if (hasA != hasB) {
                        report(a, path + "/" + std::to_string(i), std::string("target missing in the ") +
                                                                      (hasA ? "second" : "first") + " folder");
                    }
                    continue;
                }
                objects(idA, idB);
            }
        }
    }

    void dataFile(const StoredObject& a, const StoredObject& b)
    {
        // Each side's name is built from its own id: id 7 with the extension png gives 7.file.png,
        // and without an extension 7.file.
        const auto name = [](const StoredObject& object) {
            const std::string extension = textMember(object.json["attributes"], "extension");
            return textMember(object.json, "id") + ".file" + (extension.empty() ? "" : "." + extension);
        };
        std::string bytesA;
        std::string bytesB;
        const bool readA = first_.opened->readFile(name(a), bytesA);
        const bool readB = second_.opened->readFile(name(b), bytesB);
        if (readA != readB) {
            report(a, "", "data file " + name(a) + (readA ? " missing in the second folder" : " missing"));
        } else if (bytesA != bytesB) {
            report(a, "", "data file " + name(a) + " differs");
        }
    }

    const Project& first_;
    const Project& second_;
    const LumarekDataUtils::IgnorePaths& ignore_;
    Ks::Status& status_;
    std::set<std::string> visited_;
    int differences_ = 0;
};

} // namespace

LumarekDataUtils::IgnorePaths LumarekDataUtils::standardLumarekCompareJsonIgnorePaths(const IgnorePaths& extra)
{
    // With two parts, the attribute patterns cover direct members of attributes; a date nested
    // deeper is still compared unless extra names it.
    IgnorePaths paths = {
        {"*", "id"},
        {"*", "relationships/*/data/*/id"},
        {"*", "attributes/*Id"},
        {"*", "attributes/*Date"},
        {"*", "attributes/*Time"},
    };
    paths.insert(paths.end(), extra.begin(), extra.end());
    return paths;
}

bool LumarekDataUtils::compareLumarekFolders(Ks::Test::TestContext* context, const std::wstring& first,
                                             const std::wstring& second, const IgnorePaths& ignorePaths,
                                             Ks::Status& status)
{
    (void)context;
    // The status may already hold errors when it comes in, so only its growth from here on counts
    // against the result.
    const std::size_t before = status.errors().size();
    const Project a = loadProject(bfs::path(first), status);
    const Project b = loadProject(bfs::path(second), status);
    if (!a.readable || !b.readable) {
        return false;
    }
    const std::vector<std::string> rootsA = rootIds(a);
    const std::vector<std::string> rootsB = rootIds(b);
    if (rootsA.size() != rootsB.size()) {
        // This error does not go through report(), so equal() does not see it; the error count in
        // the return statement does. With 3 and 2 roots, two pairs are still compared and the
        // result is false.
        status.addError(std::to_string(rootsA.size()) + " root objects in " + a.folder.string() + ", " +
                        std::to_string(rootsB.size()) + " in " + b.folder.string());
    }
    Comparison comparison(a, b, ignorePaths, status);
    for (std::size_t i = 0; i < std::min(rootsA.size(), rootsB.size()); ++i) {
        comparison.objects(rootsA[i], rootsB[i]);
    }
    return comparison.equal() && status.errors().size() == before;
}

} // namespace Ka::Ldm
