// norv-demo-server [--port N] [--cameras K] [--host ADDRESS]
// A recording server to try the station against: K cameras with moving pictures and one account
// that may connect at any hour, whose user name and password it prints when it starts.
#include "peers/CameraControls.h"
#include "peers/RecordingServer.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kUser = "OPERADOR";
constexpr const char* kPassword = "NORV2000";

int usage()
{
    std::fprintf(stderr,
        "uso: norv-demo-server [--port N] [--cameras K] [--host ENDERECO]\n"
        "  porta 2000, 4 cameras (1 a 32) e 127.0.0.1 se nada for dito\n");
    return 2;
}

bool number(const char* text, long low, long high, long& out)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!text[0] || *end || v < low || v > high) return false;
    out = v;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    long port = 2000;
    long cameras = 4;
    std::string host = "127.0.0.1";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        if (arg == "--port") {
            if (!number(value, 1, 65535, port)) return usage();
        } else if (arg == "--cameras") {
            if (!number(value, 1, 32, cameras)) return usage();
        } else if (arg == "--host") {
            host = value;
        } else {
            return usage();
        }
    }
    in_addr address {};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1) return usage();

    // Signals are taken by sigwait below, on this thread only.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    using namespace qz::peers;
    ServerSetup setup = ServerSetup::withCameras(static_cast<int>(cameras));
    setup.computerName = "DEMO";
    setup.passwordSalt = qz::passwordSaltFromEnvironment([](const char* name) { return std::getenv(name); });
    setup.accounts.push_back(fullAccount(kUser, kPassword));
    setup.accounts.back().longName = "Operador de demonstracao";
    addDemoPtzCamera(setup);

    RecordingServer server(setup,
        { .port = static_cast<uint16_t>(port),
            .listenAddress = ntohl(address.s_addr),
            .tickMs = 40,
            .streamPeriodMs = 200,
            .cameraControls = true });
    if (!server.start()) {
        std::fprintf(stderr, "norv-demo-server: nao foi possivel escutar em %s:%ld\n", host.c_str(), port);
        return 1;
    }
    std::printf("norv-demo-server: %s:%u, %ld cameras\nusuario: %s\nsenha: %s\n", host.c_str(), server.port(),
        cameras, kUser, kPassword);
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
    return 0;
}
