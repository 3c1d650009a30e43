# Straight-line stretches of plain code for the interpreter's decoded runs. a0: the
# case's output words.
    .set noreorder
    .text

# Runs entered with a load pending (loaded in the branch's slot, or two before the
# branch, its counter still running), values used one, two and more steps on, loads
# back to back and into register 0.
    .globl after_loads
after_loads:
    li      $t9, 300
    move    $v0, $zero
    move    $t4, $zero
    addiu   $t8, $a0, 64
    li      $t0, 0x12345678
    sw      $t0, 0($t8)
    li      $t0, 0x9ABCDEF1
    sw      $t0, 4($t8)
    sw      $t9, 8($t8)
    sw      $t8, 12($t8)
    move    $t1, $zero
1:  addu    $v0, $v0, $t1
    sll     $t2, $v0, 3
    xor     $v0, $v0, $t2
    lw      $t3, 4($t8)
    addiu   $t4, $t4, 1
    addu    $v0, $v0, $t3
    lw      $t5, 8($t8)
    lw      $t6, 12($t8)
    addu    $v0, $v0, $t5
    srl     $t7, $v0, 5
    subu    $v0, $v0, $t6
    lw      $zero, 0($t8)
    sw      $v0, 16($t8)
    lbu     $t0, 17($t8)
    lh      $t2, 18($t8)
    addu    $v0, $v0, $t0
    addiu   $t9, $t9, -1
    bnez    $t9, 1b
    lw      $t1, 0($t8)
    li      $t9, 300
2:  addiu   $t0, $t0, 3
    xor     $t2, $t2, $t0
    sra     $t3, $t2, 2
    addu    $v0, $v0, $t3
    slt     $t5, $t3, $v0
    sltiu   $t6, $t3, 0x400
    or      $v0, $v0, $t5
    nor     $t7, $v0, $t6
    lw      $t1, 0($t8)
    addiu   $t9, $t9, -1
    bnez    $t9, 2b
    addu    $v0, $v0, $t7
    sw      $v0, 0($a0)
    sw      $t4, 4($a0)
    jr      $ra
    sw      $t1, 8($a0)

# Runs meeting the root counter's count, the scratchpad and I_STAT in their middle: the
# count read says how many cycles the steps before it charged.
    .globl with_io
with_io:
    li      $t9, 200
    move    $v0, $zero
    lui     $t8, 0x1F80
    ori     $t7, $t8, 0x1100
    addiu   $t6, $a0, 32
1:  addiu   $v0, $v0, 7
    sll     $t0, $v0, 2
    lw      $t1, 0($t7)
    addu    $v0, $v0, $t1
    xor     $t2, $v0, $t0
    sw      $t2, 0($t8)
    srl     $t3, $t2, 3
    lw      $t4, 0($t8)
    addu    $v0, $v0, $t4
    sw      $v0, 0($t6)
    lhu     $t5, 0($t7)
    addu    $v0, $v0, $t5
    lw      $t0, 0($t6)
    andi    $t1, $v0, 0xFF
    lbu     $t2, 0x70($t7)
    sh      $t1, 4($t8)
    addu    $v0, $v0, $t2
    addiu   $t9, $t9, -1
    bnez    $t9, 1b
    xor     $v0, $v0, $t3
    sw      $v0, 0($a0)
    jr      $ra
    sw      $t0, 4($a0)

# Code rewritten inside a run (a store into a word the run has yet to reach) and between
# a run's passes (a store in another block's slot): each pass runs the word as it is then.
    .globl rewrite
rewrite:
    li      $t9, 200
    move    $v0, $zero
    move    $t0, $zero
    la      $t8, 2f
    la      $t7, 4f
    li      $t5, 0x24420003
    li      $t4, 0x24420003 ^ 0x24420001
1:  addiu   $t0, $t0, 1
    xor     $t1, $t0, $v0
    sw      $t5, 0($t8)
    addu    $v0, $v0, $t1
    srl     $t2, $v0, 1
2:  addiu   $v0, $v0, 1
    addu    $v0, $v0, $t2
    xor     $t5, $t5, $t4
    addiu   $t9, $t9, -1
    bnez    $t9, 1b
    nop
    li      $t9, 200
    li      $t6, 0x24630005
    li      $t4, 0x24630005 ^ 0x24630009
