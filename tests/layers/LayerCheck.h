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

// Every library whose folder lies inside another library's folder (below `within`, a folder below src/, or
// the whole tree when it is empty) must stand below that library: the outer one reaches it through its
// dependencies. Each entry reads "<inner> (<folder>) nests in <outer> (<folder>), which does not depend on
// it".
std::vector<std::string> findUpwardNests(const LayerGraph& graph, const std::string& within);

// Every folder directly below `folder` (a folder below src/, read in `sourceRoot`) must be the folder of
// exactly one library, and no library may own a folder deeper inside them: the folder tree is the list of
// libraries. Each entry names the folder and what is wrong.
std::vector<std::string> findFoldersNotOneLibrary(const LayerGraph& graph, const std::string& sourceRoot,
                                                  const std::string& folder);

// Every include, in a source or header below `folder` (a folder below src/, read in `sourceRoot`) but not
// below one of the `skipped` folders, of a header whose path starts with `prefix` and with none of the
// `allowed` prefixes. Each entry reads "<file>: includes <header>".
std::vector<std::string> findIncludesPast(const std::string& sourceRoot, const std::string& folder,
                                          const std::vector<std::string>& skipped, const std::string& prefix,
                                          const std::vector<std::string>& allowed);

} // namespace vireo::layers
