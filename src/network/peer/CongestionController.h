#pragma once
// The congestion controller of one connection: it numbers outgoing datagrams, gives each update pass its
// sending and resending budgets, says when acknowledgements are due and how long a reliable message waits
// before it is resent, and learns from arrivals, acknowledgements, negative acknowledgements and resends.
// A start phase grows a window counted in datagrams; the steady phase paces by a sending interval in
// microseconds per byte, derived from the arrival rate the receiver measures and reports. All times are
// microseconds. Single-threaded with its delivery layer.
#include <cstdint>

namespace vireo {

class CongestionController {
public:
    static constexpr int kArrivalSamples = 64;
    static constexpr int kTrendSamples = 33;
    // The resend time-out while no round trip has been measured.
    static constexpr uint64_t kUnmeasuredRetransmissionTimeout = 1000000;

    void init(uint64_t time, uint32_t usableSize);

    // Post-increment, modulo 2^24.
    uint32_t nextDatagramNumber();
    uint32_t peekNextDatagramNumber() const { return m_nextDatagramNumber; }
    int32_t sendAllowance(uint64_t time, uint64_t elapsed, uint64_t unackedBytes, bool isBurstContinuation);
    int32_t resendAllowance(uint64_t time, uint64_t elapsed, uint64_t unackedBytes, bool isBurstContinuation);
    void noteSentBytes(uint64_t time, uint32_t bytes);
    void noteAcknowledgementsSent() { m_firstAcknowledgementTime = 0; }
    bool acknowledgementsDue(uint64_t time, uint64_t elapsed) const;
    // False when the datagram is more than 50,000 ahead (ignored, the expected number untouched); skipped
    // gets the missing numbers before it (at most 1000).
    bool noteArrival(uint32_t number, bool isBurstContinuation, uint64_t time, uint32_t bytes,
                     uint32_t* skipped);
    // The rate to report (bytes per microsecond) once 64 samples exist; false when there is none.
    bool arrivalRateForAcknowledgement(uint64_t time, float* rate);
    void noteAcknowledgement(uint64_t time, uint64_t roundTrip, bool isBurstContinuation, float reportedRate,
                             bool hasReport, uint64_t ackedUserBytes, uint32_t datagramNumber);
    void noteNegative(uint64_t time);
    void noteResend(uint64_t time);

    uint64_t retransmissionTimeout() const;
    bool hasRoundTrip() const { return m_roundTripSet; }
    double roundTripEstimate() const { return m_roundTripSet ? m_roundTrip : 0.0; }
    uint32_t usableSize() const { return m_usableSize; }
    // Bytes per second the interval allows; 0 in the start phase.
    uint64_t byteRateLimit() const;
    bool inStartPhase() const { return m_startPhase; }
    double window() const { return m_window; }
    double sendingInterval() const { return m_interval; }
    double receiverRate() const { return m_receiverRate; }
    uint32_t expectedDatagramNumber() const { return m_expectedDatagramNumber; }
    // The bytes in flight the controller allows now: the window in the start phase, a second's worth of
    // the interval's rate (at most the window's ceiling) in the steady phase.
    double allowedBytesPerRoundTrip() const;

private:
    void beginSteadyPhase();
    void slowDown();
    void speedUp();
    void updateTrend(uint64_t roundTrip, bool isBurstContinuation, uint32_t datagramNumber);
    int32_t steadyAllowance(uint64_t elapsed, bool isBurstContinuation);

    bool m_startPhase = true;
    uint32_t m_usableSize = 548;
    double m_window = 0;
    double m_windowThreshold = 0;
    double m_interval = 0;
    double m_credit = 0; // kept within the signed 32-bit range
    bool m_roundTripSet = false;
    double m_roundTrip = 0;
    double m_roundTripVariance = 0;
    uint64_t m_lastRoundTripSample = 1000000;
    uint32_t m_nextDatagramNumber = 0;
    uint32_t m_expectedDatagramNumber = 0;
    uint64_t m_lastArrivalTime = 0;
    uint64_t m_runBytes = 0;
    uint64_t m_runStart = 0;
    double m_arrivalIntervals[kArrivalSamples] = {};
    double m_arrivalRates[kArrivalSamples] = {};
    int m_arrivalWrite = 0;
    int m_arrivalCount = 0;
    uint64_t m_trend[kTrendSamples] = {};
    int m_trendCount = 0;
    int m_trendWrite = 0;
    uint32_t m_trendEvaluationPoint = 0;
    bool m_loweredThisInterval = false;
    double m_receiverRate = 0;
    uint64_t m_firstAcknowledgementTime = 0;
    uint64_t m_lastAcknowledgementTime = 0;
    uint64_t m_bytesSent = 0;
};

} // namespace vireo