3:  addiu   $v1, $v1, 1
    sll     $t1, $v1, 2
    xor     $v0, $v0, $t1
4:  addiu   $v1, $v1, 5
    addu    $v0, $v0, $v1
    xor     $t6, $t6, $t4
    addiu   $t9, $t9, -1
    bnez    $t9, 3b
    sw      $t6, 0($t7)
    sw      $v0, 0($a0)
    jr      $ra
    sw      $v1, 4($a0)

# A run entered with the same register pending from a device load and from a RAM load
# by turns: the counter it meets holds the last access's cycles of either, and runs out
# before the register is read or not.
    .globl mixed_last
mixed_last:
    li      $t9, 200
    move    $v0, $zero
    lui     $t8, 0x1F80
    ori     $t7, $t8, 0x1100
    addiu   $t6, $a0, 32
    sw      $t9, 0($t6)
1:  andi    $t0, $t9, 1
    beqz    $t0, 2f
    nop
    b       3f
    lw      $t1, 0($t7)
2:  b       3f
    lw      $t1, 0($t6)
3:  addu    $v0, $v0, $t9
    sll     $t2, $v0, 1
    xor     $v0, $v0, $t2
    addiu   $t4, $t4, 1
    sll     $t5, $t4, 2
    addu    $v0, $v0, $t5
    addu    $v0, $v0, $t1
    lw      $t3, 0($t7)
    addiu   $t9, $t9, -1
    bnez    $t9, 1b
    addu    $v0, $v0, $t3
    sw      $v0, 0($a0)
    jr      $ra
    sw      $t1, 4($a0)

# Runs closed by JALs and JALRs (through a table of two callees) whose slots read the
# link each has just written (the other's until then), and by the callee's JR.
    .globl link_slot
link_slot:
    addiu   $sp, $sp, -8
    sw      $ra, 4($sp)
    li      $t9, 300
    move    $v0, $zero
    la      $t8, 4f
1:  addiu   $t0, $t9, 5
    xor     $v0, $v0, $t0
    sll     $t1, $v0, 2
    jal     2f
    addu    $t3, $ra, $t1
    xor     $t4, $t3, $v0
    addu    $v0, $v0, $t4
    sll     $t1, $v0, 1
    jal     2f
    addu    $t3, $ra, $t1
    andi    $t0, $t9, 4
    addu    $t0, $t8, $t0
    lw      $t5, 0($t0)
    xor     $v0, $v0, $t9
    jalr    $t5
    addu    $t3, $ra, $t1
    la      $t5, 3f
    addiu   $t4, $t9, 1
    jalr    $t5
    srl     $t6, $ra, 2
    addiu   $t9, $t9, -1
    bnez    $t9, 1b
    addu    $v0, $v0, $t6
    sw      $v0, 0($a0)
    lw      $ra, 4($sp)
    addiu   $sp, $sp, 8
    jr      $ra
    sw      $t3, 4($a0)
3:  addu    $v0, $v0, $t4
    jr      $ra
    nop
4:  .word   2f, 5f
5:  jr      $ra
    addu    $v0, $v0, $t3
    .globl link_slot_end
link_slot_end:
2:  srl     $t2, $t3, 3
    xor     $v0, $v0, $t2
    jr      $ra
    addu    $v0, $v0, $t3

# I_STAT read inside runs with root counter 2 raising its bit as they go (interrupts
# off): a poll starting its run, halfword and byte reads in a run's middle, and one load
# whose address takes turns between I_STAT and RAM, pass by pass.
    .globl irq_polls
irq_polls:
    lui     $t8, 0x1F80
    ori     $t8, $t8, 0x1070
    addiu   $t6, $a0, 48
    sw      $t6, 0($t6)
    li      $t9, 60
    move    $v0, $zero
    move    $v1, $zero
