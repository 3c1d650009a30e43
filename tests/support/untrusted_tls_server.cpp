/*
 * Generates a key and a self-signed certificate in its own temporary folder, starts openssl
 * s_server with them on a free loopback port, and waits until that port accepts connections. The
 * destructor's body ends the child before the folder member goes with its files.
 */
#include "untrusted_tls_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "loopback_http_server.h"
#include "tool_run.h"

extern char** environ;

namespace vt_test {

UntrustedTlsServer::UntrustedTlsServer() {
    const std::string key = dir_.path() + "/key.pem", cert = dir_.path() + "/cert.pem";
    started_ = run_tool({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                         "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-days", "1"}) == 0;
    port_ = free_loopback_port();
    const std::string port = "127.0.0.1:" + std::to_string(port_);
    const char* argv[] = {"openssl", "s_server", "-quiet", "-accept", port.c_str(), "-cert", cert.c_str(),
                          "-key", key.c_str(), "-www", nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    // When the certificate run failed, the && skips the spawn, so pid_ stays -1 and the destructor
    // has nothing to stop.
    started_ = started_ && posix_spawnp(&pid_, "openssl", &quiet, nullptr, const_cast<char**>(argv), environ) == 0;
    posix_spawn_file_actions_destroy(&quiet);
    // At most 1000 tries 10 ms apart, about ten seconds plus the probes; running out raises
    // nothing, since ready() probes the port again.
    for (int i = 0; started_ && i < 1000 && !loopback_port_answers(port_); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

UntrustedTlsServer::~UntrustedTlsServer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool UntrustedTlsServer::ready() const { return started_ && loopback_port_answers(port_); }

std::string UntrustedTlsServer::address() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

}  // namespace vt_test
