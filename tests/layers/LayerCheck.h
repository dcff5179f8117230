// The layer check: which library owns each folder of src/, what each may include, and the includes that
// break those rules. The graph comes from the build (one line per library: its target, its folder below
// src/, its declared dependencies), so the check reads the same lists the linker does.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vireo::layers {

struct Layer {
    std::string folder;            // below src/, e.g. "gfx/device"
    std::vector<std::string> deps; // declared dependencies (targets)
};

using LayerGraph = std::map<std::string, Layer>;

// Reads the build's layer-graph file; an unreadable file gives an empty graph and a message in `error`.
LayerGraph readLayerGraph(const std::string& path, std::string& error);

// The first cycle found among the declared dependencies, as the chain of targets that closes on itself
// ("a", "b", "a"); empty when the graph is acyclic.
std::vector<std::string> findLayerCycle(const LayerGraph& graph);

// The target whose folder holds `file` (a path below src/): the longest folder that prefixes it, or "" when
// no library owns it.
std::string owningLayer(const LayerGraph& graph, const std::string& file);

// Every include of a source or header below `sourceRoot` that names a file of another library outside
// the including library's dependencies (followed transitively), or a file that no library owns. Each entry
// reads "<file>: includes <header> (<what is wrong>)".
std::vector<std::string> findLayerViolations(const LayerGraph& graph, const std::string& sourceRoot);

} // namespace vireo::layers
