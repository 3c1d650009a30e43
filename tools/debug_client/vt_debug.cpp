// vt_debug [--port N] CMD [key=value...]: sends one request to the game program's debug
// server and prints the reply. CMD "{..." goes as it is; "-" sends each line of the
// standard input. Exit 0 when every reply says "ok":true, 1 when one does not, 2 when
// the server cannot be reached or the link ends early.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "debug_link.h"

namespace {

constexpr int kDefaultPort = 4624;

int usage() {
    std::fputs("usage: vt_debug [--port N] CMD [key=value...]\n"
               "       vt_debug [--port N] '{\"cmd\":...}'\n"
               "       vt_debug [--port N] -      (one request per line of standard input)\n",
               stderr);
    return 2;
}

// 1 when the reply was ok, 0 when not, -1 when the link failed.
int exchange(vt_debug::Link& link, const std::string& request) {
    std::string text;
    int overflow = 0;
    if (!link.send(request) || !link.frame(&text, &overflow)) {
        std::fputs("vt_debug: the link to the debug server ended\n", stderr);
        return -1;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (overflow) std::fputs("vt_debug: the reply overflowed; some lines were dropped\n", stderr);
    return vt_debug::reply_ok(text) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    int port = kDefaultPort;
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "--port") == 0) {
        char* end = nullptr;
        const long v = std::strtol(argv[i + 1], &end, 10);
        if (!*argv[i + 1] || *end || v < 1 || v > 65535) return usage();
        port = int(v);
        i += 2;
    }
    if (i >= argc) return usage();
    const std::string cmd = argv[i];
    std::vector<std::string> requests;
    if (cmd == "-") {
        for (std::string line; std::getline(std::cin, line);)
            if (!line.empty()) requests.push_back(line);
    } else if (cmd[0] == '{') {
        requests.push_back(cmd);
    } else {
        requests.push_back(vt_debug::build_request(cmd, std::vector<std::string>(argv + i + 1, argv + argc)));
    }
    vt_debug::Link link(port);
    if (!link.linked()) {
        std::fprintf(stderr, "vt_debug: no debug server on 127.0.0.1:%d\n", port);
        return 2;
    }
    bool all_ok = true;
    for (const std::string& r : requests) {
        const int result = exchange(link, r);
        if (result < 0) return 2;
        all_ok = all_ok && result == 1;
    }
    return all_ok ? 0 : 1;
}
