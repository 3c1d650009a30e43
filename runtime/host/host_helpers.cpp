/*
 * Upper-cases ASCII letters in its own copy and passes on the platform's code page answer.
 */
#include "host/host_helpers.h"

#include "platform/known_folders.h"

std::string string_to_upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

bool host_utf8_code_page_active() { return platform_utf8_code_page_active() != 0; }
