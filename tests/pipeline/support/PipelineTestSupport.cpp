/*
 * Gives the pipeline tests their shared fixture and file helpers around one manager that lives for
 * the whole run. A global environment supplies the temporary and cache folders. SetUp resets the
 * manager's job settings, binds a scripted service to the default host and starts capturing the
 * log, and TearDown undoes this and cleans the session. Tests then script jobs, build the
 * iteration the service would announce, and compare cached files with what the service holds.
 */
#include "tests/pipeline/support/PipelineTestSupport.h"

#include <fstream>
#include <iterator>

#include <boost/filesystem/operations.hpp>

#include "platform/MorvaneSDK/ServiceRegistry.h"
#include "platform/cloud/ICloudBrowser.h"
#include "platform/os/TextEncoding.h"
#include "testing/ManagerEnvironment.h"

namespace PipelineTests {

namespace {

namespace bfs = boost::filesystem;

// Registered during static initialisation, so googletest knows it before the tests run and sets it
// up ahead of the first one. Googletest owns and deletes the object; this pointer only reads its
// folders.
MorvaneTesting::ManagerEnvironment* const environment = static_cast<MorvaneTesting::ManagerEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new MorvaneTesting::ManagerEnvironment(kUserFolderId)));

} // namespace

boost::filesystem::path temporaryDirectory() { return environment->temporaryDirectory(); }

boost::filesystem::path cacheFolder() { return environment->cacheFolder(); }

std::set<std::string> filesBelow(const boost::filesystem::path& folder)
{
    std::set<std::string> files;
    boost::system::error_code error;
    // An error while opening or advancing ends the walk and the names found so far are returned,
    // so a missing folder gives an empty set.
    for (bfs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // Looks at the entry itself, not at what a link leads to, so symbolic links are not
        // listed.
        if (bfs::is_regular_file(it->symlink_status())) {
            files.insert(it->path().lexically_relative(folder).generic_string());
        }
    }
    return files;
}

// A file that can't be opened reads as an empty string.
std::string readBytes(const boost::filesystem::path& file)
{
    std::ifstream in(file.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const boost::filesystem::path& file, const std::string& bytes)
{
    bfs::create_directories(file.parent_path());
    // The unnamed stream is destroyed at the end of the statement, so the bytes are flushed and
    // the file closed before the caller goes on. Existing content is replaced.
    std::ofstream(file.string(), std::ios::binary) << bytes;
}

boost::filesystem::path toPath(const std::wstring& path) { return bfs::path(Ks::OS::wideToUtf8(path)); }

SDK::FileLink registered(const std::wstring& key) { return MorvaneManager::get().fileCache().getFile(key); }

std::wstring inCache(const std::string& fileName) { return Ks::OS::utf8ToWide((cacheFolder() / fileName).string()); }

// The manager outlives each test, so settings left by the previous one are reset first. The log
// capture comes last and holds only lines logged after this point.
void PipelineTest::SetUp()
{
    Ka::Morvane::MorvaneManager& manager = Ka::Morvane::MorvaneManager::get();
    manager.customHost("");
    manager.clearWorkerEnvVariables();
    manager.setYAxisTop(false);
    Ks::ICloudBrowser::get().setClientSettings(kClientSecret);
    service->requireClientSettings(kClientSecret);
    binding = std::make_unique<MorvaneTesting::ServiceBinding>(Ks::MorvaneSDK::ServiceRegistry::kDefaultHost, service);
    log = std::make_unique<MorvaneTesting::LogCapture>();
}

// Capture and binding are dropped before the session is cleaned, so the clean-up runs without
// either of them.
void PipelineTest::TearDown()
{
    log.reset();
    binding.reset();
    Ka::Morvane::MorvaneManager::get().cleanSession();
    Ka::Morvane::MorvaneManager::get().customHost("");
    Ks::ICloudBrowser::get().setClientSettings("");
}

void PipelineTest::addJob(const std::string& jobId, const std::vector<std::string>& solvers,
                          const std::vector<MorvaneTesting::IterationScript>& iterations)
{
    MorvaneTesting::JobScript job;
    job.jobId = jobId;
    job.handedOutOnStart = false;
    for (const std::string& solver : solvers) {
        job.solvers[solver].allIterations = iterations;
    }
    service->addJob(job);
}

FileIteration PipelineTest::iterationOf(const std::string& jobId, const std::string& solverId,
                                        std::int32_t iteration) const
{
    using MorvaneTesting::ScriptedJobService;
    FileIteration it;
    it.jobStatus = Ks::MorvaneSDK::eJobUsable;
    it.iterationState = Ks::MorvaneSDK::eIterationFinal;
    it.iteration = iteration;
    it.extraState = 0;
    // The loop index is cast to the file type, so this order has to follow the numeric values of
    // EOutputFileType: index 2, for example, fills the preview link.
    Ks::MorvaneSDK::FileLink* links[] = {&it.output, &it.thumbnail, &it.preview, &it.brep};
    for (int type = 0; type < 4; ++type) {
        const std::wstring link =
            ScriptedJobService::linkFor(jobId, solverId, iteration, static_cast<Ks::MorvaneSDK::EOutputFileType>(type));
        *links[type] = Ks::MorvaneSDK::FileLink{link, service->fileChecksum(link)};
    }
    return it;
}

void PipelineTest::expectCachedFile(const std::wstring& key, const std::string& fileName,
                                    const SDK::FileLink& link) const
{
    SCOPED_TRACE(fileName);
    const SDK::FileLink file = registered(key);
    EXPECT_EQ(file.path, inCache(fileName));
    EXPECT_EQ(file.checksum, link.checksum);
    // Two empty checksums would also compare equal; the length check rules that out.
    EXPECT_EQ(file.checksum.size(), 32u);
    EXPECT_EQ(readBytes(toPath(file.path)), service->fileBytes(link.path));
}

std::vector<std::string> PipelineTest::errorLines() const { return log->texts(Ks::eAppLogError); }

std::vector<std::string> PipelineTest::managerInfoLines() const
{
    std::vector<std::string> lines;
    for (const std::string& text : log->texts(Ks::eAppLogInfo)) {
        // rfind with position 0 matches only at the start, so a line that mentions "Thread "
        // further on is kept.
        if (text.rfind("Thread ", 0) != 0) {
            lines.push_back(text);
        }
    }
    return lines;
}

bool PipelineTest::anyLineContains(const std::string& text) const
{
    // Goes through the captured lines without filtering by level, so a text is found whichever
    // level it was logged at.
    for (const Ks::AppLogLine& line : log->lines()) {
        if (line.text.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace PipelineTests
