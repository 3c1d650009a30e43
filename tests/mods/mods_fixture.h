// A bus with 2 MiB of zeroed RAM, an empty mod runtime and a plan made of the plugins a
// test names (each plugin's id is its hook group).
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/cpu/cpu_state.h"
#include "mods/mod_plan.h"

namespace mods_test {

// Loads a zeroed BIOS image (fresh RAM) and empties the mod runtime's tables.
void reset_machine();

// Commits a plan of these plugin ids (package "pkg-<id>", feature "feat") and arms it.
void arm_plugins(std::initializer_list<std::string> ids);

class ModsTest : public ::testing::Test {
protected:
    void SetUp() override { reset_machine(); }
    void TearDown() override { reset_machine(); }
    cpu_state cpu{};
};

// The mod sections' blob as the writer makes it (empty when it makes none or fails).
std::vector<uint8_t> written_sections();

// A group name no other test uses.
std::string fresh_group(const char* stem);

// A manifest of package `id` 1.0.0 for game "G"; `rest` holds its features and more.
std::string package_manifest(const std::string& id, const std::string& rest);

}  // namespace mods_test
