/*
 * Gives a test a folder of its own by putting a random UUID into the name, and ties the folder's
 * life to the object: the constructor creates it, the destructor deletes the whole tree.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/Uuid.h"

// A fresh folder under the system's temporary folder, removed with its content at the end.
class ScratchFolder {
public:
    ScratchFolder() : path_(std::filesystem::temp_directory_path() / ("classes-test-" + Ks::OS::createRandomUuid()))
    {
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder()
    {
        // With an error code as argument, a failed removal is reported there and does not throw
        // out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the folder while the other object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string path() const { return path_.string(); }
    void write(const std::string& name, const std::string& content) const
    {
        std::ofstream(path_ / name, std::ios::binary) << content;
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

private:
    std::filesystem::path path_;
};
