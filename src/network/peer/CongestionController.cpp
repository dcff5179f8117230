// Congestion control: the start-phase window, the steady-phase interval and its round-trip trend.
#include "network/peer/CongestionController.h"

#include "network/peer/WireFormat.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

// The start window, in datagrams. A connection's first round trip carries at most this much: a game's
// opening burst (every replica's full state, then its changes every frame) of some 20 KB took four round
// trips from a window of 2, and a loss among them one more, which on a link of 100 ms kept the last of
// those messages over half a second in the queue; from 10 it goes in one or two.
constexpr double kInitialWindow = 10.0;
constexpr double kWindowThreshold = 128.0;
// Microseconds per byte: the slowest pace (50,000 bytes a second, so that steady random loss, which slows
// down in every evaluation interval, cannot starve a connection) and the fastest (10^9 bytes a second).
constexpr double kIntervalCeiling = 20.0;
constexpr double kIntervalFloor = 0.001;
constexpr double kInitialInterval = 1.0;
// A reported arrival rate outside this range (bytes per microsecond) is no measurement.
constexpr double kLargestReportedRate = 1.0 / kIntervalFloor;
constexpr uint64_t kElapsedLimit = 100000;
constexpr uint64_t kAcknowledgementDelayLimit = 10000;
constexpr uint64_t kShortestRetransmissionTimeout = 100000;
constexpr uint64_t kLongestRoundTripSample = 10000000;
constexpr uint32_t kGapCap = 1000;
constexpr uint32_t kGapIgnored = 50000;
constexpr double kCreditLimit = 1073741824.0;
// The round-trip trend: L is the mean of the samples; the trend slows down when the newest sample exceeds
// the oldest by half the mean and speeds up otherwise (a fall of more than the mean changes nothing). Single
// samples jitter: with a smaller rise a link whose round trips only scatter (by a third either way, or by
// scheduling on a loopback of tens of microseconds) slows down in a third of the evaluations, and a
// slow-down outweighs four speed-ups, so it would sink to its slowest pace without any loss.
constexpr double kTrendScale = double(CongestionController::kTrendSamples);
constexpr double kTrendLowerFactor = -1.0;
constexpr double kTrendUpperFactor = 0.5;
// Steps interval x (a - (interval + 1)^2 x b / c).
constexpr double kSlowDownA = 1.25;
constexpr double kSpeedUpA = 0.95;
constexpr double kStepB = 1.0;
constexpr double kStepC = 100000000.0;
// The acknowledgement time-out: the round-trip estimate plus this many variances.
constexpr double kAcknowledgementVariances = 4.0;
// Arrival rates within this factor of their median count.
constexpr double kMedianBand = 2.0;

double congestionStep(double interval, double a) {
    return interval * (a - (interval + 1) * (interval + 1) * kStepB / kStepC);
}

} // namespace

void CongestionController::init(uint64_t time, uint32_t usableSize) {
    *this = CongestionController();
    m_usableSize = usableSize;
    m_window = kInitialWindow;
    m_windowThreshold = kWindowThreshold;
    m_interval = kInitialInterval;
    m_lastAcknowledgementTime = time;
}

uint32_t CongestionController::nextDatagramNumber() {
    const uint32_t number = m_nextDatagramNumber;
    m_nextDatagramNumber = numberAdd(number, 1);
    return number;
}

int32_t CongestionController::steadyAllowance(uint64_t elapsed, bool isBurstContinuation) {
    if (m_credit > 0) {
        m_credit = 0;
    }
    if (!isBurstContinuation && elapsed > kElapsedLimit) {
        elapsed = kElapsedLimit;
    }
    m_credit = std::min(m_credit + double(elapsed) / m_interval, kCreditLimit);
    return m_credit > 0 ? int32_t(m_credit) : 0;
}

int32_t CongestionController::sendAllowance(uint64_t, uint64_t elapsed, uint64_t unackedBytes,
                                            bool isBurstContinuation) {
    if (m_startPhase) {
        const double allowed = double(m_usableSize) * m_window - double(unackedBytes);
        return allowed > 0 ? int32_t(std::min(allowed, kCreditLimit)) : 0;
    }
    return steadyAllowance(elapsed, isBurstContinuation);
}

