// The TDS test server as a program, for peers that run as their own processes (tsql,
// tedious). Prints "port <n>" and serves the built-in answers until its standard input
// closes or it gets SIGTERM, then prints "logins <n>" (the LOGIN7 messages it received).
//
//   tds_fixture_server [--encryption N] [--cert good|other-host|expired|unknown-ca|self-signed]
//                      [--ca-file PATH] [--pcap PATH]

#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tds_fixture.h"

using namespace tdsfixture;

int main(int argc, char** argv) {
    ServerOptions options;
    std::string caCopy, pcap;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i], value = argv[i + 1];
        if (key == "--encryption")
            options.encryption = std::stoi(value);
        else if (key == "--ca-file")
            caCopy = value;
        else if (key == "--pcap")
            pcap = value;
        else if (key == "--cert") {
            if (value == "other-host")
                options.certificate = Certificate::OtherHost;
            else if (value == "expired")
                options.certificate = Certificate::Expired;
            else if (value == "unknown-ca")
                options.certificate = Certificate::UnknownCa;
            else if (value == "self-signed")
                options.certificate = Certificate::SelfSigned;
        } else {
            std::fprintf(stderr, "unknown option %s\n", key.c_str());
            return 2;
        }
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    TdsServer server(options);
    if (!caCopy.empty())
        std::filesystem::copy_file(server.caFile(), caCopy,
                                   std::filesystem::copy_options::overwrite_existing);
    std::printf("port %d\n", server.port());
    std::fflush(stdout);

    std::thread([] {
        char sink[256];
        while (::read(0, sink, sizeof sink) > 0) {
        }
        ::kill(::getpid(), SIGTERM);
    }).detach();
    int sig = 0;
    sigwait(&stop, &sig);
    if (!pcap.empty()) server.writePcap(pcap);
    // Peers check that a refused certificate stopped the client before its LOGIN7.
    std::printf("logins %zu\n", server.logins().size());
    std::fflush(stdout);
    return 0;
}
