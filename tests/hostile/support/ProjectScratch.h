#pragma once

// What the tests of hostile project folders share: a scratch area with a secret beside the project,
// the root's id, and a thread with a stack as small as a host's may be.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <pthread.h>

#include "datamodel/core/LumarekUniqueId.h"
#include "datamodel/core/ObjectStates.h"
#include "platform/os/Uuid.h"

namespace HostileTests {

using namespace LumarekDataModel;
namespace fs = std::filesystem;

inline const char* const kRoot = "0b1e0c7a-5d1f-4a52-9c8e-00000000000a";
inline const char* const kSecret = "secret bytes of another user";

inline LumarekUniqueId rootId()
{
    LumarekUniqueId id = LumarekUniqueId::Undefined();
    id.assign(kRoot);
    return id;
}

inline std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string repeat(const std::string& text, int count)
{
    std::string out;
    out.reserve(text.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        out += text;
    }
    return out;
}

// A scratch area: the project folder, the folder saved into, and a secret file beside them that no
// load or save may read into the project or change.
class Scratch {
public:
    Scratch() : root_(fs::temp_directory_path() / ("hostile-project-" + Ks::OS::createRandomUuid()))
    {
        fs::create_directories(project());
        fs::create_directories(saved());
        std::ofstream(secret()) << kSecret;
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path project() const { return root_ / "project"; }
    fs::path saved() const { return root_ / "saved"; }
    fs::path secret() const { return root_ / "secret.txt"; }
    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(project() / name, std::ios::binary) << bytes;
    }
    void writeObject(const std::string& id, const std::string& members) const
    {
        write(id + ".json", R"({"data": [{"id": ")" + id + R"(", )" + members + "}]}");
    }
    // The objects (id, members as writeObject takes them) as the storage mode keeps them.
    void writeObjects(EStorageMode mode, const std::vector<std::pair<std::string, std::string>>& objects) const
    {
        if (mode == eFilePerObject) {
            for (const auto& object : objects) {
                writeObject(object.first, object.second);
            }
            return;
        }
        std::string text = R"({"data": [)";
        for (std::size_t i = 0; i < objects.size(); ++i) {
            text += (i == 0 ? "" : ", ") + (R"({"id": ")" + objects[i].first + R"(", )" + objects[i].second + "}");
        }
        write("project.json", text + "]}");
    }
    // Every entry outside the project and saved folders, with its bytes.
    std::map<std::string, std::string> outside() const
    {
        std::map<std::string, std::string> entries;
        for (const fs::directory_entry& entry : fs::directory_iterator(root_)) {
            if (entry.path() != project() && entry.path() != saved()) {
                entries[entry.path().string()] = readAll(entry.path());
            }
        }
        return entries;
    }
    // True when some file of the saved folder holds the secret.
    bool secretReachedSavedFolder() const
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(saved())) {
            if (readAll(entry.path()).find(kSecret) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

private:
    fs::path root_;
};

// A visual surface whose attributes are the named visual surfaces, in order (none: no relationships).
inline std::string surfaceNaming(const std::vector<std::string>& ids)
{
    std::string members = R"("type": "VisualSurface")";
    if (ids.empty()) {
        return members;
    }
    members += R"(, "relationships": {"attributes": {"data": [)";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        members += (i == 0 ? "" : ", ") + (R"({"id": ")" + ids[i] + R"(", "type": "VisualSurface"})");
    }
    return members + "]}}";
}

// A thread's stack as small as a host's may be: 1 MiB under a sanitizer, whose frames are larger,
// 256 KiB otherwise.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kSmallStack = 1024 * 1024;
#else
constexpr std::size_t kSmallStack = 256 * 1024;
#endif

inline void* runWork(void* work)
{
    (*static_cast<std::function<void()>*>(work))();
    return nullptr;
}

// Runs work on a new thread with the small stack and waits for it.
inline void onSmallStack(std::function<void()> work)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, kSmallStack), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, runWork, &work), 0);
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
}

} // namespace HostileTests
