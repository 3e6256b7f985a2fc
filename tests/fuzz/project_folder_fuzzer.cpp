// A whole project folder of one file per object: object files, relationships files and data files of
// any class the catalogue knows, and links to a secret file outside the folder. The first object file
// names the root; it is read, saved into a new folder and in place, and read back from both, and no
// byte of the secret may reach either folder.
//
// The input is a list of files separated by NUL bytes, each a name, a line break and the content. A
// name starting with '@' makes a link to the secret under the rest of the name. Names other than
// plain file names are skipped.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "datamodel/core/ObjectStates.h"
#include "tests/fuzz/FuzzProject.h"
#include "tests/fuzz/FuzzWorkspace.h"

namespace {

bool isPlainFileName(std::string_view name)
{
    if (name.empty() || name.size() > 120 || name == "." || name == "..") {
        return false;
    }
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
            || c == '-' || c == '_';
        if (!plain) {
            return false;
        }
    }
    return true;
}

bool endsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Writes the files of the input into the workspace's input folder; the root's id, or empty when no
// object file is among them.
std::string writeFolder(const FuzzSupport::Workspace& workspace, std::string_view input)
{
    std::string root;
    while (!input.empty()) {
        const std::size_t end = std::min(input.find('\0'), input.size());
        const std::string_view record = input.substr(0, end);
        input.remove_prefix(std::min(end + 1, input.size()));
        const std::size_t lineEnd = std::min(record.find('\n'), record.size());
        std::string_view name = record.substr(0, lineEnd);
        const std::string_view content = record.substr(std::min(lineEnd + 1, record.size()));
        const bool link = !name.empty() && name.front() == '@';
        if (link) {
            name.remove_prefix(1);
        }
        if (!isPlainFileName(name)) {
            continue;
        }
        const std::filesystem::path path = workspace.input() / std::string(name);
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        if (link) {
            std::filesystem::create_symlink(workspace.secret(), path, ignored);
        } else {
            workspace.write(std::string(name), reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
        }
        if (root.empty() && !link && endsWith(name, ".json") && !endsWith(name, ".relationships.json")) {
            root = std::string(name.substr(0, name.size() - 5));
        }
    }
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The marker must come from the secret only, for its presence to tell a read through a link.
    if (input.find(FuzzSupport::kSecretMarker) != std::string_view::npos) {
        return 0;
    }
    FuzzSupport::Workspace& workspace = FuzzSupport::workspace();
    workspace.reset();
    const std::string root = writeFolder(workspace, input);
    if (!root.empty()) {
        FuzzSupport::loadSaveInPlaceReload(workspace.inputFolder(), workspace.outputFolder(),
                                           LumarekDataModel::eFilePerObject, root);
    }
    if (workspace.secretReachedAFolder()) {
        FuzzSupport::fail("the secret beside the workspace was read into a project folder");
    }
    workspace.checkNothingElseChanged();
    return 0;
}
