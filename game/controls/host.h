/* What the controls and the gamepad use of the host: the window, SDL's keyboard, mouse and
 * clock, the player 1 keys, pad 1's gamepad and the GPU's figures. One table, filled with
 * the real services before main; tests fill their own. */
#ifndef VANTORQUE_GAME_CONTROLS_HOST_H
#define VANTORQUE_GAME_CONTROLS_HOST_H
#include <cstdint>

namespace vantorque::controls {

struct GeometryDiagRecord;

struct GpuFigures {
    uint64_t geometry_world = 0, geometry_precise = 0;
    uint32_t texture_perspective = 0;
    int32_t ws_margin = 0, ws_native_active = 0, ws_pinned_43 = 0, ws_extra = 0;
};

struct Host {
    bool (*game_awake)();                   // the supported disc runs: game addresses are ours
    bool (*window)();                       // the host window exists
    void (*set_title)(const char* title);
    const char* (*error)();                 // SDL's last error text
    int (*scancode_of)(const char* name);   // case-insensitive; 0 when unknown
    int32_t (*primary_key)(int player, int action);
    uint64_t (*counter)();
    uint64_t (*frequency)();
    void (*gpu_figures)(GpuFigures* out);
    const uint8_t* (*keyboard)(int* count);  // SDL's key states by scancode
    uint32_t (*mouse)(int* x, int* y);        // buttons: bit 0 left, 1 middle; window units
    void (*relative_motion)(int* x, int* y);  // gathered since the last read
    bool (*set_relative)(bool on);            // false: refused (error() says why)
    bool (*focused)();
    void (*window_size)(int* w, int* h);
    void (*pixel_size)(int* w, int* h);
    void (*pump_events)();
    void (*hide_cursor)();
    bool (*menu_open)();                      // the in-game settings menu
    bool (*pad_sticks)(int16_t out[4]);       // pad 1's strongest sticks; false: no gamepad
    int32_t (*pad_deadzone)();
    void (*fine_yaw)(double steps);           // to the GPU
    void (*add_frame_hook)(void (*hook)());
    const uint8_t* (*ram)();                  // the guest's RAM buffer, null before there is one
    bool (*geometry_diag)(GeometryDiagRecord* out);  // false: the GPU keeps no such statistics
    int32_t (*secondary_key)(int player, int action);
    void (*hold_buttons)(uint16_t mask);      // pressed-is-1 on pad 1 for this host frame
    // The gamepad's rumble asks the same host: pad 1's gamepad and its rumble request.
    int32_t (*pad_instance_id)();             // -1: none
    void (*pad_rumble)(int small_on, int large);
    // Pad 1's port word as the host set it (active-low), its sticks, and what the wheels
    // hold back from the game this frame.
    uint16_t (*port_word)();
    void (*port_sticks)(uint8_t out[4]);
    void (*override_buttons)(uint16_t port_word);
    void (*override_axes)(const uint8_t axes[4]);
    void (*release_buttons)(uint16_t mask);  // pressed-is-1
};
Host& host();

}  // namespace vantorque::controls

#endif
