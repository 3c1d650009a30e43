/* The overlay set-up start-up runs when game.toml turns the overlay cache on: the capture
 * store's place, the loader on the data folder's cache, the native blocklist, the
 * toolchain, the compiler tier and the command handed to the autocompile worker. */
#ifndef MORVELANT_OVERLAY_AUTOCOMPILE_SETUP_H
#define MORVELANT_OVERLAY_AUTOCOMPILE_SETUP_H
#include <cstdint>
#include <string>
#include <vector>

struct OverlaySetupInputs {
    std::string program_dir, data_dir, project_dir, game_id;
    bool durable_history = false;
    std::string history_dir;  // project-relative
    uint32_t config_hash = 0;
    std::vector<uint32_t> native_block;
    std::string backend;
    std::string game_toml;  // as the program received it; empty: none
    bool gcc_cmd_set = false, tcc_cmd_set = false;
    std::string gcc_cmd, tcc_cmd;
    bool cps_build = false;  // the built-in code carries the precise slice checks
};

/* What the set-up asks of the capture store; null entries are skipped (a null store
 * path setter takes every path). */
struct OverlayCaptureLinks {
    bool (*set_store_path)(const char* path);
    void (*set_enabled)(bool on);
    void (*history_init)(bool durable, const char* folder, const char* game_id);
    void (*set_auto)(bool on);
};
void overlay_setup_use_capture_links(const OverlayCaptureLinks* links);

/* The whole set-up; throws std::runtime_error where nothing can go on. */
void setup_overlay_autocompile(const OverlaySetupInputs& in);

/* Where the capture store lies (the environment, env files, else the data folder), its
 * folders made. */
std::string overlay_capture_store_path(const std::string& project_dir, const std::string& program_dir,
                                       const std::string& data_dir, const std::string& game_id);
/* An absolute path unchanged, any other joined to base. */
std::string overlay_resolve_path(const std::string& base, const std::string& path);

/* The two capture keys of one env file's text. */
struct OverlayEnvValues {
    bool has_captures = false, has_root = false;
    std::string captures, root;
};
OverlayEnvValues overlay_env_file_values(const std::string& text);

enum OverlayBackend { kBackendAuto = 0, kBackendGcc = 1, kBackendTcc = 3, kBackendAutoNoGcc = 4 };
int overlay_backend_resolve(const std::string& configured, bool gcc_toolchain_available);
const char* overlay_backend_name(int backend);
/* False (with the degraded reason) when the include folder's header names another hash. */
bool overlay_toolchain_fresh(const std::string& include_dir, uint32_t codegen_hash);

/* The toolchain beside the program and the local compile command over it. */
struct OverlayToolchain {
    std::string root, python, script, include, recompiler, tcc, gcc;
    std::string captures, game_toml, out_dir;
    bool cps = false;
};
OverlayToolchain overlay_toolchain_at(const std::string& program_dir);
std::vector<std::string> overlay_compile_command(const OverlayToolchain& tc, const char* compiler);

#endif
