// Queries and predication of the immediate context. Event and timestamp queries are only ended; the others
// are begun and ended around the work they count: occlusion (samples passed), the occlusion predicate (any
// sample passed), pipeline statistics (the drawing half's eleven counters) and stream-output statistics
// (the primitives the context streamed between the two). A predicate set with SetPredication makes the
// drawing half render conditionally on its answer.
#include "host/d3d11/D3D11GlDevice.h"
#include "host/d3d11/D3D11HostInternal.h"
#include "host/d3d11/D3D11Interfaces.h"

#include <cstring>

namespace vireo::host {

namespace {

bool queriesHaveBegin(D3D11_QUERY type) {
    return type != D3D11_QUERY_EVENT && type != D3D11_QUERY_TIMESTAMP;
}

} // namespace

uint64_t d3d11PrimitiveCount(D3D11_PRIMITIVE_TOPOLOGY topology, uint32_t vertexCount) {
    switch (topology) {
    case D3D11_PRIMITIVE_TOPOLOGY_POINTLIST:
        return vertexCount;
    case D3D11_PRIMITIVE_TOPOLOGY_LINELIST:
        return vertexCount / 2;
    case D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP:
        return vertexCount >= 2 ? vertexCount - 1 : 0;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST:
        return vertexCount / 3;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP:
        return vertexCount >= 3 ? vertexCount - 2 : 0;
    case D3D11_PRIMITIVE_TOPOLOGY_LINELIST_ADJ:
        return vertexCount / 4;
    case D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP_ADJ:
        return vertexCount >= 4 ? vertexCount - 3 : 0;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST_ADJ:
        return vertexCount / 6;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP_ADJ:
        return vertexCount >= 6 ? (vertexCount - 4) / 2 : 0;
    default:
        if (topology >= D3D11_PRIMITIVE_TOPOLOGY_1_CONTROL_POINT_PATCHLIST &&
            topology <= D3D11_PRIMITIVE_TOPOLOGY_32_CONTROL_POINT_PATCHLIST) {
            return vertexCount / (topology - D3D11_PRIMITIVE_TOPOLOGY_1_CONTROL_POINT_PATCHLIST + 1);
        }
        return 0;
    }
}

void ID3D11DeviceContext::Begin(ID3D11Asynchronous* asynchronous) {
    constexpr D3D11Call kCall = D3D11Call::Begin;
    if (m_device == nullptr || asynchronous == nullptr || !ownChild(asynchronous) ||
        asynchronous->objectKind() != D3D11ObjectKind::Query) {
        d3d11Record(kCall, E_INVALIDARG, true);
        return;
    }
    ID3D11Query* query = static_cast<ID3D11Query*>(asynchronous);
    const D3D11_QUERY type = query->desc().Query;
    if (!queriesHaveBegin(type)) {
        d3d11Record(kCall, E_INVALIDARG, true, static_cast<uint32_t>(type));
        return;
    }
    D3D11GlDevice* gl = m_device->gl();
    if (gl != nullptr && gl->makeCurrent()) {
        if (query == m_predicate) {
            // The drawing half cannot count into the query it renders conditionally on.
            stopConditionalRender();
        }
        if (query->state == ID3D11Query::State::Building) {
            // Begun again: the counting starts over.
            gl->endQueries(query);
        }
        gl->beginQueries(query);
    }
    query->streamedAtBegin = m_streamedPrimitives;
    query->neededAtBegin = m_streamNeeded;
    query->verticesAtBegin = m_submittedVertices;
    query->primitivesAtBegin = m_submittedPrimitives;
    query->state = ID3D11Query::State::Building;
    d3d11Record(kCall, S_OK, false, static_cast<uint32_t>(type));
}

void ID3D11DeviceContext::End(ID3D11Asynchronous* asynchronous) {
    constexpr D3D11Call kCall = D3D11Call::End;
    if (m_device == nullptr || asynchronous == nullptr || !ownChild(asynchronous) ||
        asynchronous->objectKind() != D3D11ObjectKind::Query) {
        d3d11Record(kCall, E_INVALIDARG, true);
        return;
    }
    ID3D11Query* query = static_cast<ID3D11Query*>(asynchronous);
    const D3D11_QUERY type = query->desc().Query;
    if (queriesHaveBegin(type) && query->state != ID3D11Query::State::Building) {
        d3d11Record(kCall, E_INVALIDARG, true, static_cast<uint32_t>(type));
        return;
    }
    D3D11GlDevice* gl = m_device->gl();
    if (gl != nullptr && gl->makeCurrent()) {
        gl->endQueries(query);
        if (type == D3D11_QUERY_TIMESTAMP) {
            query->result = gl->timestamp();
        }
        if (query->glFence != nullptr) {
            gl->deleteFence(query->glFence);
        }
        query->glFence = gl->insertFence();
    }
    query->streamedAtEnd = m_streamedPrimitives;
    query->neededAtEnd = m_streamNeeded;
    query->verticesAtEnd = m_submittedVertices;
    query->primitivesAtEnd = m_submittedPrimitives;
    query->state = ID3D11Query::State::Issued;
    d3d11Record(kCall, S_OK, false, static_cast<uint32_t>(type));
}

HRESULT ID3D11DeviceContext::GetData(ID3D11Asynchronous* asynchronous, void* data, UINT size, UINT flags) {
    constexpr D3D11Call kCall = D3D11Call::GetData;
    if (m_device == nullptr || asynchronous == nullptr || !ownChild(asynchronous) ||
        asynchronous->objectKind() != D3D11ObjectKind::Query ||
        (flags & ~D3D11_ASYNC_GETDATA_DONOTFLUSH) != 0 || (data == nullptr && size != 0) ||
        (data != nullptr && size != asynchronous->GetDataSize())) {
        return d3d11Record(kCall, E_INVALIDARG, true, size, flags);
    }
    ID3D11Query* query = static_cast<ID3D11Query*>(asynchronous);
    if (query->state != ID3D11Query::State::Issued) {
        return d3d11Record(kCall, E_INVALIDARG, true, size, flags);
    }
    HRESULT injected = S_OK;
    if (d3d11TakeInjectedFailure(kCall, &injected)) {
        return d3d11Record(kCall, injected, false, size, flags);
    }
    if (m_device->isRemoved()) {
        return d3d11Record(kCall, DXGI_ERROR_DEVICE_REMOVED, false, size, flags);
    }
    // Without its context (current on another thread) the layer cannot learn the answer, now or later:
    // as a removed device's, which a caller's wait gives up on, not a pending one.
    D3D11GlDevice* gl = m_device->gl();
    if (gl == nullptr || !gl->makeCurrent()) {
        return d3d11Record(kCall, DXGI_ERROR_DEVICE_REMOVED, false, size, flags);
    }
    if (!gl->hasFencePassed(query->glFence, (flags & D3D11_ASYNC_GETDATA_DONOTFLUSH) == 0)) {
        return d3d11Record(kCall, S_FALSE, false, size, flags);
    }
    if (data == nullptr) {
        return d3d11Record(kCall, S_OK, false, size, flags);
    }
    uint64_t counters[kD3D11GlQueriesPerQuery] = {};
    switch (query->desc().Query) {
    case D3D11_QUERY_EVENT: {
        const BOOL done = 1;
        std::memcpy(data, &done, sizeof(done));
        break;
    }
    case D3D11_QUERY_OCCLUSION:
        gl->queryResults(query, counters);
        query->result = counters[0];
        std::memcpy(data, &query->result, sizeof(uint64_t));
        break;
    case D3D11_QUERY_OCCLUSION_PREDICATE: {
        gl->queryResults(query, counters);
        const BOOL passed = counters[0] != 0 ? 1 : 0;
        std::memcpy(data, &passed, sizeof(passed));
        break;
    }
    case D3D11_QUERY_PIPELINE_STATISTICS: {
        // The driver has no pipeline counters: the input counts come from the draws sent, one vertex
        // program run per vertex, the primitives past the vertex stages and the pixel runs from the driver's
        // primitives-generated and samples-passed counts; the layer runs no hull or domain stage.
        gl->queryResults(query, counters);
        D3D11_QUERY_DATA_PIPELINE_STATISTICS statistics{};
        statistics.IAVertices = query->verticesAtEnd - query->verticesAtBegin;
        statistics.IAPrimitives = query->primitivesAtEnd - query->primitivesAtBegin;
        statistics.VSInvocations = statistics.IAVertices;
        statistics.CInvocations = counters[0];
        statistics.CPrimitives = counters[0];
        statistics.PSInvocations = counters[1];
        std::memcpy(data, &statistics, sizeof(statistics));
        break;
    }
    case D3D11_QUERY_SO_STATISTICS: {
        // The drawing half counts the primitives there was room for; the storage needed counts every one a
        // streamed vertex program made (a geometry program's beyond the buffers are not known).
        const D3D11_QUERY_DATA_SO_STATISTICS statistics{query->streamedAtEnd - query->streamedAtBegin,
                                                        query->neededAtEnd - query->neededAtBegin};
        std::memcpy(data, &statistics, sizeof(statistics));
        break;
    }
    case D3D11_QUERY_TIMESTAMP:
        std::memcpy(data, &query->result, sizeof(uint64_t));
        break;
    case D3D11_QUERY_TIMESTAMP_DISJOINT: {
        // The drawing half's timestamps count nanoseconds.
        const D3D11_QUERY_DATA_TIMESTAMP_DISJOINT disjoint{1000000000ull, 0};
        std::memcpy(data, &disjoint, sizeof(disjoint));
        break;
    }
    default:
        break;
    }
    return d3d11Record(kCall, S_OK, false, size, flags);
}

void ID3D11DeviceContext::stopConditionalRender() {
    if (m_conditionalRender && m_device != nullptr && m_device->gl() != nullptr &&
        m_device->gl()->makeCurrent()) {
        m_device->gl()->endConditionalRender();
    }
    m_conditionalRender = false;
}

void ID3D11DeviceContext::SetPredication(ID3D11Predicate* predicate, BOOL value) {
    constexpr D3D11Call kCall = D3D11Call::SetPredication;
    if (m_device == nullptr || !ownChild(predicate) ||
        (predicate != nullptr && (predicate->objectKind() != D3D11ObjectKind::Query ||
                                  predicate->desc().Query != D3D11_QUERY_OCCLUSION_PREDICATE))) {
        d3d11Record(kCall, E_INVALIDARG, true);
        return;
    }
    stopConditionalRender();
    m_predicate = predicate;
    m_predicateValue = value != 0 ? 1 : 0;
    D3D11GlDevice* gl = m_device->gl();
    if (predicate != nullptr && predicate->state == ID3D11Query::State::Issued &&
        predicate->glQueries[0] != 0 && gl != nullptr && gl->makeCurrent()) {
        // Work is skipped when the answer equals the value: with FALSE the drawing half renders when samples
        // passed, with TRUE when none did.
        gl->beginConditionalRender(predicate, m_predicateValue != 0);
        m_conditionalRender = true;
    }
    d3d11Record(kCall, S_OK, false, static_cast<uint32_t>(m_predicateValue));
}

void ID3D11DeviceContext::GetPredication(ID3D11Predicate** predicate, BOOL* value) {
    if (predicate != nullptr) {
        *predicate = m_predicate;
        if (m_predicate != nullptr) {
            m_predicate->AddRef();
        }
    }
    if (value != nullptr) {
        *value = m_predicateValue;
    }
}

} // namespace vireo::host
