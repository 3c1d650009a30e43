/* Shared definitions for guest test programs. */
#ifndef VT_GUEST_H
#define VT_GUEST_H

#define REG32(a) (*(volatile unsigned int*)(a))
#define REG16(a) (*(volatile unsigned short*)(a))
#define REG8(a)  (*(volatile unsigned char*)(a))

#define I_STAT 0x1F801070
#define I_MASK 0x1F801074
#define TIMER2_MODE 0x1F801124
#define TIMER2_TARGET 0x1F801128

int main(void);

/* lui k0, hi; addiu k0, k0, lo; jr k0; nop at the RAM exception vector: the form the
 * interrupt delivery decodes. */
static inline void guest_exception_vector(unsigned handler) {
    REG32(0x80000080) = 0x3C1A0000 | ((handler + 0x8000) >> 16);
    REG32(0x80000084) = 0x275A0000 | (handler & 0xFFFF);
    REG32(0x80000088) = 0x03400008;
    REG32(0x8000008C) = 0;
}

/* Root counter 2 interrupting each time it reaches `target`, with the interrupt lines
 * of `mask` enabled and none pending. */
static inline void guest_start_timer2(unsigned target, unsigned mask) {
    REG32(I_STAT) = 0;
    REG32(TIMER2_TARGET) = target;
    REG32(TIMER2_MODE) = 0x0058; /* reset at target, interrupt at target, repeated */
    REG32(I_MASK) = mask;
}

/* Root counter 2 (every `target` cycles) and vblank interrupts on, vectors in RAM. */
static inline void guest_timer_irqs_on(unsigned target) {
    guest_start_timer2(target, 0x41);
    __asm__ volatile("mtc0 %0, $12" : : "r"(0x401));
}

static inline void guest_irqs_off(void) {
    __asm__ volatile("mtc0 $zero, $12");
    REG32(I_MASK) = 0;
}

#endif
