/*
 * Sends requests through the Jobs and Models clients to scripted services bound to host names, and
 * checks what arrives and what comes back. A client is built from a settings text and finds its
 * service by its current host: the default one, or a custom host set before the request. The
 * ServiceRegistry and the ICloudBrowser settings are reached through static functions and so
 * outlive a single test, which is why bindings are scoped and the fixture clears the settings. The
 * scripted service records each request it receives, so a test makes its calls first and then
 * inspects the record. The remaining tests cover failing transports, refused clients, and that the
 * settings text stays out of errors and records.
 */
#include "platform/MorvaneSDK/Jobs.h"
#include "platform/MorvaneSDK/Models.h"
#include "platform/MorvaneSDK/ServiceRegistry.h"
#include "platform/cloud/ICloudBrowser.h"
#include "testing/jobservice/ScriptedJobService.h"
#include "testing/jobservice/ServiceBinding.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using namespace MorvaneTesting;
namespace SDK = Ks::MorvaneSDK;

// Some tests search error texts and recorded calls for exactly this string, so it has to be
// something that would not turn up there by chance.
const std::string kSecret = "cbt:Zq8f-sEcr3t-token-7731";

class SdkClientTest : public ::testing::Test {
protected:
    // The settings are held outside the fixture, so TearDown has to clear them or the next test
    // would start with this text.
    void SetUp() override { Ks::ICloudBrowser::get().setClientSettings(kSecret); }
    void TearDown() override { Ks::ICloudBrowser::get().setClientSettings(""); }

    // A client as the add-in builds one: from the cloud-browser text, custom host only when set.
    static std::unique_ptr<SDK::Jobs> jobs(const std::string& customHost = "")
    {
        auto client = std::make_unique<SDK::Jobs>(Ks::ICloudBrowser::get().clientSettings());
        if (!customHost.empty()) {
            client->setCustomHost(customHost);
        }
        return client;
    }

    // GoogleTest builds a new fixture object for each test, so the call counts start at zero every
    // time. The service answers nothing until a test binds it to a host.
    std::shared_ptr<ScriptedJobService> service = std::make_shared<ScriptedJobService>();
};

// Every kind of request once, answering its error text (empty on success).
std::vector<std::pair<std::string, std::string>> callEverything(const std::string& settings,
                                                                const std::string& customHost = "")
{
    SDK::Jobs jobs(settings);
    SDK::Models models(settings);
    // Both clients need the host: set on one alone, createModels and the job requests would go to
    // different services.
    if (!customHost.empty()) {
        jobs.setCustomHost(customHost);
        models.setCustomHost(customHost);
    }
    std::vector<std::pair<std::string, std::string>> errors;
    // createModels reports its error as an optional, the job requests as a plain string;
    // value_or("") brings both to the same form, where empty means success.
    errors.emplace_back("createModels", models.createModels("ldm", {L"/tmp/a.zip"}).error.value_or(""));
    errors.emplace_back("startJob", jobs.startJob(SDK::JobStartData{}).error);
    errors.emplace_back("getJobInfo", jobs.getJobInfo("J").error);
    errors.emplace_back("getLastSolverIteration", jobs.getLastSolverIteration("J", "S").error);
    errors.emplace_back("getAllSolversIterations", jobs.getAllSolversIterations("J", "S").error);
    errors.emplace_back("getFile", jobs.getFile(L"mem://nothing").error);
    return errors;
}