int32_t CongestionController::resendAllowance(uint64_t, uint64_t elapsed, uint64_t,
                                              bool isBurstContinuation) {
    if (m_startPhase) {
        return int32_t(std::min(double(m_usableSize) * m_window, kCreditLimit));
    }
    return steadyAllowance(elapsed, isBurstContinuation);
}

void CongestionController::noteSentBytes(uint64_t, uint32_t bytes) {
    m_bytesSent += bytes;
    if (!m_startPhase) {
        m_credit = std::max(m_credit - double(bytes), -kCreditLimit);
    }
}

bool CongestionController::acknowledgementsDue(uint64_t time, uint64_t elapsed) const {
    if (!m_roundTripSet || m_firstAcknowledgementTime == 0) {
        return true;
    }
    if (time >= m_firstAcknowledgementTime + kAcknowledgementDelayLimit) {
        return true;
    }
    const double timeout = m_roundTrip + kAcknowledgementVariances * m_roundTripVariance;
    return double(m_firstAcknowledgementTime) + timeout - m_roundTrip > double(time + elapsed);
}

bool CongestionController::noteArrival(uint32_t number, bool isBurstContinuation, uint64_t time,
                                       uint32_t bytes, uint32_t* skipped) {
    *skipped = 0;
    if (number == m_expectedDatagramNumber) {
        m_expectedDatagramNumber = numberAdd(number, 1);
    } else if (numberIsNewer(number, m_expectedDatagramNumber)) {
        const uint32_t gap = numberDistance(m_expectedDatagramNumber, number);
        if (gap > kGapIgnored) {
            return false;
        }
        *skipped = std::min(gap, kGapCap);
        m_expectedDatagramNumber = numberAdd(number, 1);
    }
    if (time > m_lastArrivalTime) {
        if (isBurstContinuation && m_lastArrivalTime != 0) {
            const double interval = double(time - m_lastArrivalTime);
            m_runBytes += bytes;
            m_arrivalRates[m_arrivalWrite] = double(bytes) / interval;
            m_arrivalIntervals[m_arrivalWrite] = interval;
            m_arrivalWrite = (m_arrivalWrite + 1) % kArrivalSamples;
            m_arrivalCount = std::min(m_arrivalCount + 1, kArrivalSamples);
        } else {
            m_runBytes = 0;
            m_runStart = time;
        }
        m_lastArrivalTime = time;
    }
    return true;
}

bool CongestionController::arrivalRateForAcknowledgement(uint64_t, float* rate) {
    if (m_arrivalCount < kArrivalSamples) {
        return false;
    }
    double sorted[kArrivalSamples];
    std::copy(m_arrivalRates, m_arrivalRates + kArrivalSamples, sorted);
    std::sort(sorted, sorted + kArrivalSamples);
    const double median = sorted[kArrivalSamples / 2];
    double sum = 0;
    int count = 0;
    for (double sample : sorted) {
        if (sample >= median / kMedianBand && sample <= median * kMedianBand) {
            sum += sample;
            ++count;
        }
    }
    *rate = count > 0 ? float(sum / count) : 0.0f;
    return *rate != 0.0f;
}

void CongestionController::noteAcknowledgement(uint64_t time, uint64_t roundTrip, bool isBurstContinuation,
                                               float reportedRate, bool hasReport, uint64_t ackedUserBytes,
                                               uint32_t datagramNumber) {
    // A report from the other side is a measurement only when it is a positive, finite, bounded rate.
    if (hasReport && std::isfinite(reportedRate) && reportedRate > 0 &&
        reportedRate <= kLargestReportedRate) {
        m_receiverRate = reportedRate;
    }
    if (m_firstAcknowledgementTime == 0) {
        m_firstAcknowledgementTime = time;
    }
    const double sample = double(std::min(roundTrip, kLongestRoundTripSample));
    if (!m_roundTripSet) {
        m_roundTripSet = true;
        m_roundTrip = sample;
        m_roundTripVariance = sample / 2;
    } else {
        m_roundTripVariance = 0.75 * m_roundTripVariance + 0.25 * std::fabs(m_roundTrip - sample);
        m_roundTrip = 0.875 * m_roundTrip + 0.125 * sample;
    }
    if (m_startPhase) {
        m_lastRoundTripSample = roundTrip;
        m_window = std::max(double(ackedUserBytes) / double(m_usableSize), kInitialWindow);
        if (m_window >= m_windowThreshold) {
            m_window = m_windowThreshold;
            if (m_receiverRate > 0) {
                beginSteadyPhase();
            }
        }
    } else {
        updateTrend(roundTrip, isBurstContinuation, datagramNumber);
    }
    m_lastAcknowledgementTime = time;
}

