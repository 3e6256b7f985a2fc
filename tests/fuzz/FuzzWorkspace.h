#pragma once

// What every fuzz target shares: a private workspace of an input folder and an output folder beside a
// sentinel folder, and the check that one input changed nothing outside the two folders.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace FuzzSupport {

// Stops the run with a finding; libFuzzer keeps the input that got here.
[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

// The text of the secret file beside the workspace: found in a project folder, it was read from
// outside through a link.
constexpr const char* kSecretMarker = "secret-of-another-user-7f3a";

class Workspace {
public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // Empties the input and output folders for the next input.
    void reset();
    // Stops the run when anything outside the input and output folders was added, removed or changed.
    void checkNothingElseChanged() const;

    // An object file of the secret, outside both folders, for links to point at.
    const std::filesystem::path& secret() const { return secret_; }
    // True when a file (not a link) of the input or output folder holds the secret's marker.
    bool secretReachedAFolder() const;

    const std::filesystem::path& input() const { return input_; }
    const std::filesystem::path& output() const { return output_; }
    std::string inputFolder() const { return input_.string(); }
    std::string outputFolder() const { return output_.string(); }
    // Copies the folder's contents into the input folder.
    void copyIn(const std::filesystem::path& folder) const;
    void write(const std::string& name, const std::uint8_t* data, std::size_t size) const;

private:
    std::map<std::string, std::string> snapshotOutside() const;

    std::filesystem::path root_;
    std::filesystem::path input_;
    std::filesystem::path output_;
    std::filesystem::path secret_;
    std::map<std::string, std::string> outside_;
};

// One workspace per process, made on first use.
Workspace& workspace();

} // namespace FuzzSupport
