// A TLS server on 127.0.0.1 whose certificate no authority signed (openssl s_server in a
// child, with a key made at start), for showing that a client checks its peer. It answers
// each request with a status page; it is stopped when it goes.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "temp_dir.h"

namespace vt_test {

class UntrustedTlsServer {
public:
    UntrustedTlsServer();
    ~UntrustedTlsServer();
    UntrustedTlsServer(const UntrustedTlsServer&) = delete;
    UntrustedTlsServer& operator=(const UntrustedTlsServer&) = delete;

    // It listens: openssl was there and started.
    bool ready() const;
    // "https://127.0.0.1:<port>/".
    std::string address() const;

private:
    TempDir dir_;
    bool started_ = false;
    pid_t pid_ = -1;
    uint16_t port_ = 0;
};

}  // namespace vt_test
