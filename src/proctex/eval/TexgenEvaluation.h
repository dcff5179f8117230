#pragma once
// The evaluation library's entry into the runtime: installs the start-program interpreter and the node
// evaluation entry into the runtime's evaluation hooks. Whoever creates runtime instances calls it first
// (the engine side does, when it makes its instance).

#include <cstdint>

namespace vireo {

struct TexgenRequest;
struct TexgenEvalFrame;
struct TexgenPackage;

void installTexgenEvaluation();

// The node evaluation entry: kinds above 37 yield no result; a frame of synthesised code (a node evaluated
// as a copy of its one active input) gets that input at the node's decoded size. A frame
// with a parent gets the result in its result field; a root frame's result becomes the node's cached
// result and the open job chain is flushed.
void evaluateNode(TexgenRequest* request, TexgenEvalFrame* frame, uint32_t node);

// What an evaluator calls when a step needs finished pixels: every job of the package queued so far runs to
// its end first.
void queueFinishKernelJobs(TexgenPackage* package);

} // namespace vireo