TEST_F(SdkClientTest, RoutesEachRequestByTheClientsHost)
{
    auto custom = std::make_shared<ScriptedJobService>();
    // Both bindings are held for the whole test, so a request sent to the wrong host would still
    // be answered and would show up in the wrong service's count.
    ServiceBinding byDefault(SDK::ServiceRegistry::kDefaultHost, service);
    ServiceBinding byCustom("https://staging.jobs.example", custom);

    struct Case
    {
        std::string customHost;
        ScriptedJobService* expected;
        std::string recordedHost;
    };
    const Case cases[] = {
        {"", service.get(), SDK::ServiceRegistry::kDefaultHost},
        {"https://staging.jobs.example", custom.get(), "https://staging.jobs.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.customHost);
        const std::size_t before = c.expected->totalCalls();
        auto client = jobs(c.customHost);
        // The scripted service gives this answer for a job it does not know, so the text also
        // proves that a service was reached and not just that the call failed.
        EXPECT_EQ(client->getJobInfo("J").error, "job not found: J");
        ASSERT_EQ(c.expected->totalCalls(), before + 1);
        const RecordedCall last = c.expected->calls().back();
        EXPECT_EQ(last.host, c.recordedHost);
        EXPECT_EQ(last.customHost, !c.customHost.empty());
        EXPECT_EQ(last.clientId, client->clientId());
    }
    // The two cases make one request each. A request delivered to both services would pass inside
    // the loop but raise one of these counts to 2.
    EXPECT_EQ(service->totalCalls(), 1u);
    EXPECT_EQ(custom->totalCalls(), 1u);
}

TEST_F(SdkClientTest, EmptyCustomHostSwitchesBackToTheDefault)
{
    ServiceBinding byDefault(SDK::ServiceRegistry::kDefaultHost, service);
    SDK::Jobs client(kSecret);
    // Nothing is bound to this host, so if the empty host below did not undo it, the request would
    // fail and the call count would stay at 0.
    client.setCustomHost("https://elsewhere.example");
    client.setCustomHost("");
    EXPECT_FALSE(client.hasCustomHost());
    EXPECT_EQ(client.host(), SDK::ServiceRegistry::kDefaultHost);
    client.getJobInfo("J");
    EXPECT_EQ(service->callCount(ServiceCall::eGetJobInfo), 1u);
}

TEST_F(SdkClientTest, HostWithoutServiceAnswersEveryRequestWithAnError)
{
    // The default host is bound on purpose: the zero count at the end shows that a request for an
    // unbound host does not fall back to it.
    ServiceBinding byDefault(SDK::ServiceRegistry::kDefaultHost, service);
    for (const auto& [call, error] : callEverything(kSecret, "https://unbound.example")) {
        SCOPED_TRACE(call);
        EXPECT_EQ(error, "job service not reachable: no service at host \"https://unbound.example\"");
    }
    EXPECT_EQ(service->totalCalls(), 0u);
}

TEST_F(SdkClientTest, BindingEndsWithItsScopeButLeavesALaterBindingAlone)
{
    {
        ServiceBinding first("https://h.example", service);
        EXPECT_EQ(jobs("https://h.example")->getJobInfo("J").error, "job not found: J");
    }
    EXPECT_NE(jobs("https://h.example")->getJobInfo("J").error.find("not reachable"), std::string::npos);

    auto second = std::make_shared<ScriptedJobService>();
    // Held by pointer so that the test can end this binding at a chosen moment, after another
    // service has taken over the same host.
    auto stale = std::make_unique<ServiceBinding>("https://h.example", service);
    SDK::ServiceRegistry::bind("https://h.example", second);
    stale.reset(); // must not remove the binding of `second`
    jobs("https://h.example")->getJobInfo("J");
    EXPECT_EQ(second->totalCalls(), 1u);
    // The second service was bound directly, without a ServiceBinding, so it has to be unbound by
    // hand or it would stay registered for later tests.
    SDK::ServiceRegistry::unbind("https://h.example");
}

TEST_F(SdkClientTest, RecordsEveryRequestWithItsArgumentsAndClient)
{
    ServiceBinding byDefault(SDK::ServiceRegistry::kDefaultHost, service);
    SDK::Models models(kSecret);
    models.createModels("ldm", {L"/tmp/sess/upload 1.zip"});

    SDK::JobStartData data;
    data.modelId = "model-9";
    data.yAxisTop = true;
    // This value is above 2147483647, so it would come back changed if it passed through a signed
    // 32-bit integer on the way. The negative kernelVersion checks the opposite mistake.
    data.surfaceBehaviorVersion = 4000000000u;
    data.kernelVersion = -3;
    data.configFiles = {{"mesher", "/etc/cfg/mesher.json"}, {"solver", "/etc/cfg/s.json"}};
    data.workerEnvVariables = {{"OMP_THREADS", L"8"}, {"LABEL", L"Größe"}};
    SDK::Jobs client(kSecret);
    client.startJob(data);
    client.getJobInfo("job-7");
    client.getLastSolverIteration("job-7", "solver-a");
    client.getAllSolversIterations("job-7", "solver-b");
    client.getFile(L"mem://x/y");

    const std::vector<RecordedCall> calls = service->calls();
    // Fatal, because the checks below index calls[0] to calls[5].
    ASSERT_EQ(calls.size(), 6u);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // Numbering starts at 1 and runs across both clients: createModels from the Models client
        // is 1, getFile from the Jobs client is 6.
        EXPECT_EQ(calls[i].sequence, i + 1);
        EXPECT_EQ(calls[i].clientId, i == 0 ? models.clientId() : client.clientId());
    }
    // If the two ids were equal, the check in the loop could not tell which client had sent a
    // request.
    EXPECT_NE(models.clientId(), client.clientId());

    EXPECT_EQ(calls[0].call, ServiceCall::eCreateModels);
    EXPECT_EQ(calls[0].modelType, "ldm");
    EXPECT_EQ(calls[0].files, std::vector<std::wstring>{L"/tmp/sess/upload 1.zip"});

    EXPECT_EQ(calls[1].call, ServiceCall::eStartJob);
    const SDK::JobStartData& sent = calls[1].startData;
    EXPECT_EQ(sent.modelId, "model-9");
    EXPECT_TRUE(sent.yAxisTop);
    EXPECT_EQ(sent.surfaceBehaviorVersion, 4000000000u);
    EXPECT_EQ(sent.kernelVersion, -3);
    EXPECT_EQ(sent.configFiles, data.configFiles);
    EXPECT_EQ(sent.workerEnvVariables, data.workerEnvVariables);

    EXPECT_EQ(calls[2].call, ServiceCall::eGetJobInfo);
    EXPECT_EQ(calls[2].jobId, "job-7");
    EXPECT_EQ(calls[3].call, ServiceCall::eGetLastSolverIteration);
    EXPECT_EQ(calls[3].jobId, "job-7");
    EXPECT_EQ(calls[3].solverId, "solver-a");
    EXPECT_EQ(calls[4].call, ServiceCall::eGetAllSolversIterations);
    EXPECT_EQ(calls[4].solverId, "solver-b");
    EXPECT_EQ(calls[5].call, ServiceCall::eGetFile);
    EXPECT_EQ(calls[5].link, L"mem://x/y");
}

