// The service's address: the build's, unless the environment names one on 127.0.0.1.
#include <gtest/gtest.h>

#include "game/achievements/service_address.h"

using namespace vantorque::achievements;

namespace {

TEST(ServiceAddress, TakesOnlyALoopbackAddress) {
    struct Case {
        const char* value;
        bool taken;
    } cases[] = {
        {"http://127.0.0.1:8080", true},     {"https://127.0.0.1", true},
        {"http://127.0.0.1", true},          {"http://127.0.0.1.example.org", false},
        {"http://127.0.0.1:80/path", false}, {"http://127.0.0.1:", false},
        {"http://localhost:8080", false},    {"https://retroachievements.example", false},
        {"ftp://127.0.0.1", false},          {"http://127.0.0.1:1234567", false},
    };
    // One string serves every call. The three taken rows come first, so it is still empty when
    // they check it; a taken row placed after a refused one would also need the call to clear it.
    std::string warning;
    // Null stands for a variable that is not set. This result is what each refused row must fall
    // back to.
    const ServiceAddress built = choose_service_address(nullptr, warning);
    EXPECT_TRUE(warning.empty());
    EXPECT_EQ(built.host.rfind("https://", 0), 0u);
    EXPECT_EQ(built.media_prefix.back(), '/');
    for (const Case& c : cases) {
        const ServiceAddress address = choose_service_address(c.value, warning);
        if (c.taken) {
            EXPECT_EQ(address.host, c.value);
            EXPECT_EQ(address.media_prefix, std::string(c.value) + "/");
            EXPECT_TRUE(warning.empty()) << c.value;
        } else {
            EXPECT_EQ(address.host, built.host) << c.value;
            EXPECT_EQ(address.media_prefix, built.media_prefix) << c.value;
            EXPECT_EQ(warning, "PSX_VANTORQUE_ACHIEVEMENTS_HOST ignored: only a loopback address is taken");
        }
    }
}

}  // namespace
