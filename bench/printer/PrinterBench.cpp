// How long making the printer object takes at start-up, with a CUPS server
// of our own that has one PDF queue, with a socket that does not exist and
// with a port where nothing listens; the offscreen platform.
//
// Usage: printer_bench [--rounds N]
//
// Needs cupsd and lpadmin (Debian package cups).

#include "CupsServer.h"
#include "QtPrinterPlatform.h"
#include "RvPrinters.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cups/cups.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--rounds N]\n", argv[0]);
            return 2;
        }
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    try {
        TCupsServer server;
        server.AddPdfQueue(TPdfQueue{});
        struct TCase {
            const char* Name;
            std::string Server;
        };
        const TCase cases[] = {
            {"reachable test server", server.SocketPath()},
            {"socket that does not exist", server.OutputFolder() + "/none.sock"},
            {"port where nothing listens", "127.0.0.1:9"},
        };
        for (const TCase& c : cases) {
            setenv("CUPS_SERVER", c.Server.c_str(), 1);
            cupsSetServer(nullptr);
            for (int round = 1; round <= rounds; ++round) {
                QElapsedTimer timer;
                timer.start();
                TQtPrinterPlatform platform;
                TRvPrinter printer(platform);
                const long long made = timer.elapsed();
                std::printf("start-up with %-27s round %d: printer object made in %4lld ms, %d printer(s)\n",
                            (c.Name + std::string(":")).c_str(), round, made, printer.PrintersInfo().Count());
            }
        }
        server.Stop();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "printer_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
