// The SPU register file: reads with their computed views, writes with their side
// effects, the transfer FIFO and DMA words through the transfer address, the IRQ 9
// address test and the power-on reset.
#include <cstring>

#include "core/bus/io.h"
#include "core/bus/irq.h"
#include "core/time/sched.h"
#include "core/time/vblank.h"
#include "devices/dma/dma_ports.h"
#include "devices/spu/spu_diag.h"
#include "devices/spu/spu_internal.h"

// Holds the one SPU state object and turns guest register accesses and DMA words into reads and
// changes of it. These entry points call spu_sync before they touch the state, then pick a voice,
// a global register or sound RAM. The transfer FIFO and both DMA directions share transfer_addr,
// and each access tests it for the interrupt before moving it on. spu_reset clears the state and
// finishes by connecting the handlers to the I/O bus, the DMA port and the scheduler.
spu_state spu;

namespace {

bool is_voice_reg(uint32_t address, uint32_t* voice, uint32_t* offset) {
    // An address below SPU_REG_BASE wraps to a huge unsigned value, so the one comparison below
    // rejects both sides of the range. Inside it each voice owns 16 bytes: relative address 0x34
    // is voice 3, offset 4.
    const uint32_t rel = address - SPU_REG_BASE;
    if (rel >= 16u * SPU_GUEST_VOICES) return false;
    *voice = rel >> 4;
    *offset = rel & 0xE;
    return true;
}

uint32_t read_io(uint32_t address) { return spu_read(address); }
void write_io(uint32_t address, uint32_t value) { spu_write(address, value); }

uint32_t control_word() { return spu_reg(SPU_REG_CONTROL); }

void trace_dma(uint32_t kind, uint32_t value, uint32_t limit) {
    audio_trace_record(static_cast<uint16_t>(kind), value, limit);
}

void plug_in() {
    io_device_ops io{};
    io.read = read_io;
    io.write = write_io;
    io_register_device(IO_DEV_SPU, &io);
    dma_spu_port port{};
    port.dma_write_word = spu_dma_write_word;
    port.dma_read_word = spu_dma_read_word;
    port.audio_trace_record = trace_dma;
    dma_install_spu_port(&port);
    // The scheduler's sample events run while SPUCNT bit 6 is set.
    spu_sample_set_control_reader(control_word);
}

// A volume register write: fixed mode sets the level at once; either mode restarts
// the sweep counter.
void write_volume(spu_sweep& sweep, uint16_t value) {
    // With bit 15 set the present level stays as the point the sweep goes on from. Otherwise the
    // value is doubled into a signed level: 0x3FFF becomes 0x7FFE, and 0x4000 becomes -32768.
    if (!(value & 0x8000)) sweep.level = static_cast<int16_t>(static_cast<uint16_t>(value * 2));
    sweep.counter = 0;
}

}  // namespace

// The guest frame (vblank) counter, low 32 bits.
uint32_t spu_frame_number(void) { return static_cast<uint32_t>(vblank_count()); }

