// Writes the demo recovery packages of the BOOT-mode profiles into a program folder, where
// Equipment.xml points; the build runs it for the program folder beside velmora3:
//   velmora3-demo-packages build/src/app
#include "support/DemoFirmware.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora3-demo-packages <program folder>\n");
        return 2;
    }
    if (!WriteRecoveryPackages(argv[1])) {
        std::fprintf(stderr, "velmora3-demo-packages: the packages could not be written in %s\n",
                     argv[1]);
        return 1;
    }
    return 0;
}
