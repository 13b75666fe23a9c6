/*
 * Posts device commands through the network layer to a local server and checks that Accepted tells
 * a command the device took from one it did not. The fixture seeds one online and one offline
 * device for the signed-in user, so the same command can be tried on both. The second test skips
 * the server and feeds Accepted hand-built responses.
 */
#include "CloudCallFixture.h"

#include "Network/CloudApi.h"
#include "Network/DeviceControlRequest.h"
#include "Network/DeviceControlResponse.h"

#include <gtest/gtest.h>

using namespace Zove::Network;
using nlohmann::json;

namespace {

class DeviceControl : public CloudCallFixture {
protected:
    void SetUp() override {
        CloudCallFixture::SetUp();
        SignIn();
        for (const auto& [mac, online] : {std::pair{"AA:01", true}, std::pair{"AA:02", false}}) {
            ZoveCloud::DeviceSeed seed;
            seed.bleMac = mac;
            // Seeding has to follow SignIn, because the owner is read from userId here.
            seed.ownerId = userId;
            seed.online = online;
            server.State().AddDevice(seed);
        }
    }
};

} // namespace

// The relay's answer is read into the records, and only an accepted command counts as done.
TEST_F(DeviceControl, OnlyACommandTheDeviceAcceptedCountsAsDone) {
    struct Case {
        const char* what;
        DeviceControlRequest request;
        bool done;
        const char* relayMessage;
    };
    const Case cases[] = {
        {"online device", {"AA:01", "AA55A001010109A1"}, true, "ok"},
        {"offline device", {"AA:02", "AA55A001010109A1"}, false, "device offline"},
        {"not a frame", {"AA:01", "xyz"}, false, "invalid command"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is emptied per case, so the size check below counts this case's request alone;
        // otherwise the second case would find two.
        server.Requests().Clear();
        const auto response =
            Await(network->Post<DeviceControlResponse>(CloudApi::DEVICE_COMMAND, c.request));
        ASSERT_TRUE(response.IsSuccess) << response.ErrorMessage;
        ASSERT_TRUE(response.Data && response.Data->data);
        // Even a refused command comes back as a successful exchange with code 200, so neither
        // IsSuccess nor code can stand in for Accepted.
        EXPECT_EQ(response.Data->code, 200);
        EXPECT_EQ(response.Data->data->message, c.relayMessage);
        EXPECT_EQ(DeviceControlResponse::Accepted(response), c.done);
        const auto requests = server.Requests().All();
        ASSERT_EQ(requests.size(), 1u);
        // With exceptions turned off, an unparsable body yields a discarded value, which fails
        // this comparison instead of throwing out of the test.
        EXPECT_EQ(json::parse(requests[0].body, nullptr, false),
                  (json{{"device_sn", *c.request.device_sn}, {"command", *c.request.command}}));
    }
}

TEST_F(DeviceControl, AbsentFieldsAreWrittenAsNullAndAFailedExchangeIsNotDone) {
    EXPECT_EQ(json(DeviceControlRequest{}), (json{{"device_sn", nullptr}, {"command", nullptr}}));

    EXPECT_FALSE(DeviceControlResponse::Accepted(HttpResponse<DeviceControlResponse>::Failure("no reply")));
    // A reply without the relay's result (an error envelope) is not done either.
    DeviceControlResponse errorReply;
    errorReply.code = 601;
    EXPECT_FALSE(DeviceControlResponse::Accepted(HttpResponse<DeviceControlResponse>::Success(errorReply)));
}
