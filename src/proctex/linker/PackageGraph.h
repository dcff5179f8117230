#pragma once
// The graphs of a stored package: each kind-2 entry of the container names its output ids, its typed
// inputs and one or more variants whose node table, output table and default values lie in the package's
// document. Reading checks every count and offset against the entry and the document; a graph that names
// bytes or nodes it does not have refuses the whole package (message 2002).

#include "proctex/linker/LinkerTypes.h"
#include "proctex/linker/PackageReader.h"

#include <list>
#include <memory>

namespace vireo {

// Input type codes above 10 are stored as this (an input without a value type).
inline constexpr uint32_t kGraphInputInvalid = 0xFFFFu;

// Component count of an input type (0 for the invalid type).
uint32_t graphInputComponents(uint32_t type);
// Whether a value of this input type can be fixed (types 5, 6 and 7 cannot).
bool graphInputSettable(uint32_t type);
// Whether the type carries value words (0-4 and 8-10).
bool graphInputIsValueType(uint32_t type);

struct GraphInput {
    uint32_t type = 0;
    uint32_t id = 0;
};

struct GraphOutputEntry {
    uint8_t flag = 0;    // bit 16 of the stored word
    uint32_t format = 0; // its low 16 bits
    uint32_t node = 0;   // local index of the node that makes the output
};

struct GraphVariant {
    uint32_t keyA = 0;
    uint32_t keyB = 0xFFFFFFFFu;
    // Document offsets of the node records (each holds at least its node word).
    LinkVector<uint32_t> nodes;
    LinkVector<GraphOutputEntry> outputEntries;
    uint32_t defaultValues = 0; // document offset of the default value words
};

struct GraphInterface {
    LinkEnvironment* environment = nullptr;
    LinkVector<uint32_t> outputs;
    LinkVector<GraphInput> inputs;
    LinkVector<GraphVariant> variants;
    LinkMap<uint32_t, uint32_t> inputRenames;

    // The id an input of this graph has after renumbering.
    uint32_t renamedInput(uint32_t id) const {
        auto it = inputRenames.find(id);
        return it != inputRenames.end() ? it->second : id;
    }
};

struct PackageGraph {
    std::shared_ptr<PackageDocument> document;
    GraphInterface interface;
    uint32_t packageValue = 0;
    int32_t graphIndex = 0;
    int32_t userValue = 0;
};

using PackageGraphList = std::list<PackageGraph, LinkAllocator<PackageGraph>>;

// Parses one graph entry of entrySize bytes. False, with message 2002, when it does not fit its entry or
// names offsets outside the document or nodes outside its node table.
bool parseGraphEntry(GraphInterface& graph, const PackageDocument& document, uint32_t entryInfo,
                     const uint8_t* entry, uint32_t entrySize);

// Reads every graph of a package and appends them to the list. False when the package was refused (the
// messages say why); nothing is appended then.
bool readPackageGraphs(LinkEnvironment& environment, const uint8_t* bytes, uint32_t length, int32_t userValue,
                       PackageGraphList& graphs);

} // namespace vireo