1:  lw      $t0, 0($t8)
    addiu   $v0, $v0, 1
    andi    $t0, $t0, 0x40
    beqz    $t0, 1b
    addu    $v1, $v1, $v0
    li      $t0, ~0x40
    sw      $t0, 0($t8)
    addiu   $v0, $v0, 3
    lhu     $t1, 0($t8)
    xor     $v1, $v1, $v0
    lbu     $t2, 0($t8)
    andi    $t3, $t9, 1
    subu    $t3, $zero, $t3
    xor     $t4, $t8, $t6
    and     $t4, $t4, $t3
    xor     $t4, $t4, $t6
    lw      $t5, 0($t4)
    addu    $v1, $v1, $t1
    sll     $t2, $t2, 4
    addu    $v1, $v1, $t2
    addiu   $t9, $t9, -1
    bnez    $t9, 1b
    addu    $v0, $v0, $t5
    sw      $v0, 0($a0)
    jr      $ra
    sw      $v1, 4($a0)

# I_STAT read by a run looping on itself until the word at a1 reaches 60 (a handler's
# count), interrupts on: the passes add up its bit 0 and count themselves.
    .globl count_polls
count_polls:
    lui     $t8, 0x1F80
    ori     $t8, $t8, 0x1070
    move    $v0, $zero
    move    $v1, $zero
1:  lw      $t0, 0($a1)
    lw      $t1, 0($t8)
    sltiu   $t0, $t0, 60
    andi    $t1, $t1, 1
    addu    $v1, $v1, $t1
    bnez    $t0, 1b
    addiu   $v0, $v0, 1
    sw      $v0, 0($a0)
    jr      $ra
    sw      $v1, 4($a0)

# Runs whose branches and calls go on to runs on other pages: a jump across, a loop back,
# and a call there whose callee is a branch with its slot alone, as is the return.
    .globl far_hops
far_hops:
    addiu   $sp, $sp, -8
    sw      $ra, 4($sp)
    li      $t9, 200
    move    $v0, $zero
1:  addiu   $v0, $v0, 3
    xor     $v0, $v0, $t9
    j       2f
    sll     $t1, $v0, 1
3:  jr      $ra
    addu    $v0, $v0, $t9
    .balign 4096
2:  addu    $v0, $v0, $t1
    srl     $t2, $v0, 2
    jal     3b
    xor     $v0, $v0, $t2
    addiu   $t9, $t9, -1
    bnez    $t9, 1b
    sll     $t3, $v0, 3
    sw      $v0, 0($a0)
    sw      $t3, 4($a0)
    lw      $ra, 4($sp)
    jr      $ra
    addiu   $sp, $sp, 8

# Runs going on to runs through their links where a link goes stale: the loop's first run
# has its first word rewritten each round by the run before it, and the run going to a
# run 2 KiB on has its slot taken by that one.
    .globl links
links:
    li      $t9, 200
    move    $v0, $zero
    la      $t8, links_a
    li      $t5, 0x24420003
    li      $t4, 0x24420003 ^ 0x24420001
links_a:
    addiu   $v0, $v0, 1
    xor     $v0, $v0, $t9
    b       links_b
    sll     $t1, $v0, 1
links_b:
    addu    $v0, $v0, $t1
    srl     $t2, $v0, 2
    b       links_d
    xor     $v0, $v0, $t2
links_c:
    sw      $t5, 0($t8)
    xor     $t5, $t5, $t4
    addiu   $t9, $t9, -1
    bnez    $t9, links_a
    addu    $v0, $v0, $t9
    jr      $ra
    sw      $v0, 0($a0)
    .org    links_b + 2048
links_d:
    addiu   $v0, $v0, 5
    sll     $t3, $v0, 1
    b       links_c
    xor     $v0, $v0, $t3

# A run gone on to through its links from two runs by turns, one with a load in its
# branch's slot and one without: entered with that register pending or not.
    .globl link_entries
link_entries:
    li      $t9, 200
    move    $v0, $zero
    move    $t1, $zero
1:  andi    $t3, $t9, 1
    bnez    $t3, 2f
    addiu   $v0, $v0, 1
    addu    $v0, $v0, $t9
    xor     $v0, $v0, $t1
    b       3f
    srl     $t2, $v0, 1
2:  addu    $v0, $v0, $t9
    sll     $t2, $v0, 2
    b       3f
    lw      $t1, 4($a0)
3:  addu    $v0, $v0, $t1
    xor     $v0, $v0, $t2
    addiu   $t9, $t9, -1
    bnez    $t9, 1b
    nop
    jr      $ra
    sw      $v0, 0($a0)

# Runs going on to runs through their links, the words of one rewritten now and then
# after it was gone to: by the run before it, storing into it each round (a word that
# changes every eighth round: the slot of its branch, past the storing run), and by
# unaligned stores the exact steps take between the links (the slot of a branch's run,
# every eighth round).
    .globl kept_rewrites
