// vt_debug [--port N] [--timeout S] CMD [key=value...]: sends one request to the game
// program's debug server and prints the reply. CMD "{..." goes as it is; "-" sends each
// line of the standard input, a JSON request or "CMD key=value...". Exit 0 when every
// reply says "ok":true, 1 when one does not, 2 when the server cannot be reached, the
// link ends early or a reply does not come in time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "debug_link.h"

namespace {

constexpr int kDefaultPort = 4624;
constexpr double kDefaultTimeout = 10.0;

const char kUsage[] =
    "usage: vt_debug [--port N] [--timeout S] CMD [key=value...]\n"
    "       vt_debug [--port N] [--timeout S] '{\"cmd\":...}'\n"
    "       vt_debug [--port N] [--timeout S] -   (one request per line of standard input:\n"
    "                                              a JSON request or CMD key=value...)\n"
    "Sends {\"cmd\":CMD,\"id\":1,...} to the game program's debug server on 127.0.0.1 (all-digit\n"
    "values bare, the others as strings) and prints each reply.\n"
    "  --port N      the server's port (default 4624)\n"
    "  --timeout S   seconds to wait for each reply (default 10)\n"
    "  --help        this text\n"
    "Exit status: 0 every reply said \"ok\":true, 1 one did not, 2 no server, the link ended\n"
    "or a reply did not come in time.\n";

int usage_error(const char* why, const char* what) {
    std::fprintf(stderr, "vt_debug: %s%s\n%s", why, what, kUsage);
    return 2;
}

// 1 when the reply was ok, 0 when not, -1 when the link failed or the reply was late.
int exchange(vt_debug::Link& link, const std::string& request, int timeout_ms) {
    std::string text;
    int overflow = 0;
    if (!link.send(request)) {
        std::fputs("vt_debug: the link to the debug server ended\n", stderr);
        return -1;
    }
    if (!link.frame(&text, &overflow, timeout_ms)) {
        if (link.timed_out())
            std::fprintf(stderr, "vt_debug: no reply within %.3g s: %s\n", timeout_ms / 1000.0, request.c_str());
        else
            std::fputs("vt_debug: the link to the debug server ended\n", stderr);
        return -1;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (overflow) std::fputs("vt_debug: the reply overflowed; some lines were dropped\n", stderr);
    return vt_debug::reply_ok(text) ? 1 : 0;
}

bool number_of(const char* text, double lo, double hi, double* out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (!*text || *end || !(v >= lo && v <= hi)) return false;
    *out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int port = kDefaultPort;
    double timeout = kDefaultTimeout;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string option = argv[i];
        if (option == "--help") return std::fputs(kUsage, stdout), 0;
        double v = 0;
        if (option == "--port" || option == "--timeout") {
            if (i + 1 >= argc) return usage_error(option.c_str(), " needs a value");
            const char* value = argv[++i];
            if (option == "--port") {
                if (!number_of(value, 1, 65535, &v) || v != int(v)) return usage_error("not a port: ", value);
                port = int(v);
            } else {
                if (!number_of(value, 0.001, 86400, &v)) return usage_error("not a number of seconds: ", value);
                timeout = v;
            }
            continue;
        }
        return usage_error("unknown option ", option.c_str());
    }
    if (i >= argc) return usage_error("no command", "");
    const std::string cmd = argv[i];
    std::vector<std::string> requests;
    if (cmd == "-") {
        for (std::string line; std::getline(std::cin, line);)
            if (std::string r = vt_debug::request_of_line(line); !r.empty()) requests.push_back(r);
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
        const int result = exchange(link, r, int(timeout * 1000 + 0.5));
        if (result < 0) return 2;
        all_ok = all_ok && result == 1;
    }
    return all_ok ? 0 : 1;
}
