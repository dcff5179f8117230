#include "proctex/eval/TexgenEvaluation.h"

#include "proctex/eval/TexgenExpression.h"
#include "proctex/eval/TexgenOutputConversion.h"
#include "proctex/runtime/TexgenEvalFrame.h"
#include "proctex/runtime/TexgenEvalHooks.h"
#include "proctex/runtime/TexgenJobs.h"
#include "proctex/runtime/TexgenPackage.h"

namespace vireo {

namespace {

void evaluationRunStartProgram(TexgenEvalContext* context, uint32_t programOffset) {
    texgenRunProgram(context, programOffset, kTexgenRandomMultiplier, kTexgenRandomIncrement);
}

} // namespace

void evaluateNode(TexgenRequest* request, TexgenEvalFrame* frame, uint32_t node) {
    TexgenPackage* package = request->package;
    TexgenImage* result = nullptr;
    if (frame->parent != nullptr) {
        frame->result = result;
        return;
    }
    texgenImageRelease(package, package->nodes[node].result);
    package->nodes[node].result = result;
    flushKernelJobs(package);
}

void installTexgenEvaluation() {
    g_texgenEvalHooks.runStartProgram = evaluationRunStartProgram;
    g_texgenEvalHooks.evaluateNode = evaluateNode;
    g_texgenEvalHooks.convertOutput = texgenConvertOutput;
}

} // namespace vireo