kept_rewrites:
    li      $t9, 200
    move    $v0, $zero
    move    $v1, $zero
    move    $t1, $zero
    la      $t8, 2f + 12
    li      $t6, 0x00024840
    li      $t4, 0x00024840 ^ 0x00024880
1:  andi    $t3, $t9, 7
    sltiu   $t3, $t3, 1
    subu    $t3, $zero, $t3
    and     $t3, $t3, $t4
    xor     $t5, $t6, $t3
    sw      $t5, 0($t8)
    addu    $v0, $v0, $t1
    b       2f
    addiu   $t9, $t9, -1
2:  addiu   $v0, $v0, 3
    xor     $v0, $v0, $t9
    bnez    $t9, 1b
    sll     $t1, $v0, 1
    li      $t9, 200
    la      $t8, 4f + 8
    li      $t6, 0x00431021
    li      $t4, 0x00431021 ^ 0x00431026
3:  addiu   $v1, $v1, 5
    sll     $t1, $v1, 2
    b       4f
    xor     $v0, $v0, $t1
4:  andi    $t3, $t9, 7
    bnez    $t3, 5f
    addu    $v0, $v0, $v1
    xor     $t6, $t6, $t4
    swr     $t6, 0($t8)
    swl     $t6, 3($t8)
5:  addiu   $t9, $t9, -1
    bnez    $t9, 3b
    addu    $v0, $v0, $t9
    sw      $v0, 0($a0)
    jr      $ra
    sw      $v1, 4($a0)

# A run looping on itself whose load's base turns from a1 to a2 after 40 passes: the
# pass that meets the new base has written a register before it, which is taken back.
    .globl base_turns
base_turns:
    li      $t9, 80
    move    $v0, $zero
    move    $t5, $a1
    subu    $t6, $a2, $a1
    move    $t8, $t5
1:  addiu   $t9, $t9, -1
    lw      $t1, 0($t8)
    sltiu   $t2, $t9, 40
    subu    $t3, $zero, $t2
    and     $t3, $t3, $t6
    addu    $v0, $v0, $t1
    bnez    $t9, 1b
    addu    $t8, $t5, $t3
    sw      $v0, 0($a0)
    jr      $ra
    sw      $t8, 4($a0)

# A run looping on itself that adds one to a RAM word each pass, then loads a word and
# stores its own first word, each at a RAM word of its own, but the load at a1 from the
# 41st pass and the store at a2 from the 61st where those are not 0: the pass that meets
# either has stored the count before it, so it cannot be taken again from its start.
# Out: the sum of the loads and counts, the last load, the count, the store's own word
# and the words at a1 and a2. One copy of it for each case, each run found as first
# decoded.
    .macro  store_turns name
    .globl  \name
\name:
    li      $t9, 80
    move    $v0, $zero
    la      $t8, \name\()_words
    la      $t4, \name\()_loop
    lw      $t4, 0($t4)
    sltu    $t2, $zero, $a1
    subu    $t2, $zero, $t2
    subu    $t7, $a1, $t8
    and     $t7, $t7, $t2
    sltu    $t2, $zero, $a2
    subu    $t2, $zero, $t2
    subu    $t6, $a2, $t8
    addiu   $t6, $t6, -4
    and     $t6, $t6, $t2
    la      $t0, \name\()_count
    sw      $zero, 0($t0)
    .globl  \name\()_loop
\name\()_loop:
    lw      $t1, 0($t0)
    addiu   $t9, $t9, -1
    addiu   $t1, $t1, 1
    sw      $t1, 0($t0)
    sltiu   $t2, $t9, 40
    subu    $t2, $zero, $t2
    and     $t3, $t2, $t7
    addu    $t3, $t8, $t3
    lw      $t5, 0($t3)
    sltiu   $t2, $t9, 20
    subu    $t2, $zero, $t2
    and     $t3, $t2, $t6
    addu    $t3, $t8, $t3
    sw      $t4, 4($t3)
    addu    $v0, $v0, $t5
    bnez    $t9, \name\()_loop
    addu    $v0, $v0, $t1
    sw      $v0, 0($a0)
    sw      $t5, 4($a0)
    lw      $t1, 0($t0)
    lw      $t2, 4($t8)
    lw      $t3, 0($a1)
    lw      $t5, 0($a2)
    sw      $t1, 8($a0)
    sw      $t2, 12($a0)
    sw      $t3, 16($a0)
    jr      $ra
    sw      $t5, 20($a0)