void CongestionController::updateTrend(uint64_t roundTrip, bool isBurstContinuation,
                                       uint32_t datagramNumber) {
    if (!isBurstContinuation) {
        // A pause in sending starts a new evaluation interval.
        m_trendCount = 0;
        m_trendWrite = 0;
        m_loweredThisInterval = false;
        m_trendEvaluationPoint = m_nextDatagramNumber;
        return;
    }
    m_trend[m_trendWrite] = roundTrip;
    m_trendWrite = (m_trendWrite + 1) % kTrendSamples;
    m_trendCount = std::min(m_trendCount + 1, kTrendSamples);
    const uint32_t ahead = numberDistance(m_trendEvaluationPoint, datagramNumber);
    if (!numberIsNewer(datagramNumber, m_trendEvaluationPoint) || ahead <= 32 ||
        m_trendCount < kTrendSamples) {
        return;
    }
    double sum = 0;
    for (uint64_t value : m_trend) {
        sum += double(value);
    }
    const double newest = double(m_trend[(m_trendWrite + kTrendSamples - 1) % kTrendSamples]);
    const double oldest = double(m_trend[m_trendWrite]);
    const double difference = newest - oldest;
    const double level = sum / kTrendScale;
    if (!m_loweredThisInterval && difference >= level * kTrendLowerFactor) {
        if (difference > level * kTrendUpperFactor) {
            slowDown();
        } else {
            m_lastRoundTripSample = roundTrip;
            speedUp();
        }
    }
    m_trendCount = 0;
    m_trendWrite = 0;
    m_loweredThisInterval = false;
    m_trendEvaluationPoint = m_nextDatagramNumber;
}

void CongestionController::beginSteadyPhase() {
    m_startPhase = false;
    m_interval = std::clamp(1.0 / m_receiverRate, kIntervalFloor, kIntervalCeiling);
    m_credit = 0;
    m_trendCount = 0;
    m_trendWrite = 0;
    m_trendEvaluationPoint = m_nextDatagramNumber;
}

void CongestionController::slowDown() {
    m_interval = std::clamp(congestionStep(m_interval, kSlowDownA), kIntervalFloor, kIntervalCeiling);
}

void CongestionController::speedUp() {
    m_interval = std::clamp(congestionStep(m_interval, kSpeedUpA), kIntervalFloor, kIntervalCeiling);
}

void CongestionController::noteNegative(uint64_t) {
    if (m_startPhase) {
        if (m_receiverRate > 0) {
            beginSteadyPhase();
        }
        return;
    }
    if (!m_loweredThisInterval) {
        slowDown();
        m_loweredThisInterval = true;
    }
}

void CongestionController::noteResend(uint64_t time) {
    noteNegative(time);
}

uint64_t CongestionController::retransmissionTimeout() const {
    if (!m_roundTripSet) {
        return kUnmeasuredRetransmissionTimeout;
    }
    return std::clamp<uint64_t>(2 * m_lastRoundTripSample, kShortestRetransmissionTimeout,
                                kUnmeasuredRetransmissionTimeout);
}

uint64_t CongestionController::byteRateLimit() const {
    return m_startPhase ? 0 : uint64_t(1000000.0 / m_interval);
}

double CongestionController::allowedBytesPerRoundTrip() const {
    if (m_startPhase) {
        return m_window * m_usableSize;
    }
    return 1000000.0 / m_interval;
}

} // namespace vireo
