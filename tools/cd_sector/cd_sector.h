// CD sectors around 2048-byte user data, with sync, header, EDC and ECC, for the tools and
// tests that build their own disc images.
#pragma once
#include <cstdint>
#include <string>

namespace vt_test {

// The subheader of a Mode 2 sector (written twice); the default is a plain data sector.
struct Subheader {
    uint8_t file = 0, channel = 0, submode = 0x08, coding = 0;
};

// One 2352-byte sector around 2048 user bytes at disc LBA lba; Mode 2 Form 1 has its
// subheader before the data.
std::string mode2_form1_sector(const std::string& user, uint32_t lba, const Subheader& subheader = {});
std::string mode1_sector(const std::string& user, uint32_t lba);

// Every 2048-byte sector of an ISO image wrapped, from LBA 0.
std::string wrap_mode2_form1(const std::string& iso);
std::string wrap_mode1(const std::string& iso);

void put_le32(uint8_t* p, uint32_t v);

}  // namespace vt_test
