// The program's entry point: the whole program is the start-up sequence.
#include "host/WindowMessages.h"
#include "platform/Startup.h"

int main(int argc, char** argv) {
    return vireo::runApplication(0, argc, argv, vireo::host::SW_SHOWNORMAL);
}
