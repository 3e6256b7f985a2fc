/*
 * Builds a directory tree for the process and detects writes that land outside its two project
 * folders. The constructor lays out the folders and decoy files, then records what lies outside as
 * a map from path to text; a check takes the map again and compares. Resetting touches only the
 * project folders, so the first record stays valid for later inputs.
 */
#include "tests/fuzz/FuzzWorkspace.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include <unistd.h>

namespace FuzzSupport {

namespace fs = std::filesystem;

namespace {

std::string contentOf(const fs::path& path)
{
    std::error_code error;
    // symlink_status looks at the link itself. Following it would record the target's content and
    // hide that a file had been replaced by a link.
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::is_symlink(status)) {
        return "link:" + fs::read_symlink(path, error).string();
    }
    if (!fs::is_regular_file(status)) {
        // Folders end up here too, so the snapshot notes that they exist but not what changed
        // about them.
        return "other";
    }
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

Workspace::Workspace()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. The process id keeps parallel runs apart: process 4242
    // works in morvane-fuzz-4242.
    root_ = fs::path(base != nullptr && *base != '\0' ? base : "/tmp")
        / ("morvane-fuzz-" + std::to_string(::getpid()));
    input_ = root_ / "in";
    output_ = root_ / "out";
    fs::create_directories(input_);
    fs::create_directories(output_);
    // Something that a write through a link or a ".." would hit.
    fs::create_directories(root_ / "sentinel");
    std::ofstream(root_ / "sentinel" / "keep.json") << "{\"data\": []}\n";
    std::ofstream(root_ / "keep.file.lmk") << "bytes";
    secret_ = root_ / "secret.json";
    // The secret has the shape of an object file, so that a loader following a link to it finds
    // JSON it can parse and carries the marker along as a name.
    std::ofstream(secret_) << "{\"data\": [{\"id\": \"0b1e0c7a-5d1f-4a52-9c8e-0000000000ff\", \"type\": \"MeshField\", "
                              "\"attributes\": {\"Name\": \""
                           << kSecretMarker << "\"}}]}\n";
    // Must stay the last step: a decoy created after it would count as an added file in the first
    // check.
    outside_ = snapshotOutside();
}

Workspace::~Workspace()
{
    std::error_code ignored;
    // Runs at a normal exit only; fail aborts, which skips static destructors, so the tree of a
    // run with a finding stays on disk.
    fs::remove_all(root_, ignored);
}

void Workspace::reset()
{
    std::error_code ignored;
    // remove_all deletes links without following them, so a link to the secret goes and the secret
    // stays.
    fs::remove_all(input_, ignored);
    fs::remove_all(output_, ignored);
    fs::create_directories(input_);
    fs::create_directories(output_);
}

void Workspace::copyIn(const fs::path& folder) const
{
    // The fuzzing engine's timer signal can interrupt the system's copy; that is no finding.
    for (int attempt = 0;; ++attempt) {
        std::error_code error;
        // overwrite_existing lets a retry pass over files that the interrupted attempt had already
        // copied.
        fs::copy(folder, input_, fs::copy_options::overwrite_existing | fs::copy_options::recursive, error);
        if (!error) {
            return;
        }
        // Attempts count from 0, so the 101st interruption in a row throws; other errors throw at
        // once.
        if (error != std::errc::interrupted || attempt == 100) {
            throw fs::filesystem_error("cannot copy the fixture", folder, input_, error);
        }
    }
}

void Workspace::write(const std::string& name, const std::uint8_t* data, std::size_t size) const
{
    // Opening follows an existing link of this name and would write into its target, so a caller
    // that also makes links must remove the path first.
    std::ofstream out(input_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::map<std::string, std::string> Workspace::snapshotOutside() const
{
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root_, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (path == input_ || path == output_) {
            // Without this the walk would still descend into the folder and record project files,
            // which are allowed to change.
            it.disable_recursion_pending();
            continue;
        }
        entries[path.string()] = contentOf(path);
    }
    // The workspace's own parent: nothing may appear beside the workspace under our name pattern.
    entries["parent-has-root"] = fs::is_directory(root_) ? "yes" : "no";
    return entries;
}

bool Workspace::secretReachedAFolder() const
{
    for (const fs::path& folder : {input_, output_}) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            // Links are skipped first because is_regular_file follows them: an input's own link to
            // the secret would otherwise count as a leak.
            if (it->is_symlink(error) || !it->is_regular_file(error)) {
                continue;
            }
            if (contentOf(it->path()).find(kSecretMarker) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

void Workspace::checkNothingElseChanged() const
{
    if (snapshotOutside() != outside_) {
        fail("a file outside the project folders was added, removed or changed");
    }
}

Workspace& workspace()
{
    static Workspace instance;
    return instance;
}

} // namespace FuzzSupport
