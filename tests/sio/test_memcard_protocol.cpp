// Card transactions byte for byte (read, write, identify), with every byte's timing and
// interrupt 7 checked by the bus helper, against card files in a fresh folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "card_image.h"
#include "devices/sio/memcard.h"
#include "devices/sio/pad.h"
#include "devices/sio/sio.h"
#include "sio_bus.h"
#include "temp_dir.h"

namespace {

using sio_test::Byte;
using sio_test::Bytes;
using sio_test::format;
using sio_test::parse;

// Builds whole card commands as lists of guest byte, answer and ACK, sends them through the bus
// helper and compares the answers as text. The three builders cover read, write and identify, and
// tests join or cut their lists to chain commands or break one off. Each test starts from a
// powered-on port with two freshly created cards, so the flag byte begins at 0x08; a write command
// that runs to its end turns it to 0x00 for that card, and later transactions must expect this.
// After writes, the card files are compared as well as the answers.
std::vector<Byte> read_txn(uint8_t flag, uint16_t sector, const Bytes& data, uint8_t sum, uint8_t end) {
    const uint8_t msb = sector >> 8, lsb = sector & 0xFF;
    // Sector 0x0105 is sent as 01 05 and confirmed as 01 05 after the 5C 5D pair. With 128 data
    // bytes, the checksum and the end code, a read takes 140 bytes.
    std::vector<Byte> b = {{0x81, 0xFF, true}, {0x52, flag, true}, {0, 0x5A, true}, {0, 0x5D, true},
                           {msb, 0x00, true},  {lsb, 0x00, true},  {0, 0x5C, true}, {0, 0x5D, true},
                           {0, msb, true},     {0, lsb, true}};
    for (uint8_t d : data) b.push_back({0, d, true});
    b.push_back({0, sum, true});
    // The end code comes without an ACK, which is how the guest sees that the command is over.
    b.push_back({0, end, false});
    return b;
}

std::vector<Byte> write_txn(uint8_t flag, uint16_t sector, const Bytes& data, uint8_t sum, uint8_t end) {
    const uint8_t msb = sector >> 8, lsb = sector & 0xFF;
    std::vector<Byte> b = {{0x81, 0xFF, true}, {0x57, flag, true}, {0, 0x5A, true},
                           {0, 0x5D, true},    {msb, 0x00, true},  {lsb, msb, true}};
    // While the guest sends, the card answers with the byte before: the low sector byte drew the
    // high one, and the first data byte draws the low one. The remaining data bytes draw 0x00.
    for (size_t i = 0; i < data.size(); ++i) b.push_back({data[i], uint8_t(i == 0 ? lsb : 0x00), true});
    b.push_back({sum, 0x00, true});
    b.push_back({0, 0x5C, true});
    b.push_back({0, 0x5D, true});
    b.push_back({0, end, false});
    return b;
}

std::vector<Byte> identify_txn(uint8_t flag) {
    return {{0x81, 0xFF, true}, {0x53, flag, true}, {0, 0x5A, true}, {0, 0x5D, true},
            {0, 0x04, true},    {0, 0x00, true},    {0, 0x00, true}, {0, 0x80, false}};
}

// XOR of both sector bytes and the data. For sector 1023 filled with 0xFF, the 128 equal bytes
// cancel out and 0x03 ^ 0xFF leaves 0xFC.
uint8_t xor_sum(uint16_t sector, const Bytes& data) {
    uint8_t x = uint8_t(sector >> 8) ^ uint8_t(sector & 0xFF);
    for (uint8_t d : data) x ^= d;
    return x;
}

// The step 7 is odd, so the 128 bytes all differ and a shifted or repeated byte cannot go
// unnoticed. Seed 3 gives 03, 0A, 11 and so on.
Bytes pattern(uint8_t seed) {
    Bytes data(128);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(seed + i * 7);
    return data;
}

class CardProtocol : public ::testing::Test {
protected:
    void SetUp() override {
        sio_test::power_on();
        // Comes after power_on, which leaves the port without cards. The folder is empty the first
        // time, so both files are created here.
        memcard_load(dir.path().c_str(), nullptr);
        card1 = dir.path() + "/card1.mcd";
    }
    // Runs a transaction on `port` and checks it against `expected` byte for byte.
    void expect_txn(int port, const std::vector<Byte>& expected, bool keep = false) {
        // Compared as text, so a failure prints both transactions in the "81/FF+" notation.
        EXPECT_EQ(format(sio_test::run(port, expected, keep)), format(expected));
    }
    vt_test::TempDir dir;
    std::string card1;
    const Bytes fresh = sio_test::fresh_card();
};

TEST_F(CardProtocol, ReadsOfAFreshCard) {
    const Bytes ff(128, 0xFF);
    // The data of these sectors XORs to 0, so the sum is that of the sector number alone: 63 gives
    // 0x3F and 0x400 gives 0x04. 0x400 is the first number past the last sector, 1023.
    const struct {
        uint16_t sector;
        Bytes data;
        uint8_t sum, end;
    } cases[] = {
        {0, sio_test::sector_of(fresh, 0), 0x00, 'G'},  // the header frame's check byte cancels it out
        {1, sio_test::sector_of(fresh, 1), 0x01, 'G'},
        {63, sio_test::sector_of(fresh, 0), 0x3F, 'G'},
        {1023, ff, 0xFC, 'G'},
        {0x400, ff, 0x04, 0xFF},  // out of range: 0xFF data with a matching checksum
        {0xFFFF, ff, 0x00, 0xFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sector);
        expect_txn(0, read_txn(0x08, c.sector, c.data, c.sum, c.end));
    }
    expect_txn(1, read_txn(0x08, 0, sio_test::sector_of(fresh, 0), 0x00, 'G'));
}

TEST_F(CardProtocol, WriteStoresTheSectorAndTheFileAtOnce) {
    const Bytes data = pattern(3);
    // Both halves of 0x0105 are nonzero and differ, so swapping them would store the data in the
    // wrong place. The sector starts at 0x105 * 128 = 0x8280.
    expect_txn(0, write_txn(0x08, 0x0105, data, xor_sum(0x0105, data), 'G'));
    EXPECT_EQ(memcard_write_result(0), MEMCARD_WRITTEN);

    // The whole image is compared, so a write that touched neighbouring sectors would fail too.
    Bytes expected = fresh;
    std::copy(data.begin(), data.end(), expected.begin() + 0x105 * 128);
    EXPECT_EQ(sio_test::read_file(card1), expected) << "written back before the end code";
    EXPECT_EQ(sio_test::read_file(dir.path() + "/card2.mcd"), fresh);

    // The flag byte is 0x00 once a write finished, on this card only.
    expect_txn(0, read_txn(0x00, 0x0105, data, xor_sum(0x0105, data), 'G'));
    expect_txn(1, identify_txn(0x08));
    expect_txn(0, identify_txn(0x00));
}

TEST_F(CardProtocol, RefusedWritesStoreNothingButClearTheFlag) {
    const Bytes data = pattern(9);
    // The range check wins over the checksum: a bad sum ends with 'N' for sector 7, but with 0xFF
    // for sector 0x400.
    const struct {
        const char* name;
        uint16_t sector;
        uint8_t sum;
        uint8_t end;
    } cases[] = {
        {"bad checksum", 7, uint8_t(xor_sum(7, data) ^ 0x01), 'N'},
        {"out of range", 0x400, xor_sum(0x400, data), 0xFF},
        {"out of range with a bad checksum", 0x400, uint8_t(xor_sum(0x400, data) ^ 0x80), 0xFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Powers on and loads again, so the flag is back at 0x08 for this case. The folder stays
        // the same, which works because a refused write leaves card1.mcd fresh.
        SetUp();
        expect_txn(0, write_txn(0x08, c.sector, data, c.sum, c.end));
        EXPECT_EQ(sio_test::read_file(card1), fresh);
        // The flag is 0x00 although nothing was stored, and sector 7 still reads as on a fresh
        // card.
        expect_txn(0, read_txn(0x00, 7, sio_test::sector_of(fresh, 7), xor_sum(7, sio_test::sector_of(fresh, 7)),
                               'G'));
    }
}

TEST_F(CardProtocol, CommandsWithinOneSelection) {
    const Bytes s0 = sio_test::sector_of(fresh, 0);
    // Three commands follow each other without a new selection, each starting with its own 0x81.
    // Reads and identify leave the flag at 0x08 throughout.
    std::vector<Byte> two = read_txn(0x08, 0, s0, 0x00, 'G');
    const std::vector<Byte> second = read_txn(0x08, 2, sio_test::sector_of(fresh, 2), 0x02, 'G');
    two.insert(two.end(), second.begin(), second.end());
    const std::vector<Byte> third = identify_txn(0x08);
    two.insert(two.end(), third.begin(), third.end());
    expect_txn(0, two);

    // A byte other than 0x81 after a finished command frees the bus: nobody answers it,
    // and the next 0x81 selects the card afresh.
    expect_txn(0, parse("81/FF+ 53/08+ 00/5A+ 00/5D+ 00/04+ 00/00+ 00/00+ 00/80- 00/FF- 81/FF+ 53/08+"));
}

TEST_F(CardProtocol, BadCommandAndMissingCard) {
    // An unknown command is answered 0xFF without ACK and ends the exchange, so the 0x52 after it
    // starts no read.
    expect_txn(0, parse("81/FF+ 00/FF- 52/FF-"));
    // Card 1 is disabled; card 2 is enabled with a null path and so comes from the folder.
    memcard_paths only_card2 = {nullptr, 0, nullptr, 1};
    memcard_load(dir.path().c_str(), &only_card2);
    // With no card in the slot, even the address byte 0x81 goes without an ACK.
    expect_txn(0, parse("81/FF- 52/FF- 00/FF-"));
    expect_txn(1, identify_txn(0x08));
}

TEST_F(CardProtocol, DeselectMidReadDropsIt) {
    const Bytes s3 = sio_test::sector_of(fresh, 3);
    std::vector<Byte> part = read_txn(0x08, 3, s3, 0x03, 'G');
    // Ten leading bytes and 30 of the 128 data bytes; run then closes the selection in the middle
    // of the data.
    part.resize(40);
    sio_test::run(0, part);
    EXPECT_EQ(sio_card_transaction_open(), 0u);
    expect_txn(0, read_txn(0x08, 3, s3, 0x03, 'G'));
}

TEST_F(CardProtocol, TransactionOpenWhileACommandRuns) {
    std::vector<Byte> part = identify_txn(0x08);
    // Three of the eight identify bytes. The selection is kept open so that the remaining five can
    // follow through more.
    part.resize(3);
    sio_test::run(0, part, true);
    EXPECT_EQ(sio_card_transaction_open(), 1u);
    EXPECT_EQ(sio_card_transfer_active(), 1u);
    sio_test::more(parse("00/5D+ 00/04+ 00/00+ 00/00+ 00/80-"));
    // Checked before the deselect: the last byte of the command closes the transaction, not the
    // end of the selection.
    EXPECT_EQ(sio_card_transaction_open(), 0u);
    EXPECT_EQ(sio_card_transfer_active(), 0u);
    sio_test::deselect();
}

TEST_F(CardProtocol, FlagFollowsTheCardWhenThePadTakesTheBusNext) {
    const Bytes data = pattern(1);
    std::vector<Byte> txn = write_txn(0x08, 9, data, xor_sum(9, data), 'G');
    // A digital pad poll placed straight after the write, in the same selection. FF FF means that
    // no button is held.
    const std::vector<Byte> poll = parse("01/FF+ 42/41+ 00/5A+ 00/FF+ 00/FF-");
    txn.insert(txn.end(), poll.begin(), poll.end());
    expect_txn(0, txn);
    expect_txn(0, identify_txn(0x00));
}

TEST_F(CardProtocol, ResetMidCommandCountsAnAbort) {
    std::vector<Byte> part = identify_txn(0x08);
    part.resize(5);
    // The counter is not reset by the test's power-on as far as this test relies on it, so the
    // check is on the difference.
    const uint64_t aborts = sio_card_abort_count();
    sio_test::run(0, part, true);
    // Resets the port while the selection is still open and the command has three bytes to go.
    sio_write(SIO_REG_CTRL, 0x0040);
    EXPECT_EQ(sio_card_abort_count(), aborts + 1);
    EXPECT_EQ(sio_card_transaction_open(), 0u);
    // The port works again at once, and the broken-off command has not cleared the card's flag.
    expect_txn(0, identify_txn(0x08));
}

// A write whose file write-back fails or is refused ends with 'N'; the file keeps its old
// bytes, the image in memory keeps the new sector, and the exit flush tries again.
TEST_F(CardProtocol, FailedWriteBackAnswersNAndKeepsTheFile) {
    const Bytes data = pattern(5);
    const std::string temp0 = card1 + ".tmp." + std::to_string(::getpid()) + ".";
    // Occupies the temporary names ending in 0 to 63 for this process, so that the write-back
    // finds no free one and fails before it touches the card file.
    for (unsigned n = 0; n < 64; ++n) std::ofstream(temp0 + std::to_string(n)) << "taken";

    testing::internal::CaptureStderr();
    expect_txn(0, write_txn(0x08, 4, data, xor_sum(4, data), 'N'));
    const Bytes other = pattern(6);
    // The flag is already 0x00, because the first write ran to its end even though its file could
    // not be saved.
    expect_txn(0, write_txn(0x00, 5, other, xor_sum(5, other), 'N'));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(memcard_write_result(0), MEMCARD_IO_FAILED);
    EXPECT_EQ(sio_test::read_file(card1), fresh);
    EXPECT_NE(log.find("memory card 1: write-back to " + card1 + " failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("failed", log.find("failed") + 1), std::string::npos) << "logged once, not per sector";

    expect_txn(0, read_txn(0x00, 4, data, xor_sum(4, data), 'G'));
    // Frees the names, so that the exit flush can succeed. It has to save both sectors, since
    // neither reached the file earlier.
    for (unsigned n = 0; n < 64; ++n) std::filesystem::remove(temp0 + std::to_string(n));
    memcard_flush_on_exit();
    Bytes expected = fresh;
    std::copy(data.begin(), data.end(), expected.begin() + 4 * 128);
    std::copy(other.begin(), other.end(), expected.begin() + 5 * 128);
    EXPECT_EQ(sio_test::read_file(card1), expected);
}

TEST_F(CardProtocol, CardWithAnUnreadableTailRefusesWrites) {
    Bytes big = fresh;
    // One byte over the largest size that can be written back, 0x40000.
    big.resize(0x40001, 0x5A);
    sio_test::write_file(card1, big);
    // SetUp has already loaded the fresh card, so the enlarged file takes effect only with a new
    // load.
    memcard_load(dir.path().c_str(), nullptr);
    const Bytes data = pattern(2);
    testing::internal::CaptureStderr();
    expect_txn(0, write_txn(0x08, 4, data, xor_sum(4, data), 'N'));
    // Runs inside the capture, because the log checked below covers the refused write as well as
    // the flush.
    memcard_flush_on_exit();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(memcard_write_result(0), MEMCARD_REFUSED);
    EXPECT_EQ(sio_test::read_file(card1), big);
    EXPECT_NE(log.find("write-back to " + card1 + " refused"), std::string::npos) << log;
    EXPECT_NE(log.find("changes since the last good write-back are lost"), std::string::npos) << log;
}

}  // namespace
