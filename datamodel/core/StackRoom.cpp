#include "datamodel/core/StackRoom.h"

#include <cstddef>
#include <cstdint>
#include <exception>

#include <pthread.h>

namespace LumarekDataModel {

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define LUMAREK_FAT_FRAMES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LUMAREK_FAT_FRAMES 1
#endif
#endif
#if !defined(LUMAREK_FAT_FRAMES) && defined(__SANITIZE_THREAD__)
#define LUMAREK_FAT_FRAMES 1
#endif

// What one object's level may take before the next check: its own frames, a file read and parsed
// (texts nested deeply are parsed on a large stack, but copied and freed here: about 100 bytes a
// level, up to the reader's limit of 1000), and messages. Sanitizers' frames are larger.
#if defined(LUMAREK_FAT_FRAMES)
constexpr std::size_t kRoomNeeded = 384 * 1024;
constexpr std::size_t kHelperStack = 64 * 1024 * 1024;
#else
constexpr std::size_t kRoomNeeded = 160 * 1024;
constexpr std::size_t kHelperStack = 16 * 1024 * 1024;
#endif

// The lowest address of the calling thread's stack, looked up once per thread; 0 when unknown.
std::uintptr_t stackLimit()
{
    thread_local std::uintptr_t limit = [] {
        std::uintptr_t low = 0;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            void* address = nullptr;
            std::size_t size = 0;
            if (pthread_attr_getstack(&attributes, &address, &size) == 0) {
                low = reinterpret_cast<std::uintptr_t>(address);
            }
            pthread_attr_destroy(&attributes);
        }
        return low;
    }();
    return limit;
}

struct HelperTask {
    const std::function<void()>* work;
    std::exception_ptr error;
};

void* runHelper(void* argument)
{
    auto* task = static_cast<HelperTask*>(argument);
    try {
        (*task->work)();
    } catch (...) {
        task->error = std::current_exception();
    }
    return nullptr;
}

} // namespace

bool isStackShort()
{
    const std::uintptr_t limit = stackLimit();
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return limit != 0 && (here <= limit || here - limit < kRoomNeeded);
}

bool runOnLargeStack(const std::function<void()>& work)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    HelperTask task{&work, nullptr};
    pthread_t helper;
    const bool started = pthread_attr_setstacksize(&attributes, kHelperStack) == 0 &&
                         pthread_create(&helper, &attributes, runHelper, &task) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
        return false;
    }
    pthread_join(helper, nullptr);
    if (task.error) {
        std::rethrow_exception(task.error);
    }
    return true;
}

} // namespace LumarekDataModel