// A transport that fails by throwing, with the caller's secret in its message.
class ThrowingEndpoint : public SDK::ServiceEndpoint {
public:
    explicit ThrowingEndpoint(std::string message) : message_(std::move(message)) {}
    SDK::Models::CreateModelsResponse createModels(const SDK::CallerInfo&, const std::string&,
                                                   const std::vector<std::wstring>&) override
    {
        throw std::runtime_error(message_);
    }
    SDK::StartJobResult startJob(const SDK::CallerInfo&, const SDK::JobStartData&) override
    {
        throw std::runtime_error(message_);
    }
    // An int is not a std::exception and carries no message, so the client can only answer with
    // its fixed text.
    SDK::JobInfoResponse getJobInfo(const SDK::CallerInfo&, const std::string&) override { throw 42; }
    SDK::LastSolverIteration getLastSolverIteration(const SDK::CallerInfo&, const std::string&,
                                                    const std::string&) override
    {
        throw std::runtime_error(message_);
    }
    SDK::AllSolverIterations getAllSolversIterations(const SDK::CallerInfo&, const std::string&,
                                                     const std::string&) override
    {
        throw std::runtime_error(message_);
    }
    SDK::FileStream getFile(const SDK::CallerInfo&, const std::wstring&) override
    {
        throw std::runtime_error(message_);
    }

private:
    std::string message_;
};

TEST_F(SdkClientTest, TransportExceptionsBecomeErrorTextsWithoutTheSecret)
{
    // The secret appears twice so that replacing just the first occurrence would not be enough.
    ServiceBinding byDefault(SDK::ServiceRegistry::kDefaultHost,
                             std::make_shared<ThrowingEndpoint>("refused " + kSecret + " twice: " + kSecret));
    for (const auto& [call, error] : callEverything(kSecret)) {
        SCOPED_TRACE(call);
        if (call == "getJobInfo") {
            EXPECT_EQ(error, "job service call failed");
        } else {
            EXPECT_EQ(error, "job service call failed: refused <redacted> twice: <redacted>");
        }
    }
}

TEST_F(SdkClientTest, ServiceChecksTheSettingTextWithoutEverSeeingOrEchoingIt)
{
    ServiceBinding byDefault(SDK::ServiceRegistry::kDefaultHost, service);
    service->requireClientSettings(kSecret);
    // One job "J" with one solver "S" and a single usable iteration, number 1, which the second
    // authorised request reads back.
    service->addJob(JobScript{"J", "", {{"S", SolverScript{{}, {IterationScript::usable(1)}, {}}}}, false});

    // Built from the cloud-browser text: answered.
    EXPECT_EQ(jobs()->getLastSolverIteration("J", "S").error, "");
    EXPECT_EQ(jobs()->getLastSolverIteration("J", "S").lastIteration.iteration, 1);

    // The wrong text begins with the right one, so a comparison by prefix would let it through. It
    // also contains kSecret, so the search at the end would find either text in the record.
    const std::string wrong = kSecret + "-stale";
    for (const auto& [call, error] : callEverything(wrong)) {
        SCOPED_TRACE(call);
        EXPECT_EQ(error, "client not authorised");
    }
    const std::vector<RecordedCall> calls = service->calls();
    // Two authorised requests come first, then the six from callEverything, which makes 8; the
    // refused ones therefore start at index 2. Refused requests are recorded as well.
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_TRUE(calls[0].authorised);
    for (std::size_t i = 2; i < calls.size(); ++i) {
        EXPECT_FALSE(calls[i].authorised);
    }
    for (const RecordedCall& call : calls) {
        for (const std::string& text : {call.host, call.modelType, call.jobId, call.solverId,
                                        call.startData.modelId}) {
            EXPECT_EQ(text.find(kSecret), std::string::npos);
        }
    }
}

} // namespace
