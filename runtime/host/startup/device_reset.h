/* The device phase's reset of the whole console: the interpreter's code state, then every
 * device in the start-up's order, the CD-ROM drive on the disc to mount (null or empty:
 * an empty drive), and the host services the devices call. */
#ifndef MORVELANT_HOST_DEVICE_RESET_H
#define MORVELANT_HOST_DEVICE_RESET_H

void host_reset_devices(const char* mount_path);

#endif