\name\()_count:
    .word   0
\name\()_words:
    .word   0x5A5A0F0F, 0
    .endm

    store_turns store_turns_scratch
    store_turns store_turns_itself
    store_turns store_turns_kernel
    store_turns load_turns_scratch
    store_turns load_turns_istat

# The same with the store first, at a1 from the 41st pass: the road's test of the word
# it goes on at reads its address. Out: as there.
    .globl  store_first_turns
store_first_turns:
    li      $t9, 80
    move    $v0, $zero
    la      $t8, store_first_words
    move    $t3, $t8
    li      $t4, 0x13579BDF
    subu    $t6, $a1, $t8
    la      $t0, store_first_count
    sw      $zero, 0($t0)
1:  sw      $t4, 0($t3)
    lw      $t1, 0($t0)
    addiu   $t9, $t9, -1
    addiu   $t1, $t1, 1
    sw      $t1, 0($t0)
    sltiu   $t2, $t9, 40
    subu    $t2, $zero, $t2
    and     $t3, $t2, $t6
    addu    $v0, $v0, $t1
    bnez    $t9, 1b
    addu    $t3, $t8, $t3
    sw      $v0, 0($a0)
    lw      $t1, 0($t0)
    lw      $t2, 0($t8)
    lw      $t5, 0($a1)
    sw      $t1, 8($a0)
    sw      $t2, 12($a0)
    jr      $ra
    sw      $t5, 20($a0)
store_first_count:
    .word   0
store_first_words:
    .word   0

# A run storing into the image itself, a word every 512 bytes (past the code checks'
# reach of one another) from pass to pass: the first pass takes the exact steps, the
# others the fast form.
    .globl image_stores
image_stores:
    lui     $t0, %hi(image_words)
    addiu   $t0, $t0, %lo(image_words)
    li      $t1, 4
    li      $t2, 0x1234
1:  sw      $t2, 0($t0)
    addiu   $t0, $t0, 512
    addiu   $t1, $t1, -1
    bnez    $t1, 1b
    addiu   $t2, $t2, 1
    jr      $ra
    sw      $t2, 0($a0)

    .balign 4
    .globl image_words
image_words:
    .space  2048


# Four words from \base on (t0 left holding the last).
    .macro words4 base, w0, w1, w2, w3
    li      $t0, \w0
    sw      $t0, 0(\base)
    li      $t0, \w1
    sw      $t0, 4(\base)
    li      $t0, \w2
    sw      $t0, 8(\base)
    li      $t0, \w3
    sw      $t0, 12(\base)
    .endm

# HI/LO in runs: a wait right after a load, its stall running the load's counter down
# by what the multiplier's magnitude gives (7, 10 or 14 cycles by turns), so the run
# after it is entered from several states; an issue before a branch waited for in the
# run at its target; waits in a slot and into register 0; MTHI/MTLO; DIV of the most
# negative word by -1 and DIVU by zero; root counter 0's count read after stalls in a
# run's middle (the fast form leaves there and the steps before are taken again); and a
# loop on itself with its wait in the middle.
    .globl hilo_runs
hilo_runs:
    li      $t9, 300
    move    $v0, $zero
    addiu   $t8, $a0, 64
    lui     $t7, 0x1F80
    ori     $t7, $t7, 0x1100
    words4  $t8, 0x7FF, 0xFFFFF, 0x7FFFFFFF, -0x100000
1:  andi    $t0, $t9, 12
    addu    $t0, $t0, $t8
    lw      $t1, 0($t0)
    lh      $t2, 2($t8)
    mult    $t1, $t9
    lh      $t3, 6($t8)
    mflo    $t4
    addu    $v0, $v0, $t4
    sll     $t5, $v0, 3
    xor     $v0, $v0, $t5
    addu    $v0, $v0, $t3
    mfhi    $t5
    addu    $v0, $v0, $t5
    multu   $t1, $v0
    addiu   $t6, $t9, 3
    xor     $v0, $v0, $t2
    bnez    $t6, 2f
    mflo    $t6
    nop
