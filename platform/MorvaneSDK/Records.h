#pragma once

// Records of the job service as the add-in sees them.

#include <cstdint>
#include <string>

namespace Ks {
namespace MorvaneSDK {

// A file's path (local) or download link, and the MD5 of its bytes in lower-case hex.
struct FileLink
{
    std::wstring path;
    std::string checksum;
};

inline bool operator==(const FileLink& a, const FileLink& b)
{
    return a.path == b.path && a.checksum == b.checksum;
}

inline bool operator!=(const FileLink& a, const FileLink& b)
{
    return !(a == b);
}

enum EOutputFileType : std::uint8_t
{
    eOutput = 0,
    eThumbnail = 1,
    ePreview = 2,
    eBrep = 3,
};

enum EShapeType : std::uint8_t
{
    eSmooth = 0,
    eSmoothCrisp = 1,
};

// The job-status byte of an iteration. Only these two values have a meaning of their own: every
// other value is usable, so the byte stays a number and is read through the predicates below.
enum EJobStatus : std::uint8_t
{
    eJobStatusNone = 0, // the service gave no proper status
    eJobFailed = 1,     // the job failed for this solver
    eJobUsable = 2,     // the usable value the service reports as a rule
};

// The iteration-state byte of an iteration.
enum EIterationState : std::uint8_t
{
    eIterationNotFinal = 0,
    eIterationFinal = 2,
};

inline bool hasProperStatus(std::uint8_t jobStatus) { return jobStatus != eJobStatusNone; }
inline bool hasFailed(std::uint8_t jobStatus) { return jobStatus == eJobFailed; }
// Final in the strict sense the results count by; a listing that only asks "not final yet" tests
// isNotYetFinal, for which any other value counts as final.
inline bool isFinal(std::uint8_t iterationState) { return iterationState == eIterationFinal; }
inline bool isNotYetFinal(std::uint8_t iterationState) { return iterationState == eIterationNotFinal; }

// One solver iteration. T is FileLink in service answers (download links) and
// std::wstring in the results cache (file-cache keys).
template <typename T>
struct SolverIteration
{
    std::uint8_t jobStatus = eJobStatusNone;         // an EJobStatus or any other, usable, value
    std::uint8_t iterationState = eIterationNotFinal; // an EIterationState
    std::int32_t iteration = 0;      // 100 is a solver's last
    T thumbnail{};
    T preview{};
    T output{};
    T brep{};
    std::uint8_t extraState = 2;     // passed through; 2 in an empty iteration
};

template <typename T>
bool operator==(const SolverIteration<T>& a, const SolverIteration<T>& b)
{
    return a.jobStatus == b.jobStatus && a.iterationState == b.iterationState && a.iteration == b.iteration
        && a.thumbnail == b.thumbnail && a.preview == b.preview && a.output == b.output && a.brep == b.brep
        && a.extraState == b.extraState;
}

template <typename T>
bool operator!=(const SolverIteration<T>& a, const SolverIteration<T>& b)
{
    return !(a == b);
}

// An iteration the results count, index and pick: final, and not failed.
template <typename T>
bool isValidIteration(const SolverIteration<T>& iteration)
{
    return isFinal(iteration.iterationState) && !hasFailed(iteration.jobStatus);
}

} // namespace MorvaneSDK
} // namespace Ks
