/* The synthetic layout of the supported game: the few routines the game layer hooks, at
 * the game's addresses, and the words a run leaves for the tests. */
#ifndef VT_VTLAYOUT_H
#define VT_VTLAYOUT_H

#define VT_TICK_ROUTINE 0x80039450   /* adds one to the tick counter */
#define VT_FRAME_ROUTINE 0x80040E68  /* the frame render routine; it returns at 0x8004279C */
#define VT_FRAME_RETURN 0x8004279C   /* lw ra, 0x16C(sp), the routine's way out */
#define VT_VSYNC_ROUTINE 0x8004B3D4  /* waits for the next vertical blank */
#define VT_TICK_COUNTER 0x800716F8
#define VT_NAME_ROUTINE 0x8001C484   /* the name screen's routine; does nothing here */
#define VT_NAME_BUFFER 0x8007165C    /* 8 character codes */
#define VT_NAME_CURSOR 0x80071684
#define VT_NAME_STATE 0x80071488     /* 5 while the name is typed */
#define VT_MENU_ROUTINE 0x8001C044   /* the game's menu routine; does nothing here */
#define VT_TEXT_ROUTINE 0x80044A10   /* one of its text routines, the text in a0 */
#define VT_GAME_GP 0x8007114C        /* gp while the game's own code runs */
#define VT_MUSIC_WORD 0x800714F4     /* the game's own options: music, sound, sway */
#define VT_SOUND_WORD 0x8007150C
#define VT_SWAY_WORD 0x800717B0
#define VT_MENU_MODE 0x80071420      /* 1 on the card menu */
#define VT_CARD_SLOT 0x800715D8      /* the card the menu reads: 0 left, 1 right */
#define VT_MENU_TEXTS 0x80071C00     /* the texts the menu shows, 32 bytes apart */

/* Far rendering's scene: the game's far distance and fog start, the words that say a level
 * is in play, and the frame record the render routine gets, its packet area at word 28. */
#define VT_FAR_WORD 0x800715EC
#define VT_FOG_WORD 0x800715E0
#define VT_PLAY_COUNT 0x80077664
#define VT_PLAY_FIRST 0x80077660
#define VT_PLAY_MODE 0x80071324      /* byte: 1 while a level is played */
#define VT_FRAME_RECORD_WORDS 29
#define VT_FRAME_RECORD_PACKETS 28
/* The far distance as the render routine saw it inside the frame and after its way out. */
#define VT_FAR_INSIDE 0x1F800000
#define VT_FAR_AFTER 0x1F800004
/* The portal scene: its sector records and the walk's edge record above the level block,
 * the game's sector list and its end word, and the list end as the sectors are drawn and
 * after the frame. */
#define VT_PORTAL_BLOCK 0x80100000
#define VT_PORTAL_RECORDS 0x80120000
#define VT_PORTAL_WALK_EDGE 0x80120C00
#define VT_LIST_START 0x80079D18
#define VT_LIST_END_WORD 0x800717CC
#define VT_LIST_DRAWN 0x1F800000
#define VT_LIST_AFTER 0x1F800004
/* The sprite scene: the depth store routine (its sh at 0x8003D1B4) and the two depths the
 * object table holds after it. */
#define VT_DEPTH_STORE_ROUTINE 0x8003D1A0
#define VT_SPRITE_DEPTHS 0x1F800000
/* The sky scene: the strip's set-up routine from its first left edge (lw t8 at 0x8003B328)
 * through the scroll (addu at 0x8003B338) to the right edge (lw t8 at 0x8003B348), with
 * the edges 2 and 318, the scroll -5 and the widening word 0; t8 after the left edge, v1
 * after the scroll and t8 after the right edge go to VT_SKY_SEEN, then the frames run. */
/* Its layout record (four rows of twenty 16-row tiles, the palette at VRAM row 480) is
 * named by the game's layout cell, and the sky's frame counter moves on each frame, so the
 * hooks capture the panorama and hand the extension worker its job. */
#define VT_SKY_ROUTINE 0x8003B318
#define VT_SKY_LAYOUT_CELL 0x80071704u
#define VT_SKY_LAYOUT 0x80101000u
#define VT_SKY_FRAME 0x8005B920u
#define VT_SKY_LEFT 2
#define VT_SKY_RIGHT 318
#define VT_SKY_SCROLL (-5)
#define VT_SKY_SEEN 0x1F800000
/* The streamed-read scene: the game's streamed-read routine, the game's bound on its
 * destinations, and where the routine's t9 and the completion byte (with a mark) go. */
#define VT_STREAM_ROUTINE 0x80011944
#define VT_STREAM_BOUND 0x800713A8
#define VT_STREAM_DEST 0x80100000
#define VT_STREAM_T9 0x1F800000
#define VT_STREAM_SEEN 0x1F800004
/* The damage scene: the player's health 50 of 100, and at VT_DAMAGE_FRAME the damage
 * routine takes VT_DAMAGE off it; the health it left, then 1, go to VT_DAMAGE_SEEN. */
#define VT_DAMAGE_ROUTINE 0x80020DD8 /* health -= a0 */
#define VT_HEALTH 0x80077660
#define VT_MAX_HEALTH 0x80077664
#define VT_DAMAGE_FRAME 10
#define VT_DAMAGE 5
#define VT_DAMAGE_SEEN 0x1F800000
/* The disc scene: at VT_DISC_FRAME, with the tick routine run every frame before it, one
 * sector is read by CD-ROM DMA; the driver's result, then 1, go to VT_DISC_SEEN. */
#define VT_DISC_FRAME 20
#define VT_DISC_LBA 16
#define VT_DISC_SEEN 0x1F800000
/* The front scenario: at frame VT_FRONT_FRAME the two text routines get a text of the
 * executable each, then the call site at VT_FRONT_CALL_SITE (laid in by the disc builder)
 * calls the position routine, which ends the run. */
#define VT_LARGE_TEXT_ROUTINE 0x80044BDC
#define VT_PLACE_ROUTINE 0x8001A46C
#define VT_FRONT_TEXT 0x80010140
#define VT_FRONT_LARGE_TEXT 0x8001018C
#define VT_FRONT_CALL_SITE 0x80011008
#define VT_FRONT_FRAME 30
#define VT_FRONT_SEEN_TEXT 0x1F800200
#define VT_FRONT_SEEN_LARGE_TEXT 0x1F800280
#define VT_FRONT_SEEN_PLACE 0x1F800300

/* demo-live's result and release words: the run ends at a non-zero release word or the
 * frame limit (a scenario disc may build it with another). */
#define VT_RESULTS 0x80000F80
#define VT_RELEASE 0x80000FA0
#ifndef VT_FRAME_LIMIT
#define VT_FRAME_LIMIT 120
#endif

/* What the program sees, in scratchpad words from 0x1F800100 (later layouts add theirs). */
#define VT_SEEN 0x1F800100
#define VT_SEEN_MAGIC_OFF 0x00  /* "VTLY" once main has started */
#define VT_SEEN_FRAMES_OFF 0x04 /* frames run through the three routines */
#define VT_SEEN_TICKS_OFF 0x08  /* the tick counter after the last frame */
#define VT_SEEN_RENDERS_OFF 0x0C /* frame routine runs that reached its way out */
#define VT_MAGIC 0x594C5456
#define VT_EXIT_FRAME_LIMIT 0xE0002

#endif
