#pragma once
// What the runtime calls of the evaluation library above it: the interpreter for a package's start program
// and the node evaluation entry. The evaluation library installs them (installTexgenEvaluation); until
// then a start program is not run, every node evaluates to no result and no output converts.

#include <cstdint>

namespace vireo {

struct TexgenEvalContext;
struct TexgenRequest;
struct TexgenEvalFrame;
struct TexgenPackage;
struct TexgenImage;
struct TexgenOutputState;
struct TexgenDynamicInputs;

struct TexgenEvalHooks {
    void (*runStartProgram)(TexgenEvalContext* context, uint32_t programOffset);
    // Evaluates the frame's node; leaves the result in the frame (see TexgenEvalFrame).
    void (*evaluateNode)(TexgenRequest* request, TexgenEvalFrame* frame, uint32_t node);
    // Converts a result into an output's format and mip chain and fills its record up to the state byte;
    // 0 on success, 1 when there is nothing to convert. When takeOver is given the conversion may consume
    // the result (the node's reference to it) and then sets *takeOver.
    int32_t (*convertOutput)(TexgenPackage* package, TexgenImage* result, TexgenOutputState* record,
                             uint32_t outputIndex, uint32_t formatWord, bool* takeOver);
    // Decodes a node of run-time inputs against the look-ahead context and narrows the record's active
    // inputs (the node's fixed list when called), keeping the decoded header's first bytes in the record.
    void (*decodeDynamicInputs)(TexgenPackage* package, uint32_t node, TexgenDynamicInputs* record);
};

extern TexgenEvalHooks g_texgenEvalHooks;

} // namespace vireo
