#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace Ks::OS::FileFaults {

// A test control of the file operations that change a disk: each of them, in every thread of the
// process, passes admit() first. Off (the default), admit costs one relaxed load. Armed, the
// operations are counted and recorded from 1; one of them can be made to fail, or every one after
// a given count, as if the process had been killed there.

enum class Operation {
    eCreate, // a new file, named or not
    eWrite,  // a file's whole content
    eLink,   // a name given to a file
    eRename,
    eRemove,
    eMkdir,
    eSync,
};
const char* operationName(Operation operation);

struct OperationRecord {
    Operation operation;
    std::string path;
    // False when the control made it fail.
    bool executed;
};

// Counts and records the operations from now on, failing none.
void watch();
// As watch, and the nth operation from now on (1 for the next) fails with the error given,
// without touching the disk; the others run.
void failAt(std::uint64_t n, int error = EIO);
// As watch, and the operations after the nth (every one when n is 0) fail without touching the
// disk, as if the process had been killed just after the nth.
void stopAfter(std::uint64_t n);
// Off again: nothing counted, nothing recorded, nothing failed.
void reset();

// The operations seen since the control was armed, failed ones included.
std::uint64_t operationCount();
// Whether the control has made an operation fail since it was armed.
bool anyFailed();
// The operations seen since the control was armed, in the order they passed admit.
std::vector<OperationRecord> operations();
// One line per operation, for a test's failure message.
std::string describeOperations();

namespace Detail {
extern std::atomic<bool> gArmed;
bool admitArmed(Operation operation, const char* path);
} // namespace Detail

// Called by the OS layer at the entry of each operation: false (errno set) when the operation must
// fail without being carried out.
inline bool admit(Operation operation, const char* path)
{
    return !Detail::gArmed.load(std::memory_order_relaxed) || Detail::admitArmed(operation, path);
}
inline bool admit(Operation operation, const std::string& path) { return admit(operation, path.c_str()); }

} // namespace Ks::OS::FileFaults
