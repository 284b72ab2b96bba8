// Runs the demo update server on 127.0.0.1 until SIGINT or SIGTERM and prints its address, so
// the desktop program can be tried against it with the simulator:
//   VELMORA3_SERVER=$(velmora3-update-server) velmora3
#include "support/DemoUpdateServer.h"
#include "support/StopSignals.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

void PrintUsage() {
    std::fprintf(stderr, "usage: velmora3-update-server [--offer-program]\n");
}

} // namespace

int main(int argc, char** argv) {
    DemoServerOptions options;
    // Slow enough that the download can be watched (and cancelled).
    options.imageLines = 400;
    options.chunkBytes = 256;
    options.pauseMs = 80;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--offer-program") == 0) {
            options.offerProgram = true;
        } else {
            PrintUsage();
            return 2;
        }
    }
    const StopSignals stopSignals;

    char folderTemplate[] = "/tmp/velmora3-update-server-XXXXXX";
    if (!::mkdtemp(folderTemplate)) {
        std::fprintf(stderr, "velmora3-update-server: no temporary folder\n");
        return 1;
    }
    const std::filesystem::path folder = folderTemplate;
    int status = 0;
    {
        DemoUpdateServer server(folder, options);
        if (server.IsReady()) {
            std::printf("%s\n", server.BaseUrl().c_str());
            std::fflush(stdout);
            std::fprintf(stderr, "demo update server on %s; stop with Ctrl+C\n",
                         server.BaseUrl().c_str());
            stopSignals.Wait();
        } else {
            std::fprintf(stderr, "velmora3-update-server: the demo archives could not be made\n");
            status = 1;
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
