/* The desktop's own programs: opening a file, folder or address with what the player
 * chose for it (xdg-open), and showing a file in the file manager. Targets go to them
 * as one argument each, a file as its file:// address, never through a shell, so no
 * name can be read as an option or a command. */
#ifndef VT_PLATFORM_DESKTOP_SHELL_H
#define VT_PLATFORM_DESKTOP_SHELL_H
#include <string>

/* "file://" and the absolute form of the path (made from the current folder when it is
 * relative), every byte but letters, digits, "-._~" and "/" written as %XX. */
std::string platform_file_address(const std::string& path);

/* Starts xdg-open on the target without waiting for it: an address with a scheme
 * ("https://...") as it is, anything else as a file's address. 0 when it started, else
 * the errno value (ENOENT: no xdg-open on PATH). */
int platform_open_with_desktop(const std::string& target);

/* Asks the file manager to show the file selected in its folder (FileManager1.ShowItems
 * on the session bus, through gdbus); where nothing answers, opens the folder. 0 when
 * one of the two started, else the errno value or the failed program's exit code. */
int platform_show_in_file_manager(const std::string& path);

#endif
