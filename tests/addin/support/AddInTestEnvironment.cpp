#include "tests/addin/support/AddInTestEnvironment.h"

#include <fstream>
#include <memory>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "platform/os/TextEncoding.h"
#include "testing/HostControls.h"

namespace AddInTests {

namespace {

class AddInEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        temporary_ = std::make_unique<MorvaneTesting::ScopedTemporaryDirectory>();
        user_ = std::make_unique<MorvaneTesting::ScopedUserFolderId>(kUserFolderId);
        const boost::filesystem::path cache = temporary_->path() / ("TC_" + Ks::OS::wideToUtf8(kUserFolderId));
        boost::filesystem::create_directories(cache);
        std::ofstream(cache / (Ks::OS::wideToUtf8(kSeededKey) + ".png"), std::ios::binary) << kSeededBytes;
        folder = temporary_->path();
    }

    void TearDown() override
    {
        user_.reset();
        temporary_.reset();
    }

    static boost::filesystem::path folder;

private:
    std::unique_ptr<MorvaneTesting::ScopedTemporaryDirectory> temporary_;
    std::unique_ptr<MorvaneTesting::ScopedUserFolderId> user_;
};

boost::filesystem::path AddInEnvironment::folder;

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new AddInEnvironment);

} // namespace

boost::filesystem::path environmentTemporaryDirectory() { return AddInEnvironment::folder; }

} // namespace AddInTests
