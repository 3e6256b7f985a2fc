/*
 * Loads the built add-in library and checks that its entry point hands out one stable object that
 * answers type queries.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/addinmgr/IAddIn.h"

namespace {

std::string addInPath() { return std::string(MORVANE_BINARY_DIR) + "/Server/Morvane/libKaMorvane.so"; }

TEST(AddInLoad, HostFindsUnmangledGetIAddInAndGetsTheSameObjectEveryTime)
{
    // RTLD_NOW resolves function symbols during the load, so an unresolved one fails here.
    void* handle = dlopen(addInPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    using GetAddIn = Ks::IServerAddIn* (*)();
    // dlsym matches the exact name; a mangled export would not be found.
    auto get = reinterpret_cast<GetAddIn>(dlsym(handle, "GetIAddIn"));
    ASSERT_NE(get, nullptr) << dlerror();
    Ks::IServerAddIn* addIn = get();
    ASSERT_NE(addIn, nullptr);
    EXPECT_EQ(addIn, get());
    EXPECT_TRUE(addIn->isSameOrDerivedFrom("Ks::IAddIn"));
    EXPECT_EQ(addIn->queryInterface("Ks::IServerAddIn"), addIn);
    EXPECT_EQ(dlclose(handle), 0);
}

} // namespace
