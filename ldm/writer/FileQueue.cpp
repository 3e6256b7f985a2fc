#include "ldm/writer/FileQueue.h"

#include <algorithm>
#include <cerrno>
#include <utility>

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
                              static_cast<std::uint32_t>(names_.size()) - namesBegin, State::eWaiting, 0, nullptr});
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
    // What a stopped save wrote ahead is never linked: its descriptors go now.
    for (const std::vector<std::uint32_t>* unlinked : {&parked_, &linkable_}) {
        for (const std::uint32_t index : *unlinked) {
            files_[index].unplaced.reset();
        }
    }
    parked_.clear();
    linkable_.clear();
}

namespace {

// The files written ahead of their link at once, each an open descriptor: enough to keep the
// threads busy behind the links of a chain of owners.
constexpr std::size_t kMostUnplaced = 16;
constexpr std::size_t kNotWaiting = static_cast<std::size_t>(-1);

} // namespace

// A file waits only on files before it, which are taken before it: the lowest file not linked
// never waits, so the save goes on.
void FileQueue::work() noexcept
{
    // The file this thread took to wait on, when no more could be written ahead.
    std::size_t waiting = kNotWaiting;
    try {
        for (;;) {
            File* file = nullptr;
            std::size_t index = 0;
            Step step = Step::eWrite;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (!take(index, step, waiting, lock)) {
                    return;
                }
                file = &files_[index];
            }
            bool ok = false;
            if (step == Step::eWrite) {
                ok = writeOne(*file);
            } else if (step == Step::eWriteUnnamed) {
                file->unplaced = std::make_unique<Ks::OS::UnplacedFile>();
                ok = file->unplaced->write(joinPath(folder_, file->name), file->text);
            } else {
                ok = file->unplaced->place() && (!sync_ || Ks::OS::syncFileUtf8(joinPath(folder_, file->name)));
            }
            noteDone(index, step, ok, ok ? 0 : errno);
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

// Links of files written ahead come first: they free a descriptor and may free files waiting on
// them. A root is never written ahead: it is written after every file before it is linked.
bool FileQueue::take(std::size_t& index, Step& step, std::size_t& waiting, std::unique_lock<std::mutex>& lock)
{
    for (;;) {
        if (stopped_) {
            return false;
        }
        if (!linkable_.empty()) {
            index = linkable_.back();
            linkable_.pop_back();
            step = Step::eLink;
            return true;
        }
        if (waiting != kNotWaiting) {
            if (isLinkable(files_[waiting])) {
                index = std::exchange(waiting, kNotWaiting);
                step = Step::eWrite;
                return true;
            }
        } else if (next_ < files_.size()) {
            index = next_++;
            const File& file = files_[index];
            if (isLinkable(file)) {
                step = Step::eWrite;
                return true;
            }
            if (file.kind != Kind::eRoot && unplacedCount_ < kMostUnplaced) {
                ++unplacedCount_;
                step = Step::eWriteUnnamed;
                return true;
            }
            waiting = index;
            continue;
        } else if (closed_) {
            return false;
        }
        ready_.wait(lock);
    }
}

void FileQueue::noteDone(std::size_t index, Step step, bool ok, int error)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        File& file = files_[index];
        if (step != Step::eLink) {
            file.text = std::string();
        }
        if (!ok) {
            file.state = State::eFailed;
            file.error = error;
            stopped_ = true;
        } else if (step == Step::eWriteUnnamed) {
            (isLinkable(file) ? linkable_ : parked_).push_back(static_cast<std::uint32_t>(index));
        } else {
            file.state = State::eLinked;
            if (step == Step::eLink) {
                --unplacedCount_;
            }
            while (linkedPrefix_ < files_.size() && files_[linkedPrefix_].state == State::eLinked) {
                ++linkedPrefix_;
            }
            for (std::size_t p = 0; p < parked_.size();) {
                if (isLinkable(files_[parked_[p]])) {
                    linkable_.push_back(parked_[p]);
                    parked_[p] = parked_.back();
                    parked_.pop_back();
                } else {
                    ++p;
                }
            }
        }
    }
    ready_.notify_all();
}

bool FileQueue::isLinkable(const File& file) const
{
    return linkedPrefix_ >= file.after && namedAreLinked(file);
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
