// The SQLite-backed TDS test server as a program, to run the application on it by hand:
// prints "port <n>" and "ca <file>" (the test CA to trust, e.g. through SSL_CERT_FILE) and
// serves until SIGTERM or SIGINT.
//
//   tds_sqlite_server DATABASE_FILE [--port-file PATH]

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

#include "sqlite_tds_server.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DATABASE_FILE [--port-file PATH]\n", argv[0]);
        return 2;
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    tdsfixture::SqliteTdsServer server(argv[1]);
    std::printf("port %d\nca %s\n", server.port(), server.caFile().c_str());
    std::fflush(stdout);
    if (argc >= 4 && std::string(argv[2]) == "--port-file") {
        std::ofstream(argv[3]) << server.port() << "\n";
    }
    int sig = 0;
    sigwait(&stop, &sig);
    return 0;
}
