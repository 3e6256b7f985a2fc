#include "ldm/writer/FileQueue.h"

#include <algorithm>
#include <cerrno>

#include "datamodel/core/FileUtilities.h"
#include "platform/os/FileSystem.h"

namespace Ka::Ldm::JsonWriting {

using LumarekDataModel::joinPath;

FileQueue::FileQueue(const std::string& folder, std::size_t expectedFiles, bool sync, bool ordered)
    : folder_(folder), sync_(sync), ordered_(ordered),
      helpers_(threadsFor(expectedFiles), [this](std::size_t) { work(); })
{
}

std::size_t FileQueue::threadsFor(std::size_t expectedFiles)
{
    // Most of a large save's time is the system making each file, which other threads can do
    // meanwhile; a small save is written on this thread. What is reported, and in which order,
    // does not depend on it. A thread that cannot be had leaves its share to this one, which works
    // the queue in finish anyway.
    constexpr std::size_t kFilesPerThread = 256;
    constexpr std::size_t kMostThreads = 4;
    return std::min({kMostThreads, LumarekDataModel::WorkerThreads::hardware(),
                     std::max<std::size_t>(1, expectedFiles / kFilesPerThread)});
}

std::uint32_t FileQueue::add(std::string name, std::string text, const std::vector<std::uint32_t>& names, Kind kind)
{
    std::uint32_t index = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        index = static_cast<std::uint32_t>(files_.size());
        const std::uint32_t after = kind == Kind::eRoot && ordered_ ? index : 0;
        const auto namesBegin = static_cast<std::uint32_t>(names_.size());
        // Only what is queued before it: a name of a later file (an object asked for its file
        // after its owner) is waited on by nothing, so no file waits on one that waits on it.
        for (const std::uint32_t named : names) {
            if (named < index) {
                names_.push_back(named);
            }
        }
        files_.push_back(File{std::move(name), std::move(text), after, kind, namesBegin,
                              static_cast<std::uint32_t>(names_.size()) - namesBegin, State::eWaiting, 0});
    }
    ready_.notify_all();
    return index;
}

void FileQueue::finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    ready_.notify_all();
    work();
    close(false);
    if (escaped_) {
        std::rethrow_exception(escaped_);
    }
}

std::vector<std::size_t> FileQueue::unnamedNewFiles() const
{
    std::vector<char> named(files_.size(), 0);
    std::vector<std::size_t> unnamed;
    for (std::size_t i = files_.size(); i-- > 0;) {
        const File& file = files_[i];
        if (file.state != State::eLinked) {
            continue;
        }
        if (file.kind == Kind::eNewObject && named[i] == 0) {
            unnamed.push_back(i);
            continue;
        }
        for (std::uint32_t n = 0; n < file.namesSize; ++n) {
            named[names_[file.namesBegin + n]] = 1;
        }
    }
    return unnamed;
}

void FileQueue::close(bool stop)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        stopped_ = stopped_ || stop;
    }
    ready_.notify_all();
    helpers_.join();
}

// A file waits only on files before it, which are taken before it: the lowest file not linked
// never waits, so the save goes on.
void FileQueue::work() noexcept
{
    try {
        for (;;) {
            File* file = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ready_.wait(lock, [&] { return stopped_ || closed_ || next_ < files_.size(); });
                if (stopped_ || next_ >= files_.size()) {
                    return;
                }
                file = &files_[next_++];
                ready_.wait(lock, [&] { return stopped_ || (linkedPrefix_ >= file->after && namedAreLinked(*file)); });
                if (stopped_) {
                    return;
                }
            }
            const bool ok = writeOne(*file);
            const int error = ok ? 0 : errno;
            std::lock_guard<std::mutex> lock(mutex_);
            file->state = ok ? State::eLinked : State::eFailed;
            file->error = error;
            file->text = std::string();
            stopped_ = stopped_ || !ok;
            while (linkedPrefix_ < files_.size() && files_[linkedPrefix_].state == State::eLinked) {
                ++linkedPrefix_;
            }
            ready_.notify_all();
        }
    } catch (...) {
        // Only the first escape is kept; the other threads stop at their next file.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!escaped_) {
            escaped_ = std::current_exception();
        }
        stopped_ = true;
        ready_.notify_all();
    }
}

bool FileQueue::namedAreLinked(const File& file) const
{
    if (!ordered_) {
        return true;
    }
    for (std::uint32_t n = 0; n < file.namesSize; ++n) {
        if (files_[names_[file.namesBegin + n]].state != State::eLinked) {
            return false;
        }
    }
    return true;
}

bool FileQueue::writeOne(const File& file)
{
    const std::string path = joinPath(folder_, file.name);
    // What a root names reaches the disk, and the folder its names, before the root does.
    if (sync_ && file.kind == Kind::eRoot && !Ks::OS::syncFileUtf8(folder_)) {
        return false;
    }
    return Ks::OS::writeFileUtf8(path, file.text) && (!sync_ || Ks::OS::syncFileUtf8(path));
}

} // namespace Ka::Ldm::JsonWriting
