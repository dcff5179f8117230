/*
 * Checks a source tree against a declared graph of libraries and reports what breaks it as lists
 * of text, empty when nothing does. `readLayerGraph` builds the graph, and the checks only read
 * it. A file or header gets its library from its path through `owningLayer`, and `layerReach`
 * tells which libraries that one may use. Includes are found by reading lines as text, without a
 * preprocessor, so one inside a disabled `#if` block counts too. No state is kept between calls.
 */
#include "layers/LayerCheck.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace vireo::layers {

namespace fs = std::filesystem;

// `error` is written only on failure and is not cleared on success, so the caller should pass it
// in empty.
LayerGraph readLayerGraph(const std::string& path, std::string& error) {
    LayerGraph graph;
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the layer graph " + path;
        return graph;
    }
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string target;
        Layer layer;
        // A line with fewer than two words is skipped, blank ones included. "a gfx/device b c"
        // gives target a, folder gfx/device and dependencies b and c.
        if (!(words >> target >> layer.folder)) {
            continue;
        }
        std::string dep;
        while (words >> dep) {
            layer.deps.push_back(dep);
        }
        // A later line for the same target replaces the earlier one.
        graph[target] = layer;
    }
    return graph;
}

std::vector<std::string> findLayerCycle(const LayerGraph& graph) {
    enum class Mark { Unseen, OnPath, Done };
    std::map<std::string, Mark> marks;
    std::vector<std::string> path;
    std::vector<std::string> cycle;
    // A depth-first walk, true once a cycle is found. It is a `std::function` so that the lambda
    // can call itself by name.
    std::function<bool(const std::string&)> visit = [&](const std::string& target) {
        // A target met for the first time gets a zero-valued mark, so `Unseen` has to stay the
        // first enumerator.
        Mark& mark = marks[target];
        if (mark == Mark::Done) {
            return false;
        }
        if (mark == Mark::OnPath) {
            // Cuts off the way into the cycle: with path a, b, c and c depending on b, the result
            // is b, c, b.
            auto start = std::find(path.begin(), path.end(), target);
            cycle.assign(start, path.end());
            cycle.push_back(target);
            return true;
        }
        mark = Mark::OnPath;
        path.push_back(target);
        // A dependency with no line in the graph counts as having none of its own.
        auto found = graph.find(target);
        if (found != graph.end()) {
            for (const std::string& dep : found->second.deps) {
                if (visit(dep)) {
                    return true;
                }
            }
        }
        path.pop_back();
        // Marked only after all its dependencies, so `Done` means no cycle can be reached from
        // here and later visits can stop at once.
        marks[target] = Mark::Done;
        return false;
    };
    // Starts from every target, since the graph may fall into unconnected parts. The map's order
    // makes the same cycle come out each run.
    for (const auto& entry : graph) {
        if (visit(entry.first)) {
            return cycle;
        }
    }
    return {};
}

std::string owningLayer(const LayerGraph& graph, const std::string& file) {
    std::string best;
    size_t bestLength = 0;
    for (const auto& [target, layer] : graph) {
        // The slash keeps folder gfx from claiming gfxtools/a.h.
        const std::string prefix = layer.folder + "/";
        // With folders gfx and gfx/device, gfx/device/a.h matches prefixes of 4 and 11 characters
        // and goes to the longer. If two libraries share a folder, the first target by name wins.
        if (file.compare(0, prefix.size(), prefix) == 0 && prefix.size() > bestLength) {
            best = target;
            bestLength = prefix.size();
        }
    }
    return best;
}

namespace {

std::set<std::string> layerReach(const LayerGraph& graph, const std::string& target) {
    // Holds the target itself, so a library's includes of its own headers pass.
    std::set<std::string> reach{target};
    std::vector<std::string> pending{target};
    while (!pending.empty()) {
        std::string next = pending.back();
        pending.pop_back();
        auto found = graph.find(next);
        if (found == graph.end()) {
            continue;
        }
        for (const std::string& dep : found->second.deps) {
            // Only a newly inserted target is queued, which also ends the walk on a cyclic graph.
            if (reach.insert(dep).second) {
                pending.push_back(dep);
            }
        }
    }
    return reach;
}

// The file named by a line `#include "name"` (spaces allowed around the '#'), or "" for any other line.
std::string layerQuotedInclude(const std::string& line) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') {
        return "";
    }
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) {
        return "";
    }
    // No space is needed before the quote. An angle-bracket include stops here and gives "".
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || line[at] != '"') {
        return "";
    }
    const size_t end = line.find('"', at + 1);
    return end == std::string::npos ? "" : line.substr(at + 1, end - at - 1);
}

// The comparison is case-sensitive, and files with other extensions are not looked at.
bool layerIsSourceFile(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".h" || extension == ".hpp" || extension == ".cpp" || extension == ".c" ||
           extension == ".inl";
}

} // namespace

