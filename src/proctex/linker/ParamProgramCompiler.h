#pragma once
// Compiles a parameter program into the runtime's stack bytecode, per vector component: one component
// node per (instruction, component) that is needed, values shared by the two branches of a conditional
// hoisted before it, every value used more than once computed once and kept in a scratch slot, and
// relocations for input slots, local slot regions and jump distances. Nesting deeper than a fixed bound
// abandons the link instead of exhausting the stack.

#include "proctex/linker/NodeTranslation.h"
#include "proctex/linker/ParamProgram.h"

namespace vireo {

// Runtime opcodes the compiler and the translators emit.
inline constexpr uint32_t kRunEnd = 0;
inline constexpr uint32_t kRunPush = 1;
inline constexpr uint32_t kRunDrop = 2;
inline constexpr uint32_t kRunDuplicate = 3;
inline constexpr uint32_t kRunLoad = 5;
inline constexpr uint32_t kRunStore = 6;
inline constexpr uint32_t kRunJump = 17;
inline constexpr uint32_t kRunJumpIf = 18;
inline constexpr uint32_t kRunUsesFrame = 32;
inline constexpr uint32_t kRunPrologueEndFlagged = 33;
inline constexpr uint32_t kRunPrologueEnd = 34;
inline constexpr uint32_t kRunLoadInteger = 35;
inline constexpr uint32_t kRunPushZero = 36;
inline constexpr uint32_t kRunPushOne = 37;
inline constexpr uint32_t kRunSampleGray = 38;
inline constexpr uint32_t kRunSampleColor = 39;

// The weight of each colour channel when a grayscale value is taken from a colour sample.
inline constexpr float kSampleAverageFactor = 1.0f / 3.0f;

class ParamProgramCompiler {
public:
    explicit ParamProgramCompiler(NodeTranslation& translation);
    ~ParamProgramCompiler();
    ParamProgramCompiler(const ParamProgramCompiler&) = delete;
    ParamProgramCompiler& operator=(const ParamProgramCompiler&) = delete;

    void compile(ChunkWriter& writer, const ParamProgram& program, bool integerMode);
    void emitConstant(ChunkWriter& writer, uint32_t type, uint32_t word);
    void emitPrologueConstant(ChunkWriter& writer, uint32_t value);

private:
    struct Node;
    Node* buildNode(uint32_t instruction, uint32_t component);
    void addOperand(Node& node, uint32_t instruction, uint32_t component);
    void hoist(Node* node, uint32_t& counter);
    void markBranch(Node* node, uint32_t mark);
    void walkBranch(Node* node, uint32_t mark, LinkVector<Node*>& list);
    void clearMarks(Node* node);
    void emitNode(Node* node);
    void emitOpcodeBody(Node& node);
    void emitSample(Node& node);
    void emitInputLoad(Node& node, uint32_t inputId);
    void emit(uint32_t opcode, uint32_t argument = 0);
    void emitRelocated(uint32_t opcode, uint32_t kind, uint64_t value, uint16_t placeholder = 0);
    void emitJump(uint32_t opcode, uint32_t& position);
    void emitOperands(Node& node);
    uint16_t takeScratchSlot();
    bool enter();

    NodeTranslation& m_translation;
    ChunkWriter* m_writer = nullptr;
    const ParamProgram* m_program = nullptr;
    LinkVector<Node> m_nodes;
    bool m_usesFrame = false;
    bool m_integerMode = false;
    uint32_t m_nextScratch = 0;
    LinkMap<uint32_t, uint32_t> m_jumps;
    uint32_t m_depth = 0;
};

} // namespace vireo
