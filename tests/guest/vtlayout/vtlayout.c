/* The supported game's synthetic layout: the display on, then every frame the game's
 * tick, frame render, name-entry and VSync routines at their own addresses, until the
 * release word or the frame limit. What it sees goes to the scratchpad from 0x1F800100.
 * Built with VT_NAME_SCREEN it stands on the name screen, its state word at 5; with
 * VT_MENU_SCREEN on the card menu, its options and two of its texts shown each frame; with
 * VT_FRONT it hands the text routines two texts and ends at the position routine; with
 * VT_SPRITE_SCENE the sprite scene's depth stores run in place of the frame render; with
 * VT_ARENA_SCENE the frame render is handed the first level structure; with VT_SKY_SCENE
 * the sky strip's set-up runs in place of it; with
 * VT_PORTAL_SCENE it walks a portal and draws the game's sector list; with
 * VT_DAMAGE_SCENE the player is hurt once in place of it; with VT_STREAM_SCENE the
 * streamed-read scene's read runs in place of it; with VT_DISC_SCENE a sector is read from
 * the disc once in place of it. */
#include "guest.h"
#include "vtlayout.h"

void vt_tick(void);
void vt_render_frame(void);
void vt_sprite_scene(void);
void vt_arena_scene(unsigned frame);
void vt_sky_scene(unsigned frame);
void vt_portal_scene(unsigned frame);
void vt_stream_scene(void);
void vt_vsync(void);
void vt_name_entry(void);
void vt_menu_screen(unsigned text);
void vt_damage(unsigned amount);

#ifdef VT_DAMAGE_SCENE
static void damage_scene(unsigned frame) {
    volatile unsigned* const out = (volatile unsigned*)VT_DAMAGE_SEEN;
    if (frame == 0) {
        REG32(VT_HEALTH) = 50;
        REG32(VT_MAX_HEALTH) = 100;
    }
    if (frame != VT_DAMAGE_FRAME) return;
    vt_damage(VT_DAMAGE);
    __asm__ volatile("");  /* called, not jumped to: the hook at its entry sees a call */
    out[0] = REG32(VT_HEALTH);
    out[1] = 1;
}
#endif

#ifdef VT_DISC_SCENE
#include "boot_road.h"

void boot_set(unsigned off, unsigned value) { (void)off, (void)value; }

static unsigned char disc_sector[SECTOR_BYTES] __attribute__((aligned(4)));

static void disc_scene(unsigned frame) {
    volatile unsigned* const out = (volatile unsigned*)VT_DISC_SEEN;
    if (frame != VT_DISC_FRAME) return;
    int r = cd_open();
    if (!r) r = cd_read_sector(VT_DISC_LBA, disc_sector);
    cd_close();
    out[0] = (unsigned)r;
    out[1] = 1;
}
#endif

#define GP1 0x1F801814

#ifdef VT_MENU_SCREEN
/* The game's own option values, a menu mode with no card chosen yet, and two texts: one
 * of the game's card phrases and one a character longer. */
static void menu_setup(void) {
    static const char* const texts[2] = {"FORMATING ggg", "FORMATING gggg"};
    REG32(VT_MUSIC_WORD) = 6;
    REG32(VT_SOUND_WORD) = 4;
    REG32(VT_SWAY_WORD) = 1;
    REG32(VT_MENU_MODE) = 1;
    REG32(VT_CARD_SLOT) = 0;
    for (int t = 0; t < 2; ++t) {
        const unsigned at = VT_MENU_TEXTS + 32u * (unsigned)t;
        int i = 0;
        for (; texts[t][i]; ++i) REG8(at + (unsigned)i) = (unsigned char)texts[t][i];
        for (; i < 32; ++i) REG8(at + (unsigned)i) = 0;
    }
}
#endif

#ifdef VT_FRONT
/* The texts the game would draw, then the call whose position the language disc moves. */
static void front_calls(void) {
    ((void (*)(unsigned))VT_TEXT_ROUTINE)(VT_FRONT_TEXT);
    ((void (*)(unsigned))VT_LARGE_TEXT_ROUTINE)(VT_FRONT_LARGE_TEXT);
    ((void (*)(void))VT_FRONT_CALL_SITE)();
}
#endif

static volatile unsigned* const seen = (volatile unsigned*)VT_SEEN;

static void display_setup(void) {
    REG32(GP1) = 0x00000000; /* reset */
    REG32(GP1) = 0x08000001; /* 320x240, NTSC, 15-bit */
    REG32(GP1) = 0x03000000; /* display on */
}

int main(void) {
    volatile unsigned* const release = (volatile unsigned*)VT_RELEASE;
    volatile unsigned* const results = (volatile unsigned*)VT_RESULTS;
    for (int i = 0; i < 8; ++i) results[i] = 0, seen[i] = 0;
    *release = 0;
    REG32(VT_TICK_COUNTER) = 0;
    for (int i = 0; i < 8; ++i) REG8(VT_NAME_BUFFER + i) = 0;
    REG32(VT_NAME_CURSOR) = 0;
#ifdef VT_NAME_SCREEN
    REG32(VT_NAME_STATE) = 5;
#else
    REG32(VT_NAME_STATE) = 0;
#endif
#ifdef VT_MENU_SCREEN
    menu_setup();
#endif
    seen[VT_SEEN_MAGIC_OFF / 4] = VT_MAGIC;
    REG32(I_MASK) = 0;
    display_setup();
    REG32(I_STAT) = 0;
    int status = VT_EXIT_FRAME_LIMIT;
    for (unsigned frame = 0; frame < VT_FRAME_LIMIT; ++frame) {
        vt_tick();
#ifdef VT_SPRITE_SCENE
        vt_sprite_scene();
#elif defined(VT_ARENA_SCENE)
        vt_arena_scene(frame);
#elif defined(VT_SKY_SCENE)
        vt_sky_scene(frame);
#elif defined(VT_PORTAL_SCENE)
        vt_portal_scene(frame);
#elif defined(VT_STREAM_SCENE)
        vt_stream_scene();
#elif defined(VT_DAMAGE_SCENE)
        damage_scene(frame);
#elif defined(VT_DISC_SCENE)
        disc_scene(frame);
#else
        vt_render_frame();
#endif
        vt_name_entry();
#ifdef VT_FRONT
        if (frame == VT_FRONT_FRAME) front_calls();
#endif
#ifdef VT_MENU_SCREEN
        vt_menu_screen(VT_MENU_TEXTS);
        vt_menu_screen(VT_MENU_TEXTS + 32);
#endif
        vt_vsync();
        seen[VT_SEEN_FRAMES_OFF / 4] = frame + 1;
        seen[VT_SEEN_TICKS_OFF / 4] = REG32(VT_TICK_COUNTER);
        results[1] = frame + 1;
        if (*release) {
            status = 0;
            break;
        }
    }
    return status;
}
