/* Small helpers of the host shell: text and the process's code page. */
#ifndef MORVELANT_HOST_HELPERS_H
#define MORVELANT_HOST_HELPERS_H
#include <string>

/* The text with "a".."z" made upper case; every other byte (UTF-8 included) unchanged,
 * whatever the locale. */
std::string string_to_upper(std::string text);

/* True when file paths pass through the process as UTF-8. Linux hands paths to the
 * system as bytes, so no code page conversion can lose a character. */
bool host_utf8_code_page_active();

#endif
