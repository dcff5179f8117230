// The program's entry point.
#include "core/Version.h"
#include "core/log/Log.h"
#include "platform/ProcessStartup.h"

int main(int, char**) {
    vireo::initializeProcessEarly();
    vireo::logPrintf("Vireo %s\n", vireo::getVersionString());
    return 0;
}
