// What the achievements service knows a game by and what it watches: the game hash of the
// running disc, made by rcheevos's PlayStation hashing over the runtime's disc image, and
// the client's memory space over the guest's main RAM and scratchpad.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

struct cd_image;

namespace vantorque::achievements {

// How the hashing reads a disc.
class DiscSectors {
  public:
    virtual ~DiscSectors() = default;
    // The 2048 user-data bytes of the absolute sector.
    virtual bool read(uint32_t sector, uint8_t* buffer) = 0;
    // The absolute sector where track 1 starts.
    virtual uint32_t first_sector() = 0;
};

// The running disc; the image stays the runtime's.
class GameDisc final : public DiscSectors {
  public:
    explicit GameDisc(cd_image* image) : image_(image) {}
    bool read(uint32_t sector, uint8_t* buffer) override;
    uint32_t first_sector() override;

  private:
    cd_image* image_;
};

// 32 lowercase hex digits, or nothing when the disc cannot be identified.
std::optional<std::string> disc_hash(DiscSectors& disc);

struct MemoryRegion {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// Client addresses 0x000000-0x1FFFFF are main RAM (its first 2 MiB), 0x200000-0x2003FF the
// scratchpad; nothing else is readable. Returns the bytes copied, stopping at the first
// address that is not readable.
uint32_t read_achievement_memory(uint32_t address, uint8_t* buffer, uint32_t count, MemoryRegion ram,
                                 MemoryRegion scratchpad);

}  // namespace vantorque::achievements
