#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "datamodel/core/WorkerThreads.h"
#include "platform/os/FileSystem.h"

namespace Ka::Ldm::JsonWriting {

// The files of a save, written by a few threads while later ones are still being laid out. A file
// is linked only once every file before it that it names is linked (children are queued before their
// owners), so each state of the folder on the way loads; the first failed write stops the save, and no
// file that waits on it is linked. A file whose names are not linked yet is written unnamed
// meanwhile, so a thread does not sit idle behind a link. The lock is held only to hand a file over
// or to note how it went, never while a file is written.
class FileQueue {
public:
    FileQueue(const std::string& folder, std::size_t expectedFiles, bool sync, bool ordered);
    FileQueue(const FileQueue&) = delete;
    FileQueue& operator=(const FileQueue&) = delete;
    // Left early (an escape while laying out): the files not taken yet are not written.
    ~FileQueue() { close(true); }

    enum class State : char { eWaiting, eLinked, eFailed };
    // What a file is for the folder: a new object file is taken back after a failure unless a
    // linked file names it; a root's file is linked after every file before it (and, when syncing,
    // only once those are on disk).
    enum class Kind : char { eKept, eNewObject, eRoot };

    // The index the file gets; names: the indexes of the queued files it names.
    std::uint32_t add(std::string name, std::string text, const std::vector<std::uint32_t>& names, Kind kind);
    // Writes what is left with the helpers and waits for them; what escaped a helper, or this
    // thread, is thrown again.
    void finish();
    std::size_t size() const { return files_.size(); }
    const std::string& name(std::size_t i) const { return files_[i].name; }
    State state(std::size_t i) const { return files_[i].state; }
    int error(std::size_t i) const { return files_[i].error; }
    // After a failed save: the linked new object files that no file staying in the folder names.
    // A file names only files before it, so one walk from the last file back tells which stay.
    std::vector<std::size_t> unnamedNewFiles() const;

private:
    struct File {
        std::string name;
        std::string text;
        // The files [0, after) are linked before this one is written (a root's: every file before
        // it), and so are the files it names.
        std::uint32_t after;
        Kind kind;
        std::uint32_t namesBegin;
        std::uint32_t namesSize;
        State state;
        int error;
        // Written unnamed while what it names was not linked yet; linked once it is.
        std::unique_ptr<Ks::OS::UnplacedFile> unplaced;
    };
    // What a thread does with the file it took: write and link it, write it unnamed to be linked
    // later, or link the one written so.
    enum class Step : char { eWrite, eWriteUnnamed, eLink };

    // How many threads write the files, this one included.
    static std::size_t threadsFor(std::size_t expectedFiles);
    void close(bool stop);
    void work() noexcept;
    // Under the lock: whether every file the file waits on is linked.
    bool isLinkable(const File& file) const;
    bool namedAreLinked(const File& file) const;
    bool writeOne(const File& file);
    bool take(std::size_t& index, Step& step, std::size_t& waiting, std::unique_lock<std::mutex>& lock);
    void noteDone(std::size_t index, Step step, bool ok, int error);

    const std::string& folder_;
    const bool sync_;
    const bool ordered_;
    std::mutex mutex_;
    std::condition_variable ready_;
    // A deque: handing over a file moves none of those being written.
    std::deque<File> files_;
    std::vector<std::uint32_t> names_;
    std::size_t next_ = 0;
    std::size_t linkedPrefix_ = 0;
    // The files written unnamed (or being written so) whose link is not done: each holds a
    // descriptor, so only so many at once.
    std::size_t unplacedCount_ = 0;
    // Of those, the written ones still waiting on what they name, and the ones free to be linked.
    std::vector<std::uint32_t> parked_;
    std::vector<std::uint32_t> linkable_;
    bool closed_ = false;
    bool stopped_ = false;
    std::exception_ptr escaped_;
    // Last: its threads start working the queue once everything above is in place.
    LumarekDataModel::WorkerThreads helpers_;
};

} // namespace Ka::Ldm::JsonWriting