extern "C" {

void spu_irq_check(uint32_t address, uint32_t length) {
    // A zero length has to stop here: at address 0 the last byte, a + length - 1, would wrap to
    // the top of the 32-bit range and the loop would run over it.
    if (!(spu_reg(SPU_REG_CONTROL) & SPU_CNT_IRQ_ENABLE) || length == 0) return;
    const uint32_t a = address & SPU_RAM_MASK;
    const uint32_t target = spu_reg(SPU_REG_IRQ_ADDR);
    // The target register counts 8-byte units, so an access hits when it overlaps that unit
    // anywhere. Four bytes at 0x1006 touch units 0x200 and 0x201.
    for (uint32_t u = a >> 3; u <= (a + length - 1) >> 3; ++u) {
        // The flag latches: while it is set, further hits raise nothing. A control write with the
        // enable bit off clears it.
        if (u == target && !spu.irq_flag) {
            spu.irq_flag = 1;
            irq_raise(IRQ_SPU, static_cast<int32_t>(u * 8));
            spu_event_record(SPU_EVENT_IRQ, 255, u * 8);
            return;
        }
    }
}

uint16_t spu_read(uint32_t address) {
    spu_sync();
    // Registers are 16 bits wide, so an odd address selects the halfword that contains it.
    address &= ~1u;
    if (address >= SPU_VOLUME_WINDOW && address <= SPU_VOLUME_WINDOW_END) {
        const uint32_t rel = address - SPU_VOLUME_WINDOW;
        // The window gives each voice four bytes, left before right: relative address 0x16 is
        // voice 5, right side. The register array spaces voices 8 halfwords apart, so that volume
        // is regs[41].
        const uint32_t n = rel >> 2, side = (rel >> 1) & 1;
        return static_cast<uint16_t>(spu_volume(spu.regs[n * 8 + side], spu.sweep[n][side]));
    }
    if (address < SPU_REG_BASE || address > SPU_REG_END) return 0;
    uint32_t voice = 0, offset = 0;
    if (is_voice_reg(address, &voice, &offset)) {
        if (offset == SPU_VOICE_LEVEL) return spu.voice[voice].env_level;
        if (offset == SPU_VOICE_VOL_L || offset == SPU_VOICE_VOL_R) {
            const uint16_t reg = spu_reg(address);
            // In sweep mode a read returns the moving level, not the mode word that was written.
            if (reg & 0x8000) return static_cast<uint16_t>(spu.sweep[voice][offset >> 1].level);
        }
        return spu_reg(address);
    }
    switch (address) {
    case SPU_REG_STATUS: {
        const uint16_t cnt = spu_reg(SPU_REG_CONTROL);
        // Bits 0-5 copy the control word, bit 5 is repeated in bit 7, bit 6 is the latched
        // interrupt and bit 11 tells which half of the capture buffer is in use. Control 0x8020
        // with an interrupt pending and capture_pos below 0x200 reads 0xE0.
        return static_cast<uint16_t>((cnt & 0x3F) | ((cnt & 0x20) ? 0x80 : 0) | (spu.irq_flag ? 0x40 : 0) |
                                     ((spu.capture_pos & 0x200) ? 0x800 : 0));
    }
    case SPU_REG_CUR_MAIN_VOL_L:
    case SPU_REG_CUR_MAIN_VOL_R: {
        const uint32_t side = (address - SPU_REG_CUR_MAIN_VOL_L) >> 1;
        return static_cast<uint16_t>(spu_volume(spu_reg(SPU_REG_MAIN_VOL_L + 2 * side), spu.main_sweep[side]));
    }
    case SPU_REG_MAIN_VOL_L:
    case SPU_REG_MAIN_VOL_R: {
        const uint32_t side = (address - SPU_REG_MAIN_VOL_L) >> 1;
        const uint16_t reg = spu_reg(address);
        return (reg & 0x8000) ? static_cast<uint16_t>(spu.main_sweep[side].level) : reg;
    }
    case SPU_REG_ENDX_LO: return static_cast<uint16_t>(spu.endx);
    case SPU_REG_ENDX_HI: return static_cast<uint16_t>(spu.endx >> 16);
    default: return spu_reg(address);
    }
}

void spu_write(uint32_t address, uint32_t value32) {
    spu_sync();
    address &= ~1u;
    if (address < SPU_REG_BASE || address > SPU_REG_END) return;
    const uint16_t value = static_cast<uint16_t>(value32);
    audio_trace_record(AUDIO_TRACE_SPU_WRITE, address, value);
    // The store must come before the side effects, because spu_irq_check reads the enable bit and
    // the target address back from the register array.
    spu_set_reg(address, value);

    uint32_t n = 0, offset = 0;
    if (is_voice_reg(address, &n, &offset)) {
        spu_voice& v = spu.voice[n];
        if (offset == SPU_VOICE_REPEAT) {
            // Bit 0 is dropped, which puts the loop address on a 16-byte boundary: 0x1235 gives
            // 0x1234 * 8 = 0x91A0.
            v.loop_address = (value & 0xFFFEu) * 8u;
            // A keyed voice takes the new address but stays keyed; a voice in another state
            // becomes pinned.
            if (v.loop_state != SPU_LOOP_KEYED) v.loop_state = SPU_LOOP_PINNED;
        } else if (offset == SPU_VOICE_VOL_L || offset == SPU_VOICE_VOL_R) {
            write_volume(spu.sweep[n][offset >> 1], value);
        }
        return;
    }
    switch (address) {
    case SPU_REG_MAIN_VOL_L:
    case SPU_REG_MAIN_VOL_R: write_volume(spu.main_sweep[(address - SPU_REG_MAIN_VOL_L) >> 1], value); break;
    case SPU_REG_MBASE: spu.reverb_addr = static_cast<uint32_t>(value) * 8u; break;
    // Moving the target can hit at once, when the transfer address already lies in the new unit.
    case SPU_REG_IRQ_ADDR: spu_irq_check(spu.transfer_addr, 2); break;
    case SPU_REG_KON_LO:
        // The kept word replaces just the half written, while spu_key_on receives only this
        // write's bits, so voices from an earlier write to the other half are not keyed again.
        spu.kon = (spu.kon & 0xFFFF0000u) | value;
        spu_key_on(value);
        break;
    case SPU_REG_KON_HI:
        spu.kon = (spu.kon & 0xFFFFu) | static_cast<uint32_t>(value) << 16;
        spu_key_on(static_cast<uint32_t>(value) << 16);
        break;
    case SPU_REG_KOFF_LO:
        spu.koff = (spu.koff & 0xFFFF0000u) | value;
        spu_key_off(value);
        break;
    case SPU_REG_KOFF_HI:
        spu.koff = (spu.koff & 0xFFFFu) | static_cast<uint32_t>(value) << 16;
        spu_key_off(static_cast<uint32_t>(value) << 16);
        break;
    case SPU_REG_TRANSFER_ADDR:
        spu.transfer_addr = (static_cast<uint32_t>(value) * 8u) & SPU_RAM_MASK;
        spu_irq_check(spu.transfer_addr, 2);
        break;
    case SPU_REG_TRANSFER_FIFO: {
        const uint32_t a = spu.transfer_addr;
        spu_irq_check(a, 2);
        // The bound covers the second byte as well as the first. Even when nothing is stored, the
        // address moves on by 2 and wraps at the end of sound RAM.
        if (a + 1 < SPU_RAM_SIZE) {
            spu.ram[a] = static_cast<uint8_t>(value);
            spu.ram[a + 1] = static_cast<uint8_t>(value >> 8);
        }
        spu.transfer_addr = (a + 2) & SPU_RAM_MASK;
        break;
    }
    case SPU_REG_CONTROL:
        // Switching the enable bit off acknowledges the interrupt. Leaving it on keeps a pending
        // flag and tests the current transfer address.
        if (!(value & SPU_CNT_IRQ_ENABLE)) spu.irq_flag = 0;
        else spu_irq_check(spu.transfer_addr, 2);
        break;
    default: break;
    }
}

void spu_dma_write_word(uint32_t word) {
    spu_sync();
    const uint32_t a = spu.transfer_addr;
    spu_irq_check(a, 4);
    if (a + 3 < SPU_RAM_SIZE) {
        // The low byte goes first: 0x44332211 is stored as 11 22 33 44, and spu_dma_read_word puts
        // it together in the same order.
        for (int i = 0; i < 4; ++i) spu.ram[a + i] = static_cast<uint8_t>(word >> (8 * i));
    }
    spu.transfer_addr = (a + 4) & SPU_RAM_MASK;
}

uint32_t spu_dma_read_word(void) {
    spu_sync();
    const uint32_t a = spu.transfer_addr;
    spu_irq_check(a, 4);
    // Stays 0 when the word does not fit in sound RAM; the transfer address advances all the same.
    uint32_t w = 0;
    if (a + 3 < SPU_RAM_SIZE) {
        for (int i = 0; i < 4; ++i) w |= static_cast<uint32_t>(spu.ram[a + i]) << (8 * i);
    }
    spu.transfer_addr = (a + 4) & SPU_RAM_MASK;
    return w;
}

uint16_t spu_control(void) { return spu_reg(SPU_REG_CONTROL); }
uint8_t* spu_ram(void) { return spu.ram; }
uint32_t spu_ram_size(void) { return SPU_RAM_SIZE; }

uint32_t spu_ram_read(uint32_t position, void* destination, uint32_t length) {
    if (!destination || position > SPU_RAM_MASK) return 0;
    // Comparing against the room left avoids adding position and length, which could overflow. The
    // position test above guarantees room for at least one byte. This copy neither syncs nor tests
    // for the interrupt.
    const uint32_t n = length < SPU_RAM_SIZE - position ? length : SPU_RAM_SIZE - position;
    std::memcpy(destination, spu.ram + position, n);
    return n;
}

void spu_reset(void) {
    // Swapping with an empty temporary releases the storage, where clear() would keep the
    // capacity.
    for (auto& b : spu.bank) std::vector<uint8_t>().swap(b);
    std::memset(spu.ram, 0, sizeof spu.ram);
    std::memset(spu.regs, 0, sizeof spu.regs);
    std::memset(spu.extra_regs, 0, sizeof spu.extra_regs);
    std::memset(spu.extra_flags, 0, sizeof spu.extra_flags);
    spu.voices48 = 0;
    spu_voices_reset();
    spu_event_ring_clear();
    spu.transfer_addr = 0;
    spu.key_on_count = 0;
    spu.frames_mixed = spu.non_silent = 0;
    spu.last_peak = spu.highest_peak = 0;
    spu.endx = spu.kon = spu.koff = 0;
    spu.irq_flag = 0;
    spu.noise_level = 0;
    spu.noise_timer = 0;
    spu.reverb_addr = 0;
    spu.reverb_phase = 0;
    spu.reverb_pending[0] = spu.reverb_pending[1] = 0;
    spu.reverb_out[0] = spu.reverb_out[1] = 0;
    spu.capture_pos = 0;
    spu_cd_ring_clear();
    spu_capture_begin(0, 0);
    spu_shadow_reset();
    spu.base = 0;
    spu.base_set = 0;
    spu.running = 0;
    spu.fifo_read = spu.fifo_count = 0;
    spu.tracked_mask = 0;
    spu.tracked_reeval = 0;
    // Full gain belongs with an empty tracked mask: the save-state check rejects that mask with
    // another gain.
    spu.tracked_gain = 0x8000;
    plug_in();
}

}  // extern "C"
