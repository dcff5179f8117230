/*
 * Picks which of the eight speaker gains links each input channel to each output row, and writes
 * the result as a dense row-major matrix. buildSpeakerGainMatrix derives the folded gains, then
 * takes the row count from the layout and a selector from the input count and order. One- and
 * two-row layouts are spelled out in code; larger ones use a general rule (selectors 1 and 2) or
 * the constant tables (4, 6 and 8). A combination with no rule leaves the matrix untouched yet
 * returns kAudioResultOk, so callers must look at columnsOut.
 */
#include "audio-engine/SpeakerGainMatrix.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// One entry of a table row. Cells are assigned, not summed, so a row may name each column only
// once.
struct MatrixCell {
    int8_t column;
    int8_t gain; // index into the gain table below
};

// Gain table indexes: a..h, then k x (c, d, e, f, g, h), q x d, s x g, s x h, a + c, b + c.
enum : int8_t { A, B, C, D, E, F, G, H, KC, KD, KE, KF, KG, KH, QD, SG, SH, AC, BC, kGainCount };

// Reduces the input count and order to the case to fill. The alike test comes before the count
// test, so 12 alike inputs give 1 while 12 standard ones give 2. Other counts pass through, which
// makes 1 input the alike case and 2 the pair case; 3, 5 and 7 pass through too but match no case.
int32_t matrixSelector(int32_t layout, int32_t inputs, int32_t order) {
    if (layout == 1)
        return inputs;
    if (order == kInputOrderAlike)
        return 1;
    if (order == kInputOrderPairs || inputs >= 9)
        return 2;
    return inputs;
}

// Rows of the layouts 3..8 for selectors 4, 6 (two orders) and 8; up to four cells per row.
struct MatrixRowCells {
    MatrixCell cells[4];
    int8_t count;
};

using LayoutTable = MatrixRowCells[4][8]; // [selector variant][row]

// Four rows leave no speaker for center, low-frequency or sides, so the six- and eight-input
// variants fold those channels in. With eight inputs, row 0 is a, 0.5c, 0.5d and 0.5g in columns
// 0, 2, 3 and 6.
const LayoutTable kLayout3 = {
    {{{{0, A}}, 1}, {{{1, B}}, 1}, {{{2, KE}}, 1}, {{{3, KF}}, 1}},
    {{{{0, A}, {2, KC}, {3, QD}}, 3},
     {{{1, B}, {2, KC}, {3, QD}}, 3},
     {{{3, QD}, {4, E}}, 2},
     {{{3, QD}, {5, F}}, 2}},
    {{{{0, A}, {1, KC}, {5, QD}}, 3},
     {{{1, KC}, {2, B}, {5, QD}}, 3},
     {{{3, E}, {5, QD}}, 2},
     {{{4, F}, {5, QD}}, 2}},
    {{{{0, A}, {2, KC}, {3, QD}, {6, KG}}, 4},
     {{{1, B}, {2, KC}, {3, QD}, {7, KH}}, 4},
     {{{3, QD}, {4, E}, {6, KG}}, 3},
     {{{3, QD}, {5, F}, {7, KH}}, 3}},
};
// Row 2 is the center, made from both fronts at 0.5c each when there are four inputs. No variant
// reads the low-frequency input (column 3, or 5 in the alternate order).
const LayoutTable kLayout4 = {
    {{{{0, A}}, 1}, {{{1, B}}, 1}, {{{0, KC}, {1, KC}}, 2}, {{{2, E}}, 1}, {{{3, F}}, 1}},
    {{{{0, A}}, 1}, {{{1, B}}, 1}, {{{2, C}}, 1}, {{{4, E}}, 1}, {{{5, F}}, 1}},
    {{{{0, A}}, 1}, {{{2, B}}, 1}, {{{1, C}}, 1}, {{{3, E}}, 1}, {{{4, F}}, 1}},
    {{{{0, A}, {6, KG}}, 2},
     {{{1, B}, {7, KH}}, 2},
     {{{2, C}}, 1},
     {{{4, E}, {6, KG}}, 2},
     {{{5, F}, {7, KH}}, 2}},
};
const LayoutTable kLayout5 = {
    {{{{0, A}}, 1},
     {{{1, B}}, 1},
     {{{0, KC}, {1, KC}}, 2},
     {{{0, KD}, {1, KD}}, 2},
     {{{2, E}}, 1},
     {{{3, F}}, 1}},
    {{{{0, A}}, 1}, {{{1, B}}, 1}, {{{2, C}}, 1}, {{{3, D}}, 1}, {{{4, E}}, 1}, {{{5, F}}, 1}},
    {{{{0, A}}, 1}, {{{2, B}}, 1}, {{{1, C}}, 1}, {{{5, D}}, 1}, {{{3, E}}, 1}, {{{4, F}}, 1}},
    {{{{0, A}, {6, KG}}, 2},
     {{{1, B}, {7, KH}}, 2},
     {{{2, C}}, 1},
     {{{3, D}}, 1},
     {{{4, E}, {6, KG}}, 2},
     {{{5, F}, {7, KH}}, 2}},
};
// The side rows (6 and 7) borrow from other inputs at half gain until the eight-input variant,
// which is a plain diagonal. With six inputs, row 6 takes 0.5g from both front left and back left.
const LayoutTable kLayout6 = {
    {{{{0, A}}, 1},
     {{{1, B}}, 1},
     {{{0, KC}, {1, KC}}, 2},
     {{{0, KD}, {1, KD}}, 2},
     {{{2, KE}}, 1},
     {{{3, KF}}, 1},
     {{{2, KG}}, 1},
     {{{3, KH}}, 1}},
    {{{{0, A}}, 1},
     {{{1, B}}, 1},
     {{{2, C}}, 1},
     {{{3, D}}, 1},
     {{{4, E}}, 1},
     {{{5, F}}, 1},
     {{{0, KG}, {4, KG}}, 2},
     {{{1, KH}, {5, KH}}, 2}},
    {{{{0, A}}, 1},
     {{{2, B}}, 1},
     {{{1, C}}, 1},
     {{{5, D}}, 1},
     {{{3, E}}, 1},
     {{{4, F}}, 1},
     {{{0, KG}, {3, KG}}, 2},
     {{{2, KH}, {4, KH}}, 2}},
    {{{{0, A}}, 1},
     {{{1, B}}, 1},
     {{{2, C}}, 1},
     {{{3, D}}, 1},
     {{{4, E}}, 1},
     {{{5, F}}, 1},
     {{{6, G}}, 1},
     {{{7, H}}, 1}},
};

} // namespace

