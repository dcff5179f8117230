// The parameter program compiler: component graph, hoisting, emission and jump resolution.
#include "proctex/linker/ParamProgramCompiler.h"

#include <algorithm>

namespace vireo {
namespace {

constexpr uint16_t kNoSlot = 0xFFFF;
// Deeper nesting than this is refused: programs of real packages are a few dozen levels deep.
constexpr uint32_t kMaxProgramDepth = 1024;
constexpr uint32_t kFloatOne = 0x3F800000u;

// Gives back the level that enter() takes. It is declared before the call because enter() raises
// the depth even when it refuses, so every exit path must lower it again.
struct CompilerDepth {
    uint32_t& depth;
    ~CompilerDepth() { --depth; }
};

} // namespace

// One component of one instruction's result, kept at m_nodes[4 * index + component]; a null
// instruction means it has not been built. Nodes point at each other inside that vector, so it
// must not be resized while a program is compiled.
struct ParamProgramCompiler::Node {
    const ParamInstruction* instruction = nullptr;
    uint32_t index = 0;
    uint32_t component = 0;
    // In the order they are pushed. A null entry keeps its position and is emitted as zero.
    LinkVector<Node*> operands;
    // One entry per use, so a node that names the same operand twice is listed twice. Null stands
    // for the program's result.
    LinkVector<Node*> users;
    // Number of the branch being examined by hoist(), 0 when the node belongs to none.
    uint32_t branchMark = 0;
    bool visited = false;
    uint32_t listed = 0;
    // Scratch slot holding this node's value once it has been emitted and stored; later uses load
    // it.
    uint16_t cachedSlot = kNoSlot;
    // First scratch slot with the further components of a sample, filled when component 0 is
    // emitted. The value 0xFFFE marks the constant component 3 of a grayscale sample.
    uint16_t sampleSlot = kNoSlot;
    // Set when the sample is the program's result: its values stay on the stack instead of going
    // to scratch slots.
    bool keepsAll = false;
    bool emitted = false;
};

ParamProgramCompiler::ParamProgramCompiler(NodeTranslation& translation) : m_translation(translation) {}

ParamProgramCompiler::~ParamProgramCompiler() = default;

// Also returns false once the environment has been abandoned, so after an error the remaining
// recursion unwinds without doing more work. Level 1024 still passes and 1025 is refused.
bool ParamProgramCompiler::enter() {
    if (++m_depth > kMaxProgramDepth) {
        m_translation.environment().abandon(kLinkMessageBadNodeData,
                                            "parameter program is nested too deeply");
        return false;
    }
    return !m_translation.environment().abandoned;
}

// Compiles in four passes that depend on their order: build the nodes reachable from the last
// instruction, hoist values shared across branches, emit the code, then fill in the jump
// distances. Integer mode keeps integer constants as raw words and closes the code with a prologue
// end instead of kRunEnd.
void ParamProgramCompiler::compile(ChunkWriter& writer, const ParamProgram& program, bool integerMode) {
    const LinkVector<ParamInstruction>& instructions = program.instructions();
    if (instructions.empty()) {
        m_translation.environment().abandon(kLinkMessageBadNodeData, "parameter program has no instruction");
        return;
    }
    m_writer = &writer;
    m_program = &program;
    m_integerMode = integerMode;
    m_jumps.clear();
    m_nodes.clear();
    // Sized once for four components per instruction, since pointers into it are held until the
    // compile ends.
    m_nodes.resize(4 * instructions.size());
    m_usesFrame = false;
    m_nextScratch = 0;
    m_depth = 0;
    uint32_t last = static_cast<uint32_t>(instructions.size() - 1);
    // The last instruction is the result. A type without components gives no roots, and just the
    // closing opcodes are written.
    uint32_t k = componentCount(instructions[last].type);
    LinkVector<Node*> roots;
    for (uint32_t c = 0; c < k; ++c) {
        Node* root = buildNode(last, c);
        if (root == nullptr) {
            continue;
        }
        // The null user makes a root count as used outside every branch, so a branch that shares
        // it has it hoisted.
        root->users.push_back(nullptr);
        roots.push_back(root);
        // This sample leaves its other components on the stack as well, so separate roots for them
        // would push them twice.
        if (root->keepsAll) {
            break;
        }
    }
    // Shared by all roots so that every branch gets its own number. Hoisting starts after the last
    // root is built because it relies on complete user lists.
    uint32_t counter = 0;
    for (Node* root : roots) {
        hoist(root, counter);
    }
    // Known before any code is written, because building an opcode 50 node sets the flag.
    if (!integerMode && m_usesFrame) {
        emit(kRunUsesFrame);
    }
    for (Node* root : roots) {
        emitNode(root);
    }
    if (integerMode) {
        emit(m_translation.prologueFlag ? kRunPrologueEndFlagged : kRunPrologueEnd);
    } else {
        emit(kRunEnd);
    }
    // The code is incomplete after an error, so its jumps are left unresolved.
    if (m_translation.environment().abandoned) {
        return;
    }
    resolveRelocations(
        *writer.chunk(), [](uint32_t kind) { return kind == kRelocJumpTarget; },
        [&](const ImageRelocation& r, ChunkWriter&) -> uint32_t {
            // The relocation's value is the position of the jump word itself. The distance counts
            // words from the one after it: a jump at 100 with target 116 gets (116 - 100) / 4 - 1
            // = 3. A jump without a recorded target gets 0 and goes on with the next word.
            uint32_t p = static_cast<uint32_t>(r.value);
            auto it = m_jumps.find(p);
            uint32_t target = it != m_jumps.end() ? it->second : p + 4;
            return (target - p) / 4 - 1;
        },
        2);
    // resolveRelocations attached its own writer; the compiler's writer goes on at its own position.
}

// ---- component graph ----

ParamProgramCompiler::Node* ParamProgramCompiler::buildNode(uint32_t i, uint32_t c) {
    // Returns the one node for this instruction and component, building it and its operands on
    // first request. Null comes back for a missing operand, whose marker lies past the last index,
    // and for a component the type does not have; both turn into a pushed zero.
    const LinkVector<ParamInstruction>& instructions = m_program->instructions();
    if (i >= instructions.size() || c >= 4 || c >= componentCount(instructions[i].type)) {
        return nullptr;
    }
    Node& node = m_nodes[4 * i + c];
    // Sharing the node lets its uses add up, which is how emitNode() learns that a value is worth
    // storing.
    if (node.instruction != nullptr) {
        return &node;
    }
    CompilerDepth guard{m_depth};
    if (!enter()) {
        return nullptr;
    }
    const ParamInstruction& ins = instructions[i];
    node.instruction = &ins;
    node.index = i;
    node.component = c;
    const LinkVector<uint16_t>& ops = ins.operands;
    // An operand that the instruction does not carry reads as kParamNoOperand, so short operand
    // lists need no checks in the cases below.
    auto op = [&](size_t k) -> uint32_t { return k < ops.size() ? ops[k] : kParamNoOperand; };
    auto count = [&](uint32_t instruction) -> uint32_t {
        return instruction < instructions.size() ? componentCount(instructions[instruction].type) : 0u;
    };
    bool isLast = i + 1 == instructions.size();
    switch (ins.opcode) {
    // The condition is read from component 0 for every result component; the two alternatives use
    // the component asked for.
    case 9:
        addOperand(node, op(0), 0);
        addOperand(node, op(1), c);
        addOperand(node, op(2), c);
        break;
    // emitOpcodeBody() has no case for these and writes a zero of their type, so their operands
    // are not built.
    case 10:
    case 11:
    case 25:
        break;
    // All components of the leading operands are built although their values are not the result;
    // the last operand supplies the value.
    case 12:
        for (size_t k = 0; k + 1 < ops.size(); ++k) {
            if (ops[k] == kParamNoOperand) {
                continue;
            }
            for (uint32_t j = 0; j < count(ops[k]); ++j) {
                addOperand(node, ops[k], j);
            }
        }
        if (!ops.empty()) {
            addOperand(node, ops.back(), c);
        }
        break;
    case 13:
    case 14:
    case 15: {
        // Finds component c in the operands laid end to end. With operands of 2 and 1 components,
        // c = 2 skips the first, leaving 0, and picks component 0 of the second.
        uint32_t at = c;
        bool found = false;
        for (uint16_t o : ops) {
            if (o == kParamNoOperand) {
                continue;
            }
            if (at < count(o)) {
                addOperand(node, o, at);
                found = true;
                break;
            }
            at -= count(o);
        }
        if (!found) {
            node.operands.push_back(nullptr);
        }
        break;
    }
    case 16:
        // Two bits of the immediate choose the source for each component: 0x1B gives components 3,
        // 2, 1, 0 for c = 0 to 3.
        addOperand(node, op(0), (ins.immediate[0] >> (2 * c)) & 3u);
        break;
    case 20: {
        // A one-component operand beside a wider one is repeated: its component 0 serves every c.
        uint32_t a = count(op(0));
        uint32_t b = count(op(1));
        addOperand(node, op(0), (a == 1 && b >= 2) ? 0 : c);
        addOperand(node, op(1), (b == 1 && a >= 2) ? 0 : c);
        break;
    }
    case 24:
        if (op(0) == kParamNoOperand) {
            node.operands.push_back(nullptr);
        } else {
            // Stored as interleaved pairs, first operand then second, which is the order emission
            // reads them in. The first operand's width decides the number of pairs: 3 components
            // give 6 entries.
            for (uint32_t j = 0; j < count(op(0)); ++j) {
                addOperand(node, op(0), j);
                addOperand(node, op(1), j);
            }
        }
        break;
    case 45:
    case 51:
        addOperand(node, op(0), 0);
        addOperand(node, op(0), 1);
        break;
    case 46:
        if (c == 0) {
            addOperand(node, op(0), 0);
            addOperand(node, op(1), 0);
        } else {
            // Other components depend on component 0 of the same instruction, which does the
            // evaluation for all of them.
            addOperand(node, i, 0);
        }
        // No instruction can name the last one as an operand, so leaving its extra values on the
        // stack disturbs no other code.
        node.keepsAll = isLast && !m_integerMode;
        break;
    case 47:
        addOperand(node, op(0), c);
        addOperand(node, op(1), c);
        addOperand(node, op(2), 0);
        break;
    case 50:
        addOperand(node, op(0), c);
        m_usesFrame = true;
        break;
    case 52:
        if (c == 0) {
            addOperand(node, op(0), 0);
            addOperand(node, op(0), 1);
        } else {
            addOperand(node, i, 0);
        }
        node.keepsAll = isLast && !m_integerMode;
        break;
    default:
        for (uint16_t o : ops) {
            addOperand(node, o, c);
        }
        break;
    }
    // Opcodes 5 and 8 address the region that scratch slots are also taken from. Keeping the
    // counter above their highest slot stops a cached value from overwriting a program's own:
    // immediate 6 with c = 3 moves it to at least 10.
    if (ins.opcode == 5 || ins.opcode == 8) {
        m_nextScratch = std::max(m_nextScratch, ins.immediate[0] + c + 1);
    }
    return &node;
}

void ParamProgramCompiler::addOperand(Node& node, uint32_t instruction, uint32_t component) {
    // Operands name earlier instructions (the parser refuses others), except the sample's own component 0.
    Node* operand = buildNode(instruction, component);
    node.operands.push_back(operand);
    if (operand != nullptr) {
        operand->users.push_back(&node);
    }
}

// ---- hoisting ----

void ParamProgramCompiler::hoist(Node* node, uint32_t& counter) {
    // Moves values used both inside and outside a branch ahead of the jump. If such a value were
    // first computed in a branch, its slot would be unset whenever that branch is skipped, yet
    // later uses would load it.
    if (node == nullptr || node->visited) {
        return;
    }
    CompilerDepth guard{m_depth};
    if (!enter()) {
        return;
    }
    node->visited = true;
    if (node->instruction->opcode == 9 && node->operands.size() == 3) {
        LinkVector<Node*> list;
        Node* branches[2] = {node->operands[1], node->operands[2]};
        for (Node* branch : branches) {
            if (branch == nullptr) {
                continue;
            }
            ++counter;
            markBranch(branch, counter);
            // The selecting node takes the branch's number too, otherwise it would look like an
            // outside user and its whole branch would be hoisted.
            node->branchMark = counter;
            walkBranch(branch, counter, list);
            node->branchMark = 0;
        }
        // Hoisted nodes go between the condition and the two branches; emission relies on the
        // branches being the last two entries.
        LinkVector<Node*> operands{node->operands[0]};
        operands.insert(operands.end(), list.begin(), list.end());
        operands.push_back(branches[0]);
        operands.push_back(branches[1]);
        node->operands = std::move(operands);
    }
    // Runs over the extended list, so selections nested in hoisted nodes are handled too.
    for (size_t k = 0; k < node->operands.size(); ++k) {
        hoist(node->operands[k], counter);
    }
}

void ParamProgramCompiler::markBranch(Node* node, uint32_t mark) {
    // Stopping at nodes that already carry the mark keeps shared subgraphs from being walked
    // again.
    if (node == nullptr || node->branchMark == mark) {
        return;
    }
    CompilerDepth guard{m_depth};
    if (!enter()) {
        return;
    }
    node->branchMark = mark;
    for (Node* operand : node->operands) {
        markBranch(operand, mark);
    }
}

void ParamProgramCompiler::clearMarks(Node* node) {
    // Used on a hoisted node: what it depends on is evaluated along with it, so those nodes must
    // not be found again as part of the branch.
    if (node == nullptr || node->branchMark == 0) {
        return;
    }
    CompilerDepth guard{m_depth};
    if (!enter()) {
        return;
    }
    node->branchMark = 0;
    for (Node* operand : node->operands) {
        clearMarks(operand);
    }
}

void ParamProgramCompiler::walkBranch(Node* node, uint32_t mark, LinkVector<Node*>& list) {
    if (node == nullptr || node->branchMark != mark) {
        return;
    }
    CompilerDepth guard{m_depth};
    if (!enter()) {
        return;
    }
    bool usedOutside = false;
    for (Node* user : node->users) {
        // Users keep their mark until all their operands have been walked, so at a node's first
        // visit an unmarked user is one outside the branch or one already hoisted.
        usedOutside = usedOutside || user == nullptr || user->branchMark != mark;
    }
    if (usedOutside) {
        if (node->listed != mark) {
            node->listed = mark;
            // The two branches have different numbers, so a node reached from both passes the test
            // on listed and has to be looked up in the list.
            if (std::find(list.begin(), list.end(), node) == list.end()) {
                list.push_back(node);
            }
        }
        clearMarks(node);
        return;
    }
    for (Node* operand : node->operands) {
        walkBranch(operand, mark, list);
    }
    // Cleared after the operands, not before: they look at this mark to decide whether their user
    // is inside.
    node->branchMark = 0;
}

// ---- emission ----

void ParamProgramCompiler::emit(uint32_t opcode, uint32_t argument) {
    // The argument fills the upper 16 bits, so it must stay below 65536.
    m_writer->reserve(4);
    m_writer->writeU32((argument << 16) | opcode);
}

void ParamProgramCompiler::emitRelocated(uint32_t opcode, uint32_t kind, uint64_t value,
                                         uint16_t placeholder) {
    // Placed so that the whole word reads (argument << 16) | opcode in the image's byte order.
    m_writer->reserve(4);
    // The two halves are written separately so that the relocation covers the argument alone; with
    // swapped byte order the upper half comes first.
    if (m_writer->swap()) {
        m_writer->writeReference16(kind, value, placeholder);
        m_writer->writeU16(static_cast<uint16_t>(opcode));
    } else {
        m_writer->writeU16(static_cast<uint16_t>(opcode));
        m_writer->writeReference16(kind, value, placeholder);
    }
}

void ParamProgramCompiler::emitJump(uint32_t opcode, uint32_t& position) {
    // Taken before the word is written. The same position is the relocation's value and the key in
    // m_jumps.
    position = m_writer->length();
    emitRelocated(opcode, kRelocJumpTarget, position);
}

void ParamProgramCompiler::emitConstant(ChunkWriter& writer, uint32_t type, uint32_t word) {
    // The emit helpers write to m_writer, so it is pointed at the given writer for the duration
    // and restored at the end.
    ChunkWriter* saved = m_writer;
    m_writer = &writer;
    uint32_t bits = 0;
    bool value = true;
    if (type == 1 || (type >= 4 && type <= 7)) {
        bits = word;
    } else if (type == 2 || (type >= 8 && type <= 11)) {
        // Integer mode writes the raw word after kRunPush, even for 0 or 1, without the short
        // forms.
        if (m_integerMode) {
            emit(kRunPush);
            m_writer->reserve(4);
            m_writer->writeU32(word);
            value = false;
        } else {
            // Type 8 with word 0xFFFFFFFF becomes -1.0f; type 2 with the same word becomes
            // 4294967296.0f.
            bits = linkFloatToBits(type == 2 ? static_cast<float>(word)
                                             : static_cast<float>(static_cast<int32_t>(word)));
        }
    } else {
        value = false;
    }
    if (value) {
        // Compares bits, not values: -0.0f (0x80000000) takes the long form and keeps its sign.
        if (bits == 0) {
            emit(kRunPushZero);
        } else if (bits == kFloatOne) {
            emit(kRunPushOne);
        } else {
            emit(kRunPush);
            m_writer->reserve(4);
            m_writer->writeU32(bits);
        }
    }
    m_writer = saved;
}

void ParamProgramCompiler::emitPrologueConstant(ChunkWriter& writer, uint32_t value) {
    ChunkWriter* saved = m_writer;
    m_writer = &writer;
    emit(kRunPush);
    m_writer->reserve(4);
    m_writer->writeU32(value);
    emit(m_translation.prologueFlag ? kRunPrologueEndFlagged : kRunPrologueEnd);
    m_writer = saved;
}

uint16_t ParamProgramCompiler::takeScratchSlot() {
    // Numbers are not handed out twice within a program, and consecutive calls give consecutive
    // slots, which the sample code depends on. Taking slot 10 grows the region to 11.
    uint32_t s = m_nextScratch++;
    m_translation.builder->growLocalRegion(3, s + 1);
    return static_cast<uint16_t>(s);
}

void ParamProgramCompiler::emitOperands(Node& node) {
    for (Node* operand : node.operands) {
        emitNode(operand);
    }
}

void ParamProgramCompiler::emitInputLoad(Node& node, uint32_t inputId) {
    uint32_t id = m_translation.graph->interface.renamedInput(inputId);
    LinkMap<uint32_t, InputEntry>& inputs = m_translation.builder->inputs();
    auto input = inputs.find(id);
    const ParamInstruction& ins = *node.instruction;
    // A fixed input becomes a constant and records no user, so its load needs no parameter slot.
    if (input != inputs.end() && (input->second.flags & kInputFixed) != 0) {
        emitConstant(*m_writer, ins.type, input->second.values[node.component]);
        return;
    }
    if (input != inputs.end()) {
        input->second.users.push_back(m_translation.nodeIndex());
    }
    // Outside integer mode, integer inputs need their own load opcode.
    uint32_t opcode = (isIntegerType(ins.type) && !m_integerMode) ? kRunLoadInteger : kRunLoad;
    // The relocation carries the renamed id, with the component as the placeholder.
    emitRelocated(opcode, kRelocParamSlot, id, static_cast<uint16_t>(node.component));
}

// Leaves the node's value on the stack: by loading its slot if it was stored before, otherwise by
// emitting its code.
void ParamProgramCompiler::emitNode(Node* node) {
    if (node == nullptr) {
        emit(kRunPushZero);
        return;
    }
    if (node->cachedSlot != kNoSlot) {
        emitRelocated(kRunLoad, kRelocThirdLocalSlot, node->cachedSlot);
        return;
    }
    CompilerDepth guard{m_depth};
    if (!enter()) {
        return;
    }
    emitOpcodeBody(*node);
    uint32_t opcode = node->instruction->opcode;
    // These come out as constants or plain loads and are written again at each use, without a
    // scratch slot.
    bool constantLike = opcode <= 2 || opcode == 10 || opcode == 11 || opcode == 25 || opcode > 52;
    bool graySampleAlpha =
        opcode == 52 && node->component == 3 && !node->operands.empty() && node->sampleSlot == 0xFFFE;
    // Matches the test in emitSample() that replaces a sample of an absent image input with a zero
    // constant.
    bool sampleOutside = (opcode == 51 || opcode == 52) &&
                         (m_translation.imageInputs == nullptr ||
                          node->instruction->immediate[0] >= m_translation.imageInputs->size());
    // The store leaves the value on the stack for the current use; the slot serves the later ones.
    // Hoisting has made sure that those later uses cannot run without this code having run.
    if (!constantLike && !graySampleAlpha && !sampleOutside && node->users.size() >= 2) {
        uint16_t s = takeScratchSlot();
        emitRelocated(kRunStore, kRelocThirdLocalSlot, s);
        node->cachedSlot = s;
    }
}

void ParamProgramCompiler::emitOpcodeBody(Node& node) {
    // Case labels are opcodes of the stored program, while the numbers passed to emit() belong to
    // the output's own numbering: stored opcode 18 emits 7.
    const ParamInstruction& ins = *node.instruction;
    uint32_t c = node.component;
    auto ops = [&](std::initializer_list<uint32_t> opcodes) {
        emitOperands(node);
        for (uint32_t o : opcodes) {
            emit(o);
        }
    };
    auto operand = [&](size_t k) { emitNode(k < node.operands.size() ? node.operands[k] : nullptr); };
    switch (ins.opcode) {
    case 0:
        emitConstant(*m_writer, ins.type, ins.immediate[c]);
        break;
    case 1:
        // A nonzero immediate is a direct slot number without relocation; zero goes through the
        // shared input and its renaming.
        if (ins.immediate[0] != 0) {
            emit(kRunLoad, ins.immediate[0] + c);
        } else {
            emitInputLoad(node, kSharedInputA);
        }
        break;
    case 2:
        emitInputLoad(node, ins.immediate[0]);
        break;
    case 3:
    case 4:
    case 5: {
        // Opcodes 3, 4 and 5 load from regions 1, 2 and 3. Opcode 4 with immediate 5 and c = 2
        // loads slot 7 of region 2 and grows that region to 8 slots.
        int region = ins.opcode - 2;
        emitRelocated(kRunLoad, kRelocFirstLocalSlot + (region - 1), ins.immediate[0] + c);
        m_translation.builder->growLocalRegion(region, ins.immediate[0] + c + 1);
        break;
    }
    case 6:
    case 7:
    case 8: {
        // Opcodes 6, 7 and 8 store to regions 1, 2 and 3. The stored value also remains as the
        // node's own result.
        int region = ins.opcode - 5;
        operand(0);
        emitRelocated(kRunStore, kRelocFirstLocalSlot + (region - 1), ins.immediate[0] + c);
        m_translation.builder->growLocalRegion(region, ins.immediate[0] + c + 1);
        break;
    }
    case 9: {
        // [condition, hoisted..., first branch, second branch]
        size_t n = node.operands.size();
        operand(0);
        // Evaluated for their scratch slots alone; dropping each value puts the condition back on
        // top for the jump.
        for (size_t k = 1; k + 2 < n; ++k) {
            emitNode(node.operands[k]);
            emit(kRunDrop);
        }
        uint32_t toFirst = 0;
        uint32_t pastFirst = 0;
        emitJump(kRunJumpIf, toFirst);
        // The second branch is the fall-through; a condition that holds jumps over it, and over
        // its closing jump, to the first.
        emitNode(n >= 3 ? node.operands[n - 1] : nullptr);
        emitJump(kRunJump, pastFirst);
        m_jumps[toFirst] = m_writer->length();
        emitNode(n >= 3 ? node.operands[n - 2] : nullptr);
        m_jumps[pastFirst] = m_writer->length();
        break;
    }
    case 12:
        for (size_t k = 0; k + 1 < node.operands.size(); ++k) {
            Node* o = node.operands[k];
            bool cached = o != nullptr && o->cachedSlot != kNoSlot;
            emitNode(o);
            if (!cached) {
                emit(kRunDrop);
            }
        }
        if (!node.operands.empty()) {
            emitNode(node.operands.back());
        }
        break;
    case 13:
    case 14:
    case 15:
    case 16:
        emitOperands(node);
        break;
    case 17:
        emitOperands(node);
        // For other types the operand's value passes through unchanged.
        if (isIntegerType(ins.type)) {
            emit(21);
        }
        break;
    case 18:
        // In integer mode the first operand gets a prologue end of its own and the second is
        // closed by compile(). Clearing the flag here means that the flagged ending is used at
        // most once.
        if (m_integerMode) {
            operand(0);
            emit(m_translation.prologueFlag ? kRunPrologueEndFlagged : kRunPrologueEnd);
            m_translation.prologueFlag = false;
            operand(1);
        } else {
            ops({7});
        }
        break;
    case 19:
    case 30:
        ops({8});
        break;
    case 20:
        ops({9});
        break;
    case 21:
        emitOperands(node);
        emit(10);
        if (isIntegerType(ins.type)) {
            emit(21);
        }
        break;
    case 22:
        ops({4, 4, 10, 21, 9, 8});
        break;
    case 23:
        ops({11});
        break;
    case 24: {
        // At least one pair, so an absent operand still yields a value made from zeros. Six
        // operands make three pairs: 9 follows each pair, and 7 joins the second and third to the
        // running result.
        size_t pairs = std::max<size_t>(1, (node.operands.size() + 1) / 2);
        for (size_t p = 0; p < pairs; ++p) {
            operand(2 * p);
            operand(2 * p + 1);
            emit(9);
            if (p > 0) {
                emit(7);
            }
        }
        break;
    }
    case 26:
        ops({13});
        break;
    case 27:
        ops({14});
        break;
    case 28:
        ops({15});
        break;
    case 29:
        ops({8, 15});
        break;
    case 31:
        ops({8, 3, 16, 13});
        break;
    case 32:
        ops({8, 16});
        break;
    case 33:
        ops({8, 16, 15});
        break;
    case 34:
        ops({8, 3, 16, 13, 15});
        break;
    case 35:
        ops({20});
        break;
    case 36:
        ops({21});
        break;
    case 37:
        ops({22});
        break;
    case 38:
        ops({23});
        break;
    case 39:
        ops({24});
        break;
    case 40:
        ops({25});
        break;
    case 41:
        ops({27});
        break;
    case 42:
        ops({28});
        break;
    case 43:
        ops({29});
        break;
    case 44:
        operand(0);
        for (uint32_t o : {3, 24, 4, 23, 10, 4, 8, 7}) {
            emit(o);
        }
        break;
    case 45:
        ops({30});
        break;
    case 46:
        if (c == 0) {
            ops({31});
            // Word 31 leaves two values. The upper one moves to a scratch slot so that a single
            // value remains, as users of this node expect.
            if (!node.keepsAll) {
                node.sampleSlot = takeScratchSlot();
                emitRelocated(kRunStore, kRelocThirdLocalSlot, node.sampleSlot);
                emit(kRunDrop);
            }
        } else {
            Node* first = node.operands.empty() ? nullptr : node.operands[0];
            if (first == nullptr) {
                emit(kRunPushZero);
                break;
            }
            // Component 0 must have run before its slot is read. If it has not been stored, it is
            // emitted here for that effect and its own value dropped.
            if (first->cachedSlot == kNoSlot) {
                emitNode(first);
                emit(kRunDrop);
            }
            emitRelocated(kRunLoad, kRelocThirdLocalSlot, static_cast<uint32_t>(first->sampleSlot) + c - 1);
        }
        break;
    case 47:
        operand(0);
        operand(1);
        emit(4);
        emit(8);
        // The third operand is pushed in the middle of the sequence, so the ops helper, which
        // pushes all operands first, does not fit.
        operand(2);
        emit(9);
        emit(7);
        break;
    case 48:
        operand(0);
        emit(3);
        operand(1);
        for (uint32_t o : {8, 3, 16, 9, 8}) {
            emit(o);
        }
        break;
    case 49:
        ops({4, 8, 3, 16, 9, 7});
        break;
    case 50:
        ops({19});
        break;
    case 51:
    case 52:
        emitSample(node);
        break;
    default:
        emitConstant(*m_writer, ins.type, 0);
        break;
    }
}

void ParamProgramCompiler::emitSample(Node& node) {
    const ParamInstruction& ins = *node.instruction;
    uint32_t c = node.component;
    uint32_t index = ins.immediate[0];
    const LinkVector<uint32_t>* inputs = m_translation.imageInputs;
    if (inputs == nullptr || index >= inputs->size()) {
        emitConstant(*m_writer, ins.type, 0);
        return;
    }
    // Image inputs are numbered relative to the translation's base. An input without an entry in
    // the node table counts as grayscale.
    uint32_t sampled = m_translation.base + (*inputs)[index];
    LinkVector<OutputNodeRecord>& table = m_translation.builder->nodes();
    bool colour = sampled < table.size() && (table[sampled].nodeWord & 1u) != 0;
    uint32_t sampleOpcode = colour ? kRunSampleColor : kRunSampleGray;
    // Components 1 to 3 of opcode 52 emit no sample here; they read what component 0 left.
    if (ins.opcode == 51 || c == 0) {
        emitOperands(node);
        emitRelocated(sampleOpcode, kRelocSharedIndex, index);
    }
    if (ins.opcode == 51) {
        // A colour sample leaves four values: the top one is dropped, the other three are joined
        // into one and scaled.
        if (colour) {
            emit(kRunDrop);
            emit(7);
            emit(7);
            emitConstant(*m_writer, kParamTypeFloat, linkFloatToBits(kSampleAverageFactor));
            emit(9);
        }
        return;
    }
    if (c == 0) {
        if (node.keepsAll) {
            return;
        }
        if (!colour) {
            emit(kRunDuplicate);
            node.sampleSlot = takeScratchSlot();
            emitRelocated(kRunStore, kRelocThirdLocalSlot, node.sampleSlot);
            emit(kRunDrop);
        } else {
            // The values come off the stack from the top, so the slots hold components 3, 2 and 1
            // in that order and component 0 stays as the node's value.
            for (int k = 0; k < 3; ++k) {
                uint16_t s = takeScratchSlot();
                if (k == 0) {
                    node.sampleSlot = s;
                }
                emitRelocated(kRunStore, kRelocThirdLocalSlot, s);
                emit(kRunDrop);
            }
        }
        return;
    }
    Node* first = node.operands.empty() ? nullptr : node.operands[0];
    if (first == nullptr) {
        emit(kRunPushZero);
        return;
    }
    // A grayscale sample repeats its value for components 1 and 2 and has the constant one as
    // component 3.
    if (!colour) {
        if (c == 3) {
            emitConstant(*m_writer, ins.type, kFloatOne);
            // Component 3 of a grayscale sample is a constant: never cached.
            node.sampleSlot = 0xFFFE;
        } else if (first->cachedSlot != kNoSlot && first->sampleSlot != kNoSlot) {
            emitRelocated(kRunLoad, kRelocThirdLocalSlot, first->sampleSlot);
        } else {
            emitNode(first);
        }
        return;
    }
    if (first->cachedSlot == kNoSlot) {
        emitNode(first);
        emit(kRunDrop);
    }
    // Undoes the reversed slot order: with sampleSlot 10, component 3 is in 10, component 2 in 11
    // and component 1 in 12.
    emitRelocated(kRunLoad, kRelocThirdLocalSlot, static_cast<uint32_t>(first->sampleSlot) + 3 - c);
}

} // namespace vireo
