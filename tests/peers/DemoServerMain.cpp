// norv-demo-server [--port N] [--cameras K] [--host ADDRESS] [--events] [--book FILE]
// A recording server to try the station against: K cameras with moving pictures, one
// input/output module and one account that may connect at any hour, whose user name and password
// it prints when it starts. It answers each chat line of a station that logged on with one of its
// own. --events adds an alarm, a motion report and a video loss and return every half minute.
// Port 0 takes any free port; --book adds the server to a station's address book when no entry
// has its address and port.
#include "peers/CameraControls.h"
#include "peers/DemoActivity.h"
#include "peers/RecordingServer.h"
#include "station/core/addressbook/AddressBook.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr const char* kUser = "OPERADOR";
constexpr const char* kPassword = "NORV2000";

int usage()
{
    std::fprintf(stderr,
        "uso: norv-demo-server [--port N] [--cameras K] [--host ENDERECO] [--events] [--book RUDAV_CT.SYS]\n"
        "  porta 2000 (0: qualquer porta livre), 4 cameras (1 a 32) e 127.0.0.1 se nada for dito;\n"
        "  --events: alarme, movimento e perda de video a cada meio minuto\n");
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

// The station connects to the entry by address and port; the name is what it shows until the
// server's own name replaces it after the logon.
bool addToAddressBook(const std::string& file, const std::string& host, uint16_t port)
{
    const qz::BookContents book = qz::loadAddressBook(file);
    if (book.status != qz::BookStatus::Ok) return false;
    for (const qz::CatEndRecord& r : book.records)
        if (r.inUse() && r.host == host && r.port == port) return true;
    qz::CatEndRecord entry;
    entry.name = "DEMO";
    entry.host = host;
    entry.port = port;
    return qz::addAddressBookEntry(file, entry).status == qz::BookStatus::Ok;
}

} // namespace

int main(int argc, char** argv)
{
    long port = 2000;
    long cameras = 4;
    std::string host = "127.0.0.1";
    std::string book;
    bool events = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--events") {
            events = true;
            continue;
        }
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        if (arg == "--port") {
            if (!number(value, 0, 65535, port)) return usage();
        } else if (arg == "--cameras") {
            if (!number(value, 1, 32, cameras)) return usage();
        } else if (arg == "--host") {
            host = value;
        } else if (arg == "--book") {
            book = value;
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
    DemoActivity::addIoModule(setup);

    RecordingServer server(setup,
        { .port = static_cast<uint16_t>(port),
            .listenAddress = ntohl(address.s_addr),
            .tickMs = 40,
            .streamPeriodMs = 200,
            .cameraControls = true,
            .chatReply = "Mensagem recebida pelo operador do servidor.",
            .historyLimit = 1000 });
    if (!server.start()) {
        std::fprintf(stderr, "norv-demo-server: nao foi possivel escutar em %s:%ld\n", host.c_str(), port);
        return 1;
    }
    if (!book.empty() && !addToAddressBook(book, host, server.port())) {
        std::fprintf(stderr, "norv-demo-server: a agenda %s nao pode ser escrita\n", book.c_str());
        server.stop();
        return 1;
    }
    std::printf("norv-demo-server: %s:%u, %ld cameras\nusuario: %s\nsenha: %s\n", host.c_str(), server.port(),
        cameras, kUser, kPassword);
    std::fflush(stdout);

    DemoActivity activity(events);
    const timespec step { 0, 200'000'000 };
    while (sigtimedwait(&stopSignals, nullptr, &step) < 0) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        activity.step(server,
            static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
    }
    server.stop();
    return 0;
}