// The builder picks its tables by this number, so layouts with equal rows (5 and 7, 6 and 8, 2 and
// 1000) get equal matrices.
int32_t speakerLayoutRows(int32_t layout) {
    switch (layout) {
    case 1:
        return 1;
    case 2:
    case 1000:
        return 2;
    case 3:
        return 4;
    case 4:
        return 5;
    case 5:
    case 7:
        return 6;
    case 6:
    case 8:
        return 8;
    default:
        return 0;
    }
}

AudioEngineResult buildSpeakerGainMatrix(float a, float b, float c, float d, float e, float f, float g,
                                         float h, int32_t layout, int32_t n, int32_t order, float* matrix,
                                         int32_t* columnsOut) {
    *columnsOut = 0;
    const float k = kFoldGain, q = kSecondFoldGain, s = kSideFoldGain;
    float gains[kGainCount] = {a,     b,     c,     d,     e,     f,     g,     h,     k * c, k * d,
                               k * e, k * f, k * g, k * h, q * d, s * g, s * h, a + c, b + c};
    // L and R fold one side into a single gain by power, adding squares: a = c = e = 1 gives
    // sqrt(1 + 0.5 + 0.5), about 1.41. The gains d, g and h take no part.
    const float L = std::sqrt(a * a + k * c * c + q * e * e);
    const float R = std::sqrt(b * b + k * c * c + q * f * f);
    const int32_t rows = speakerLayoutRows(layout);
    const int32_t selector = matrixSelector(layout, n, order);
    if (rows == 0 || n <= 0)
        return kAudioResultOk;
    // Clears rows x columns values first, so a fill sets only the cells it needs; columnsOut then
    // tells the caller that the matrix holds something.
    auto write = [&](int32_t columns, auto fill) {
        std::memset(matrix, 0, sizeof(float) * size_t(rows) * size_t(columns));
        fill(columns);
        *columnsOut = columns;
        return kAudioResultOk;
    };
    auto at = [&](int32_t row, int32_t column, int32_t columns) -> float& {
        return matrix[row * columns + column];
    };
    if (layout == 1) {
        switch (n) {
        case 1:
            return write(1, [&](int32_t w) { at(0, 0, w) = L; });
        case 2:
            return write(2, [&](int32_t w) { at(0, 0, w) = L, at(0, 1, w) = R; });
        case 4:
            return write(4, [&](int32_t w) { at(0, 0, w) = a, at(0, 2, w) = k * e; });
        case 6:
        case 8:
            // Column i takes gain i, which relies on A to H being 0 to 7 in the enum.
            return write(n, [&](int32_t w) {
                for (int32_t i = 0; i < w; ++i)
                    at(0, i, w) = gains[i];
            });
        default:
            return kAudioResultOk;
        }
    }
    if (rows == 2) {
        switch (selector) {
        case 1:
            return write(n, [&](int32_t w) {
                for (int32_t i = 0; i < w; ++i)
                    at(0, i, w) = L, at(1, i, w) = R;
            });
        case 2:
            return write(n, [&](int32_t w) {
                for (int32_t i = 0; i < w; ++i)
                    (i % 2 == 0 ? at(0, i, w) : at(1, i, w)) = i % 2 == 0 ? L : R;
            });
        case 4:
            return write(4, [&](int32_t w) {
                at(0, 0, w) = a, at(0, 2, w) = k * e, at(1, 1, w) = b, at(1, 3, w) = k * f;
            });
        case 6:
            if (order == kInputOrderSixAlternate)
                return write(6, [&](int32_t w) {
                    at(0, 0, w) = a, at(0, 1, w) = k * c, at(0, 3, w) = k * e, at(0, 5, w) = k * d;
                    at(1, 1, w) = k * c, at(1, 2, w) = b, at(1, 4, w) = k * f, at(1, 5, w) = k * d;
                });
            return write(6, [&](int32_t w) {
                at(0, 0, w) = a, at(0, 2, w) = k * c, at(0, 3, w) = k * d, at(0, 4, w) = k * e;
                at(1, 1, w) = b, at(1, 2, w) = k * c, at(1, 3, w) = k * d, at(1, 5, w) = k * f;
            });
        case 8:
            return write(8, [&](int32_t w) {
                at(0, 0, w) = a, at(0, 2, w) = k * c, at(0, 3, w) = k * d, at(0, 4, w) = k * e,
                         at(0, 6, w) = s * g;
                at(1, 1, w) = b, at(1, 2, w) = k * c, at(1, 3, w) = k * d, at(1, 5, w) = k * f,
                         at(1, 7, w) = s * h;
            });
        default:
            return kAudioResultOk;
        }
    }
    // Layouts 3 to 8: the rows' speakers, in row order, as gain indexes.
    static const int8_t kRowSpeakers3[] = {A, B, E, F};
    static const int8_t kRowSpeakers4[] = {A, B, C, E, F};
    static const int8_t kRowSpeakers5[] = {A, B, C, D, E, F};
    static const int8_t kRowSpeakers6[] = {A, B, C, D, E, F, G, H};
    const int8_t* speakers = rows == 4   ? kRowSpeakers3
                             : rows == 5 ? kRowSpeakers4
                             : rows == 6 ? kRowSpeakers5
                                         : kRowSpeakers6;
    if (selector == 1) {
        return write(n, [&](int32_t w) {
            for (int32_t r = 0; r < rows; ++r) {
                float value = gains[speakers[r]];
                // With no center speaker among four rows, the fronts take c at full gain on top of
                // their own: a = 0.5 and c = 0.25 give 0.75.
                if (rows == 4 && r < 2)
                    value = gains[r == 0 ? AC : BC];
                for (int32_t i = 0; i < w; ++i)
                    at(r, i, w) = value;
            }
        });
    }
    if (selector == 2) {
        return write(n, [&](int32_t w) {
            for (int32_t r = 0; r < rows; ++r) {
                int8_t speaker = speakers[r];
                bool middle = speaker == C || speaker == D;
                bool left = speaker == A || speaker == E || speaker == G;
                // A middle speaker hears both sides, so each input gets half its gain: two equal
                // signals, left and right, add back up to the full gain.
                float value = middle ? k * gains[speaker] : gains[speaker];
                for (int32_t i = 0; i < w; ++i)
                    if (middle || (left ? i % 2 == 0 : i % 2 == 1))
                        at(r, i, w) = value;
            }
        });
    }
    int32_t variant = selector == 4   ? 0
                      : selector == 6 ? (order == kInputOrderSixAlternate ? 2 : 1)
                      : selector == 8 ? 3
                                      : -1;
    if (variant < 0)
        return kAudioResultOk;
    const LayoutTable& table = rows == 4 ? kLayout3 : rows == 5 ? kLayout4 : rows == 6 ? kLayout5 : kLayout6;
    return write(selector, [&](int32_t w) {
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t i = 0; i < table[variant][r].count; ++i) {
                const MatrixCell& cell = table[variant][r].cells[i];
                at(r, cell.column, w) = gains[cell.gain];
            }
    });
}

} // namespace vireo
