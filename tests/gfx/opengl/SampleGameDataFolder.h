#pragma once
// The sample game's data folder for the cases that run the program as a process: the builder writes it
// once a process into a scratch folder of its own, and each run takes a copy, since the program writes its
// log and screenshots into the folder it runs on.

#include "host/HostTestSupport.h"

#include <cstdlib>
#include <string>

namespace vireo {

// Copies the sample's data folder to the path given (which does not exist yet). Returns 0 once copied; else
// the builder's exit status from the one build, or that of the copy.
inline int sampleGameCopyDataFolder(const std::string& to) {
    static const HostTestScratch built;
    static const std::string folder = built / "vireo_content";
    static const int buildStatus =
        std::system((std::string(VIREO_SAMPLE_BUILDER_PATH) + " " + folder + " > /dev/null").c_str());
    if (buildStatus != 0) {
        return buildStatus;
    }
    return std::system(("cp -R " + folder + " " + to).c_str());
}

} // namespace vireo
