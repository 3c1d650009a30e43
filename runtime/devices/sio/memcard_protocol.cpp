// The card side of a card transaction: read ('R'), write ('W') and identify ('S'), each a
// fixed run of bytes after the address byte 0x81, with the flag byte, the checksum and
// the end codes. A transaction cut off by a pad byte is parked per slot and resumes.
#include <cstring>

#include "core/time/sched.h"
#include "devices/sio/card_log.h"
#include "devices/sio/memcard.h"
#include "devices/sio/sio.h"
#include "devices/sio/sio_state.h"

namespace {

constexpr uint8_t kFlagFresh = 0x08;   // until the card's first finished write
constexpr uint8_t kEndGood = 0x47;     // 'G'
constexpr uint8_t kEndBad = 0x4E;      // 'N': bad checksum or the write failed
constexpr uint8_t kEndRange = 0xFF;    // sector out of range
constexpr uint64_t kTransferQuiet = 5644800;  // ten NTSC vblanks

enum : uint32_t {
    kIdle = 0, kCommand = 1, kId1 = 2, kId2 = 3, kMsb = 4, kLsb = 5,
    kReadAck1 = 6, kReadAck2 = 7, kReadMsb = 8, kReadLsb = 9, kReadData = 10, kReadSum = 11, kReadEnd = 12,
    kWriteFirst = 13, kWriteData = 14, kWriteSum = 15, kWriteAck1 = 16, kWriteAck2 = 17, kWriteEnd = 18,
    kIdent1 = 19, kIdent2 = 20, kIdent3 = 21, kIdent4 = 22,
};

sio_card_context& card = sio.card;

uint8_t checksum() {
    uint8_t x = card.msb ^ card.lsb;
    for (uint8_t b : card.buffer) x ^= b;
    return x;
}

void fetch_sector() {
    if (card.sector < MEMCARD_SECTORS) memcard_read_sector(static_cast<int>(sio.card_slot), card.sector, card.buffer);
    else std::memset(card.buffer, 0xFF, sizeof card.buffer);
    card.end = checksum();
}

void store_sector(uint8_t received) {
    if (received != checksum()) {
        card.end = card.sector < MEMCARD_SECTORS ? kEndBad : kEndRange;
        return;
    }
    if (card.sector >= MEMCARD_SECTORS) {
        card.end = kEndRange;
        return;
    }
    const int slot = static_cast<int>(sio.card_slot);
    if (memcard_write_sector(slot, card.sector, card.buffer) != 0) {
        card.end = kEndBad;
        return;
    }
    // A card whose file cannot be written refuses each write, though its image in
    // memory keeps the new sector.
    memcard_write_back(slot);
    card.end = memcard_write_result(slot) == MEMCARD_WRITTEN ? kEndGood : kEndBad;
}

void next(uint32_t state, uint8_t answer) {
    card.state = state;
    sio_answer(answer, 1);
}

void finish(uint8_t answer) {
    card.state = kIdle;
    sio_answer(answer, 0);
}

}  // namespace

