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

/* Root counter 2 interrupting each time it reaches `target`, with the interrupt lines
 * of `mask` enabled and none pending. */
static inline void guest_start_timer2(unsigned target, unsigned mask) {
    REG32(I_STAT) = 0;
    REG32(TIMER2_TARGET) = target;
    REG32(TIMER2_MODE) = 0x0058; /* reset at target, interrupt at target, repeated */
    REG32(I_MASK) = mask;
}

int main(void);

#endif
