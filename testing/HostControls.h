#pragma once

#include <optional>
#include <string>

#include <boost/filesystem/path.hpp>

namespace MorvaneTesting {

// Sets an application option for its lifetime (nullopt removes it), then restores the previous state.
class ScopedOption
{
public:
    ScopedOption(std::wstring key, std::optional<std::wstring> value);
    ~ScopedOption();
    ScopedOption(const ScopedOption&) = delete;
    ScopedOption& operator=(const ScopedOption&) = delete;

private:
    std::wstring key_;
    std::optional<std::wstring> previous_;
};

// Sets the option manager's user folder id for its lifetime.
class ScopedUserFolderId
{
public:
    explicit ScopedUserFolderId(const std::wstring& id);
    ~ScopedUserFolderId();
    ScopedUserFolderId(const ScopedUserFolderId&) = delete;
    ScopedUserFolderId& operator=(const ScopedUserFolderId&) = delete;

private:
    std::wstring previous_;
};

// A fresh, empty folder made the host's temporary directory for its lifetime; deleted with its
// content afterwards and the previous temporary directory restored.
class ScopedTemporaryDirectory
{
public:
    ScopedTemporaryDirectory();
    ~ScopedTemporaryDirectory();
    ScopedTemporaryDirectory(const ScopedTemporaryDirectory&) = delete;
    ScopedTemporaryDirectory& operator=(const ScopedTemporaryDirectory&) = delete;

    const boost::filesystem::path& path() const { return path_; }

private:
    boost::filesystem::path path_;
    boost::filesystem::path previous_;
};

// A fresh, empty folder of its own (not installed anywhere), deleted with its content afterwards.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const boost::filesystem::path& path() const { return path_; }

private:
    boost::filesystem::path path_;
};

} // namespace MorvaneTesting
