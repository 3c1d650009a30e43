/* What the system says about itself: the os-release file, the kernel, the graphics
 * drivers, the desktop's animation setting. */
#ifndef VT_PLATFORM_SYSTEM_INFO_H
#define VT_PLATFORM_SYSTEM_INFO_H
#include <string>
#include <vector>

/* A value of the os-release file ("PRETTY_NAME", "VERSION_ID", ...) with its quotes and
 * escapes taken off. The file is `file`, or when null /etc/os-release, else
 * /usr/lib/os-release. False when neither can be read or the name is not set. */
bool platform_os_release_value(const char* file, const std::string& name, std::string* value);

/* The running kernel's release ("6.1.0-18-amd64"); empty when the system does not say. */
std::string platform_kernel_release();

/* The drivers of the DRM cards ("card0", "card1", ...: not their connectors) under
 * `folder` (null: /sys/class/drm), each once, in byte order. */
std::vector<std::string> platform_drm_drivers(const char* folder);

/* False only when the desktop's settings (gsettings, GNOME's interface schema) say its
 * animations are off; true when they are on or nothing answers. */
bool platform_desktop_animations();

#endif
