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

// One solver iteration. T is FileLink in service answers (download links) and
// std::wstring in the results cache (file-cache keys).
template <typename T>
struct SolverIteration
{
    std::uint8_t jobStatus = 0;      // 0 no proper status, 1 failed for this solver, other values usable
    std::uint8_t iterationState = 0; // 2 final, 0 not yet final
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

} // namespace MorvaneSDK
} // namespace Ks
