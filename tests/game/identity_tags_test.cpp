// The build identities the save states know, their tags, and the codegen hash a state is
// written with.
#include <gtest/gtest.h>

#include <string>

#include "game/state/identity_tags.h"

namespace {

const std::string kEarlier = "8d2e4f6a1b3c5d7e9f0a2b4c6d8e0f1a3b5c7d9e1f2a4b6c8d0e2f4a6b8c0d1e";
const std::string kOldLayout = "3f1c0a9e5b7d24c86e0f9a1b2c3d4e5f60718293a4b5c6d7e8f9011223344556";

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

TEST(IdentityTags, OnlyAKnownIdentityWrittenExactlyHasTags) {
    const std::string own = vantorque_build_identity();
    ASSERT_EQ(own.size(), 64u);
    const uint32_t tag = vantorque_known_identity_tag(own.c_str());
    const uint32_t layout = vantorque_identity_layout_tag(own.c_str(), 1);
    EXPECT_NE(tag, 0u);
    EXPECT_NE(layout, 1u);
    struct Case {
        const char* what;
        std::string identity;
        bool known, shares_layout;
    };
    const Case cases[] = {
        {"this build", own, true, true},
        {"an earlier build", kEarlier, true, true},
        {"an earlier build of another layout", kOldLayout, true, false},
        {"63 characters", kEarlier.substr(0, 63), false, false},
        {"65 characters", kEarlier + "0", false, false},
        {"upper case", upper(kEarlier), false, false},
        {"empty", "", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vantorque_known_identity_tag(c.identity.c_str()), c.known ? tag : 0u) << c.what;
        EXPECT_EQ(vantorque_identity_layout_tag(c.identity.c_str(), 0x1234), c.shares_layout ? layout : 0x1234u)
            << c.what;
    }
    EXPECT_EQ(vantorque_known_identity_tag(nullptr), 0u);
}

TEST(IdentityTags, ACodegenHashNotAliasedComesBackUnchanged) {
    EXPECT_EQ(vantorque_codegen_hash_alias(0x12345678u), 0x12345678u);
    EXPECT_EQ(vantorque_codegen_hash_alias(0u), 0u);
    // This build's hash is written as an earlier one's, and that one stands for itself.
    const uint32_t written = vantorque_codegen_hash_alias(0x7A3C91E6u);
    EXPECT_NE(written, 0x7A3C91E6u);
    EXPECT_EQ(vantorque_codegen_hash_alias(written), written);
}

}  // namespace