extern "C" {

void sio_card_protocol(uint8_t byte) {
    if (card.state > sio.mc_max_state) sio.mc_max_state = card.state;
    switch (card.state) {
    case kIdle:
        sio.card_slot = sio.port;
        if (byte == 0x81 && memcard_present(static_cast<int>(sio.card_slot))) {
            sio.mc_acks++;
            next(kCommand, 0xFF);
        } else {
            sio_answer(0xFF, 0);
        }
        break;
    case kCommand:
        sio.mc_cmds++;
        if (byte == 'R' || byte == 'W' || byte == 'S') {
            if (byte == 'R') sio.mc_reads++;
            card.cmd = byte;
            next(kId1, card.flag);
        } else {
            finish(0xFF);
        }
        break;
    case kId1: next(kId2, 0x5A); break;
    case kId2: next(card.cmd == 'S' ? kIdent1 : kMsb, 0x5D); break;
    case kMsb:
        card.msb = byte;
        next(kLsb, 0x00);
        break;
    case kLsb:
        card.lsb = byte;
        card.sector = static_cast<uint16_t>((card.msb << 8) | card.lsb);
        card.index = 0;
        if (card.cmd == 'R') {
            fetch_sector();
            next(kReadAck1, 0x00);
        } else {
            next(kWriteFirst, card.msb);
        }
        break;
    case kReadAck1: next(kReadAck2, 0x5C); break;
    case kReadAck2: next(kReadMsb, 0x5D); break;
    case kReadMsb: next(kReadLsb, card.msb); break;
    case kReadLsb:
        card.index = 0;
        next(kReadData, card.lsb);
        break;
    case kReadData: {
        const uint8_t data = card.buffer[card.index % SIO_CARD_SECTOR_SIZE];
        card.index++;
        next(card.index >= SIO_CARD_SECTOR_SIZE ? kReadSum : kReadData, data);
        break;
    }
    case kReadSum: next(kReadEnd, card.end); break;
    case kReadEnd:
        sio.mc_read_done++;
        card_read_log_add(uint8_t(sio.card_slot), card.cmd, card.sector, card.end, uint8_t(card.index), card.buffer);
        finish(card.sector < MEMCARD_SECTORS ? kEndGood : kEndRange);
        break;
    case kWriteFirst:
    case kWriteData: {
        const uint8_t answer = card.state == kWriteFirst ? card.lsb : 0x00;
        card.buffer[card.index % SIO_CARD_SECTOR_SIZE] = byte;
        card.index++;
        next(card.index >= SIO_CARD_SECTOR_SIZE ? kWriteSum : kWriteData, answer);
        break;
    }
    case kWriteSum:
        store_sector(byte);
        next(kWriteAck1, 0x00);
        break;
    case kWriteAck1: next(kWriteAck2, 0x5C); break;
    case kWriteAck2: next(kWriteEnd, 0x5D); break;
    case kWriteEnd:
        // The flag byte clears once a write finished, whatever its end code; it belongs
        // to the card, so its slot keeps it even when the bus turns to a pad next.
        card.flag = 0x00;
        if (sio.card_slot <= 1) sio.card_slots[sio.card_slot].flag = 0x00;
        finish(card.end);
        break;
    case kIdent1: next(kIdent2, 0x04); break;
    case kIdent2: next(kIdent3, 0x00); break;
    case kIdent3: next(kIdent4, 0x00); break;
    case kIdent4: finish(0x80); break;
    default: finish(0xFF); break;
    }
}

void sio_card_context_load(uint32_t port) {
    if (port > 1) return;
    card = sio.card_slots[port];
}

void sio_card_park(void) {
    if (sio.card_slot <= 1) sio.card_slots[sio.card_slot] = card;
    card.state = kIdle;
}

void sio_card_deselect(void) {
    if (sio.active_device == SIO_DEVICE_CARD && sio.card_slot <= 1) sio.card_slots[sio.card_slot].flag = card.flag;
    card.state = kIdle;
    for (sio_card_context& slot : sio.card_slots) {
        slot.state = 0;
        slot.cmd = 0;
        slot.sector = 0;
        slot.msb = slot.lsb = 0;
        slot.index = 0;
        slot.end = 0;
    }
}

void sio_card_reset(void) {
    card.state = kIdle;
    for (sio_card_context& slot : sio.card_slots) slot.state = 0;
}

void sio_card_reset_all(void) {
    std::memset(&card, 0, sizeof card);
    std::memset(sio.card_slots, 0, sizeof sio.card_slots);
    for (sio_card_context& slot : sio.card_slots) slot.flag = kFlagFresh;
    card.flag = kFlagFresh;
    sio.card_slot = 0;
    sio.transfer_seen_open = 0;
}

uint32_t sio_card_read_data_byte(void) {
    // After the address bytes the first read-data answer is still the LSB echo.
    return (card.state == kReadData && card.index > 0) || card.state == kReadSum;
}

uint32_t sio_card_transaction_open(void) {
    return card.state != 0 || sio.card_slots[0].state != 0 || sio.card_slots[1].state != 0;
}

uint32_t sio_card_transfer_active(void) {
    if (!sio_card_transaction_open()) {
        sio.transfer_seen_open = 0;
        return 0;
    }
    const uint64_t now = sched_now();
    if (!sio.transfer_seen_open || sio.transfer_seq != sio.byte_seq) {
        sio.transfer_seen_open = 1;
        sio.transfer_seq = sio.byte_seq;
        sio.transfer_cycle = now;
        return 1;
    }
    return now - sio.transfer_cycle < kTransferQuiet;
}

}  // extern "C"