2:  div     $zero, $v0, $t9
    addu    $v0, $v0, $t6
    mfhi    $zero
    mflo    $t4
    lw      $t5, 0($t7)
    addu    $v0, $v0, $t4
    addu    $v0, $v0, $t5
    divu    $zero, $v0, $zero
    mthi    $t3
    mflo    $t2
    mfhi    $t3
    xor     $v0, $v0, $t2
    addu    $v0, $v0, $t3
    mult    $t1, $t2
    beqz    $zero, 3f
    addiu   $t0, $t0, 1
3:  mflo    $t0
    addu    $v0, $v0, $t0
    lui     $t0, 0x8000
    li      $t1, -1
    div     $zero, $t0, $t1
    mtlo    $t9
    mflo    $t2
    addu    $v0, $v0, $t2
    mfhi    $t3
    xor     $v0, $v0, $t3
    addiu   $t9, $t9, -1
    bnez    $t9, 1b
    nop
    li      $t9, 200
4:  mult    $v0, $t9
    addiu   $t9, $t9, -1
    mflo    $t0
    bnez    $t9, 4b
    addu    $v0, $t0, $t9
    sw      $t5, 4($a0)
    ori     $v0, $v0, 1
    jr      $ra
    sw      $v0, 0($a0)

# LWL/LWR and SWL/SWR at every offset in runs: a merging load right after an aligned
# load of its register, merging stores into the word a later load reads, and merges
# whose base takes turns between RAM and the scratchpad (the fast form leaves there).
    .globl merge_runs
merge_runs:
    li      $t9, 203
    move    $v0, $zero
    addiu   $t8, $a0, 64
    lui     $t7, 0x1F80
    words4  $t8, 0x11223344, 0x55667788, 0x99AABBCC, 0x99AABBCC
    sw      $t0, 0($t7)
    sw      $t9, 4($t7)
1:  andi    $t0, $t9, 3
    addu    $t1, $t8, $t0
    lw      $t3, 4($t8)
    lwl     $t3, 2($t1)
    xor     $v0, $v0, $t3
    lwr     $t2, 0($t1)
    lwl     $t2, 3($t1)
    addu    $v0, $v0, $t2
    swl     $v0, 5($t1)
    swr     $v0, 9($t1)
    sll     $t5, $v0, 1
    lw      $t4, 8($t8)
    addu    $v0, $t5, $t4
    andi    $t4, $t9, 4
    beqz    $t4, 2f
    move    $t5, $t8
    move    $t5, $t7
2:  swl     $v0, 1($t5)
    addiu   $t6, $t9, 7
    lwr     $t6, 2($t5)
    swr     $t6, 7($t5)
    addu    $v0, $v0, $t6
    lwl     $t6, 6($t5)
    xor     $v0, $v0, $t6
    addiu   $t9, $t9, -1
    bnez    $t9, 1b
    nop
    lw      $t0, 0($t7)
    lw      $t1, 4($t7)
    xor     $v0, $v0, $t0
    addu    $v0, $v0, $t1
    sw      $v0, 0($a0)
    jr      $ra
    sw      $t3, 4($a0)

# A run with a HI/LO wait (for an issue before it) before a load whose base takes turns
# between RAM and I_STAT: the load found reading I_STAT cuts the run after the stall.
    .globl hilo_irq_turns
hilo_irq_turns:
    li      $t1, 0x12345
    addiu   $t7, $a0, 64
    li      $t9, 200
    sw      $t9, 0($t7)
    lui     $t8, 0x1F80
    ori     $t8, $t8, 0x1070
    move    $v0, $zero
1:  mult    $t1, $t9
    andi    $t0, $t9, 8
    beqz    $t0, 2f
    move    $t6, $t7
    move    $t6, $t8
2:  addiu   $t2, $t9, 5
    sll     $t5, $t2, 2
    xor     $v0, $v0, $t5
    mflo    $t3
    addu    $v0, $v0, $t3
    lhu     $t4, 0($t6)
    xor     $v0, $v0, $t2
    addu    $v0, $v0, $t4
    addiu   $t9, $t9, -1
    bnez    $t9, 1b
    nop
    ori     $v0, $v0, 1
    jr      $ra
    sw      $v0, 0($a0)
