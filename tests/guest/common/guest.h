/* Shared definitions for guest test programs. */
#ifndef VT_GUEST_H
#define VT_GUEST_H

#define REG32(a) (*(volatile unsigned int*)(a))
#define REG16(a) (*(volatile unsigned short*)(a))
#define REG8(a)  (*(volatile unsigned char*)(a))

#define I_STAT 0x1F801070
#define I_MASK 0x1F801074

int main(void);

#endif