std::vector<std::string> findLayerViolations(const LayerGraph& graph, const std::string& sourceRoot) {
    std::map<std::string, std::set<std::string>> reaches;
    std::vector<std::string> violations;
    std::vector<fs::path> files;
    // This iterator throws when `sourceRoot` cannot be opened.
    for (const auto& entry : fs::recursive_directory_iterator(sourceRoot)) {
        if (entry.is_regular_file() && layerIsSourceFile(entry.path())) {
            files.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        // Forward slashes on every platform, because `owningLayer` compares this text with the
        // graph's folders.
        const std::string file = fs::relative(path, sourceRoot).generic_string();
        const std::string owner = owningLayer(graph, file);
        if (owner.empty()) {
            violations.push_back(file + ": belongs to no library");
            continue;
        }
        // The reach is worked out once per library and reused for its other files.
        if (!reaches.count(owner)) {
            reaches[owner] = layerReach(graph, owner);
        }
        const std::set<std::string>& reach = reaches[owner];
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            const std::string header = layerQuotedInclude(line);
            if (header.empty()) {
                continue;
            }
            // Headers are looked up from the source root only, not from the including file's
            // folder.
            if (!fs::exists(fs::path(sourceRoot) / header)) {
                continue; // a system or generated header, or one beside the file
            }
            const std::string target = owningLayer(graph, header);
            if (target.empty()) {
                violations.push_back(file + ": includes " + header + " (no library owns it)");
            } else if (!reach.count(target)) {
                violations.push_back(file + ": includes " + header + " (" + owner + " does not depend on " +
                                     target + ")");
            }
        }
    }
    return violations;
}

namespace {

// Whether `folder` lies strictly inside `outer` (both below src/).
bool layerFolderInside(const std::string& folder, const std::string& outer) {
    // The slash is part of the comparison, and at least one character must follow it: neither gfx
    // nor gfxtools is inside gfx.
    return folder.size() > outer.size() + 1 && folder.compare(0, outer.size() + 1, outer + "/") == 0;
}

bool layerFolderWithin(const std::string& folder, const std::string& within) {
    return within.empty() || folder == within || layerFolderInside(folder, within);
}

bool layerStartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

std::vector<std::string> findUpwardNests(const LayerGraph& graph, const std::string& within) {
    std::vector<std::string> nests;
    for (const auto& [outer, outerLayer] : graph) {
        // `within` limits only the outer library. Each inner one is tested against every library
        // around it, not just the nearest.
        if (!layerFolderWithin(outerLayer.folder, within)) {
            continue;
        }
        const std::set<std::string> reach = layerReach(graph, outer);
        for (const auto& [inner, innerLayer] : graph) {
            if (layerFolderInside(innerLayer.folder, outerLayer.folder) && !reach.count(inner)) {
                nests.push_back(inner + " (" + innerLayer.folder + ") nests in " + outer + " (" +
                                outerLayer.folder + "), which does not depend on it");
            }
        }
    }
    return nests;
}

std::vector<std::string> findFoldersNotOneLibrary(const LayerGraph& graph, const std::string& sourceRoot,
                                                  const std::string& folder) {
    std::vector<std::string> faults;
    std::vector<std::string> subfolders;
    for (const auto& entry : fs::directory_iterator(fs::path(sourceRoot) / folder)) {
        if (entry.is_directory()) {
            subfolders.push_back(folder + "/" + entry.path().filename().generic_string());
        }
    }
    std::sort(subfolders.begin(), subfolders.end());
    for (const std::string& subfolder : subfolders) {
        std::vector<std::string> owners;
        for (const auto& [target, layer] : graph) {
            // A folder with no library of its own but one deeper down gives two entries: the
            // deeper library, and "the folder of 0 libraries".
            if (layer.folder == subfolder) {
                owners.push_back(target);
            } else if (layerFolderInside(layer.folder, subfolder)) {
                faults.push_back(layer.folder + ": " + target + " is a library inside the folder of another");
            }
        }
        if (owners.size() != 1) {
            faults.push_back(subfolder + ": the folder of " + std::to_string(owners.size()) + " libraries");
        }
    }
    return faults;
}

std::vector<std::string> findIncludesPast(const std::string& sourceRoot, const std::string& folder,
                                          const std::vector<std::string>& skipped, const std::string& prefix,
                                          const std::vector<std::string>& allowed) {
    std::vector<std::string> includes;
    const fs::path start = fs::path(sourceRoot) / folder;
    // A missing folder gives an empty list; without this test the iterator below would throw.
    if (!fs::is_directory(start)) {
        return includes;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(start)) {
        if (entry.is_regular_file() && layerIsSourceFile(entry.path())) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        const std::string file = fs::relative(path, sourceRoot).generic_string();
        // `skipped` folders are written from the source root, like `file`, not from `folder`.
        const bool skip = std::any_of(skipped.begin(), skipped.end(), [&](const std::string& inside) {
            return layerFolderInside(file, inside);
        });
        if (skip) {
            continue;
        }
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            const std::string header = layerQuotedInclude(line);
            // Lines that include nothing give "" and drop out here, which relies on `prefix` not
            // being empty.
            if (!layerStartsWith(header, prefix)) {
                continue;
            }
            // Allowed entries match as plain text: "gfx/device" also permits gfx/device2/a.h,
            // while "gfx/device/" does not.
            const bool permitted = std::any_of(allowed.begin(), allowed.end(), [&](const std::string& face) {
                return layerStartsWith(header, face);
            });
            if (!permitted) {
                includes.push_back(file + ": includes " + header);
            }
        }
    }
    return includes;
}

} // namespace vireo::layers
