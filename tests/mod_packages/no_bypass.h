// Root passes over file and folder permissions. A forked child of a test that needs a
// refusal gives that right up first; false when it could not.
#pragma once
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace mod_packages_test {

inline bool give_up_permission_bypass() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    const unsigned bypass = 1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH;
    data[0].effective &= ~bypass;
    data[0].permitted &= ~bypass;
    return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace mod_packages_test
