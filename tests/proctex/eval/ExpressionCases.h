#pragma once
// clang-format off
// Written by expression_cases.py beside this file; do not edit. Programs of the expression
// bytecode with the depth (-1: a bad program), stack, seed and value area a plain binary32
// model of the instruction set gives.

#include <cstdint>

namespace vireo::test {

inline constexpr uint32_t kExpressionCaseGlobals = 80;
inline constexpr uint32_t kExpressionSamplerLog2Width = 5;
inline constexpr uint32_t kExpressionSamplerHeight = 16;

struct ExpressionCase {
    const char* name;
    const uint32_t* words;
    uint32_t wordCount;
    uint32_t seed;
    const uint32_t* globals; // (slot, value) pairs set before the run, the rest 0
    uint32_t globalCount;
    int32_t depth;
    const uint32_t* stack;   // depth words after the run
    uint32_t seedAfter;
    bool seedKnown; // false when the seed took bits of a NaN, whose payload is the processor's
    const uint32_t* globalsAfter; // (slot, value) pairs of the slots the run changed
    uint32_t globalsAfterCount;
};

inline constexpr uint32_t kCase0Words[] = {0x00000001, 0x00000000, 0x00000001, 0x00000000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase0Globals[] = {0, 0};
inline constexpr uint32_t kCase0Stack[] = {0x00000000};
inline constexpr uint32_t kCase0GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1Words[] = {0x00000001, 0x00000000, 0x00000001, 0x3fc00000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase1Globals[] = {0, 0};
inline constexpr uint32_t kCase1Stack[] = {0x3fc00000};
inline constexpr uint32_t kCase1GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase2Words[] = {0x00000001, 0x00000000, 0x00000001, 0x7fc00000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase2Globals[] = {0, 0};
inline constexpr uint32_t kCase2Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase2GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase3Words[] = {0x00000001, 0x00000000, 0x00000001, 0xcb7fffff, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase3Globals[] = {0, 0};
inline constexpr uint32_t kCase3Stack[] = {0xcb7fffff};
inline constexpr uint32_t kCase3GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase4Words[] = {0x00000001, 0x80000000, 0x00000001, 0xbf800000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase4Globals[] = {0, 0};
inline constexpr uint32_t kCase4Stack[] = {0xbf800000};
inline constexpr uint32_t kCase4GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase5Words[] = {0x00000001, 0x80000000, 0x00000001, 0xff800000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase5Globals[] = {0, 0};
inline constexpr uint32_t kCase5Stack[] = {0xff800000};
inline constexpr uint32_t kCase5GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase6Words[] = {0x00000001, 0x80000000, 0x00000001, 0x4b000001, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase6Globals[] = {0, 0};
inline constexpr uint32_t kCase6Stack[] = {0x4b000001};
inline constexpr uint32_t kCase6GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase7Words[] = {0x00000001, 0x80000000, 0x00000001, 0xc2c80000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase7Globals[] = {0, 0};
inline constexpr uint32_t kCase7Stack[] = {0xc2c80000};
inline constexpr uint32_t kCase7GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase8Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x3f800000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase8Globals[] = {0, 0};
inline constexpr uint32_t kCase8Stack[] = {0x40000000};
inline constexpr uint32_t kCase8GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase9Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x7f800000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase9Globals[] = {0, 0};
inline constexpr uint32_t kCase9Stack[] = {0x7f800000};
inline constexpr uint32_t kCase9GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase10Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x7f7fffff, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase10Globals[] = {0, 0};
inline constexpr uint32_t kCase10Stack[] = {0x7f7fffff};
inline constexpr uint32_t kCase10GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase11Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x42f6e979, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase11Globals[] = {0, 0};
inline constexpr uint32_t kCase11Stack[] = {0x42f8e979};
inline constexpr uint32_t kCase11GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase12Words[] = {0x00000001, 0xbf800000, 0x00000001, 0x80000000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase12Globals[] = {0, 0};
inline constexpr uint32_t kCase12Stack[] = {0xbf800000};
inline constexpr uint32_t kCase12GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase13Words[] = {0x00000001, 0xbf800000, 0x00000001, 0xc0200000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase13Globals[] = {0, 0};
inline constexpr uint32_t kCase13Stack[] = {0xc0600000};
inline constexpr uint32_t kCase13GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase14Words[] = {0x00000001, 0xbf800000, 0x00000001, 0x00000001, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase14Globals[] = {0, 0};
inline constexpr uint32_t kCase14Stack[] = {0xbf800000};
inline constexpr uint32_t kCase14GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase15Words[] = {0x00000001, 0xbf800000, 0x00000001, 0x3e99999a, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase15Globals[] = {0, 0};
inline constexpr uint32_t kCase15Stack[] = {0xbf333333};
inline constexpr uint32_t kCase15GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase16Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0x00000000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase16Globals[] = {0, 0};
inline constexpr uint32_t kCase16Stack[] = {0x3fc00000};
inline constexpr uint32_t kCase16GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase17Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0x3fc00000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase17Globals[] = {0, 0};
inline constexpr uint32_t kCase17Stack[] = {0x40400000};
inline constexpr uint32_t kCase17GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase18Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0x7fc00000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase18Globals[] = {0, 0};
inline constexpr uint32_t kCase18Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase18GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase19Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0xcb7fffff, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase19Globals[] = {0, 0};
inline constexpr uint32_t kCase19Stack[] = {0xcb7ffffe};
inline constexpr uint32_t kCase19GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase20Words[] = {0x00000001, 0xc0200000, 0x00000001, 0xbf800000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase20Globals[] = {0, 0};
inline constexpr uint32_t kCase20Stack[] = {0xc0600000};
inline constexpr uint32_t kCase20GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase21Words[] = {0x00000001, 0xc0200000, 0x00000001, 0xff800000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase21Globals[] = {0, 0};
inline constexpr uint32_t kCase21Stack[] = {0xff800000};
inline constexpr uint32_t kCase21GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase22Words[] = {0x00000001, 0xc0200000, 0x00000001, 0x4b000001, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase22Globals[] = {0, 0};
inline constexpr uint32_t kCase22Stack[] = {0x4afffffd};
inline constexpr uint32_t kCase22GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase23Words[] = {0x00000001, 0xc0200000, 0x00000001, 0xc2c80000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase23Globals[] = {0, 0};
inline constexpr uint32_t kCase23Stack[] = {0xc2cd0000};
inline constexpr uint32_t kCase23GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase24Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x3f800000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase24Globals[] = {0, 0};
inline constexpr uint32_t kCase24Stack[] = {0x7f800000};
inline constexpr uint32_t kCase24GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase25Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x7f800000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase25Globals[] = {0, 0};
inline constexpr uint32_t kCase25Stack[] = {0x7f800000};
inline constexpr uint32_t kCase25GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase26Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x7f7fffff, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase26Globals[] = {0, 0};
inline constexpr uint32_t kCase26Stack[] = {0x7f800000};
inline constexpr uint32_t kCase26GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase27Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x42f6e979, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase27Globals[] = {0, 0};
inline constexpr uint32_t kCase27Stack[] = {0x7f800000};
inline constexpr uint32_t kCase27GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase28Words[] = {0x00000001, 0xff800000, 0x00000001, 0x80000000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase28Globals[] = {0, 0};
inline constexpr uint32_t kCase28Stack[] = {0xff800000};
inline constexpr uint32_t kCase28GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase29Words[] = {0x00000001, 0xff800000, 0x00000001, 0xc0200000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase29Globals[] = {0, 0};
inline constexpr uint32_t kCase29Stack[] = {0xff800000};
inline constexpr uint32_t kCase29GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase30Words[] = {0x00000001, 0xff800000, 0x00000001, 0x00000001, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase30Globals[] = {0, 0};
inline constexpr uint32_t kCase30Stack[] = {0xff800000};
inline constexpr uint32_t kCase30GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase31Words[] = {0x00000001, 0xff800000, 0x00000001, 0x3e99999a, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase31Globals[] = {0, 0};
inline constexpr uint32_t kCase31Stack[] = {0xff800000};
inline constexpr uint32_t kCase31GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase32Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0x00000000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase32Globals[] = {0, 0};
inline constexpr uint32_t kCase32Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase32GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase33Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0x3fc00000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase33Globals[] = {0, 0};
inline constexpr uint32_t kCase33Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase33GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase34Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0x7fc00000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase34Globals[] = {0, 0};
inline constexpr uint32_t kCase34Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase34GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase35Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0xcb7fffff, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase35Globals[] = {0, 0};
inline constexpr uint32_t kCase35Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase35GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase36Words[] = {0x00000001, 0x00000001, 0x00000001, 0xbf800000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase36Globals[] = {0, 0};
inline constexpr uint32_t kCase36Stack[] = {0xbf800000};
inline constexpr uint32_t kCase36GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase37Words[] = {0x00000001, 0x00000001, 0x00000001, 0xff800000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase37Globals[] = {0, 0};
inline constexpr uint32_t kCase37Stack[] = {0xff800000};
inline constexpr uint32_t kCase37GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase38Words[] = {0x00000001, 0x00000001, 0x00000001, 0x4b000001, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase38Globals[] = {0, 0};
inline constexpr uint32_t kCase38Stack[] = {0x4b000001};
inline constexpr uint32_t kCase38GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase39Words[] = {0x00000001, 0x00000001, 0x00000001, 0xc2c80000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase39Globals[] = {0, 0};
inline constexpr uint32_t kCase39Stack[] = {0xc2c80000};
inline constexpr uint32_t kCase39GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase40Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x3f800000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase40Globals[] = {0, 0};
inline constexpr uint32_t kCase40Stack[] = {0x7f7fffff};
inline constexpr uint32_t kCase40GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase41Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x7f800000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase41Globals[] = {0, 0};
inline constexpr uint32_t kCase41Stack[] = {0x7f800000};
inline constexpr uint32_t kCase41GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase42Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x7f7fffff, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase42Globals[] = {0, 0};
inline constexpr uint32_t kCase42Stack[] = {0x7f800000};
inline constexpr uint32_t kCase42GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase43Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x42f6e979, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase43Globals[] = {0, 0};
inline constexpr uint32_t kCase43Stack[] = {0x7f7fffff};
inline constexpr uint32_t kCase43GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase44Words[] = {0x00000001, 0x4b000001, 0x00000001, 0x80000000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase44Globals[] = {0, 0};
inline constexpr uint32_t kCase44Stack[] = {0x4b000001};
inline constexpr uint32_t kCase44GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase45Words[] = {0x00000001, 0x4b000001, 0x00000001, 0xc0200000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase45Globals[] = {0, 0};
inline constexpr uint32_t kCase45Stack[] = {0x4afffffd};
inline constexpr uint32_t kCase45GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase46Words[] = {0x00000001, 0x4b000001, 0x00000001, 0x00000001, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase46Globals[] = {0, 0};
inline constexpr uint32_t kCase46Stack[] = {0x4b000001};
inline constexpr uint32_t kCase46GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase47Words[] = {0x00000001, 0x4b000001, 0x00000001, 0x3e99999a, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase47Globals[] = {0, 0};
inline constexpr uint32_t kCase47Stack[] = {0x4b000001};
inline constexpr uint32_t kCase47GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase48Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0x00000000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase48Globals[] = {0, 0};
inline constexpr uint32_t kCase48Stack[] = {0xcb7fffff};
inline constexpr uint32_t kCase48GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase49Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0x3fc00000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase49Globals[] = {0, 0};
inline constexpr uint32_t kCase49Stack[] = {0xcb7ffffe};
inline constexpr uint32_t kCase49GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase50Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0x7fc00000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase50Globals[] = {0, 0};
inline constexpr uint32_t kCase50Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase50GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase51Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0xcb7fffff, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase51Globals[] = {0, 0};
inline constexpr uint32_t kCase51Stack[] = {0xcbffffff};
inline constexpr uint32_t kCase51GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase52Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0xbf800000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase52Globals[] = {0, 0};
inline constexpr uint32_t kCase52Stack[] = {0xbf333333};
inline constexpr uint32_t kCase52GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase53Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0xff800000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase53Globals[] = {0, 0};
inline constexpr uint32_t kCase53Stack[] = {0xff800000};
inline constexpr uint32_t kCase53GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase54Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0x4b000001, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase54Globals[] = {0, 0};
inline constexpr uint32_t kCase54Stack[] = {0x4b000001};
inline constexpr uint32_t kCase54GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase55Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0xc2c80000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase55Globals[] = {0, 0};
inline constexpr uint32_t kCase55Stack[] = {0xc2c76666};
inline constexpr uint32_t kCase55GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase56Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x3f800000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase56Globals[] = {0, 0};
inline constexpr uint32_t kCase56Stack[] = {0x42f8e979};
inline constexpr uint32_t kCase56GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase57Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x7f800000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase57Globals[] = {0, 0};
inline constexpr uint32_t kCase57Stack[] = {0x7f800000};
inline constexpr uint32_t kCase57GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase58Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x7f7fffff, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase58Globals[] = {0, 0};
inline constexpr uint32_t kCase58Stack[] = {0x7f7fffff};
inline constexpr uint32_t kCase58GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase59Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x42f6e979, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase59Globals[] = {0, 0};
inline constexpr uint32_t kCase59Stack[] = {0x4376e979};
inline constexpr uint32_t kCase59GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase60Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0x80000000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase60Globals[] = {0, 0};
inline constexpr uint32_t kCase60Stack[] = {0xc2c80000};
inline constexpr uint32_t kCase60GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase61Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0xc0200000, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase61Globals[] = {0, 0};
inline constexpr uint32_t kCase61Stack[] = {0xc2cd0000};
inline constexpr uint32_t kCase61GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase62Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0x00000001, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase62Globals[] = {0, 0};
inline constexpr uint32_t kCase62Stack[] = {0xc2c80000};
inline constexpr uint32_t kCase62GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase63Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0x3e99999a, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase63Globals[] = {0, 0};
inline constexpr uint32_t kCase63Stack[] = {0xc2c76666};
inline constexpr uint32_t kCase63GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase64Words[] = {0x00000001, 0x00000000, 0x00000001, 0x00000000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase64Globals[] = {0, 0};
inline constexpr uint32_t kCase64Stack[] = {0x00000000};
inline constexpr uint32_t kCase64GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase65Words[] = {0x00000001, 0x00000000, 0x00000001, 0x3fc00000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase65Globals[] = {0, 0};
inline constexpr uint32_t kCase65Stack[] = {0xbfc00000};
inline constexpr uint32_t kCase65GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase66Words[] = {0x00000001, 0x00000000, 0x00000001, 0x7fc00000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase66Globals[] = {0, 0};
inline constexpr uint32_t kCase66Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase66GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase67Words[] = {0x00000001, 0x00000000, 0x00000001, 0xcb7fffff, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase67Globals[] = {0, 0};
inline constexpr uint32_t kCase67Stack[] = {0x4b7fffff};
inline constexpr uint32_t kCase67GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase68Words[] = {0x00000001, 0x80000000, 0x00000001, 0xbf800000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase68Globals[] = {0, 0};
inline constexpr uint32_t kCase68Stack[] = {0x3f800000};
inline constexpr uint32_t kCase68GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase69Words[] = {0x00000001, 0x80000000, 0x00000001, 0xff800000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase69Globals[] = {0, 0};
inline constexpr uint32_t kCase69Stack[] = {0x7f800000};
inline constexpr uint32_t kCase69GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase70Words[] = {0x00000001, 0x80000000, 0x00000001, 0x4b000001, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase70Globals[] = {0, 0};
inline constexpr uint32_t kCase70Stack[] = {0xcb000001};
inline constexpr uint32_t kCase70GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase71Words[] = {0x00000001, 0x80000000, 0x00000001, 0xc2c80000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase71Globals[] = {0, 0};
inline constexpr uint32_t kCase71Stack[] = {0x42c80000};
inline constexpr uint32_t kCase71GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase72Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x3f800000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase72Globals[] = {0, 0};
inline constexpr uint32_t kCase72Stack[] = {0x00000000};
inline constexpr uint32_t kCase72GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase73Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x7f800000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase73Globals[] = {0, 0};
inline constexpr uint32_t kCase73Stack[] = {0xff800000};
inline constexpr uint32_t kCase73GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase74Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x7f7fffff, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase74Globals[] = {0, 0};
inline constexpr uint32_t kCase74Stack[] = {0xff7fffff};
inline constexpr uint32_t kCase74GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase75Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x42f6e979, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase75Globals[] = {0, 0};
inline constexpr uint32_t kCase75Stack[] = {0xc2f4e979};
inline constexpr uint32_t kCase75GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase76Words[] = {0x00000001, 0xbf800000, 0x00000001, 0x80000000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase76Globals[] = {0, 0};
inline constexpr uint32_t kCase76Stack[] = {0xbf800000};
inline constexpr uint32_t kCase76GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase77Words[] = {0x00000001, 0xbf800000, 0x00000001, 0xc0200000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase77Globals[] = {0, 0};
inline constexpr uint32_t kCase77Stack[] = {0x3fc00000};
inline constexpr uint32_t kCase77GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase78Words[] = {0x00000001, 0xbf800000, 0x00000001, 0x00000001, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase78Globals[] = {0, 0};
inline constexpr uint32_t kCase78Stack[] = {0xbf800000};
inline constexpr uint32_t kCase78GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase79Words[] = {0x00000001, 0xbf800000, 0x00000001, 0x3e99999a, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase79Globals[] = {0, 0};
inline constexpr uint32_t kCase79Stack[] = {0xbfa66666};
inline constexpr uint32_t kCase79GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase80Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0x00000000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase80Globals[] = {0, 0};
inline constexpr uint32_t kCase80Stack[] = {0x3fc00000};
inline constexpr uint32_t kCase80GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase81Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0x3fc00000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase81Globals[] = {0, 0};
inline constexpr uint32_t kCase81Stack[] = {0x00000000};
inline constexpr uint32_t kCase81GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase82Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0x7fc00000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase82Globals[] = {0, 0};
inline constexpr uint32_t kCase82Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase82GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase83Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0xcb7fffff, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase83Globals[] = {0, 0};
inline constexpr uint32_t kCase83Stack[] = {0x4b800000};
inline constexpr uint32_t kCase83GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase84Words[] = {0x00000001, 0xc0200000, 0x00000001, 0xbf800000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase84Globals[] = {0, 0};
inline constexpr uint32_t kCase84Stack[] = {0xbfc00000};
inline constexpr uint32_t kCase84GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase85Words[] = {0x00000001, 0xc0200000, 0x00000001, 0xff800000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase85Globals[] = {0, 0};
inline constexpr uint32_t kCase85Stack[] = {0x7f800000};
inline constexpr uint32_t kCase85GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase86Words[] = {0x00000001, 0xc0200000, 0x00000001, 0x4b000001, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase86Globals[] = {0, 0};
inline constexpr uint32_t kCase86Stack[] = {0xcb000004};
inline constexpr uint32_t kCase86GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase87Words[] = {0x00000001, 0xc0200000, 0x00000001, 0xc2c80000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase87Globals[] = {0, 0};
inline constexpr uint32_t kCase87Stack[] = {0x42c30000};
inline constexpr uint32_t kCase87GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase88Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x3f800000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase88Globals[] = {0, 0};
inline constexpr uint32_t kCase88Stack[] = {0x7f800000};
inline constexpr uint32_t kCase88GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase89Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x7f800000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase89Globals[] = {0, 0};
inline constexpr uint32_t kCase89Stack[] = {0xffc00000};
inline constexpr uint32_t kCase89GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase90Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x7f7fffff, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase90Globals[] = {0, 0};
inline constexpr uint32_t kCase90Stack[] = {0x7f800000};
inline constexpr uint32_t kCase90GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase91Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x42f6e979, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase91Globals[] = {0, 0};
inline constexpr uint32_t kCase91Stack[] = {0x7f800000};
inline constexpr uint32_t kCase91GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase92Words[] = {0x00000001, 0xff800000, 0x00000001, 0x80000000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase92Globals[] = {0, 0};
inline constexpr uint32_t kCase92Stack[] = {0xff800000};
inline constexpr uint32_t kCase92GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase93Words[] = {0x00000001, 0xff800000, 0x00000001, 0xc0200000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase93Globals[] = {0, 0};
inline constexpr uint32_t kCase93Stack[] = {0xff800000};
inline constexpr uint32_t kCase93GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase94Words[] = {0x00000001, 0xff800000, 0x00000001, 0x00000001, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase94Globals[] = {0, 0};
inline constexpr uint32_t kCase94Stack[] = {0xff800000};
inline constexpr uint32_t kCase94GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase95Words[] = {0x00000001, 0xff800000, 0x00000001, 0x3e99999a, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase95Globals[] = {0, 0};
inline constexpr uint32_t kCase95Stack[] = {0xff800000};
inline constexpr uint32_t kCase95GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase96Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0x00000000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase96Globals[] = {0, 0};
inline constexpr uint32_t kCase96Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase96GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase97Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0x3fc00000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase97Globals[] = {0, 0};
inline constexpr uint32_t kCase97Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase97GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase98Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0x7fc00000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase98Globals[] = {0, 0};
inline constexpr uint32_t kCase98Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase98GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase99Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0xcb7fffff, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase99Globals[] = {0, 0};
inline constexpr uint32_t kCase99Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase99GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase100Words[] = {0x00000001, 0x00000001, 0x00000001, 0xbf800000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase100Globals[] = {0, 0};
inline constexpr uint32_t kCase100Stack[] = {0x3f800000};
inline constexpr uint32_t kCase100GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase101Words[] = {0x00000001, 0x00000001, 0x00000001, 0xff800000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase101Globals[] = {0, 0};
inline constexpr uint32_t kCase101Stack[] = {0x7f800000};
inline constexpr uint32_t kCase101GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase102Words[] = {0x00000001, 0x00000001, 0x00000001, 0x4b000001, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase102Globals[] = {0, 0};
inline constexpr uint32_t kCase102Stack[] = {0xcb000001};
inline constexpr uint32_t kCase102GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase103Words[] = {0x00000001, 0x00000001, 0x00000001, 0xc2c80000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase103Globals[] = {0, 0};
inline constexpr uint32_t kCase103Stack[] = {0x42c80000};
inline constexpr uint32_t kCase103GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase104Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x3f800000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase104Globals[] = {0, 0};
inline constexpr uint32_t kCase104Stack[] = {0x7f7fffff};
inline constexpr uint32_t kCase104GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase105Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x7f800000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase105Globals[] = {0, 0};
inline constexpr uint32_t kCase105Stack[] = {0xff800000};
inline constexpr uint32_t kCase105GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase106Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x7f7fffff, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase106Globals[] = {0, 0};
inline constexpr uint32_t kCase106Stack[] = {0x00000000};
inline constexpr uint32_t kCase106GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase107Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x42f6e979, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase107Globals[] = {0, 0};
inline constexpr uint32_t kCase107Stack[] = {0x7f7fffff};
inline constexpr uint32_t kCase107GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase108Words[] = {0x00000001, 0x4b000001, 0x00000001, 0x80000000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase108Globals[] = {0, 0};
inline constexpr uint32_t kCase108Stack[] = {0x4b000001};
inline constexpr uint32_t kCase108GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase109Words[] = {0x00000001, 0x4b000001, 0x00000001, 0xc0200000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase109Globals[] = {0, 0};
inline constexpr uint32_t kCase109Stack[] = {0x4b000004};
inline constexpr uint32_t kCase109GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase110Words[] = {0x00000001, 0x4b000001, 0x00000001, 0x00000001, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase110Globals[] = {0, 0};
inline constexpr uint32_t kCase110Stack[] = {0x4b000001};
inline constexpr uint32_t kCase110GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase111Words[] = {0x00000001, 0x4b000001, 0x00000001, 0x3e99999a, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase111Globals[] = {0, 0};
inline constexpr uint32_t kCase111Stack[] = {0x4b000001};
inline constexpr uint32_t kCase111GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase112Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0x00000000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase112Globals[] = {0, 0};
inline constexpr uint32_t kCase112Stack[] = {0xcb7fffff};
inline constexpr uint32_t kCase112GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase113Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0x3fc00000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase113Globals[] = {0, 0};
inline constexpr uint32_t kCase113Stack[] = {0xcb800000};
inline constexpr uint32_t kCase113GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase114Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0x7fc00000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase114Globals[] = {0, 0};
inline constexpr uint32_t kCase114Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase114GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase115Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0xcb7fffff, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase115Globals[] = {0, 0};
inline constexpr uint32_t kCase115Stack[] = {0x00000000};
inline constexpr uint32_t kCase115GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase116Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0xbf800000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase116Globals[] = {0, 0};
inline constexpr uint32_t kCase116Stack[] = {0x3fa66666};
inline constexpr uint32_t kCase116GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase117Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0xff800000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase117Globals[] = {0, 0};
inline constexpr uint32_t kCase117Stack[] = {0x7f800000};
inline constexpr uint32_t kCase117GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase118Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0x4b000001, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase118Globals[] = {0, 0};
inline constexpr uint32_t kCase118Stack[] = {0xcb000001};
inline constexpr uint32_t kCase118GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase119Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0xc2c80000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase119Globals[] = {0, 0};
inline constexpr uint32_t kCase119Stack[] = {0x42c8999a};
inline constexpr uint32_t kCase119GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase120Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x3f800000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase120Globals[] = {0, 0};
inline constexpr uint32_t kCase120Stack[] = {0x42f4e979};
inline constexpr uint32_t kCase120GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase121Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x7f800000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase121Globals[] = {0, 0};
inline constexpr uint32_t kCase121Stack[] = {0xff800000};
inline constexpr uint32_t kCase121GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase122Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x7f7fffff, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase122Globals[] = {0, 0};
inline constexpr uint32_t kCase122Stack[] = {0xff7fffff};
inline constexpr uint32_t kCase122GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase123Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x42f6e979, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase123Globals[] = {0, 0};
inline constexpr uint32_t kCase123Stack[] = {0x00000000};
inline constexpr uint32_t kCase123GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase124Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0x80000000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase124Globals[] = {0, 0};
inline constexpr uint32_t kCase124Stack[] = {0xc2c80000};
inline constexpr uint32_t kCase124GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase125Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0xc0200000, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase125Globals[] = {0, 0};
inline constexpr uint32_t kCase125Stack[] = {0xc2c30000};
inline constexpr uint32_t kCase125GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase126Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0x00000001, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase126Globals[] = {0, 0};
inline constexpr uint32_t kCase126Stack[] = {0xc2c80000};
inline constexpr uint32_t kCase126GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase127Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0x3e99999a, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase127Globals[] = {0, 0};
inline constexpr uint32_t kCase127Stack[] = {0xc2c8999a};
inline constexpr uint32_t kCase127GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase128Words[] = {0x00000001, 0x00000000, 0x00000001, 0x00000000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase128Globals[] = {0, 0};
inline constexpr uint32_t kCase128Stack[] = {0x00000000};
inline constexpr uint32_t kCase128GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase129Words[] = {0x00000001, 0x00000000, 0x00000001, 0x3fc00000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase129Globals[] = {0, 0};
inline constexpr uint32_t kCase129Stack[] = {0x00000000};
inline constexpr uint32_t kCase129GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase130Words[] = {0x00000001, 0x00000000, 0x00000001, 0x7fc00000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase130Globals[] = {0, 0};
inline constexpr uint32_t kCase130Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase130GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase131Words[] = {0x00000001, 0x00000000, 0x00000001, 0xcb7fffff, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase131Globals[] = {0, 0};
inline constexpr uint32_t kCase131Stack[] = {0x80000000};
inline constexpr uint32_t kCase131GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase132Words[] = {0x00000001, 0x80000000, 0x00000001, 0xbf800000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase132Globals[] = {0, 0};
inline constexpr uint32_t kCase132Stack[] = {0x00000000};
inline constexpr uint32_t kCase132GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase133Words[] = {0x00000001, 0x80000000, 0x00000001, 0xff800000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase133Globals[] = {0, 0};
inline constexpr uint32_t kCase133Stack[] = {0xffc00000};
inline constexpr uint32_t kCase133GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase134Words[] = {0x00000001, 0x80000000, 0x00000001, 0x4b000001, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase134Globals[] = {0, 0};
inline constexpr uint32_t kCase134Stack[] = {0x80000000};
inline constexpr uint32_t kCase134GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase135Words[] = {0x00000001, 0x80000000, 0x00000001, 0xc2c80000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase135Globals[] = {0, 0};
inline constexpr uint32_t kCase135Stack[] = {0x00000000};
inline constexpr uint32_t kCase135GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase136Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x3f800000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase136Globals[] = {0, 0};
inline constexpr uint32_t kCase136Stack[] = {0x3f800000};
inline constexpr uint32_t kCase136GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase137Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x7f800000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase137Globals[] = {0, 0};
inline constexpr uint32_t kCase137Stack[] = {0x7f800000};
inline constexpr uint32_t kCase137GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase138Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x7f7fffff, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase138Globals[] = {0, 0};
inline constexpr uint32_t kCase138Stack[] = {0x7f7fffff};
inline constexpr uint32_t kCase138GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase139Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x42f6e979, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase139Globals[] = {0, 0};
inline constexpr uint32_t kCase139Stack[] = {0x42f6e979};
inline constexpr uint32_t kCase139GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase140Words[] = {0x00000001, 0xbf800000, 0x00000001, 0x80000000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase140Globals[] = {0, 0};
inline constexpr uint32_t kCase140Stack[] = {0x00000000};
inline constexpr uint32_t kCase140GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase141Words[] = {0x00000001, 0xbf800000, 0x00000001, 0xc0200000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase141Globals[] = {0, 0};
inline constexpr uint32_t kCase141Stack[] = {0x40200000};
inline constexpr uint32_t kCase141GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase142Words[] = {0x00000001, 0xbf800000, 0x00000001, 0x00000001, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase142Globals[] = {0, 0};
inline constexpr uint32_t kCase142Stack[] = {0x80000001};
inline constexpr uint32_t kCase142GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase143Words[] = {0x00000001, 0xbf800000, 0x00000001, 0x3e99999a, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase143Globals[] = {0, 0};
inline constexpr uint32_t kCase143Stack[] = {0xbe99999a};
inline constexpr uint32_t kCase143GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase144Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0x00000000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase144Globals[] = {0, 0};
inline constexpr uint32_t kCase144Stack[] = {0x00000000};
inline constexpr uint32_t kCase144GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase145Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0x3fc00000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase145Globals[] = {0, 0};
inline constexpr uint32_t kCase145Stack[] = {0x40100000};
inline constexpr uint32_t kCase145GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase146Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0x7fc00000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase146Globals[] = {0, 0};
inline constexpr uint32_t kCase146Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase146GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase147Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0xcb7fffff, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase147Globals[] = {0, 0};
inline constexpr uint32_t kCase147Stack[] = {0xcbbfffff};
inline constexpr uint32_t kCase147GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase148Words[] = {0x00000001, 0xc0200000, 0x00000001, 0xbf800000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase148Globals[] = {0, 0};
inline constexpr uint32_t kCase148Stack[] = {0x40200000};
inline constexpr uint32_t kCase148GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase149Words[] = {0x00000001, 0xc0200000, 0x00000001, 0xff800000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase149Globals[] = {0, 0};
inline constexpr uint32_t kCase149Stack[] = {0x7f800000};
inline constexpr uint32_t kCase149GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase150Words[] = {0x00000001, 0xc0200000, 0x00000001, 0x4b000001, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase150Globals[] = {0, 0};
inline constexpr uint32_t kCase150Stack[] = {0xcba00001};
inline constexpr uint32_t kCase150GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase151Words[] = {0x00000001, 0xc0200000, 0x00000001, 0xc2c80000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase151Globals[] = {0, 0};
inline constexpr uint32_t kCase151Stack[] = {0x437a0000};
inline constexpr uint32_t kCase151GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase152Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x3f800000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase152Globals[] = {0, 0};
inline constexpr uint32_t kCase152Stack[] = {0x7f800000};
inline constexpr uint32_t kCase152GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase153Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x7f800000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase153Globals[] = {0, 0};
inline constexpr uint32_t kCase153Stack[] = {0x7f800000};
inline constexpr uint32_t kCase153GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase154Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x7f7fffff, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase154Globals[] = {0, 0};
inline constexpr uint32_t kCase154Stack[] = {0x7f800000};
inline constexpr uint32_t kCase154GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase155Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x42f6e979, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase155Globals[] = {0, 0};
inline constexpr uint32_t kCase155Stack[] = {0x7f800000};
inline constexpr uint32_t kCase155GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase156Words[] = {0x00000001, 0xff800000, 0x00000001, 0x80000000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase156Globals[] = {0, 0};
inline constexpr uint32_t kCase156Stack[] = {0xffc00000};
inline constexpr uint32_t kCase156GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase157Words[] = {0x00000001, 0xff800000, 0x00000001, 0xc0200000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase157Globals[] = {0, 0};
inline constexpr uint32_t kCase157Stack[] = {0x7f800000};
inline constexpr uint32_t kCase157GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase158Words[] = {0x00000001, 0xff800000, 0x00000001, 0x00000001, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase158Globals[] = {0, 0};
inline constexpr uint32_t kCase158Stack[] = {0xff800000};
inline constexpr uint32_t kCase158GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase159Words[] = {0x00000001, 0xff800000, 0x00000001, 0x3e99999a, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase159Globals[] = {0, 0};
inline constexpr uint32_t kCase159Stack[] = {0xff800000};
inline constexpr uint32_t kCase159GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase160Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0x00000000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase160Globals[] = {0, 0};
inline constexpr uint32_t kCase160Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase160GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase161Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0x3fc00000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase161Globals[] = {0, 0};
inline constexpr uint32_t kCase161Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase161GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase162Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0x7fc00000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase162Globals[] = {0, 0};
inline constexpr uint32_t kCase162Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase162GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase163Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0xcb7fffff, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase163Globals[] = {0, 0};
inline constexpr uint32_t kCase163Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase163GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase164Words[] = {0x00000001, 0x00000001, 0x00000001, 0xbf800000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase164Globals[] = {0, 0};
inline constexpr uint32_t kCase164Stack[] = {0x80000001};
inline constexpr uint32_t kCase164GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase165Words[] = {0x00000001, 0x00000001, 0x00000001, 0xff800000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase165Globals[] = {0, 0};
inline constexpr uint32_t kCase165Stack[] = {0xff800000};
inline constexpr uint32_t kCase165GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase166Words[] = {0x00000001, 0x00000001, 0x00000001, 0x4b000001, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase166Globals[] = {0, 0};
inline constexpr uint32_t kCase166Stack[] = {0x00800001};
inline constexpr uint32_t kCase166GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase167Words[] = {0x00000001, 0x00000001, 0x00000001, 0xc2c80000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase167Globals[] = {0, 0};
inline constexpr uint32_t kCase167Stack[] = {0x80000064};
inline constexpr uint32_t kCase167GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase168Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x3f800000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase168Globals[] = {0, 0};
inline constexpr uint32_t kCase168Stack[] = {0x7f7fffff};
inline constexpr uint32_t kCase168GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase169Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x7f800000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase169Globals[] = {0, 0};
inline constexpr uint32_t kCase169Stack[] = {0x7f800000};
inline constexpr uint32_t kCase169GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase170Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x7f7fffff, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase170Globals[] = {0, 0};
inline constexpr uint32_t kCase170Stack[] = {0x7f800000};
inline constexpr uint32_t kCase170GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase171Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x42f6e979, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase171Globals[] = {0, 0};
inline constexpr uint32_t kCase171Stack[] = {0x7f800000};
inline constexpr uint32_t kCase171GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase172Words[] = {0x00000001, 0x4b000001, 0x00000001, 0x80000000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase172Globals[] = {0, 0};
inline constexpr uint32_t kCase172Stack[] = {0x80000000};
inline constexpr uint32_t kCase172GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase173Words[] = {0x00000001, 0x4b000001, 0x00000001, 0xc0200000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase173Globals[] = {0, 0};
inline constexpr uint32_t kCase173Stack[] = {0xcba00001};
inline constexpr uint32_t kCase173GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase174Words[] = {0x00000001, 0x4b000001, 0x00000001, 0x00000001, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase174Globals[] = {0, 0};
inline constexpr uint32_t kCase174Stack[] = {0x00800001};
inline constexpr uint32_t kCase174GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase175Words[] = {0x00000001, 0x4b000001, 0x00000001, 0x3e99999a, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase175Globals[] = {0, 0};
inline constexpr uint32_t kCase175Stack[] = {0x4a19999b};
inline constexpr uint32_t kCase175GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase176Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0x00000000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase176Globals[] = {0, 0};
inline constexpr uint32_t kCase176Stack[] = {0x80000000};
inline constexpr uint32_t kCase176GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase177Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0x3fc00000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase177Globals[] = {0, 0};
inline constexpr uint32_t kCase177Stack[] = {0xcbbfffff};
inline constexpr uint32_t kCase177GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase178Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0x7fc00000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase178Globals[] = {0, 0};
inline constexpr uint32_t kCase178Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase178GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase179Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0xcb7fffff, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase179Globals[] = {0, 0};
inline constexpr uint32_t kCase179Stack[] = {0x577ffffe};
inline constexpr uint32_t kCase179GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase180Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0xbf800000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase180Globals[] = {0, 0};
inline constexpr uint32_t kCase180Stack[] = {0xbe99999a};
inline constexpr uint32_t kCase180GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase181Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0xff800000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase181Globals[] = {0, 0};
inline constexpr uint32_t kCase181Stack[] = {0xff800000};
inline constexpr uint32_t kCase181GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase182Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0x4b000001, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase182Globals[] = {0, 0};
inline constexpr uint32_t kCase182Stack[] = {0x4a19999b};
inline constexpr uint32_t kCase182GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase183Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0xc2c80000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase183Globals[] = {0, 0};
inline constexpr uint32_t kCase183Stack[] = {0xc1f00001};
inline constexpr uint32_t kCase183GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase184Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x3f800000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase184Globals[] = {0, 0};
inline constexpr uint32_t kCase184Stack[] = {0x42f6e979};
inline constexpr uint32_t kCase184GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase185Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x7f800000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase185Globals[] = {0, 0};
inline constexpr uint32_t kCase185Stack[] = {0x7f800000};
inline constexpr uint32_t kCase185GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase186Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x7f7fffff, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase186Globals[] = {0, 0};
inline constexpr uint32_t kCase186Stack[] = {0x7f800000};
inline constexpr uint32_t kCase186GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase187Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x42f6e979, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase187Globals[] = {0, 0};
inline constexpr uint32_t kCase187Stack[] = {0x466e2589};
inline constexpr uint32_t kCase187GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase188Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0x80000000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase188Globals[] = {0, 0};
inline constexpr uint32_t kCase188Stack[] = {0x00000000};
inline constexpr uint32_t kCase188GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase189Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0xc0200000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase189Globals[] = {0, 0};
inline constexpr uint32_t kCase189Stack[] = {0x437a0000};
inline constexpr uint32_t kCase189GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase190Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0x00000001, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase190Globals[] = {0, 0};
inline constexpr uint32_t kCase190Stack[] = {0x80000064};
inline constexpr uint32_t kCase190GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase191Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0x3e99999a, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase191Globals[] = {0, 0};
inline constexpr uint32_t kCase191Stack[] = {0xc1f00001};
inline constexpr uint32_t kCase191GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase192Words[] = {0x00000001, 0x00000000, 0x00000001, 0x00000000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase192Globals[] = {0, 0};
inline constexpr uint32_t kCase192Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase192GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase193Words[] = {0x00000001, 0x00000000, 0x00000001, 0x3fc00000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase193Globals[] = {0, 0};
inline constexpr uint32_t kCase193Stack[] = {0x00000000};
inline constexpr uint32_t kCase193GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase194Words[] = {0x00000001, 0x00000000, 0x00000001, 0x7fc00000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase194Globals[] = {0, 0};
inline constexpr uint32_t kCase194Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase194GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase195Words[] = {0x00000001, 0x00000000, 0x00000001, 0xcb7fffff, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase195Globals[] = {0, 0};
inline constexpr uint32_t kCase195Stack[] = {0x80000000};
inline constexpr uint32_t kCase195GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase196Words[] = {0x00000001, 0x80000000, 0x00000001, 0xbf800000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase196Globals[] = {0, 0};
inline constexpr uint32_t kCase196Stack[] = {0x00000000};
inline constexpr uint32_t kCase196GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase197Words[] = {0x00000001, 0x80000000, 0x00000001, 0xff800000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase197Globals[] = {0, 0};
inline constexpr uint32_t kCase197Stack[] = {0x00000000};
inline constexpr uint32_t kCase197GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase198Words[] = {0x00000001, 0x80000000, 0x00000001, 0x4b000001, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase198Globals[] = {0, 0};
inline constexpr uint32_t kCase198Stack[] = {0x80000000};
inline constexpr uint32_t kCase198GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase199Words[] = {0x00000001, 0x80000000, 0x00000001, 0xc2c80000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase199Globals[] = {0, 0};
inline constexpr uint32_t kCase199Stack[] = {0x00000000};
inline constexpr uint32_t kCase199GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase200Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x3f800000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase200Globals[] = {0, 0};
inline constexpr uint32_t kCase200Stack[] = {0x3f800000};
inline constexpr uint32_t kCase200GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase201Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x7f800000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase201Globals[] = {0, 0};
inline constexpr uint32_t kCase201Stack[] = {0x00000000};
inline constexpr uint32_t kCase201GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase202Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x7f7fffff, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase202Globals[] = {0, 0};
inline constexpr uint32_t kCase202Stack[] = {0x00200000};
inline constexpr uint32_t kCase202GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase203Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x42f6e979, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase203Globals[] = {0, 0};
inline constexpr uint32_t kCase203Stack[] = {0x3c04b614};
inline constexpr uint32_t kCase203GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase204Words[] = {0x00000001, 0xbf800000, 0x00000001, 0x80000000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase204Globals[] = {0, 0};
inline constexpr uint32_t kCase204Stack[] = {0x7f800000};
inline constexpr uint32_t kCase204GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase205Words[] = {0x00000001, 0xbf800000, 0x00000001, 0xc0200000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase205Globals[] = {0, 0};
inline constexpr uint32_t kCase205Stack[] = {0x3ecccccd};
inline constexpr uint32_t kCase205GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase206Words[] = {0x00000001, 0xbf800000, 0x00000001, 0x00000001, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase206Globals[] = {0, 0};
inline constexpr uint32_t kCase206Stack[] = {0xff800000};
inline constexpr uint32_t kCase206GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase207Words[] = {0x00000001, 0xbf800000, 0x00000001, 0x3e99999a, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase207Globals[] = {0, 0};
inline constexpr uint32_t kCase207Stack[] = {0xc0555555};
inline constexpr uint32_t kCase207GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase208Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0x00000000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase208Globals[] = {0, 0};
inline constexpr uint32_t kCase208Stack[] = {0x7f800000};
inline constexpr uint32_t kCase208GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase209Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0x3fc00000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase209Globals[] = {0, 0};
inline constexpr uint32_t kCase209Stack[] = {0x3f800000};
inline constexpr uint32_t kCase209GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase210Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0x7fc00000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase210Globals[] = {0, 0};
inline constexpr uint32_t kCase210Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase210GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase211Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0xcb7fffff, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase211Globals[] = {0, 0};
inline constexpr uint32_t kCase211Stack[] = {0xb3c00001};
inline constexpr uint32_t kCase211GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase212Words[] = {0x00000001, 0xc0200000, 0x00000001, 0xbf800000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase212Globals[] = {0, 0};
inline constexpr uint32_t kCase212Stack[] = {0x40200000};
inline constexpr uint32_t kCase212GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase213Words[] = {0x00000001, 0xc0200000, 0x00000001, 0xff800000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase213Globals[] = {0, 0};
inline constexpr uint32_t kCase213Stack[] = {0x00000000};
inline constexpr uint32_t kCase213GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase214Words[] = {0x00000001, 0xc0200000, 0x00000001, 0x4b000001, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase214Globals[] = {0, 0};
inline constexpr uint32_t kCase214Stack[] = {0xb49fffff};
inline constexpr uint32_t kCase214GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase215Words[] = {0x00000001, 0xc0200000, 0x00000001, 0xc2c80000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase215Globals[] = {0, 0};
inline constexpr uint32_t kCase215Stack[] = {0x3ccccccd};
inline constexpr uint32_t kCase215GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase216Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x3f800000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase216Globals[] = {0, 0};
inline constexpr uint32_t kCase216Stack[] = {0x7f800000};
inline constexpr uint32_t kCase216GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase217Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x7f800000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase217Globals[] = {0, 0};
inline constexpr uint32_t kCase217Stack[] = {0xffc00000};
inline constexpr uint32_t kCase217GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase218Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x7f7fffff, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase218Globals[] = {0, 0};
inline constexpr uint32_t kCase218Stack[] = {0x7f800000};
inline constexpr uint32_t kCase218GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase219Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x42f6e979, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase219Globals[] = {0, 0};
inline constexpr uint32_t kCase219Stack[] = {0x7f800000};
inline constexpr uint32_t kCase219GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase220Words[] = {0x00000001, 0xff800000, 0x00000001, 0x80000000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase220Globals[] = {0, 0};
inline constexpr uint32_t kCase220Stack[] = {0x7f800000};
inline constexpr uint32_t kCase220GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase221Words[] = {0x00000001, 0xff800000, 0x00000001, 0xc0200000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase221Globals[] = {0, 0};
inline constexpr uint32_t kCase221Stack[] = {0x7f800000};
inline constexpr uint32_t kCase221GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase222Words[] = {0x00000001, 0xff800000, 0x00000001, 0x00000001, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase222Globals[] = {0, 0};
inline constexpr uint32_t kCase222Stack[] = {0xff800000};
inline constexpr uint32_t kCase222GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase223Words[] = {0x00000001, 0xff800000, 0x00000001, 0x3e99999a, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase223Globals[] = {0, 0};
inline constexpr uint32_t kCase223Stack[] = {0xff800000};
inline constexpr uint32_t kCase223GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase224Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0x00000000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase224Globals[] = {0, 0};
inline constexpr uint32_t kCase224Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase224GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase225Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0x3fc00000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase225Globals[] = {0, 0};
inline constexpr uint32_t kCase225Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase225GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase226Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0x7fc00000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase226Globals[] = {0, 0};
inline constexpr uint32_t kCase226Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase226GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase227Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0xcb7fffff, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase227Globals[] = {0, 0};
inline constexpr uint32_t kCase227Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase227GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase228Words[] = {0x00000001, 0x00000001, 0x00000001, 0xbf800000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase228Globals[] = {0, 0};
inline constexpr uint32_t kCase228Stack[] = {0x80000001};
inline constexpr uint32_t kCase228GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase229Words[] = {0x00000001, 0x00000001, 0x00000001, 0xff800000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase229Globals[] = {0, 0};
inline constexpr uint32_t kCase229Stack[] = {0x80000000};
inline constexpr uint32_t kCase229GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase230Words[] = {0x00000001, 0x00000001, 0x00000001, 0x4b000001, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase230Globals[] = {0, 0};
inline constexpr uint32_t kCase230Stack[] = {0x00000000};
inline constexpr uint32_t kCase230GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase231Words[] = {0x00000001, 0x00000001, 0x00000001, 0xc2c80000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase231Globals[] = {0, 0};
inline constexpr uint32_t kCase231Stack[] = {0x80000000};
inline constexpr uint32_t kCase231GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase232Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x3f800000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase232Globals[] = {0, 0};
inline constexpr uint32_t kCase232Stack[] = {0x7f7fffff};
inline constexpr uint32_t kCase232GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase233Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x7f800000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase233Globals[] = {0, 0};
inline constexpr uint32_t kCase233Stack[] = {0x00000000};
inline constexpr uint32_t kCase233GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase234Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x7f7fffff, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase234Globals[] = {0, 0};
inline constexpr uint32_t kCase234Stack[] = {0x3f800000};
inline constexpr uint32_t kCase234GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase235Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x42f6e979, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase235Globals[] = {0, 0};
inline constexpr uint32_t kCase235Stack[] = {0x7c04b614};
inline constexpr uint32_t kCase235GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase236Words[] = {0x00000001, 0x4b000001, 0x00000001, 0x80000000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase236Globals[] = {0, 0};
inline constexpr uint32_t kCase236Stack[] = {0xff800000};
inline constexpr uint32_t kCase236GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase237Words[] = {0x00000001, 0x4b000001, 0x00000001, 0xc0200000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase237Globals[] = {0, 0};
inline constexpr uint32_t kCase237Stack[] = {0xca4cccce};
inline constexpr uint32_t kCase237GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase238Words[] = {0x00000001, 0x4b000001, 0x00000001, 0x00000001, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase238Globals[] = {0, 0};
inline constexpr uint32_t kCase238Stack[] = {0x7f800000};
inline constexpr uint32_t kCase238GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase239Words[] = {0x00000001, 0x4b000001, 0x00000001, 0x3e99999a, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase239Globals[] = {0, 0};
inline constexpr uint32_t kCase239Stack[] = {0x4bd55556};
inline constexpr uint32_t kCase239GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase240Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0x00000000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase240Globals[] = {0, 0};
inline constexpr uint32_t kCase240Stack[] = {0xff800000};
inline constexpr uint32_t kCase240GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase241Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0x3fc00000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase241Globals[] = {0, 0};
inline constexpr uint32_t kCase241Stack[] = {0xcb2aaaaa};
inline constexpr uint32_t kCase241GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase242Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0x7fc00000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase242Globals[] = {0, 0};
inline constexpr uint32_t kCase242Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase242GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase243Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0xcb7fffff, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase243Globals[] = {0, 0};
inline constexpr uint32_t kCase243Stack[] = {0x3f800000};
inline constexpr uint32_t kCase243GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase244Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0xbf800000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase244Globals[] = {0, 0};
inline constexpr uint32_t kCase244Stack[] = {0xbe99999a};
inline constexpr uint32_t kCase244GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase245Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0xff800000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase245Globals[] = {0, 0};
inline constexpr uint32_t kCase245Stack[] = {0x80000000};
inline constexpr uint32_t kCase245GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase246Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0x4b000001, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase246Globals[] = {0, 0};
inline constexpr uint32_t kCase246Stack[] = {0x33199999};
inline constexpr uint32_t kCase246GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase247Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0xc2c80000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase247Globals[] = {0, 0};
inline constexpr uint32_t kCase247Stack[] = {0xbb449ba6};
inline constexpr uint32_t kCase247GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase248Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x3f800000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase248Globals[] = {0, 0};
inline constexpr uint32_t kCase248Stack[] = {0x42f6e979};
inline constexpr uint32_t kCase248GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase249Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x7f800000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase249Globals[] = {0, 0};
inline constexpr uint32_t kCase249Stack[] = {0x00000000};
inline constexpr uint32_t kCase249GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase250Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x7f7fffff, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase250Globals[] = {0, 0};
inline constexpr uint32_t kCase250Stack[] = {0x02f6e97a};
inline constexpr uint32_t kCase250GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase251Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x42f6e979, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase251Globals[] = {0, 0};
inline constexpr uint32_t kCase251Stack[] = {0x3f800000};
inline constexpr uint32_t kCase251GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase252Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0x80000000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase252Globals[] = {0, 0};
inline constexpr uint32_t kCase252Stack[] = {0x7f800000};
inline constexpr uint32_t kCase252GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase253Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0xc0200000, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase253Globals[] = {0, 0};
inline constexpr uint32_t kCase253Stack[] = {0x42200000};
inline constexpr uint32_t kCase253GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase254Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0x00000001, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase254Globals[] = {0, 0};
inline constexpr uint32_t kCase254Stack[] = {0xff800000};
inline constexpr uint32_t kCase254GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase255Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0x3e99999a, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase255Globals[] = {0, 0};
inline constexpr uint32_t kCase255Stack[] = {0xc3a6aaaa};
inline constexpr uint32_t kCase255GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase256Words[] = {0x00000001, 0x00000000, 0x00000001, 0x00000000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase256Globals[] = {0, 0};
inline constexpr uint32_t kCase256Stack[] = {0x00000000};
inline constexpr uint32_t kCase256GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase257Words[] = {0x00000001, 0x00000000, 0x00000001, 0x3fc00000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase257Globals[] = {0, 0};
inline constexpr uint32_t kCase257Stack[] = {0x00000000};
inline constexpr uint32_t kCase257GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase258Words[] = {0x00000001, 0x00000000, 0x00000001, 0x7fc00000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase258Globals[] = {0, 0};
inline constexpr uint32_t kCase258Stack[] = {0x00000000};
inline constexpr uint32_t kCase258GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase259Words[] = {0x00000001, 0x00000000, 0x00000001, 0xcb7fffff, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase259Globals[] = {0, 0};
inline constexpr uint32_t kCase259Stack[] = {0x00000000};
inline constexpr uint32_t kCase259GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase260Words[] = {0x00000001, 0x80000000, 0x00000001, 0xbf800000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase260Globals[] = {0, 0};
inline constexpr uint32_t kCase260Stack[] = {0x3f800000};
inline constexpr uint32_t kCase260GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase261Words[] = {0x00000001, 0x80000000, 0x00000001, 0xff800000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase261Globals[] = {0, 0};
inline constexpr uint32_t kCase261Stack[] = {0x3f800000};
inline constexpr uint32_t kCase261GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase262Words[] = {0x00000001, 0x80000000, 0x00000001, 0x4b000001, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase262Globals[] = {0, 0};
inline constexpr uint32_t kCase262Stack[] = {0x3f800000};
inline constexpr uint32_t kCase262GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase263Words[] = {0x00000001, 0x80000000, 0x00000001, 0xc2c80000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase263Globals[] = {0, 0};
inline constexpr uint32_t kCase263Stack[] = {0x3f800000};
inline constexpr uint32_t kCase263GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase264Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x3f800000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase264Globals[] = {0, 0};
inline constexpr uint32_t kCase264Stack[] = {0x3f800000};
inline constexpr uint32_t kCase264GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase265Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x7f800000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase265Globals[] = {0, 0};
inline constexpr uint32_t kCase265Stack[] = {0x3f800000};
inline constexpr uint32_t kCase265GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase266Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x7f7fffff, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase266Globals[] = {0, 0};
inline constexpr uint32_t kCase266Stack[] = {0x3f800000};
inline constexpr uint32_t kCase266GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase267Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x42f6e979, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase267Globals[] = {0, 0};
inline constexpr uint32_t kCase267Stack[] = {0x3f800000};
inline constexpr uint32_t kCase267GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase268Words[] = {0x00000001, 0xbf800000, 0x00000001, 0x80000000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase268Globals[] = {0, 0};
inline constexpr uint32_t kCase268Stack[] = {0x3f800000};
inline constexpr uint32_t kCase268GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase269Words[] = {0x00000001, 0xbf800000, 0x00000001, 0xc0200000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase269Globals[] = {0, 0};
inline constexpr uint32_t kCase269Stack[] = {0x3f800000};
inline constexpr uint32_t kCase269GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase270Words[] = {0x00000001, 0xbf800000, 0x00000001, 0x00000001, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase270Globals[] = {0, 0};
inline constexpr uint32_t kCase270Stack[] = {0x3f800000};
inline constexpr uint32_t kCase270GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase271Words[] = {0x00000001, 0xbf800000, 0x00000001, 0x3e99999a, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase271Globals[] = {0, 0};
inline constexpr uint32_t kCase271Stack[] = {0x3f800000};
inline constexpr uint32_t kCase271GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase272Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0x00000000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase272Globals[] = {0, 0};
inline constexpr uint32_t kCase272Stack[] = {0x00000000};
inline constexpr uint32_t kCase272GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase273Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0x3fc00000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase273Globals[] = {0, 0};
inline constexpr uint32_t kCase273Stack[] = {0x3f800000};
inline constexpr uint32_t kCase273GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase274Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0x7fc00000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase274Globals[] = {0, 0};
inline constexpr uint32_t kCase274Stack[] = {0x3f800000};
inline constexpr uint32_t kCase274GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase275Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0xcb7fffff, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase275Globals[] = {0, 0};
inline constexpr uint32_t kCase275Stack[] = {0x3f800000};
inline constexpr uint32_t kCase275GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase276Words[] = {0x00000001, 0xc0200000, 0x00000001, 0xbf800000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase276Globals[] = {0, 0};
inline constexpr uint32_t kCase276Stack[] = {0x3f800000};
inline constexpr uint32_t kCase276GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase277Words[] = {0x00000001, 0xc0200000, 0x00000001, 0xff800000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase277Globals[] = {0, 0};
inline constexpr uint32_t kCase277Stack[] = {0x3f800000};
inline constexpr uint32_t kCase277GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase278Words[] = {0x00000001, 0xc0200000, 0x00000001, 0x4b000001, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase278Globals[] = {0, 0};
inline constexpr uint32_t kCase278Stack[] = {0x3f800000};
inline constexpr uint32_t kCase278GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase279Words[] = {0x00000001, 0xc0200000, 0x00000001, 0xc2c80000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase279Globals[] = {0, 0};
inline constexpr uint32_t kCase279Stack[] = {0x3f800000};
inline constexpr uint32_t kCase279GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase280Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x3f800000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase280Globals[] = {0, 0};
inline constexpr uint32_t kCase280Stack[] = {0x3f800000};
inline constexpr uint32_t kCase280GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase281Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x7f800000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase281Globals[] = {0, 0};
inline constexpr uint32_t kCase281Stack[] = {0x3f800000};
inline constexpr uint32_t kCase281GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase282Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x7f7fffff, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase282Globals[] = {0, 0};
inline constexpr uint32_t kCase282Stack[] = {0x3f800000};
inline constexpr uint32_t kCase282GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase283Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x42f6e979, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase283Globals[] = {0, 0};
inline constexpr uint32_t kCase283Stack[] = {0x3f800000};
inline constexpr uint32_t kCase283GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase284Words[] = {0x00000001, 0xff800000, 0x00000001, 0x80000000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase284Globals[] = {0, 0};
inline constexpr uint32_t kCase284Stack[] = {0x3f800000};
inline constexpr uint32_t kCase284GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase285Words[] = {0x00000001, 0xff800000, 0x00000001, 0xc0200000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase285Globals[] = {0, 0};
inline constexpr uint32_t kCase285Stack[] = {0x3f800000};
inline constexpr uint32_t kCase285GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase286Words[] = {0x00000001, 0xff800000, 0x00000001, 0x00000001, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase286Globals[] = {0, 0};
inline constexpr uint32_t kCase286Stack[] = {0x3f800000};
inline constexpr uint32_t kCase286GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase287Words[] = {0x00000001, 0xff800000, 0x00000001, 0x3e99999a, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase287Globals[] = {0, 0};
inline constexpr uint32_t kCase287Stack[] = {0x3f800000};
inline constexpr uint32_t kCase287GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase288Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0x00000000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase288Globals[] = {0, 0};
inline constexpr uint32_t kCase288Stack[] = {0x00000000};
inline constexpr uint32_t kCase288GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase289Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0x3fc00000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase289Globals[] = {0, 0};
inline constexpr uint32_t kCase289Stack[] = {0x3f800000};
inline constexpr uint32_t kCase289GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase290Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0x7fc00000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase290Globals[] = {0, 0};
inline constexpr uint32_t kCase290Stack[] = {0x3f800000};
inline constexpr uint32_t kCase290GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase291Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0xcb7fffff, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase291Globals[] = {0, 0};
inline constexpr uint32_t kCase291Stack[] = {0x3f800000};
inline constexpr uint32_t kCase291GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase292Words[] = {0x00000001, 0x00000001, 0x00000001, 0xbf800000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase292Globals[] = {0, 0};
inline constexpr uint32_t kCase292Stack[] = {0x3f800000};
inline constexpr uint32_t kCase292GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase293Words[] = {0x00000001, 0x00000001, 0x00000001, 0xff800000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase293Globals[] = {0, 0};
inline constexpr uint32_t kCase293Stack[] = {0x3f800000};
inline constexpr uint32_t kCase293GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase294Words[] = {0x00000001, 0x00000001, 0x00000001, 0x4b000001, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase294Globals[] = {0, 0};
inline constexpr uint32_t kCase294Stack[] = {0x3f800000};
inline constexpr uint32_t kCase294GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase295Words[] = {0x00000001, 0x00000001, 0x00000001, 0xc2c80000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase295Globals[] = {0, 0};
inline constexpr uint32_t kCase295Stack[] = {0x3f800000};
inline constexpr uint32_t kCase295GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase296Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x3f800000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase296Globals[] = {0, 0};
inline constexpr uint32_t kCase296Stack[] = {0x3f800000};
inline constexpr uint32_t kCase296GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase297Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x7f800000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase297Globals[] = {0, 0};
inline constexpr uint32_t kCase297Stack[] = {0x3f800000};
inline constexpr uint32_t kCase297GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase298Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x7f7fffff, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase298Globals[] = {0, 0};
inline constexpr uint32_t kCase298Stack[] = {0x3f800000};
inline constexpr uint32_t kCase298GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase299Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x42f6e979, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase299Globals[] = {0, 0};
inline constexpr uint32_t kCase299Stack[] = {0x3f800000};
inline constexpr uint32_t kCase299GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase300Words[] = {0x00000001, 0x4b000001, 0x00000001, 0x80000000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase300Globals[] = {0, 0};
inline constexpr uint32_t kCase300Stack[] = {0x3f800000};
inline constexpr uint32_t kCase300GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase301Words[] = {0x00000001, 0x4b000001, 0x00000001, 0xc0200000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase301Globals[] = {0, 0};
inline constexpr uint32_t kCase301Stack[] = {0x3f800000};
inline constexpr uint32_t kCase301GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase302Words[] = {0x00000001, 0x4b000001, 0x00000001, 0x00000001, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase302Globals[] = {0, 0};
inline constexpr uint32_t kCase302Stack[] = {0x3f800000};
inline constexpr uint32_t kCase302GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase303Words[] = {0x00000001, 0x4b000001, 0x00000001, 0x3e99999a, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase303Globals[] = {0, 0};
inline constexpr uint32_t kCase303Stack[] = {0x3f800000};
inline constexpr uint32_t kCase303GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase304Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0x00000000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase304Globals[] = {0, 0};
inline constexpr uint32_t kCase304Stack[] = {0x00000000};
inline constexpr uint32_t kCase304GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase305Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0x3fc00000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase305Globals[] = {0, 0};
inline constexpr uint32_t kCase305Stack[] = {0x3f800000};
inline constexpr uint32_t kCase305GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase306Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0x7fc00000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase306Globals[] = {0, 0};
inline constexpr uint32_t kCase306Stack[] = {0x3f800000};
inline constexpr uint32_t kCase306GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase307Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0xcb7fffff, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase307Globals[] = {0, 0};
inline constexpr uint32_t kCase307Stack[] = {0x3f800000};
inline constexpr uint32_t kCase307GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase308Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0xbf800000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase308Globals[] = {0, 0};
inline constexpr uint32_t kCase308Stack[] = {0x3f800000};
inline constexpr uint32_t kCase308GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase309Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0xff800000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase309Globals[] = {0, 0};
inline constexpr uint32_t kCase309Stack[] = {0x3f800000};
inline constexpr uint32_t kCase309GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase310Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0x4b000001, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase310Globals[] = {0, 0};
inline constexpr uint32_t kCase310Stack[] = {0x3f800000};
inline constexpr uint32_t kCase310GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase311Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0xc2c80000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase311Globals[] = {0, 0};
inline constexpr uint32_t kCase311Stack[] = {0x3f800000};
inline constexpr uint32_t kCase311GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase312Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x3f800000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase312Globals[] = {0, 0};
inline constexpr uint32_t kCase312Stack[] = {0x3f800000};
inline constexpr uint32_t kCase312GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase313Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x7f800000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase313Globals[] = {0, 0};
inline constexpr uint32_t kCase313Stack[] = {0x3f800000};
inline constexpr uint32_t kCase313GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase314Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x7f7fffff, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase314Globals[] = {0, 0};
inline constexpr uint32_t kCase314Stack[] = {0x3f800000};
inline constexpr uint32_t kCase314GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase315Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x42f6e979, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase315Globals[] = {0, 0};
inline constexpr uint32_t kCase315Stack[] = {0x3f800000};
inline constexpr uint32_t kCase315GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase316Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0x80000000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase316Globals[] = {0, 0};
inline constexpr uint32_t kCase316Stack[] = {0x3f800000};
inline constexpr uint32_t kCase316GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase317Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0xc0200000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase317Globals[] = {0, 0};
inline constexpr uint32_t kCase317Stack[] = {0x3f800000};
inline constexpr uint32_t kCase317GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase318Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0x00000001, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase318Globals[] = {0, 0};
inline constexpr uint32_t kCase318Stack[] = {0x3f800000};
inline constexpr uint32_t kCase318GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase319Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0x3e99999a, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase319Globals[] = {0, 0};
inline constexpr uint32_t kCase319Stack[] = {0x3f800000};
inline constexpr uint32_t kCase319GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase320Words[] = {0x00000001, 0x00000000, 0x00000001, 0x00000000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase320Globals[] = {0, 0};
inline constexpr uint32_t kCase320Stack[] = {0x00000000};
inline constexpr uint32_t kCase320GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase321Words[] = {0x00000001, 0x00000000, 0x00000001, 0x3fc00000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase321Globals[] = {0, 0};
inline constexpr uint32_t kCase321Stack[] = {0x3f800000};
inline constexpr uint32_t kCase321GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase322Words[] = {0x00000001, 0x00000000, 0x00000001, 0x7fc00000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase322Globals[] = {0, 0};
inline constexpr uint32_t kCase322Stack[] = {0x3f800000};
inline constexpr uint32_t kCase322GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase323Words[] = {0x00000001, 0x00000000, 0x00000001, 0xcb7fffff, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase323Globals[] = {0, 0};
inline constexpr uint32_t kCase323Stack[] = {0x3f800000};
inline constexpr uint32_t kCase323GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase324Words[] = {0x00000001, 0x80000000, 0x00000001, 0xbf800000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase324Globals[] = {0, 0};
inline constexpr uint32_t kCase324Stack[] = {0x3f800000};
inline constexpr uint32_t kCase324GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase325Words[] = {0x00000001, 0x80000000, 0x00000001, 0xff800000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase325Globals[] = {0, 0};
inline constexpr uint32_t kCase325Stack[] = {0x3f800000};
inline constexpr uint32_t kCase325GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase326Words[] = {0x00000001, 0x80000000, 0x00000001, 0x4b000001, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase326Globals[] = {0, 0};
inline constexpr uint32_t kCase326Stack[] = {0x3f800000};
inline constexpr uint32_t kCase326GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase327Words[] = {0x00000001, 0x80000000, 0x00000001, 0xc2c80000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase327Globals[] = {0, 0};
inline constexpr uint32_t kCase327Stack[] = {0x3f800000};
inline constexpr uint32_t kCase327GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase328Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x3f800000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase328Globals[] = {0, 0};
inline constexpr uint32_t kCase328Stack[] = {0x3f800000};
inline constexpr uint32_t kCase328GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase329Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x7f800000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase329Globals[] = {0, 0};
inline constexpr uint32_t kCase329Stack[] = {0x3f800000};
inline constexpr uint32_t kCase329GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase330Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x7f7fffff, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase330Globals[] = {0, 0};
inline constexpr uint32_t kCase330Stack[] = {0x3f800000};
inline constexpr uint32_t kCase330GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase331Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x42f6e979, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase331Globals[] = {0, 0};
inline constexpr uint32_t kCase331Stack[] = {0x3f800000};
inline constexpr uint32_t kCase331GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase332Words[] = {0x00000001, 0xbf800000, 0x00000001, 0x80000000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase332Globals[] = {0, 0};
inline constexpr uint32_t kCase332Stack[] = {0x3f800000};
inline constexpr uint32_t kCase332GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase333Words[] = {0x00000001, 0xbf800000, 0x00000001, 0xc0200000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase333Globals[] = {0, 0};
inline constexpr uint32_t kCase333Stack[] = {0x3f800000};
inline constexpr uint32_t kCase333GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase334Words[] = {0x00000001, 0xbf800000, 0x00000001, 0x00000001, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase334Globals[] = {0, 0};
inline constexpr uint32_t kCase334Stack[] = {0x3f800000};
inline constexpr uint32_t kCase334GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase335Words[] = {0x00000001, 0xbf800000, 0x00000001, 0x3e99999a, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase335Globals[] = {0, 0};
inline constexpr uint32_t kCase335Stack[] = {0x3f800000};
inline constexpr uint32_t kCase335GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase336Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0x00000000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase336Globals[] = {0, 0};
inline constexpr uint32_t kCase336Stack[] = {0x3f800000};
inline constexpr uint32_t kCase336GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase337Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0x3fc00000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase337Globals[] = {0, 0};
inline constexpr uint32_t kCase337Stack[] = {0x3f800000};
inline constexpr uint32_t kCase337GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase338Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0x7fc00000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase338Globals[] = {0, 0};
inline constexpr uint32_t kCase338Stack[] = {0x3f800000};
inline constexpr uint32_t kCase338GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase339Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0xcb7fffff, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase339Globals[] = {0, 0};
inline constexpr uint32_t kCase339Stack[] = {0x3f800000};
inline constexpr uint32_t kCase339GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase340Words[] = {0x00000001, 0xc0200000, 0x00000001, 0xbf800000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase340Globals[] = {0, 0};
inline constexpr uint32_t kCase340Stack[] = {0x3f800000};
inline constexpr uint32_t kCase340GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase341Words[] = {0x00000001, 0xc0200000, 0x00000001, 0xff800000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase341Globals[] = {0, 0};
inline constexpr uint32_t kCase341Stack[] = {0x3f800000};
inline constexpr uint32_t kCase341GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase342Words[] = {0x00000001, 0xc0200000, 0x00000001, 0x4b000001, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase342Globals[] = {0, 0};
inline constexpr uint32_t kCase342Stack[] = {0x3f800000};
inline constexpr uint32_t kCase342GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase343Words[] = {0x00000001, 0xc0200000, 0x00000001, 0xc2c80000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase343Globals[] = {0, 0};
inline constexpr uint32_t kCase343Stack[] = {0x3f800000};
inline constexpr uint32_t kCase343GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase344Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x3f800000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase344Globals[] = {0, 0};
inline constexpr uint32_t kCase344Stack[] = {0x3f800000};
inline constexpr uint32_t kCase344GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase345Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x7f800000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase345Globals[] = {0, 0};
inline constexpr uint32_t kCase345Stack[] = {0x3f800000};
inline constexpr uint32_t kCase345GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase346Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x7f7fffff, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase346Globals[] = {0, 0};
inline constexpr uint32_t kCase346Stack[] = {0x3f800000};
inline constexpr uint32_t kCase346GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase347Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x42f6e979, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase347Globals[] = {0, 0};
inline constexpr uint32_t kCase347Stack[] = {0x3f800000};
inline constexpr uint32_t kCase347GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase348Words[] = {0x00000001, 0xff800000, 0x00000001, 0x80000000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase348Globals[] = {0, 0};
inline constexpr uint32_t kCase348Stack[] = {0x3f800000};
inline constexpr uint32_t kCase348GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase349Words[] = {0x00000001, 0xff800000, 0x00000001, 0xc0200000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase349Globals[] = {0, 0};
inline constexpr uint32_t kCase349Stack[] = {0x3f800000};
inline constexpr uint32_t kCase349GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase350Words[] = {0x00000001, 0xff800000, 0x00000001, 0x00000001, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase350Globals[] = {0, 0};
inline constexpr uint32_t kCase350Stack[] = {0x3f800000};
inline constexpr uint32_t kCase350GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase351Words[] = {0x00000001, 0xff800000, 0x00000001, 0x3e99999a, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase351Globals[] = {0, 0};
inline constexpr uint32_t kCase351Stack[] = {0x3f800000};
inline constexpr uint32_t kCase351GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase352Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0x00000000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase352Globals[] = {0, 0};
inline constexpr uint32_t kCase352Stack[] = {0x3f800000};
inline constexpr uint32_t kCase352GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase353Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0x3fc00000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase353Globals[] = {0, 0};
inline constexpr uint32_t kCase353Stack[] = {0x3f800000};
inline constexpr uint32_t kCase353GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase354Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0x7fc00000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase354Globals[] = {0, 0};
inline constexpr uint32_t kCase354Stack[] = {0x3f800000};
inline constexpr uint32_t kCase354GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase355Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0xcb7fffff, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase355Globals[] = {0, 0};
inline constexpr uint32_t kCase355Stack[] = {0x3f800000};
inline constexpr uint32_t kCase355GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase356Words[] = {0x00000001, 0x00000001, 0x00000001, 0xbf800000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase356Globals[] = {0, 0};
inline constexpr uint32_t kCase356Stack[] = {0x3f800000};
inline constexpr uint32_t kCase356GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase357Words[] = {0x00000001, 0x00000001, 0x00000001, 0xff800000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase357Globals[] = {0, 0};
inline constexpr uint32_t kCase357Stack[] = {0x3f800000};
inline constexpr uint32_t kCase357GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase358Words[] = {0x00000001, 0x00000001, 0x00000001, 0x4b000001, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase358Globals[] = {0, 0};
inline constexpr uint32_t kCase358Stack[] = {0x3f800000};
inline constexpr uint32_t kCase358GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase359Words[] = {0x00000001, 0x00000001, 0x00000001, 0xc2c80000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase359Globals[] = {0, 0};
inline constexpr uint32_t kCase359Stack[] = {0x3f800000};
inline constexpr uint32_t kCase359GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase360Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x3f800000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase360Globals[] = {0, 0};
inline constexpr uint32_t kCase360Stack[] = {0x3f800000};
inline constexpr uint32_t kCase360GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase361Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x7f800000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase361Globals[] = {0, 0};
inline constexpr uint32_t kCase361Stack[] = {0x3f800000};
inline constexpr uint32_t kCase361GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase362Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x7f7fffff, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase362Globals[] = {0, 0};
inline constexpr uint32_t kCase362Stack[] = {0x3f800000};
inline constexpr uint32_t kCase362GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase363Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x42f6e979, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase363Globals[] = {0, 0};
inline constexpr uint32_t kCase363Stack[] = {0x3f800000};
inline constexpr uint32_t kCase363GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase364Words[] = {0x00000001, 0x4b000001, 0x00000001, 0x80000000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase364Globals[] = {0, 0};
inline constexpr uint32_t kCase364Stack[] = {0x3f800000};
inline constexpr uint32_t kCase364GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase365Words[] = {0x00000001, 0x4b000001, 0x00000001, 0xc0200000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase365Globals[] = {0, 0};
inline constexpr uint32_t kCase365Stack[] = {0x3f800000};
inline constexpr uint32_t kCase365GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase366Words[] = {0x00000001, 0x4b000001, 0x00000001, 0x00000001, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase366Globals[] = {0, 0};
inline constexpr uint32_t kCase366Stack[] = {0x3f800000};
inline constexpr uint32_t kCase366GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase367Words[] = {0x00000001, 0x4b000001, 0x00000001, 0x3e99999a, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase367Globals[] = {0, 0};
inline constexpr uint32_t kCase367Stack[] = {0x3f800000};
inline constexpr uint32_t kCase367GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase368Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0x00000000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase368Globals[] = {0, 0};
inline constexpr uint32_t kCase368Stack[] = {0x3f800000};
inline constexpr uint32_t kCase368GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase369Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0x3fc00000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase369Globals[] = {0, 0};
inline constexpr uint32_t kCase369Stack[] = {0x3f800000};
inline constexpr uint32_t kCase369GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase370Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0x7fc00000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase370Globals[] = {0, 0};
inline constexpr uint32_t kCase370Stack[] = {0x3f800000};
inline constexpr uint32_t kCase370GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase371Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0xcb7fffff, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase371Globals[] = {0, 0};
inline constexpr uint32_t kCase371Stack[] = {0x3f800000};
inline constexpr uint32_t kCase371GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase372Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0xbf800000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase372Globals[] = {0, 0};
inline constexpr uint32_t kCase372Stack[] = {0x3f800000};
inline constexpr uint32_t kCase372GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase373Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0xff800000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase373Globals[] = {0, 0};
inline constexpr uint32_t kCase373Stack[] = {0x3f800000};
inline constexpr uint32_t kCase373GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase374Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0x4b000001, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase374Globals[] = {0, 0};
inline constexpr uint32_t kCase374Stack[] = {0x3f800000};
inline constexpr uint32_t kCase374GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase375Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0xc2c80000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase375Globals[] = {0, 0};
inline constexpr uint32_t kCase375Stack[] = {0x3f800000};
inline constexpr uint32_t kCase375GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase376Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x3f800000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase376Globals[] = {0, 0};
inline constexpr uint32_t kCase376Stack[] = {0x3f800000};
inline constexpr uint32_t kCase376GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase377Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x7f800000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase377Globals[] = {0, 0};
inline constexpr uint32_t kCase377Stack[] = {0x3f800000};
inline constexpr uint32_t kCase377GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase378Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x7f7fffff, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase378Globals[] = {0, 0};
inline constexpr uint32_t kCase378Stack[] = {0x3f800000};
inline constexpr uint32_t kCase378GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase379Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x42f6e979, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase379Globals[] = {0, 0};
inline constexpr uint32_t kCase379Stack[] = {0x3f800000};
inline constexpr uint32_t kCase379GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase380Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0x80000000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase380Globals[] = {0, 0};
inline constexpr uint32_t kCase380Stack[] = {0x3f800000};
inline constexpr uint32_t kCase380GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase381Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0xc0200000, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase381Globals[] = {0, 0};
inline constexpr uint32_t kCase381Stack[] = {0x3f800000};
inline constexpr uint32_t kCase381GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase382Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0x00000001, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase382Globals[] = {0, 0};
inline constexpr uint32_t kCase382Stack[] = {0x3f800000};
inline constexpr uint32_t kCase382GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase383Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0x3e99999a, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase383Globals[] = {0, 0};
inline constexpr uint32_t kCase383Stack[] = {0x3f800000};
inline constexpr uint32_t kCase383GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase384Words[] = {0x00000001, 0x00000000, 0x00000001, 0x00000000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase384Globals[] = {0, 0};
inline constexpr uint32_t kCase384Stack[] = {0x00000000};
inline constexpr uint32_t kCase384GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase385Words[] = {0x00000001, 0x00000000, 0x00000001, 0x3fc00000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase385Globals[] = {0, 0};
inline constexpr uint32_t kCase385Stack[] = {0x3fc90fdb};
inline constexpr uint32_t kCase385GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase386Words[] = {0x00000001, 0x00000000, 0x00000001, 0x7fc00000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase386Globals[] = {0, 0};
inline constexpr uint32_t kCase386Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase386GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase387Words[] = {0x00000001, 0x00000000, 0x00000001, 0xcb7fffff, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase387Globals[] = {0, 0};
inline constexpr uint32_t kCase387Stack[] = {0xbfc90fdb};
inline constexpr uint32_t kCase387GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase388Words[] = {0x00000001, 0x80000000, 0x00000001, 0xbf800000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase388Globals[] = {0, 0};
inline constexpr uint32_t kCase388Stack[] = {0xbfc90fdb};
inline constexpr uint32_t kCase388GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase389Words[] = {0x00000001, 0x80000000, 0x00000001, 0xff800000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase389Globals[] = {0, 0};
inline constexpr uint32_t kCase389Stack[] = {0xbfc90fdb};
inline constexpr uint32_t kCase389GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase390Words[] = {0x00000001, 0x80000000, 0x00000001, 0x4b000001, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase390Globals[] = {0, 0};
inline constexpr uint32_t kCase390Stack[] = {0x3fc90fdb};
inline constexpr uint32_t kCase390GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase391Words[] = {0x00000001, 0x80000000, 0x00000001, 0xc2c80000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase391Globals[] = {0, 0};
inline constexpr uint32_t kCase391Stack[] = {0xbfc90fdb};
inline constexpr uint32_t kCase391GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase392Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x3f800000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase392Globals[] = {0, 0};
inline constexpr uint32_t kCase392Stack[] = {0x3f490fdb};
inline constexpr uint32_t kCase392GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase393Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x7f800000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase393Globals[] = {0, 0};
inline constexpr uint32_t kCase393Stack[] = {0x3fc90fdb};
inline constexpr uint32_t kCase393GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase394Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x7f7fffff, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase394Globals[] = {0, 0};
inline constexpr uint32_t kCase394Stack[] = {0x3fc90fdb};
inline constexpr uint32_t kCase394GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase395Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x42f6e979, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase395Globals[] = {0, 0};
inline constexpr uint32_t kCase395Stack[] = {0x3fc80670};
inline constexpr uint32_t kCase395GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase396Words[] = {0x00000001, 0xbf800000, 0x00000001, 0x80000000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase396Globals[] = {0, 0};
inline constexpr uint32_t kCase396Stack[] = {0xc0490fdb};
inline constexpr uint32_t kCase396GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase397Words[] = {0x00000001, 0xbf800000, 0x00000001, 0xc0200000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase397Globals[] = {0, 0};
inline constexpr uint32_t kCase397Stack[] = {0xbff9c449};
inline constexpr uint32_t kCase397GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase398Words[] = {0x00000001, 0xbf800000, 0x00000001, 0x00000001, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase398Globals[] = {0, 0};
inline constexpr uint32_t kCase398Stack[] = {0x40490fdb};
inline constexpr uint32_t kCase398GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase399Words[] = {0x00000001, 0xbf800000, 0x00000001, 0x3e99999a, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase399Globals[] = {0, 0};
inline constexpr uint32_t kCase399Stack[] = {0x403668a0};
inline constexpr uint32_t kCase399GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase400Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0x00000000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase400Globals[] = {0, 0};
inline constexpr uint32_t kCase400Stack[] = {0x00000000};
inline constexpr uint32_t kCase400GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase401Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0x3fc00000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase401Globals[] = {0, 0};
inline constexpr uint32_t kCase401Stack[] = {0x3f490fdb};
inline constexpr uint32_t kCase401GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase402Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0x7fc00000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase402Globals[] = {0, 0};
inline constexpr uint32_t kCase402Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase402GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase403Words[] = {0x00000001, 0x3fc00000, 0x00000001, 0xcb7fffff, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase403Globals[] = {0, 0};
inline constexpr uint32_t kCase403Stack[] = {0xbfc90fda};
inline constexpr uint32_t kCase403GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase404Words[] = {0x00000001, 0xc0200000, 0x00000001, 0xbf800000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase404Globals[] = {0, 0};
inline constexpr uint32_t kCase404Stack[] = {0xc030b5a3};
inline constexpr uint32_t kCase404GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase405Words[] = {0x00000001, 0xc0200000, 0x00000001, 0xff800000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase405Globals[] = {0, 0};
inline constexpr uint32_t kCase405Stack[] = {0xbfc90fdb};
inline constexpr uint32_t kCase405GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase406Words[] = {0x00000001, 0xc0200000, 0x00000001, 0x4b000001, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase406Globals[] = {0, 0};
inline constexpr uint32_t kCase406Stack[] = {0x3fc90fdd};
inline constexpr uint32_t kCase406GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase407Words[] = {0x00000001, 0xc0200000, 0x00000001, 0xc2c80000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase407Globals[] = {0, 0};
inline constexpr uint32_t kCase407Stack[] = {0xbfcc42e2};
inline constexpr uint32_t kCase407GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase408Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x3f800000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase408Globals[] = {0, 0};
inline constexpr uint32_t kCase408Stack[] = {0x00000000};
inline constexpr uint32_t kCase408GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase409Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x7f800000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase409Globals[] = {0, 0};
inline constexpr uint32_t kCase409Stack[] = {0x3f490fdb};
inline constexpr uint32_t kCase409GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase410Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x7f7fffff, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase410Globals[] = {0, 0};
inline constexpr uint32_t kCase410Stack[] = {0x00000000};
inline constexpr uint32_t kCase410GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase411Words[] = {0x00000001, 0x7f800000, 0x00000001, 0x42f6e979, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase411Globals[] = {0, 0};
inline constexpr uint32_t kCase411Stack[] = {0x00000000};
inline constexpr uint32_t kCase411GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase412Words[] = {0x00000001, 0xff800000, 0x00000001, 0x80000000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase412Globals[] = {0, 0};
inline constexpr uint32_t kCase412Stack[] = {0xc0490fdb};
inline constexpr uint32_t kCase412GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase413Words[] = {0x00000001, 0xff800000, 0x00000001, 0xc0200000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase413Globals[] = {0, 0};
inline constexpr uint32_t kCase413Stack[] = {0xc0490fdb};
inline constexpr uint32_t kCase413GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase414Words[] = {0x00000001, 0xff800000, 0x00000001, 0x00000001, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase414Globals[] = {0, 0};
inline constexpr uint32_t kCase414Stack[] = {0x40490fdb};
inline constexpr uint32_t kCase414GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase415Words[] = {0x00000001, 0xff800000, 0x00000001, 0x3e99999a, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase415Globals[] = {0, 0};
inline constexpr uint32_t kCase415Stack[] = {0x40490fdb};
inline constexpr uint32_t kCase415GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase416Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0x00000000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase416Globals[] = {0, 0};
inline constexpr uint32_t kCase416Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase416GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase417Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0x3fc00000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase417Globals[] = {0, 0};
inline constexpr uint32_t kCase417Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase417GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase418Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0x7fc00000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase418Globals[] = {0, 0};
inline constexpr uint32_t kCase418Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase418GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase419Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0xcb7fffff, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase419Globals[] = {0, 0};
inline constexpr uint32_t kCase419Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase419GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase420Words[] = {0x00000001, 0x00000001, 0x00000001, 0xbf800000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase420Globals[] = {0, 0};
inline constexpr uint32_t kCase420Stack[] = {0xbfc90fdb};
inline constexpr uint32_t kCase420GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase421Words[] = {0x00000001, 0x00000001, 0x00000001, 0xff800000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase421Globals[] = {0, 0};
inline constexpr uint32_t kCase421Stack[] = {0xbfc90fdb};
inline constexpr uint32_t kCase421GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase422Words[] = {0x00000001, 0x00000001, 0x00000001, 0x4b000001, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase422Globals[] = {0, 0};
inline constexpr uint32_t kCase422Stack[] = {0x3fc90fdb};
inline constexpr uint32_t kCase422GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase423Words[] = {0x00000001, 0x00000001, 0x00000001, 0xc2c80000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase423Globals[] = {0, 0};
inline constexpr uint32_t kCase423Stack[] = {0xbfc90fdb};
inline constexpr uint32_t kCase423GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase424Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x3f800000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase424Globals[] = {0, 0};
inline constexpr uint32_t kCase424Stack[] = {0x00200000};
inline constexpr uint32_t kCase424GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase425Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x7f800000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase425Globals[] = {0, 0};
inline constexpr uint32_t kCase425Stack[] = {0x3fc90fdb};
inline constexpr uint32_t kCase425GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase426Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x7f7fffff, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase426Globals[] = {0, 0};
inline constexpr uint32_t kCase426Stack[] = {0x3f490fdb};
inline constexpr uint32_t kCase426GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase427Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x42f6e979, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase427Globals[] = {0, 0};
inline constexpr uint32_t kCase427Stack[] = {0x02f6e97a};
inline constexpr uint32_t kCase427GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase428Words[] = {0x00000001, 0x4b000001, 0x00000001, 0x80000000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase428Globals[] = {0, 0};
inline constexpr uint32_t kCase428Stack[] = {0x80000000};
inline constexpr uint32_t kCase428GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase429Words[] = {0x00000001, 0x4b000001, 0x00000001, 0xc0200000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase429Globals[] = {0, 0};
inline constexpr uint32_t kCase429Stack[] = {0xb49fffff};
inline constexpr uint32_t kCase429GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase430Words[] = {0x00000001, 0x4b000001, 0x00000001, 0x00000001, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase430Globals[] = {0, 0};
inline constexpr uint32_t kCase430Stack[] = {0x00000000};
inline constexpr uint32_t kCase430GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase431Words[] = {0x00000001, 0x4b000001, 0x00000001, 0x3e99999a, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase431Globals[] = {0, 0};
inline constexpr uint32_t kCase431Stack[] = {0x33199999};
inline constexpr uint32_t kCase431GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase432Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0x00000000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase432Globals[] = {0, 0};
inline constexpr uint32_t kCase432Stack[] = {0x40490fdb};
inline constexpr uint32_t kCase432GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase433Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0x3fc00000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase433Globals[] = {0, 0};
inline constexpr uint32_t kCase433Stack[] = {0x40490fda};
inline constexpr uint32_t kCase433GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase434Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0x7fc00000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase434Globals[] = {0, 0};
inline constexpr uint32_t kCase434Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase434GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase435Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0xcb7fffff, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase435Globals[] = {0, 0};
inline constexpr uint32_t kCase435Stack[] = {0xc016cbe4};
inline constexpr uint32_t kCase435GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase436Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0xbf800000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase436Globals[] = {0, 0};
inline constexpr uint32_t kCase436Stack[] = {0xbfa3c166};
inline constexpr uint32_t kCase436GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase437Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0xff800000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase437Globals[] = {0, 0};
inline constexpr uint32_t kCase437Stack[] = {0xbfc90fdb};
inline constexpr uint32_t kCase437GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase438Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0x4b000001, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase438Globals[] = {0, 0};
inline constexpr uint32_t kCase438Stack[] = {0x3fc90fda};
inline constexpr uint32_t kCase438GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase439Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0xc2c80000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase439Globals[] = {0, 0};
inline constexpr uint32_t kCase439Stack[] = {0xbfc8ad8d};
inline constexpr uint32_t kCase439GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase440Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x3f800000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase440Globals[] = {0, 0};
inline constexpr uint32_t kCase440Stack[] = {0x3c04b556};
inline constexpr uint32_t kCase440GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase441Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x7f800000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase441Globals[] = {0, 0};
inline constexpr uint32_t kCase441Stack[] = {0x3fc90fdb};
inline constexpr uint32_t kCase441GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase442Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x7f7fffff, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase442Globals[] = {0, 0};
inline constexpr uint32_t kCase442Stack[] = {0x3fc90fdb};
inline constexpr uint32_t kCase442GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase443Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x42f6e979, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase443Globals[] = {0, 0};
inline constexpr uint32_t kCase443Stack[] = {0x3f490fdb};
inline constexpr uint32_t kCase443GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase444Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0x80000000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase444Globals[] = {0, 0};
inline constexpr uint32_t kCase444Stack[] = {0xc0490fdb};
inline constexpr uint32_t kCase444GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase445Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0xc0200000, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase445Globals[] = {0, 0};
inline constexpr uint32_t kCase445Stack[] = {0xc0477657};
inline constexpr uint32_t kCase445GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase446Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0x00000001, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase446Globals[] = {0, 0};
inline constexpr uint32_t kCase446Stack[] = {0x40490fdb};
inline constexpr uint32_t kCase446GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase447Words[] = {0x00000001, 0xc2c80000, 0x00000001, 0x3e99999a, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase447Globals[] = {0, 0};
inline constexpr uint32_t kCase447Stack[] = {0x4048deb4};
inline constexpr uint32_t kCase447GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase448Words[] = {0x00000001, 0x00000000, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase448Globals[] = {0, 0};
inline constexpr uint32_t kCase448Stack[] = {0x00000000};
inline constexpr uint32_t kCase448GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase449Words[] = {0x00000001, 0x80000000, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase449Globals[] = {0, 0};
inline constexpr uint32_t kCase449Stack[] = {0x00000000};
inline constexpr uint32_t kCase449GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase450Words[] = {0x00000001, 0x3f800000, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase450Globals[] = {0, 0};
inline constexpr uint32_t kCase450Stack[] = {0xbf800000};
inline constexpr uint32_t kCase450GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase451Words[] = {0x00000001, 0xbf800000, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase451Globals[] = {0, 0};
inline constexpr uint32_t kCase451Stack[] = {0x3f800000};
inline constexpr uint32_t kCase451GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase452Words[] = {0x00000001, 0x3fc00000, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase452Globals[] = {0, 0};
inline constexpr uint32_t kCase452Stack[] = {0xbfc00000};
inline constexpr uint32_t kCase452GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase453Words[] = {0x00000001, 0xc0200000, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase453Globals[] = {0, 0};
inline constexpr uint32_t kCase453Stack[] = {0x40200000};
inline constexpr uint32_t kCase453GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase454Words[] = {0x00000001, 0x7f800000, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase454Globals[] = {0, 0};
inline constexpr uint32_t kCase454Stack[] = {0xff800000};
inline constexpr uint32_t kCase454GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase455Words[] = {0x00000001, 0xff800000, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase455Globals[] = {0, 0};
inline constexpr uint32_t kCase455Stack[] = {0x7f800000};
inline constexpr uint32_t kCase455GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase456Words[] = {0x00000001, 0x7fc00000, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase456Globals[] = {0, 0};
inline constexpr uint32_t kCase456Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase456GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase457Words[] = {0x00000001, 0x00000001, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase457Globals[] = {0, 0};
inline constexpr uint32_t kCase457Stack[] = {0x80000001};
inline constexpr uint32_t kCase457GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase458Words[] = {0x00000001, 0x7f7fffff, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase458Globals[] = {0, 0};
inline constexpr uint32_t kCase458Stack[] = {0xff7fffff};
inline constexpr uint32_t kCase458GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase459Words[] = {0x00000001, 0x4b000001, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase459Globals[] = {0, 0};
inline constexpr uint32_t kCase459Stack[] = {0xcb000001};
inline constexpr uint32_t kCase459GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase460Words[] = {0x00000001, 0xcb7fffff, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase460Globals[] = {0, 0};
inline constexpr uint32_t kCase460Stack[] = {0x4b7fffff};
inline constexpr uint32_t kCase460GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase461Words[] = {0x00000001, 0x3e99999a, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase461Globals[] = {0, 0};
inline constexpr uint32_t kCase461Stack[] = {0xbe99999a};
inline constexpr uint32_t kCase461GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase462Words[] = {0x00000001, 0x42f6e979, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase462Globals[] = {0, 0};
inline constexpr uint32_t kCase462Stack[] = {0xc2f6e979};
inline constexpr uint32_t kCase462GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase463Words[] = {0x00000001, 0xc2c80000, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase463Globals[] = {0, 0};
inline constexpr uint32_t kCase463Stack[] = {0x42c80000};
inline constexpr uint32_t kCase463GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase464Words[] = {0x00000001, 0xbf000000, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase464Globals[] = {0, 0};
inline constexpr uint32_t kCase464Stack[] = {0x3f000000};
inline constexpr uint32_t kCase464GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase465Words[] = {0x00000001, 0x3effffff, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase465Globals[] = {0, 0};
inline constexpr uint32_t kCase465Stack[] = {0xbeffffff};
inline constexpr uint32_t kCase465GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase466Words[] = {0x00000001, 0x40200000, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase466Globals[] = {0, 0};
inline constexpr uint32_t kCase466Stack[] = {0xc0200000};
inline constexpr uint32_t kCase466GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase467Words[] = {0x00000001, 0x0da24260, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase467Globals[] = {0, 0};
inline constexpr uint32_t kCase467Stack[] = {0x8da24260};
inline constexpr uint32_t kCase467GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase468Words[] = {0x00000001, 0x42b16666, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase468Globals[] = {0, 0};
inline constexpr uint32_t kCase468Stack[] = {0xc2b16666};
inline constexpr uint32_t kCase468GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase469Words[] = {0x00000001, 0x42b20000, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase469Globals[] = {0, 0};
inline constexpr uint32_t kCase469Stack[] = {0xc2b20000};
inline constexpr uint32_t kCase469GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase470Words[] = {0x00000001, 0xc2d00000, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase470Globals[] = {0, 0};
inline constexpr uint32_t kCase470Stack[] = {0x42d00000};
inline constexpr uint32_t kCase470GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase471Words[] = {0x00000001, 0x40490fdb, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase471Globals[] = {0, 0};
inline constexpr uint32_t kCase471Stack[] = {0xc0490fdb};
inline constexpr uint32_t kCase471GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase472Words[] = {0x00000001, 0x501502f9, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase472Globals[] = {0, 0};
inline constexpr uint32_t kCase472Stack[] = {0xd01502f9};
inline constexpr uint32_t kCase472GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase473Words[] = {0x00000001, 0xd01502f9, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase473Globals[] = {0, 0};
inline constexpr uint32_t kCase473Stack[] = {0x501502f9};
inline constexpr uint32_t kCase473GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase474Words[] = {0x00000001, 0x47f12065, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase474Globals[] = {0, 0};
inline constexpr uint32_t kCase474Stack[] = {0xc7f12065};
inline constexpr uint32_t kCase474GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase475Words[] = {0x00000001, 0x3f490fdb, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase475Globals[] = {0, 0};
inline constexpr uint32_t kCase475Stack[] = {0xbf490fdb};
inline constexpr uint32_t kCase475GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase476Words[] = {0x00000001, 0x00000000, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase476Globals[] = {0, 0};
inline constexpr uint32_t kCase476Stack[] = {0x7f800000};
inline constexpr uint32_t kCase476GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase477Words[] = {0x00000001, 0x80000000, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase477Globals[] = {0, 0};
inline constexpr uint32_t kCase477Stack[] = {0xff800000};
inline constexpr uint32_t kCase477GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase478Words[] = {0x00000001, 0x3f800000, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase478Globals[] = {0, 0};
inline constexpr uint32_t kCase478Stack[] = {0x3f800000};
inline constexpr uint32_t kCase478GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase479Words[] = {0x00000001, 0xbf800000, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase479Globals[] = {0, 0};
inline constexpr uint32_t kCase479Stack[] = {0xbf800000};
inline constexpr uint32_t kCase479GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase480Words[] = {0x00000001, 0x3fc00000, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase480Globals[] = {0, 0};
inline constexpr uint32_t kCase480Stack[] = {0x3f2aaaab};
inline constexpr uint32_t kCase480GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase481Words[] = {0x00000001, 0xc0200000, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase481Globals[] = {0, 0};
inline constexpr uint32_t kCase481Stack[] = {0xbecccccd};
inline constexpr uint32_t kCase481GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase482Words[] = {0x00000001, 0x7f800000, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase482Globals[] = {0, 0};
inline constexpr uint32_t kCase482Stack[] = {0x00000000};
inline constexpr uint32_t kCase482GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase483Words[] = {0x00000001, 0xff800000, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase483Globals[] = {0, 0};
inline constexpr uint32_t kCase483Stack[] = {0x80000000};
inline constexpr uint32_t kCase483GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase484Words[] = {0x00000001, 0x7fc00000, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase484Globals[] = {0, 0};
inline constexpr uint32_t kCase484Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase484GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase485Words[] = {0x00000001, 0x00000001, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase485Globals[] = {0, 0};
inline constexpr uint32_t kCase485Stack[] = {0x7f800000};
inline constexpr uint32_t kCase485GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase486Words[] = {0x00000001, 0x7f7fffff, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase486Globals[] = {0, 0};
inline constexpr uint32_t kCase486Stack[] = {0x00200000};
inline constexpr uint32_t kCase486GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase487Words[] = {0x00000001, 0x4b000001, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase487Globals[] = {0, 0};
inline constexpr uint32_t kCase487Stack[] = {0x33fffffe};
inline constexpr uint32_t kCase487GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase488Words[] = {0x00000001, 0xcb7fffff, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase488Globals[] = {0, 0};
inline constexpr uint32_t kCase488Stack[] = {0xb3800001};
inline constexpr uint32_t kCase488GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase489Words[] = {0x00000001, 0x3e99999a, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase489Globals[] = {0, 0};
inline constexpr uint32_t kCase489Stack[] = {0x40555555};
inline constexpr uint32_t kCase489GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase490Words[] = {0x00000001, 0x42f6e979, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase490Globals[] = {0, 0};
inline constexpr uint32_t kCase490Stack[] = {0x3c04b614};
inline constexpr uint32_t kCase490GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase491Words[] = {0x00000001, 0xc2c80000, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase491Globals[] = {0, 0};
inline constexpr uint32_t kCase491Stack[] = {0xbc23d70a};
inline constexpr uint32_t kCase491GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase492Words[] = {0x00000001, 0xbf000000, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase492Globals[] = {0, 0};
inline constexpr uint32_t kCase492Stack[] = {0xc0000000};
inline constexpr uint32_t kCase492GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase493Words[] = {0x00000001, 0x3effffff, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase493Globals[] = {0, 0};
inline constexpr uint32_t kCase493Stack[] = {0x40000001};
inline constexpr uint32_t kCase493GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase494Words[] = {0x00000001, 0x40200000, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase494Globals[] = {0, 0};
inline constexpr uint32_t kCase494Stack[] = {0x3ecccccd};
inline constexpr uint32_t kCase494GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase495Words[] = {0x00000001, 0x0da24260, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase495Globals[] = {0, 0};
inline constexpr uint32_t kCase495Stack[] = {0x7149f2ca};
inline constexpr uint32_t kCase495GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase496Words[] = {0x00000001, 0x42b16666, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase496Globals[] = {0, 0};
inline constexpr uint32_t kCase496Stack[] = {0x3c38b668};
inline constexpr uint32_t kCase496GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase497Words[] = {0x00000001, 0x42b20000, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase497Globals[] = {0, 0};
inline constexpr uint32_t kCase497Stack[] = {0x3c381703};
inline constexpr uint32_t kCase497GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase498Words[] = {0x00000001, 0xc2d00000, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase498Globals[] = {0, 0};
inline constexpr uint32_t kCase498Stack[] = {0xbc1d89d9};
inline constexpr uint32_t kCase498GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase499Words[] = {0x00000001, 0x40490fdb, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase499Globals[] = {0, 0};
inline constexpr uint32_t kCase499Stack[] = {0x3ea2f983};
inline constexpr uint32_t kCase499GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase500Words[] = {0x00000001, 0x501502f9, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase500Globals[] = {0, 0};
inline constexpr uint32_t kCase500Stack[] = {0x2edbe6ff};
inline constexpr uint32_t kCase500GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase501Words[] = {0x00000001, 0xd01502f9, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase501Globals[] = {0, 0};
inline constexpr uint32_t kCase501Stack[] = {0xaedbe6ff};
inline constexpr uint32_t kCase501GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase502Words[] = {0x00000001, 0x47f12065, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase502Globals[] = {0, 0};
inline constexpr uint32_t kCase502Stack[] = {0x3707e53c};
inline constexpr uint32_t kCase502GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase503Words[] = {0x00000001, 0x3f490fdb, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase503Globals[] = {0, 0};
inline constexpr uint32_t kCase503Stack[] = {0x3fa2f983};
inline constexpr uint32_t kCase503GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase504Words[] = {0x00000001, 0x00000000, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase504Globals[] = {0, 0};
inline constexpr uint32_t kCase504Stack[] = {0x3f800000};
inline constexpr uint32_t kCase504GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase505Words[] = {0x00000001, 0x80000000, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase505Globals[] = {0, 0};
inline constexpr uint32_t kCase505Stack[] = {0x00000000};
inline constexpr uint32_t kCase505GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase506Words[] = {0x00000001, 0x3f800000, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase506Globals[] = {0, 0};
inline constexpr uint32_t kCase506Stack[] = {0x00000000};
inline constexpr uint32_t kCase506GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase507Words[] = {0x00000001, 0xbf800000, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase507Globals[] = {0, 0};
inline constexpr uint32_t kCase507Stack[] = {0x00000000};
inline constexpr uint32_t kCase507GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase508Words[] = {0x00000001, 0x3fc00000, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase508Globals[] = {0, 0};
inline constexpr uint32_t kCase508Stack[] = {0x00000000};
inline constexpr uint32_t kCase508GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase509Words[] = {0x00000001, 0xc0200000, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase509Globals[] = {0, 0};
inline constexpr uint32_t kCase509Stack[] = {0x00000000};
inline constexpr uint32_t kCase509GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase510Words[] = {0x00000001, 0x7f800000, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase510Globals[] = {0, 0};
inline constexpr uint32_t kCase510Stack[] = {0x00000000};
inline constexpr uint32_t kCase510GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase511Words[] = {0x00000001, 0xff800000, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase511Globals[] = {0, 0};
inline constexpr uint32_t kCase511Stack[] = {0x00000000};
inline constexpr uint32_t kCase511GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase512Words[] = {0x00000001, 0x7fc00000, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase512Globals[] = {0, 0};
inline constexpr uint32_t kCase512Stack[] = {0x00000000};
inline constexpr uint32_t kCase512GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase513Words[] = {0x00000001, 0x00000001, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase513Globals[] = {0, 0};
inline constexpr uint32_t kCase513Stack[] = {0x00000000};
inline constexpr uint32_t kCase513GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase514Words[] = {0x00000001, 0x7f7fffff, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase514Globals[] = {0, 0};
inline constexpr uint32_t kCase514Stack[] = {0x00000000};
inline constexpr uint32_t kCase514GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase515Words[] = {0x00000001, 0x4b000001, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase515Globals[] = {0, 0};
inline constexpr uint32_t kCase515Stack[] = {0x00000000};
inline constexpr uint32_t kCase515GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase516Words[] = {0x00000001, 0xcb7fffff, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase516Globals[] = {0, 0};
inline constexpr uint32_t kCase516Stack[] = {0x00000000};
inline constexpr uint32_t kCase516GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase517Words[] = {0x00000001, 0x3e99999a, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase517Globals[] = {0, 0};
inline constexpr uint32_t kCase517Stack[] = {0x00000000};
inline constexpr uint32_t kCase517GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase518Words[] = {0x00000001, 0x42f6e979, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase518Globals[] = {0, 0};
inline constexpr uint32_t kCase518Stack[] = {0x00000000};
inline constexpr uint32_t kCase518GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase519Words[] = {0x00000001, 0xc2c80000, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase519Globals[] = {0, 0};
inline constexpr uint32_t kCase519Stack[] = {0x00000000};
inline constexpr uint32_t kCase519GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase520Words[] = {0x00000001, 0xbf000000, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase520Globals[] = {0, 0};
inline constexpr uint32_t kCase520Stack[] = {0x00000000};
inline constexpr uint32_t kCase520GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase521Words[] = {0x00000001, 0x3effffff, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase521Globals[] = {0, 0};
inline constexpr uint32_t kCase521Stack[] = {0x00000000};
inline constexpr uint32_t kCase521GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase522Words[] = {0x00000001, 0x40200000, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase522Globals[] = {0, 0};
inline constexpr uint32_t kCase522Stack[] = {0x00000000};
inline constexpr uint32_t kCase522GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase523Words[] = {0x00000001, 0x0da24260, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase523Globals[] = {0, 0};
inline constexpr uint32_t kCase523Stack[] = {0x00000000};
inline constexpr uint32_t kCase523GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase524Words[] = {0x00000001, 0x42b16666, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase524Globals[] = {0, 0};
inline constexpr uint32_t kCase524Stack[] = {0x00000000};
inline constexpr uint32_t kCase524GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase525Words[] = {0x00000001, 0x42b20000, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase525Globals[] = {0, 0};
inline constexpr uint32_t kCase525Stack[] = {0x00000000};
inline constexpr uint32_t kCase525GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase526Words[] = {0x00000001, 0xc2d00000, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase526Globals[] = {0, 0};
inline constexpr uint32_t kCase526Stack[] = {0x00000000};
inline constexpr uint32_t kCase526GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase527Words[] = {0x00000001, 0x40490fdb, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase527Globals[] = {0, 0};
inline constexpr uint32_t kCase527Stack[] = {0x00000000};
inline constexpr uint32_t kCase527GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase528Words[] = {0x00000001, 0x501502f9, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase528Globals[] = {0, 0};
inline constexpr uint32_t kCase528Stack[] = {0x00000000};
inline constexpr uint32_t kCase528GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase529Words[] = {0x00000001, 0xd01502f9, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase529Globals[] = {0, 0};
inline constexpr uint32_t kCase529Stack[] = {0x00000000};
inline constexpr uint32_t kCase529GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase530Words[] = {0x00000001, 0x47f12065, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase530Globals[] = {0, 0};
inline constexpr uint32_t kCase530Stack[] = {0x00000000};
inline constexpr uint32_t kCase530GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase531Words[] = {0x00000001, 0x3f490fdb, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase531Globals[] = {0, 0};
inline constexpr uint32_t kCase531Stack[] = {0x00000000};
inline constexpr uint32_t kCase531GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase532Words[] = {0x00000001, 0x00000000, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase532Globals[] = {0, 0};
inline constexpr uint32_t kCase532Stack[] = {0x3f800000};
inline constexpr uint32_t kCase532GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase533Words[] = {0x00000001, 0x80000000, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase533Globals[] = {0, 0};
inline constexpr uint32_t kCase533Stack[] = {0x3f800000};
inline constexpr uint32_t kCase533GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase534Words[] = {0x00000001, 0x3f800000, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase534Globals[] = {0, 0};
inline constexpr uint32_t kCase534Stack[] = {0x3f800000};
inline constexpr uint32_t kCase534GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase535Words[] = {0x00000001, 0xbf800000, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase535Globals[] = {0, 0};
inline constexpr uint32_t kCase535Stack[] = {0x00000000};
inline constexpr uint32_t kCase535GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase536Words[] = {0x00000001, 0x3fc00000, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase536Globals[] = {0, 0};
inline constexpr uint32_t kCase536Stack[] = {0x3f800000};
inline constexpr uint32_t kCase536GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase537Words[] = {0x00000001, 0xc0200000, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase537Globals[] = {0, 0};
inline constexpr uint32_t kCase537Stack[] = {0x00000000};
inline constexpr uint32_t kCase537GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase538Words[] = {0x00000001, 0x7f800000, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase538Globals[] = {0, 0};
inline constexpr uint32_t kCase538Stack[] = {0x3f800000};
inline constexpr uint32_t kCase538GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase539Words[] = {0x00000001, 0xff800000, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase539Globals[] = {0, 0};
inline constexpr uint32_t kCase539Stack[] = {0x00000000};
inline constexpr uint32_t kCase539GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase540Words[] = {0x00000001, 0x7fc00000, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase540Globals[] = {0, 0};
inline constexpr uint32_t kCase540Stack[] = {0x3f800000};
inline constexpr uint32_t kCase540GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase541Words[] = {0x00000001, 0x00000001, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase541Globals[] = {0, 0};
inline constexpr uint32_t kCase541Stack[] = {0x3f800000};
inline constexpr uint32_t kCase541GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase542Words[] = {0x00000001, 0x7f7fffff, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase542Globals[] = {0, 0};
inline constexpr uint32_t kCase542Stack[] = {0x3f800000};
inline constexpr uint32_t kCase542GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase543Words[] = {0x00000001, 0x4b000001, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase543Globals[] = {0, 0};
inline constexpr uint32_t kCase543Stack[] = {0x3f800000};
inline constexpr uint32_t kCase543GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase544Words[] = {0x00000001, 0xcb7fffff, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase544Globals[] = {0, 0};
inline constexpr uint32_t kCase544Stack[] = {0x00000000};
inline constexpr uint32_t kCase544GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase545Words[] = {0x00000001, 0x3e99999a, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase545Globals[] = {0, 0};
inline constexpr uint32_t kCase545Stack[] = {0x3f800000};
inline constexpr uint32_t kCase545GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase546Words[] = {0x00000001, 0x42f6e979, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase546Globals[] = {0, 0};
inline constexpr uint32_t kCase546Stack[] = {0x3f800000};
inline constexpr uint32_t kCase546GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase547Words[] = {0x00000001, 0xc2c80000, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase547Globals[] = {0, 0};
inline constexpr uint32_t kCase547Stack[] = {0x00000000};
inline constexpr uint32_t kCase547GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase548Words[] = {0x00000001, 0xbf000000, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase548Globals[] = {0, 0};
inline constexpr uint32_t kCase548Stack[] = {0x00000000};
inline constexpr uint32_t kCase548GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase549Words[] = {0x00000001, 0x3effffff, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase549Globals[] = {0, 0};
inline constexpr uint32_t kCase549Stack[] = {0x3f800000};
inline constexpr uint32_t kCase549GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase550Words[] = {0x00000001, 0x40200000, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase550Globals[] = {0, 0};
inline constexpr uint32_t kCase550Stack[] = {0x3f800000};
inline constexpr uint32_t kCase550GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase551Words[] = {0x00000001, 0x0da24260, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase551Globals[] = {0, 0};
inline constexpr uint32_t kCase551Stack[] = {0x3f800000};
inline constexpr uint32_t kCase551GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase552Words[] = {0x00000001, 0x42b16666, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase552Globals[] = {0, 0};
inline constexpr uint32_t kCase552Stack[] = {0x3f800000};
inline constexpr uint32_t kCase552GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase553Words[] = {0x00000001, 0x42b20000, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase553Globals[] = {0, 0};
inline constexpr uint32_t kCase553Stack[] = {0x3f800000};
inline constexpr uint32_t kCase553GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase554Words[] = {0x00000001, 0xc2d00000, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase554Globals[] = {0, 0};
inline constexpr uint32_t kCase554Stack[] = {0x00000000};
inline constexpr uint32_t kCase554GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase555Words[] = {0x00000001, 0x40490fdb, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase555Globals[] = {0, 0};
inline constexpr uint32_t kCase555Stack[] = {0x3f800000};
inline constexpr uint32_t kCase555GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase556Words[] = {0x00000001, 0x501502f9, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase556Globals[] = {0, 0};
inline constexpr uint32_t kCase556Stack[] = {0x3f800000};
inline constexpr uint32_t kCase556GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase557Words[] = {0x00000001, 0xd01502f9, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase557Globals[] = {0, 0};
inline constexpr uint32_t kCase557Stack[] = {0x00000000};
inline constexpr uint32_t kCase557GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase558Words[] = {0x00000001, 0x47f12065, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase558Globals[] = {0, 0};
inline constexpr uint32_t kCase558Stack[] = {0x3f800000};
inline constexpr uint32_t kCase558GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase559Words[] = {0x00000001, 0x3f490fdb, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase559Globals[] = {0, 0};
inline constexpr uint32_t kCase559Stack[] = {0x3f800000};
inline constexpr uint32_t kCase559GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase560Words[] = {0x00000001, 0x00000000, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase560Globals[] = {0, 0};
inline constexpr uint32_t kCase560Stack[] = {0x00000000};
inline constexpr uint32_t kCase560GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase561Words[] = {0x00000001, 0x80000000, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase561Globals[] = {0, 0};
inline constexpr uint32_t kCase561Stack[] = {0x00000000};
inline constexpr uint32_t kCase561GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase562Words[] = {0x00000001, 0x3f800000, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase562Globals[] = {0, 0};
inline constexpr uint32_t kCase562Stack[] = {0x3f800000};
inline constexpr uint32_t kCase562GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase563Words[] = {0x00000001, 0xbf800000, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase563Globals[] = {0, 0};
inline constexpr uint32_t kCase563Stack[] = {0x3f800000};
inline constexpr uint32_t kCase563GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase564Words[] = {0x00000001, 0x3fc00000, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase564Globals[] = {0, 0};
inline constexpr uint32_t kCase564Stack[] = {0x3fc00000};
inline constexpr uint32_t kCase564GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase565Words[] = {0x00000001, 0xc0200000, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase565Globals[] = {0, 0};
inline constexpr uint32_t kCase565Stack[] = {0x40200000};
inline constexpr uint32_t kCase565GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase566Words[] = {0x00000001, 0x7f800000, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase566Globals[] = {0, 0};
inline constexpr uint32_t kCase566Stack[] = {0x7f800000};
inline constexpr uint32_t kCase566GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase567Words[] = {0x00000001, 0xff800000, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase567Globals[] = {0, 0};
inline constexpr uint32_t kCase567Stack[] = {0x7f800000};
inline constexpr uint32_t kCase567GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase568Words[] = {0x00000001, 0x7fc00000, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase568Globals[] = {0, 0};
inline constexpr uint32_t kCase568Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase568GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase569Words[] = {0x00000001, 0x00000001, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase569Globals[] = {0, 0};
inline constexpr uint32_t kCase569Stack[] = {0x00000001};
inline constexpr uint32_t kCase569GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase570Words[] = {0x00000001, 0x7f7fffff, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase570Globals[] = {0, 0};
inline constexpr uint32_t kCase570Stack[] = {0x7f7fffff};
inline constexpr uint32_t kCase570GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase571Words[] = {0x00000001, 0x4b000001, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase571Globals[] = {0, 0};
inline constexpr uint32_t kCase571Stack[] = {0x4b000001};
inline constexpr uint32_t kCase571GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase572Words[] = {0x00000001, 0xcb7fffff, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase572Globals[] = {0, 0};
inline constexpr uint32_t kCase572Stack[] = {0x4b7fffff};
inline constexpr uint32_t kCase572GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase573Words[] = {0x00000001, 0x3e99999a, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase573Globals[] = {0, 0};
inline constexpr uint32_t kCase573Stack[] = {0x3e99999a};
inline constexpr uint32_t kCase573GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase574Words[] = {0x00000001, 0x42f6e979, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase574Globals[] = {0, 0};
inline constexpr uint32_t kCase574Stack[] = {0x42f6e979};
inline constexpr uint32_t kCase574GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase575Words[] = {0x00000001, 0xc2c80000, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase575Globals[] = {0, 0};
inline constexpr uint32_t kCase575Stack[] = {0x42c80000};
inline constexpr uint32_t kCase575GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase576Words[] = {0x00000001, 0xbf000000, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase576Globals[] = {0, 0};
inline constexpr uint32_t kCase576Stack[] = {0x3f000000};
inline constexpr uint32_t kCase576GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase577Words[] = {0x00000001, 0x3effffff, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase577Globals[] = {0, 0};
inline constexpr uint32_t kCase577Stack[] = {0x3effffff};
inline constexpr uint32_t kCase577GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase578Words[] = {0x00000001, 0x40200000, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase578Globals[] = {0, 0};
inline constexpr uint32_t kCase578Stack[] = {0x40200000};
inline constexpr uint32_t kCase578GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase579Words[] = {0x00000001, 0x0da24260, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase579Globals[] = {0, 0};
inline constexpr uint32_t kCase579Stack[] = {0x0da24260};
inline constexpr uint32_t kCase579GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase580Words[] = {0x00000001, 0x42b16666, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase580Globals[] = {0, 0};
inline constexpr uint32_t kCase580Stack[] = {0x42b16666};
inline constexpr uint32_t kCase580GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase581Words[] = {0x00000001, 0x42b20000, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase581Globals[] = {0, 0};
inline constexpr uint32_t kCase581Stack[] = {0x42b20000};
inline constexpr uint32_t kCase581GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase582Words[] = {0x00000001, 0xc2d00000, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase582Globals[] = {0, 0};
inline constexpr uint32_t kCase582Stack[] = {0x42d00000};
inline constexpr uint32_t kCase582GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase583Words[] = {0x00000001, 0x40490fdb, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase583Globals[] = {0, 0};
inline constexpr uint32_t kCase583Stack[] = {0x40490fdb};
inline constexpr uint32_t kCase583GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase584Words[] = {0x00000001, 0x501502f9, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase584Globals[] = {0, 0};
inline constexpr uint32_t kCase584Stack[] = {0x501502f9};
inline constexpr uint32_t kCase584GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase585Words[] = {0x00000001, 0xd01502f9, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase585Globals[] = {0, 0};
inline constexpr uint32_t kCase585Stack[] = {0x501502f9};
inline constexpr uint32_t kCase585GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase586Words[] = {0x00000001, 0x47f12065, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase586Globals[] = {0, 0};
inline constexpr uint32_t kCase586Stack[] = {0x47f12065};
inline constexpr uint32_t kCase586GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase587Words[] = {0x00000001, 0x3f490fdb, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase587Globals[] = {0, 0};
inline constexpr uint32_t kCase587Stack[] = {0x3f490fdb};
inline constexpr uint32_t kCase587GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase588Words[] = {0x00000001, 0x00000000, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase588Globals[] = {0, 0};
inline constexpr uint32_t kCase588Stack[] = {0x00000000};
inline constexpr uint32_t kCase588GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase589Words[] = {0x00000001, 0x80000000, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase589Globals[] = {0, 0};
inline constexpr uint32_t kCase589Stack[] = {0x00000000};
inline constexpr uint32_t kCase589GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase590Words[] = {0x00000001, 0x3f800000, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase590Globals[] = {0, 0};
inline constexpr uint32_t kCase590Stack[] = {0x3f800000};
inline constexpr uint32_t kCase590GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase591Words[] = {0x00000001, 0xbf800000, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase591Globals[] = {0, 0};
inline constexpr uint32_t kCase591Stack[] = {0xbf800000};
inline constexpr uint32_t kCase591GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase592Words[] = {0x00000001, 0x3fc00000, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase592Globals[] = {0, 0};
inline constexpr uint32_t kCase592Stack[] = {0x3f800000};
inline constexpr uint32_t kCase592GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase593Words[] = {0x00000001, 0xc0200000, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase593Globals[] = {0, 0};
inline constexpr uint32_t kCase593Stack[] = {0xc0400000};
inline constexpr uint32_t kCase593GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase594Words[] = {0x00000001, 0x7f800000, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase594Globals[] = {0, 0};
inline constexpr uint32_t kCase594Stack[] = {0x7f800000};
inline constexpr uint32_t kCase594GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase595Words[] = {0x00000001, 0xff800000, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase595Globals[] = {0, 0};
inline constexpr uint32_t kCase595Stack[] = {0xff800000};
inline constexpr uint32_t kCase595GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase596Words[] = {0x00000001, 0x7fc00000, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase596Globals[] = {0, 0};
inline constexpr uint32_t kCase596Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase596GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase597Words[] = {0x00000001, 0x00000001, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase597Globals[] = {0, 0};
inline constexpr uint32_t kCase597Stack[] = {0x00000000};
inline constexpr uint32_t kCase597GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase598Words[] = {0x00000001, 0x7f7fffff, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase598Globals[] = {0, 0};
inline constexpr uint32_t kCase598Stack[] = {0x7f7fffff};
inline constexpr uint32_t kCase598GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase599Words[] = {0x00000001, 0x4b000001, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase599Globals[] = {0, 0};
inline constexpr uint32_t kCase599Stack[] = {0x4b000001};
inline constexpr uint32_t kCase599GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase600Words[] = {0x00000001, 0xcb7fffff, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase600Globals[] = {0, 0};
inline constexpr uint32_t kCase600Stack[] = {0xcb7fffff};
inline constexpr uint32_t kCase600GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase601Words[] = {0x00000001, 0x3e99999a, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase601Globals[] = {0, 0};
inline constexpr uint32_t kCase601Stack[] = {0x00000000};
inline constexpr uint32_t kCase601GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase602Words[] = {0x00000001, 0x42f6e979, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase602Globals[] = {0, 0};
inline constexpr uint32_t kCase602Stack[] = {0x42f60000};
inline constexpr uint32_t kCase602GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase603Words[] = {0x00000001, 0xc2c80000, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase603Globals[] = {0, 0};
inline constexpr uint32_t kCase603Stack[] = {0xc2c80000};
inline constexpr uint32_t kCase603GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase604Words[] = {0x00000001, 0xbf000000, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase604Globals[] = {0, 0};
inline constexpr uint32_t kCase604Stack[] = {0xbf800000};
inline constexpr uint32_t kCase604GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase605Words[] = {0x00000001, 0x3effffff, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase605Globals[] = {0, 0};
inline constexpr uint32_t kCase605Stack[] = {0x00000000};
inline constexpr uint32_t kCase605GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase606Words[] = {0x00000001, 0x40200000, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase606Globals[] = {0, 0};
inline constexpr uint32_t kCase606Stack[] = {0x40000000};
inline constexpr uint32_t kCase606GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase607Words[] = {0x00000001, 0x0da24260, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase607Globals[] = {0, 0};
inline constexpr uint32_t kCase607Stack[] = {0x00000000};
inline constexpr uint32_t kCase607GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase608Words[] = {0x00000001, 0x42b16666, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase608Globals[] = {0, 0};
inline constexpr uint32_t kCase608Stack[] = {0x42b00000};
inline constexpr uint32_t kCase608GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase609Words[] = {0x00000001, 0x42b20000, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase609Globals[] = {0, 0};
inline constexpr uint32_t kCase609Stack[] = {0x42b20000};
inline constexpr uint32_t kCase609GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase610Words[] = {0x00000001, 0xc2d00000, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase610Globals[] = {0, 0};
inline constexpr uint32_t kCase610Stack[] = {0xc2d00000};
inline constexpr uint32_t kCase610GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase611Words[] = {0x00000001, 0x40490fdb, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase611Globals[] = {0, 0};
inline constexpr uint32_t kCase611Stack[] = {0x40400000};
inline constexpr uint32_t kCase611GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase612Words[] = {0x00000001, 0x501502f9, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase612Globals[] = {0, 0};
inline constexpr uint32_t kCase612Stack[] = {0x501502f9};
inline constexpr uint32_t kCase612GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase613Words[] = {0x00000001, 0xd01502f9, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase613Globals[] = {0, 0};
inline constexpr uint32_t kCase613Stack[] = {0xd01502f9};
inline constexpr uint32_t kCase613GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase614Words[] = {0x00000001, 0x47f12065, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase614Globals[] = {0, 0};
inline constexpr uint32_t kCase614Stack[] = {0x47f12000};
inline constexpr uint32_t kCase614GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase615Words[] = {0x00000001, 0x3f490fdb, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase615Globals[] = {0, 0};
inline constexpr uint32_t kCase615Stack[] = {0x00000000};
inline constexpr uint32_t kCase615GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase616Words[] = {0x00000001, 0x00000000, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase616Globals[] = {0, 0};
inline constexpr uint32_t kCase616Stack[] = {0x00000000};
inline constexpr uint32_t kCase616GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase617Words[] = {0x00000001, 0x80000000, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase617Globals[] = {0, 0};
inline constexpr uint32_t kCase617Stack[] = {0x00000000};
inline constexpr uint32_t kCase617GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase618Words[] = {0x00000001, 0x3f800000, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase618Globals[] = {0, 0};
inline constexpr uint32_t kCase618Stack[] = {0x3f800000};
inline constexpr uint32_t kCase618GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase619Words[] = {0x00000001, 0xbf800000, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase619Globals[] = {0, 0};
inline constexpr uint32_t kCase619Stack[] = {0xbf800000};
inline constexpr uint32_t kCase619GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase620Words[] = {0x00000001, 0x3fc00000, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase620Globals[] = {0, 0};
inline constexpr uint32_t kCase620Stack[] = {0x40000000};
inline constexpr uint32_t kCase620GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase621Words[] = {0x00000001, 0xc0200000, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase621Globals[] = {0, 0};
inline constexpr uint32_t kCase621Stack[] = {0xc0000000};
inline constexpr uint32_t kCase621GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase622Words[] = {0x00000001, 0x7f800000, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase622Globals[] = {0, 0};
inline constexpr uint32_t kCase622Stack[] = {0x7f800000};
inline constexpr uint32_t kCase622GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase623Words[] = {0x00000001, 0xff800000, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase623Globals[] = {0, 0};
inline constexpr uint32_t kCase623Stack[] = {0xff800000};
inline constexpr uint32_t kCase623GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase624Words[] = {0x00000001, 0x7fc00000, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase624Globals[] = {0, 0};
inline constexpr uint32_t kCase624Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase624GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase625Words[] = {0x00000001, 0x00000001, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase625Globals[] = {0, 0};
inline constexpr uint32_t kCase625Stack[] = {0x3f800000};
inline constexpr uint32_t kCase625GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase626Words[] = {0x00000001, 0x7f7fffff, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase626Globals[] = {0, 0};
inline constexpr uint32_t kCase626Stack[] = {0x7f7fffff};
inline constexpr uint32_t kCase626GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase627Words[] = {0x00000001, 0x4b000001, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase627Globals[] = {0, 0};
inline constexpr uint32_t kCase627Stack[] = {0x4b000001};
inline constexpr uint32_t kCase627GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase628Words[] = {0x00000001, 0xcb7fffff, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase628Globals[] = {0, 0};
inline constexpr uint32_t kCase628Stack[] = {0xcb7fffff};
inline constexpr uint32_t kCase628GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase629Words[] = {0x00000001, 0x3e99999a, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase629Globals[] = {0, 0};
inline constexpr uint32_t kCase629Stack[] = {0x3f800000};
inline constexpr uint32_t kCase629GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase630Words[] = {0x00000001, 0x42f6e979, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase630Globals[] = {0, 0};
inline constexpr uint32_t kCase630Stack[] = {0x42f80000};
inline constexpr uint32_t kCase630GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase631Words[] = {0x00000001, 0xc2c80000, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase631Globals[] = {0, 0};
inline constexpr uint32_t kCase631Stack[] = {0xc2c80000};
inline constexpr uint32_t kCase631GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase632Words[] = {0x00000001, 0xbf000000, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase632Globals[] = {0, 0};
inline constexpr uint32_t kCase632Stack[] = {0x00000000};
inline constexpr uint32_t kCase632GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase633Words[] = {0x00000001, 0x3effffff, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase633Globals[] = {0, 0};
inline constexpr uint32_t kCase633Stack[] = {0x3f800000};
inline constexpr uint32_t kCase633GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase634Words[] = {0x00000001, 0x40200000, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase634Globals[] = {0, 0};
inline constexpr uint32_t kCase634Stack[] = {0x40400000};
inline constexpr uint32_t kCase634GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase635Words[] = {0x00000001, 0x0da24260, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase635Globals[] = {0, 0};
inline constexpr uint32_t kCase635Stack[] = {0x3f800000};
inline constexpr uint32_t kCase635GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase636Words[] = {0x00000001, 0x42b16666, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase636Globals[] = {0, 0};
inline constexpr uint32_t kCase636Stack[] = {0x42b20000};
inline constexpr uint32_t kCase636GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase637Words[] = {0x00000001, 0x42b20000, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase637Globals[] = {0, 0};
inline constexpr uint32_t kCase637Stack[] = {0x42b20000};
inline constexpr uint32_t kCase637GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase638Words[] = {0x00000001, 0xc2d00000, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase638Globals[] = {0, 0};
inline constexpr uint32_t kCase638Stack[] = {0xc2d00000};
inline constexpr uint32_t kCase638GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase639Words[] = {0x00000001, 0x40490fdb, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase639Globals[] = {0, 0};
inline constexpr uint32_t kCase639Stack[] = {0x40800000};
inline constexpr uint32_t kCase639GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase640Words[] = {0x00000001, 0x501502f9, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase640Globals[] = {0, 0};
inline constexpr uint32_t kCase640Stack[] = {0x501502f9};
inline constexpr uint32_t kCase640GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase641Words[] = {0x00000001, 0xd01502f9, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase641Globals[] = {0, 0};
inline constexpr uint32_t kCase641Stack[] = {0xd01502f9};
inline constexpr uint32_t kCase641GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase642Words[] = {0x00000001, 0x47f12065, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase642Globals[] = {0, 0};
inline constexpr uint32_t kCase642Stack[] = {0x47f12080};
inline constexpr uint32_t kCase642GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase643Words[] = {0x00000001, 0x3f490fdb, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase643Globals[] = {0, 0};
inline constexpr uint32_t kCase643Stack[] = {0x3f800000};
inline constexpr uint32_t kCase643GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase644Words[] = {0x00000001, 0x00000000, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase644Globals[] = {0, 0};
inline constexpr uint32_t kCase644Stack[] = {0x3f800000};
inline constexpr uint32_t kCase644GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase645Words[] = {0x00000001, 0x80000000, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase645Globals[] = {0, 0};
inline constexpr uint32_t kCase645Stack[] = {0x3f800000};
inline constexpr uint32_t kCase645GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase646Words[] = {0x00000001, 0x3f800000, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase646Globals[] = {0, 0};
inline constexpr uint32_t kCase646Stack[] = {0x3f0a5140};
inline constexpr uint32_t kCase646GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase647Words[] = {0x00000001, 0xbf800000, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase647Globals[] = {0, 0};
inline constexpr uint32_t kCase647Stack[] = {0x3f0a5140};
inline constexpr uint32_t kCase647GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase648Words[] = {0x00000001, 0x3fc00000, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase648Globals[] = {0, 0};
inline constexpr uint32_t kCase648Stack[] = {0x3d90deaa};
inline constexpr uint32_t kCase648GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase649Words[] = {0x00000001, 0xc0200000, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase649Globals[] = {0, 0};
inline constexpr uint32_t kCase649Stack[] = {0xbf4d17bf};
inline constexpr uint32_t kCase649GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase650Words[] = {0x00000001, 0x7f800000, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase650Globals[] = {0, 0};
inline constexpr uint32_t kCase650Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase650GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase651Words[] = {0x00000001, 0xff800000, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase651Globals[] = {0, 0};
inline constexpr uint32_t kCase651Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase651GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase652Words[] = {0x00000001, 0x7fc00000, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase652Globals[] = {0, 0};
inline constexpr uint32_t kCase652Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase652GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase653Words[] = {0x00000001, 0x00000001, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase653Globals[] = {0, 0};
inline constexpr uint32_t kCase653Stack[] = {0x3f800000};
inline constexpr uint32_t kCase653GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase654Words[] = {0x00000001, 0x7f7fffff, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase654Globals[] = {0, 0};
inline constexpr uint32_t kCase654Stack[] = {0x3f5a5f96};
inline constexpr uint32_t kCase654GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase655Words[] = {0x00000001, 0x4b000001, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase655Globals[] = {0, 0};
inline constexpr uint32_t kCase655Stack[] = {0xbf59d77f};
inline constexpr uint32_t kCase655GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase656Words[] = {0x00000001, 0xcb7fffff, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase656Globals[] = {0, 0};
inline constexpr uint32_t kCase656Stack[] = {0xbea29962};
inline constexpr uint32_t kCase656GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase657Words[] = {0x00000001, 0x3e99999a, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase657Globals[] = {0, 0};
inline constexpr uint32_t kCase657Stack[] = {0x3f7490ef};
inline constexpr uint32_t kCase657GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase658Words[] = {0x00000001, 0x42f6e979, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase658Globals[] = {0, 0};
inline constexpr uint32_t kCase658Stack[] = {0xbf183f1b};
inline constexpr uint32_t kCase658GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase659Words[] = {0x00000001, 0xc2c80000, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase659Globals[] = {0, 0};
inline constexpr uint32_t kCase659Stack[] = {0x3f5cc0ee};
inline constexpr uint32_t kCase659GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase660Words[] = {0x00000001, 0xbf000000, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase660Globals[] = {0, 0};
inline constexpr uint32_t kCase660Stack[] = {0x3f60a940};
inline constexpr uint32_t kCase660GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase661Words[] = {0x00000001, 0x3effffff, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase661Globals[] = {0, 0};
inline constexpr uint32_t kCase661Stack[] = {0x3f60a940};
inline constexpr uint32_t kCase661GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase662Words[] = {0x00000001, 0x40200000, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase662Globals[] = {0, 0};
inline constexpr uint32_t kCase662Stack[] = {0xbf4d17bf};
inline constexpr uint32_t kCase662GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase663Words[] = {0x00000001, 0x0da24260, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase663Globals[] = {0, 0};
inline constexpr uint32_t kCase663Stack[] = {0x3f800000};
inline constexpr uint32_t kCase663GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase664Words[] = {0x00000001, 0x42b16666, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase664Globals[] = {0, 0};
inline constexpr uint32_t kCase664Stack[] = {0x3f3dd6ec};
inline constexpr uint32_t kCase664GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase665Words[] = {0x00000001, 0x42b20000, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase665Globals[] = {0, 0};
inline constexpr uint32_t kCase665Stack[] = {0x3f029af6};
inline constexpr uint32_t kCase665GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase666Words[] = {0x00000001, 0xc2d00000, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase666Globals[] = {0, 0};
inline constexpr uint32_t kCase666Stack[] = {0xbf7265f1};
inline constexpr uint32_t kCase666GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase667Words[] = {0x00000001, 0x40490fdb, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase667Globals[] = {0, 0};
inline constexpr uint32_t kCase667Stack[] = {0xbf800000};
inline constexpr uint32_t kCase667GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase668Words[] = {0x00000001, 0x501502f9, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase668Globals[] = {0, 0};
inline constexpr uint32_t kCase668Stack[] = {0x3f5f84c5};
inline constexpr uint32_t kCase668GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase669Words[] = {0x00000001, 0xd01502f9, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase669Globals[] = {0, 0};
inline constexpr uint32_t kCase669Stack[] = {0x3f5f84c5};
inline constexpr uint32_t kCase669GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase670Words[] = {0x00000001, 0x47f12065, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase670Globals[] = {0, 0};
inline constexpr uint32_t kCase670Stack[] = {0x3d53e807};
inline constexpr uint32_t kCase670GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase671Words[] = {0x00000001, 0x3f490fdb, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase671Globals[] = {0, 0};
inline constexpr uint32_t kCase671Stack[] = {0x3f3504f3};
inline constexpr uint32_t kCase671GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase672Words[] = {0x00000001, 0x00000000, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase672Globals[] = {0, 0};
inline constexpr uint32_t kCase672Stack[] = {0x00000000};
inline constexpr uint32_t kCase672GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase673Words[] = {0x00000001, 0x80000000, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase673Globals[] = {0, 0};
inline constexpr uint32_t kCase673Stack[] = {0x80000000};
inline constexpr uint32_t kCase673GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase674Words[] = {0x00000001, 0x3f800000, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase674Globals[] = {0, 0};
inline constexpr uint32_t kCase674Stack[] = {0x3f576aa4};
inline constexpr uint32_t kCase674GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase675Words[] = {0x00000001, 0xbf800000, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase675Globals[] = {0, 0};
inline constexpr uint32_t kCase675Stack[] = {0xbf576aa4};
inline constexpr uint32_t kCase675GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase676Words[] = {0x00000001, 0x3fc00000, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase676Globals[] = {0, 0};
inline constexpr uint32_t kCase676Stack[] = {0x3f7f5bd5};
inline constexpr uint32_t kCase676GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase677Words[] = {0x00000001, 0xc0200000, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase677Globals[] = {0, 0};
inline constexpr uint32_t kCase677Stack[] = {0xbf193578};
inline constexpr uint32_t kCase677GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase678Words[] = {0x00000001, 0x7f800000, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase678Globals[] = {0, 0};
inline constexpr uint32_t kCase678Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase678GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase679Words[] = {0x00000001, 0xff800000, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase679Globals[] = {0, 0};
inline constexpr uint32_t kCase679Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase679GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase680Words[] = {0x00000001, 0x7fc00000, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase680Globals[] = {0, 0};
inline constexpr uint32_t kCase680Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase680GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase681Words[] = {0x00000001, 0x00000001, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase681Globals[] = {0, 0};
inline constexpr uint32_t kCase681Stack[] = {0x00000001};
inline constexpr uint32_t kCase681GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase682Words[] = {0x00000001, 0x7f7fffff, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase682Globals[] = {0, 0};
inline constexpr uint32_t kCase682Stack[] = {0xbf0599b3};
inline constexpr uint32_t kCase682GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase683Words[] = {0x00000001, 0x4b000001, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase683Globals[] = {0, 0};
inline constexpr uint32_t kCase683Stack[] = {0xbf067728};
inline constexpr uint32_t kCase683GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase684Words[] = {0x00000001, 0xcb7fffff, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase684Globals[] = {0, 0};
inline constexpr uint32_t kCase684Stack[] = {0x3f72bf60};
inline constexpr uint32_t kCase684GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase685Words[] = {0x00000001, 0x3e99999a, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase685Globals[] = {0, 0};
inline constexpr uint32_t kCase685Stack[] = {0x3e974e6d};
inline constexpr uint32_t kCase685GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase686Words[] = {0x00000001, 0x42f6e979, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase686Globals[] = {0, 0};
inline constexpr uint32_t kCase686Stack[] = {0xbf4dcee4};
inline constexpr uint32_t kCase686GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase687Words[] = {0x00000001, 0xc2c80000, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase687Globals[] = {0, 0};
inline constexpr uint32_t kCase687Stack[] = {0x3f01a12e};
inline constexpr uint32_t kCase687GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase688Words[] = {0x00000001, 0xbf000000, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase688Globals[] = {0, 0};
inline constexpr uint32_t kCase688Stack[] = {0xbef57744};
inline constexpr uint32_t kCase688GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase689Words[] = {0x00000001, 0x3effffff, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase689Globals[] = {0, 0};
inline constexpr uint32_t kCase689Stack[] = {0x3ef57743};
inline constexpr uint32_t kCase689GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase690Words[] = {0x00000001, 0x40200000, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase690Globals[] = {0, 0};
inline constexpr uint32_t kCase690Stack[] = {0x3f193578};
inline constexpr uint32_t kCase690GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase691Words[] = {0x00000001, 0x0da24260, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase691Globals[] = {0, 0};
inline constexpr uint32_t kCase691Stack[] = {0x0da24260};
inline constexpr uint32_t kCase691GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase692Words[] = {0x00000001, 0x42b16666, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase692Globals[] = {0, 0};
inline constexpr uint32_t kCase692Stack[] = {0x3f2bbf2c};
inline constexpr uint32_t kCase692GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase693Words[] = {0x00000001, 0x42b20000, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase693Globals[] = {0, 0};
inline constexpr uint32_t kCase693Stack[] = {0x3f5c2d82};
inline constexpr uint32_t kCase693GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase694Words[] = {0x00000001, 0xc2d00000, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase694Globals[] = {0, 0};
inline constexpr uint32_t kCase694Stack[] = {0x3ea4abb1};
inline constexpr uint32_t kCase694GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase695Words[] = {0x00000001, 0x40490fdb, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase695Globals[] = {0, 0};
inline constexpr uint32_t kCase695Stack[] = {0xb3bbbd2e};
inline constexpr uint32_t kCase695GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase696Words[] = {0x00000001, 0x501502f9, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase696Globals[] = {0, 0};
inline constexpr uint32_t kCase696Stack[] = {0xbef99a64};
inline constexpr uint32_t kCase696GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase697Words[] = {0x00000001, 0xd01502f9, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase697Globals[] = {0, 0};
inline constexpr uint32_t kCase697Stack[] = {0x3ef99a64};
inline constexpr uint32_t kCase697GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase698Words[] = {0x00000001, 0x47f12065, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase698Globals[] = {0, 0};
inline constexpr uint32_t kCase698Stack[] = {0xbf7fa83d};
inline constexpr uint32_t kCase698GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase699Words[] = {0x00000001, 0x3f490fdb, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase699Globals[] = {0, 0};
inline constexpr uint32_t kCase699Stack[] = {0x3f3504f3};
inline constexpr uint32_t kCase699GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase700Words[] = {0x00000001, 0x00000000, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase700Globals[] = {0, 0};
inline constexpr uint32_t kCase700Stack[] = {0x00000000};
inline constexpr uint32_t kCase700GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase701Words[] = {0x00000001, 0x80000000, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase701Globals[] = {0, 0};
inline constexpr uint32_t kCase701Stack[] = {0x80000000};
inline constexpr uint32_t kCase701GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase702Words[] = {0x00000001, 0x3f800000, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase702Globals[] = {0, 0};
inline constexpr uint32_t kCase702Stack[] = {0x3f800000};
inline constexpr uint32_t kCase702GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase703Words[] = {0x00000001, 0xbf800000, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase703Globals[] = {0, 0};
inline constexpr uint32_t kCase703Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase703GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase704Words[] = {0x00000001, 0x3fc00000, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase704Globals[] = {0, 0};
inline constexpr uint32_t kCase704Stack[] = {0x3f9cc471};
inline constexpr uint32_t kCase704GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase705Words[] = {0x00000001, 0xc0200000, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase705Globals[] = {0, 0};
inline constexpr uint32_t kCase705Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase705GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase706Words[] = {0x00000001, 0x7f800000, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase706Globals[] = {0, 0};
inline constexpr uint32_t kCase706Stack[] = {0x7f800000};
inline constexpr uint32_t kCase706GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase707Words[] = {0x00000001, 0xff800000, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase707Globals[] = {0, 0};
inline constexpr uint32_t kCase707Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase707GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase708Words[] = {0x00000001, 0x7fc00000, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase708Globals[] = {0, 0};
inline constexpr uint32_t kCase708Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase708GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase709Words[] = {0x00000001, 0x00000001, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase709Globals[] = {0, 0};
inline constexpr uint32_t kCase709Stack[] = {0x1a3504f3};
inline constexpr uint32_t kCase709GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase710Words[] = {0x00000001, 0x7f7fffff, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase710Globals[] = {0, 0};
inline constexpr uint32_t kCase710Stack[] = {0x5f7fffff};
inline constexpr uint32_t kCase710GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase711Words[] = {0x00000001, 0x4b000001, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase711Globals[] = {0, 0};
inline constexpr uint32_t kCase711Stack[] = {0x453504f4};
inline constexpr uint32_t kCase711GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase712Words[] = {0x00000001, 0xcb7fffff, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase712Globals[] = {0, 0};
inline constexpr uint32_t kCase712Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase712GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase713Words[] = {0x00000001, 0x3e99999a, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase713Globals[] = {0, 0};
inline constexpr uint32_t kCase713Stack[] = {0x3f0c378c};
inline constexpr uint32_t kCase713GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase714Words[] = {0x00000001, 0x42f6e979, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase714Globals[] = {0, 0};
inline constexpr uint32_t kCase714Stack[] = {0x4131c6f7};
inline constexpr uint32_t kCase714GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase715Words[] = {0x00000001, 0xc2c80000, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase715Globals[] = {0, 0};
inline constexpr uint32_t kCase715Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase715GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase716Words[] = {0x00000001, 0xbf000000, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase716Globals[] = {0, 0};
inline constexpr uint32_t kCase716Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase716GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase717Words[] = {0x00000001, 0x3effffff, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase717Globals[] = {0, 0};
inline constexpr uint32_t kCase717Stack[] = {0x3f3504f3};
inline constexpr uint32_t kCase717GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase718Words[] = {0x00000001, 0x40200000, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase718Globals[] = {0, 0};
inline constexpr uint32_t kCase718Stack[] = {0x3fca62c2};
inline constexpr uint32_t kCase718GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase719Words[] = {0x00000001, 0x0da24260, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase719Globals[] = {0, 0};
inline constexpr uint32_t kCase719Stack[] = {0x26901d7d};
inline constexpr uint32_t kCase719GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase720Words[] = {0x00000001, 0x42b16666, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase720Globals[] = {0, 0};
inline constexpr uint32_t kCase720Stack[] = {0x4116b068};
inline constexpr uint32_t kCase720GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase721Words[] = {0x00000001, 0x42b20000, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase721Globals[] = {0, 0};
inline constexpr uint32_t kCase721Stack[] = {0x4116f196};
inline constexpr uint32_t kCase721GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase722Words[] = {0x00000001, 0xc2d00000, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase722Globals[] = {0, 0};
inline constexpr uint32_t kCase722Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase722GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase723Words[] = {0x00000001, 0x40490fdb, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase723Globals[] = {0, 0};
inline constexpr uint32_t kCase723Stack[] = {0x3fe2dfc5};
inline constexpr uint32_t kCase723GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase724Words[] = {0x00000001, 0x501502f9, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase724Globals[] = {0, 0};
inline constexpr uint32_t kCase724Stack[] = {0x47c35000};
inline constexpr uint32_t kCase724GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase725Words[] = {0x00000001, 0xd01502f9, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase725Globals[] = {0, 0};
inline constexpr uint32_t kCase725Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase725GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase726Words[] = {0x00000001, 0x47f12065, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase726Globals[] = {0, 0};
inline constexpr uint32_t kCase726Stack[] = {0x43afae9e};
inline constexpr uint32_t kCase726GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase727Words[] = {0x00000001, 0x3f490fdb, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase727Globals[] = {0, 0};
inline constexpr uint32_t kCase727Stack[] = {0x3f62dfc5};
inline constexpr uint32_t kCase727GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase728Words[] = {0x00000001, 0x00000000, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase728Globals[] = {0, 0};
inline constexpr uint32_t kCase728Stack[] = {0x7f800000};
inline constexpr uint32_t kCase728GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase729Words[] = {0x00000001, 0x80000000, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase729Globals[] = {0, 0};
inline constexpr uint32_t kCase729Stack[] = {0xff800000};
inline constexpr uint32_t kCase729GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase730Words[] = {0x00000001, 0x3f800000, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase730Globals[] = {0, 0};
inline constexpr uint32_t kCase730Stack[] = {0x3f800000};
inline constexpr uint32_t kCase730GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase731Words[] = {0x00000001, 0xbf800000, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase731Globals[] = {0, 0};
inline constexpr uint32_t kCase731Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase731GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase732Words[] = {0x00000001, 0x3fc00000, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase732Globals[] = {0, 0};
inline constexpr uint32_t kCase732Stack[] = {0x3f5105ec};
inline constexpr uint32_t kCase732GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase733Words[] = {0x00000001, 0xc0200000, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase733Globals[] = {0, 0};
inline constexpr uint32_t kCase733Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase733GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase734Words[] = {0x00000001, 0x7f800000, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase734Globals[] = {0, 0};
inline constexpr uint32_t kCase734Stack[] = {0x00000000};
inline constexpr uint32_t kCase734GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase735Words[] = {0x00000001, 0xff800000, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase735Globals[] = {0, 0};
inline constexpr uint32_t kCase735Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase735GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase736Words[] = {0x00000001, 0x7fc00000, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase736Globals[] = {0, 0};
inline constexpr uint32_t kCase736Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase736GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase737Words[] = {0x00000001, 0x00000001, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase737Globals[] = {0, 0};
inline constexpr uint32_t kCase737Stack[] = {0x64b504f3};
inline constexpr uint32_t kCase737GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase738Words[] = {0x00000001, 0x7f7fffff, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase738Globals[] = {0, 0};
inline constexpr uint32_t kCase738Stack[] = {0x1f800000};
inline constexpr uint32_t kCase738GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase739Words[] = {0x00000001, 0x4b000001, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase739Globals[] = {0, 0};
inline constexpr uint32_t kCase739Stack[] = {0x39b504f2};
inline constexpr uint32_t kCase739GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase740Words[] = {0x00000001, 0xcb7fffff, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase740Globals[] = {0, 0};
inline constexpr uint32_t kCase740Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase740GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase741Words[] = {0x00000001, 0x3e99999a, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase741Globals[] = {0, 0};
inline constexpr uint32_t kCase741Stack[] = {0x3fe9b1e8};
inline constexpr uint32_t kCase741GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase742Words[] = {0x00000001, 0x42f6e979, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase742Globals[] = {0, 0};
inline constexpr uint32_t kCase742Stack[] = {0x3db85212};
inline constexpr uint32_t kCase742GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase743Words[] = {0x00000001, 0xc2c80000, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase743Globals[] = {0, 0};
inline constexpr uint32_t kCase743Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase743GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase744Words[] = {0x00000001, 0xbf000000, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase744Globals[] = {0, 0};
inline constexpr uint32_t kCase744Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase744GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase745Words[] = {0x00000001, 0x3effffff, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase745Globals[] = {0, 0};
inline constexpr uint32_t kCase745Stack[] = {0x3fb504f4};
inline constexpr uint32_t kCase745GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase746Words[] = {0x00000001, 0x40200000, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase746Globals[] = {0, 0};
inline constexpr uint32_t kCase746Stack[] = {0x3f21e89b};
inline constexpr uint32_t kCase746GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase747Words[] = {0x00000001, 0x0da24260, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase747Globals[] = {0, 0};
inline constexpr uint32_t kCase747Stack[] = {0x58635fa9};
inline constexpr uint32_t kCase747GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase748Words[] = {0x00000001, 0x42b16666, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase748Globals[] = {0, 0};
inline constexpr uint32_t kCase748Stack[] = {0x3dd97452};
inline constexpr uint32_t kCase748GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase749Words[] = {0x00000001, 0x42b20000, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase749Globals[] = {0, 0};
inline constexpr uint32_t kCase749Stack[] = {0x3dd9166b};
inline constexpr uint32_t kCase749GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase750Words[] = {0x00000001, 0xc2d00000, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase750Globals[] = {0, 0};
inline constexpr uint32_t kCase750Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase750GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase751Words[] = {0x00000001, 0x40490fdb, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase751Globals[] = {0, 0};
inline constexpr uint32_t kCase751Stack[] = {0x3f106eba};
inline constexpr uint32_t kCase751GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase752Words[] = {0x00000001, 0x501502f9, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase752Globals[] = {0, 0};
inline constexpr uint32_t kCase752Stack[] = {0x3727c5ac};
inline constexpr uint32_t kCase752GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase753Words[] = {0x00000001, 0xd01502f9, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase753Globals[] = {0, 0};
inline constexpr uint32_t kCase753Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase753GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase754Words[] = {0x00000001, 0x47f12065, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase754Globals[] = {0, 0};
inline constexpr uint32_t kCase754Stack[] = {0x3b3a84cb};
inline constexpr uint32_t kCase754GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase755Words[] = {0x00000001, 0x3f490fdb, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase755Globals[] = {0, 0};
inline constexpr uint32_t kCase755Stack[] = {0x3f906eba};
inline constexpr uint32_t kCase755GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase756Words[] = {0x00000001, 0x00000000, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase756Globals[] = {0, 0};
inline constexpr uint32_t kCase756Stack[] = {0xff800000};
inline constexpr uint32_t kCase756GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase757Words[] = {0x00000001, 0x80000000, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase757Globals[] = {0, 0};
inline constexpr uint32_t kCase757Stack[] = {0xff800000};
inline constexpr uint32_t kCase757GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase758Words[] = {0x00000001, 0x3f800000, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase758Globals[] = {0, 0};
inline constexpr uint32_t kCase758Stack[] = {0x00000000};
inline constexpr uint32_t kCase758GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase759Words[] = {0x00000001, 0xbf800000, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase759Globals[] = {0, 0};
inline constexpr uint32_t kCase759Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase759GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase760Words[] = {0x00000001, 0x3fc00000, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase760Globals[] = {0, 0};
inline constexpr uint32_t kCase760Stack[] = {0x3ecf991f};
inline constexpr uint32_t kCase760GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase761Words[] = {0x00000001, 0xc0200000, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase761Globals[] = {0, 0};
inline constexpr uint32_t kCase761Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase761GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase762Words[] = {0x00000001, 0x7f800000, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase762Globals[] = {0, 0};
inline constexpr uint32_t kCase762Stack[] = {0x7f800000};
inline constexpr uint32_t kCase762GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase763Words[] = {0x00000001, 0xff800000, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase763Globals[] = {0, 0};
inline constexpr uint32_t kCase763Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase763GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase764Words[] = {0x00000001, 0x7fc00000, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase764Globals[] = {0, 0};
inline constexpr uint32_t kCase764Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase764GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase765Words[] = {0x00000001, 0x00000001, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase765Globals[] = {0, 0};
inline constexpr uint32_t kCase765Stack[] = {0xc2ce8ed0};
inline constexpr uint32_t kCase765GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase766Words[] = {0x00000001, 0x7f7fffff, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase766Globals[] = {0, 0};
inline constexpr uint32_t kCase766Stack[] = {0x42b17218};
inline constexpr uint32_t kCase766GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase767Words[] = {0x00000001, 0x4b000001, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase767Globals[] = {0, 0};
inline constexpr uint32_t kCase767Stack[] = {0x417f1403};
inline constexpr uint32_t kCase767GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase768Words[] = {0x00000001, 0xcb7fffff, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase768Globals[] = {0, 0};
inline constexpr uint32_t kCase768Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase768GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase769Words[] = {0x00000001, 0x3e99999a, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase769Globals[] = {0, 0};
inline constexpr uint32_t kCase769Stack[] = {0xbf9a1bc8};
inline constexpr uint32_t kCase769GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase770Words[] = {0x00000001, 0x42f6e979, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase770Globals[] = {0, 0};
inline constexpr uint32_t kCase770Stack[] = {0x409a1bba};
inline constexpr uint32_t kCase770GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase771Words[] = {0x00000001, 0xc2c80000, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase771Globals[] = {0, 0};
inline constexpr uint32_t kCase771Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase771GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase772Words[] = {0x00000001, 0xbf000000, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase772Globals[] = {0, 0};
inline constexpr uint32_t kCase772Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase772GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase773Words[] = {0x00000001, 0x3effffff, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase773Globals[] = {0, 0};
inline constexpr uint32_t kCase773Stack[] = {0xbf317219};
inline constexpr uint32_t kCase773GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase774Words[] = {0x00000001, 0x40200000, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase774Globals[] = {0, 0};
inline constexpr uint32_t kCase774Stack[] = {0x3f6a9208};
inline constexpr uint32_t kCase774GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase775Words[] = {0x00000001, 0x0da24260, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase775Globals[] = {0, 0};
inline constexpr uint32_t kCase775Stack[] = {0xc28a27b5};
inline constexpr uint32_t kCase775GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase776Words[] = {0x00000001, 0x42b16666, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase776Globals[] = {0, 0};
inline constexpr uint32_t kCase776Stack[] = {0x408f8740};
inline constexpr uint32_t kCase776GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase777Words[] = {0x00000001, 0x42b20000, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase777Globals[] = {0, 0};
inline constexpr uint32_t kCase777Stack[] = {0x408fa2e9};
inline constexpr uint32_t kCase777GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase778Words[] = {0x00000001, 0xc2d00000, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase778Globals[] = {0, 0};
inline constexpr uint32_t kCase778Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase778GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase779Words[] = {0x00000001, 0x40490fdb, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase779Globals[] = {0, 0};
inline constexpr uint32_t kCase779Stack[] = {0x3f928683};
inline constexpr uint32_t kCase779GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase780Words[] = {0x00000001, 0x501502f9, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase780Globals[] = {0, 0};
inline constexpr uint32_t kCase780Stack[] = {0x41b834f1};
inline constexpr uint32_t kCase780GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase781Words[] = {0x00000001, 0xd01502f9, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase781Globals[] = {0, 0};
inline constexpr uint32_t kCase781Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase781GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase782Words[] = {0x00000001, 0x47f12065, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase782Globals[] = {0, 0};
inline constexpr uint32_t kCase782Stack[] = {0x413b940e};
inline constexpr uint32_t kCase782GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase783Words[] = {0x00000001, 0x3f490fdb, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase783Globals[] = {0, 0};
inline constexpr uint32_t kCase783Stack[] = {0xbe775cac};
inline constexpr uint32_t kCase783GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase784Words[] = {0x00000001, 0x00000000, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase784Globals[] = {0, 0};
inline constexpr uint32_t kCase784Stack[] = {0x3f800000};
inline constexpr uint32_t kCase784GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase785Words[] = {0x00000001, 0x80000000, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase785Globals[] = {0, 0};
inline constexpr uint32_t kCase785Stack[] = {0x3f800000};
inline constexpr uint32_t kCase785GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase786Words[] = {0x00000001, 0x3f800000, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase786Globals[] = {0, 0};
inline constexpr uint32_t kCase786Stack[] = {0x402df854};
inline constexpr uint32_t kCase786GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase787Words[] = {0x00000001, 0xbf800000, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase787Globals[] = {0, 0};
inline constexpr uint32_t kCase787Stack[] = {0x3ebc5ab2};
inline constexpr uint32_t kCase787GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase788Words[] = {0x00000001, 0x3fc00000, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase788Globals[] = {0, 0};
inline constexpr uint32_t kCase788Stack[] = {0x408f69ff};
inline constexpr uint32_t kCase788GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase789Words[] = {0x00000001, 0xc0200000, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase789Globals[] = {0, 0};
inline constexpr uint32_t kCase789Stack[] = {0x3da81c2e};
inline constexpr uint32_t kCase789GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase790Words[] = {0x00000001, 0x7f800000, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase790Globals[] = {0, 0};
inline constexpr uint32_t kCase790Stack[] = {0x7f800000};
inline constexpr uint32_t kCase790GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase791Words[] = {0x00000001, 0xff800000, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase791Globals[] = {0, 0};
inline constexpr uint32_t kCase791Stack[] = {0x00000000};
inline constexpr uint32_t kCase791GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase792Words[] = {0x00000001, 0x7fc00000, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase792Globals[] = {0, 0};
inline constexpr uint32_t kCase792Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase792GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase793Words[] = {0x00000001, 0x00000001, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase793Globals[] = {0, 0};
inline constexpr uint32_t kCase793Stack[] = {0x3f800000};
inline constexpr uint32_t kCase793GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase794Words[] = {0x00000001, 0x7f7fffff, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase794Globals[] = {0, 0};
inline constexpr uint32_t kCase794Stack[] = {0x7f800000};
inline constexpr uint32_t kCase794GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase795Words[] = {0x00000001, 0x4b000001, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase795Globals[] = {0, 0};
inline constexpr uint32_t kCase795Stack[] = {0x7f800000};
inline constexpr uint32_t kCase795GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase796Words[] = {0x00000001, 0xcb7fffff, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase796Globals[] = {0, 0};
inline constexpr uint32_t kCase796Stack[] = {0x00000000};
inline constexpr uint32_t kCase796GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase797Words[] = {0x00000001, 0x3e99999a, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase797Globals[] = {0, 0};
inline constexpr uint32_t kCase797Stack[] = {0x3facc82d};
inline constexpr uint32_t kCase797GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase798Words[] = {0x00000001, 0x42f6e979, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase798Globals[] = {0, 0};
inline constexpr uint32_t kCase798Stack[] = {0x7f800000};
inline constexpr uint32_t kCase798GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase799Words[] = {0x00000001, 0xc2c80000, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase799Globals[] = {0, 0};
inline constexpr uint32_t kCase799Stack[] = {0x0000001b};
inline constexpr uint32_t kCase799GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase800Words[] = {0x00000001, 0xbf000000, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase800Globals[] = {0, 0};
inline constexpr uint32_t kCase800Stack[] = {0x3f1b4598};
inline constexpr uint32_t kCase800GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase801Words[] = {0x00000001, 0x3effffff, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase801Globals[] = {0, 0};
inline constexpr uint32_t kCase801Stack[] = {0x3fd3094c};
inline constexpr uint32_t kCase801GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase802Words[] = {0x00000001, 0x40200000, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase802Globals[] = {0, 0};
inline constexpr uint32_t kCase802Stack[] = {0x4142eb7f};
inline constexpr uint32_t kCase802GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase803Words[] = {0x00000001, 0x0da24260, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase803Globals[] = {0, 0};
inline constexpr uint32_t kCase803Stack[] = {0x3f800000};
inline constexpr uint32_t kCase803GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase804Words[] = {0x00000001, 0x42b16666, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase804Globals[] = {0, 0};
inline constexpr uint32_t kCase804Stack[] = {0x7f7a37fc};
inline constexpr uint32_t kCase804GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase805Words[] = {0x00000001, 0x42b20000, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase805Globals[] = {0, 0};
inline constexpr uint32_t kCase805Stack[] = {0x7f800000};
inline constexpr uint32_t kCase805GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase806Words[] = {0x00000001, 0xc2d00000, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase806Globals[] = {0, 0};
inline constexpr uint32_t kCase806Stack[] = {0x00000000};
inline constexpr uint32_t kCase806GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase807Words[] = {0x00000001, 0x40490fdb, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase807Globals[] = {0, 0};
inline constexpr uint32_t kCase807Stack[] = {0x41b92025};
inline constexpr uint32_t kCase807GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase808Words[] = {0x00000001, 0x501502f9, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase808Globals[] = {0, 0};
inline constexpr uint32_t kCase808Stack[] = {0x7f800000};
inline constexpr uint32_t kCase808GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase809Words[] = {0x00000001, 0xd01502f9, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase809Globals[] = {0, 0};
inline constexpr uint32_t kCase809Stack[] = {0x00000000};
inline constexpr uint32_t kCase809GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase810Words[] = {0x00000001, 0x47f12065, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase810Globals[] = {0, 0};
inline constexpr uint32_t kCase810Stack[] = {0x7f800000};
inline constexpr uint32_t kCase810GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase811Words[] = {0x00000001, 0x3f490fdb, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase811Globals[] = {0, 0};
inline constexpr uint32_t kCase811Stack[] = {0x400c5eb3};
inline constexpr uint32_t kCase811GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase812Words[] = {0x00000001, 0x00000000, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase812Globals[] = {0, 0};
inline constexpr uint32_t kCase812Stack[] = {0x3f800000};
inline constexpr uint32_t kCase812GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase813Words[] = {0x00000001, 0x80000000, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase813Globals[] = {0, 0};
inline constexpr uint32_t kCase813Stack[] = {0x3f800000};
inline constexpr uint32_t kCase813GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase814Words[] = {0x00000001, 0x3f800000, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase814Globals[] = {0, 0};
inline constexpr uint32_t kCase814Stack[] = {0x40000000};
inline constexpr uint32_t kCase814GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase815Words[] = {0x00000001, 0xbf800000, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase815Globals[] = {0, 0};
inline constexpr uint32_t kCase815Stack[] = {0x3f000000};
inline constexpr uint32_t kCase815GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase816Words[] = {0x00000001, 0x3fc00000, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase816Globals[] = {0, 0};
inline constexpr uint32_t kCase816Stack[] = {0x403504f3};
inline constexpr uint32_t kCase816GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase817Words[] = {0x00000001, 0xc0200000, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase817Globals[] = {0, 0};
inline constexpr uint32_t kCase817Stack[] = {0x3e3504f3};
inline constexpr uint32_t kCase817GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase818Words[] = {0x00000001, 0x7f800000, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase818Globals[] = {0, 0};
inline constexpr uint32_t kCase818Stack[] = {0x7f800000};
inline constexpr uint32_t kCase818GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase819Words[] = {0x00000001, 0xff800000, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase819Globals[] = {0, 0};
inline constexpr uint32_t kCase819Stack[] = {0x00000000};
inline constexpr uint32_t kCase819GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase820Words[] = {0x00000001, 0x7fc00000, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase820Globals[] = {0, 0};
inline constexpr uint32_t kCase820Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase820GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase821Words[] = {0x00000001, 0x00000001, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase821Globals[] = {0, 0};
inline constexpr uint32_t kCase821Stack[] = {0x3f800000};
inline constexpr uint32_t kCase821GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase822Words[] = {0x00000001, 0x7f7fffff, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase822Globals[] = {0, 0};
inline constexpr uint32_t kCase822Stack[] = {0x7f800000};
inline constexpr uint32_t kCase822GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase823Words[] = {0x00000001, 0x4b000001, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase823Globals[] = {0, 0};
inline constexpr uint32_t kCase823Stack[] = {0x7f800000};
inline constexpr uint32_t kCase823GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase824Words[] = {0x00000001, 0xcb7fffff, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase824Globals[] = {0, 0};
inline constexpr uint32_t kCase824Stack[] = {0x00000000};
inline constexpr uint32_t kCase824GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase825Words[] = {0x00000001, 0x3e99999a, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase825Globals[] = {0, 0};
inline constexpr uint32_t kCase825Stack[] = {0x3f9d9624};
inline constexpr uint32_t kCase825GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase826Words[] = {0x00000001, 0x42f6e979, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase826Globals[] = {0, 0};
inline constexpr uint32_t kCase826Stack[] = {0x7d2f9515};
inline constexpr uint32_t kCase826GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase827Words[] = {0x00000001, 0xc2c80000, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase827Globals[] = {0, 0};
inline constexpr uint32_t kCase827Stack[] = {0x0d7fffdd};
inline constexpr uint32_t kCase827GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase828Words[] = {0x00000001, 0xbf000000, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase828Globals[] = {0, 0};
inline constexpr uint32_t kCase828Stack[] = {0x3f3504f3};
inline constexpr uint32_t kCase828GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase829Words[] = {0x00000001, 0x3effffff, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase829Globals[] = {0, 0};
inline constexpr uint32_t kCase829Stack[] = {0x3fb504f3};
inline constexpr uint32_t kCase829GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase830Words[] = {0x00000001, 0x40200000, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase830Globals[] = {0, 0};
inline constexpr uint32_t kCase830Stack[] = {0x40b504f3};
inline constexpr uint32_t kCase830GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase831Words[] = {0x00000001, 0x0da24260, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase831Globals[] = {0, 0};
inline constexpr uint32_t kCase831Stack[] = {0x3f800000};
inline constexpr uint32_t kCase831GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase832Words[] = {0x00000001, 0x42b16666, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase832Globals[] = {0, 0};
inline constexpr uint32_t kCase832Stack[] = {0x6bcfefc5};
inline constexpr uint32_t kCase832GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase833Words[] = {0x00000001, 0x42b20000, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase833Globals[] = {0, 0};
inline constexpr uint32_t kCase833Stack[] = {0x6bffffeb};
inline constexpr uint32_t kCase833GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase834Words[] = {0x00000001, 0xc2d00000, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase834Globals[] = {0, 0};
inline constexpr uint32_t kCase834Stack[] = {0x0b7fffbd};
inline constexpr uint32_t kCase834GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase835Words[] = {0x00000001, 0x40490fdb, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase835Globals[] = {0, 0};
inline constexpr uint32_t kCase835Stack[] = {0x410d331c};
inline constexpr uint32_t kCase835GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase836Words[] = {0x00000001, 0x501502f9, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase836Globals[] = {0, 0};
inline constexpr uint32_t kCase836Stack[] = {0x7f800000};
inline constexpr uint32_t kCase836GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase837Words[] = {0x00000001, 0xd01502f9, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase837Globals[] = {0, 0};
inline constexpr uint32_t kCase837Stack[] = {0x00000000};
inline constexpr uint32_t kCase837GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase838Words[] = {0x00000001, 0x47f12065, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase838Globals[] = {0, 0};
inline constexpr uint32_t kCase838Stack[] = {0x7f800000};
inline constexpr uint32_t kCase838GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase839Words[] = {0x00000001, 0x3f490fdb, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase839Globals[] = {0, 0};
inline constexpr uint32_t kCase839Stack[] = {0x3fdc9de0};
inline constexpr uint32_t kCase839GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase840Words[] = {0x00000025, 0x00000001, 0x00000000, 0x00020012, 0x00000024, 0x00000000, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase840Globals[] = {0, 0};
inline constexpr uint32_t kCase840Stack[] = {0x3f800000, 0x00000000};
inline constexpr uint32_t kCase840GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase841Words[] = {0x00000025, 0x00000001, 0x80000000, 0x00020012, 0x00000024, 0x00000000, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase841Globals[] = {0, 0};
inline constexpr uint32_t kCase841Stack[] = {0x3f800000, 0x3f800000};
inline constexpr uint32_t kCase841GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase842Words[] = {0x00000025, 0x00000001, 0x7fc00000, 0x00020012, 0x00000024, 0x00000000, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase842Globals[] = {0, 0};
inline constexpr uint32_t kCase842Stack[] = {0x3f800000, 0x3f800000};
inline constexpr uint32_t kCase842GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase843Words[] = {0x00000025, 0x00000001, 0x00000001, 0x00020012, 0x00000024, 0x00000000, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase843Globals[] = {0, 0};
inline constexpr uint32_t kCase843Stack[] = {0x3f800000, 0x3f800000};
inline constexpr uint32_t kCase843GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase844Words[] = {0x00000025, 0x00000001, 0xbf000000, 0x00000016, 0x00020012, 0x00000024, 0x00000000, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase844Globals[] = {0, 0};
inline constexpr uint32_t kCase844Stack[] = {0x3f800000, 0x00000000};
inline constexpr uint32_t kCase844GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase845Words[] = {0x00000025, 0x00000001, 0x80000000, 0x00000015, 0x00020012, 0x00000024, 0x00000000, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase845Globals[] = {0, 0};
inline constexpr uint32_t kCase845Stack[] = {0x3f800000, 0x00000000};
inline constexpr uint32_t kCase845GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase846Words[] = {0x00000001, 0xbf000000, 0x00000016, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase846Globals[] = {0, 0};
inline constexpr uint32_t kCase846Stack[] = {0x3f800000};
inline constexpr uint32_t kCase846GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase847Words[] = {0x00000001, 0x40a00000, 0x00030006, 0x00000002, 0x00040005, 0x00000001, 0x40000000, 0x00000007, 0x00040006, 0x00000002, 0x00030005, 0x00000025, 0x00000008, 0x00030006, 0x00000024, 0x00000004, 0x00000008, 0x00000010, 0x0000000f, 0x00010012, 0x00010011, 0xffee0011, 0x00040005, 0x00000000};
inline constexpr uint32_t kCase847Globals[] = {0, 0};
inline constexpr uint32_t kCase847Stack[] = {0x40800000, 0x40400000, 0x40000000, 0x3f800000, 0x00000000, 0x41200000};
inline constexpr uint32_t kCase847GlobalsAfter[] = {4, 0x41200000};
inline constexpr uint32_t kCase848Words[] = {0x00000025, 0x00030011, 0x00000001, 0x40e00000, 0x00000024, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase848Globals[] = {0, 0};
inline constexpr uint32_t kCase848Stack[] = {0x3f800000, 0x3f800000};
inline constexpr uint32_t kCase848GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase849Words[] = {0x00000001, 0x3e800000, 0x00000021, 0x00000020, 0x00000025, 0x00000013, 0x00000025, 0x00000013, 0x00000025, 0x00000013, 0x00000000};
inline constexpr uint32_t kCase849Globals[] = {0, 0};
inline constexpr uint32_t kCase849Stack[] = {0x3f6ef35f, 0x3f502932, 0x3e99edd2};
inline constexpr uint32_t kCase849GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase850Words[] = {0x00000025, 0x00000022, 0x00000025, 0x00000022, 0x00000000};
inline constexpr uint32_t kCase850Globals[] = {0, 0};
inline constexpr uint32_t kCase850Stack[] = {0x00000000};
inline constexpr uint32_t kCase850GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase851Words[] = {0x00000001, 0x42c80000, 0x00000013, 0x00000003, 0x00000013, 0x00000000};
inline constexpr uint32_t kCase851Globals[] = {0, 0};
inline constexpr uint32_t kCase851Stack[] = {0x422d5c44, 0x415922ec};
inline constexpr uint32_t kCase851GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase852Words[] = {0x00000020, 0x00000001, 0x447a0000, 0x00000013, 0x00000003, 0x00000013, 0x00000003, 0x00000013, 0x00000000};
inline constexpr uint32_t kCase852Globals[] = {0, 0};
inline constexpr uint32_t kCase852Stack[] = {0x4427d845, 0x4418d436, 0x43a4167d};
inline constexpr uint32_t kCase852GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase853Words[] = {0x00000001, 0x40600000, 0x00460006, 0x00460005, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase853Globals[] = {0, 0};
inline constexpr uint32_t kCase853Stack[] = {0x40e00000};
inline constexpr uint32_t kCase853GlobalsAfter[] = {70, 0x40600000};
inline constexpr uint32_t kCase854Words[] = {0x00090023, 0x000a0023, 0x00000000};
inline constexpr uint32_t kCase854Globals[] = {9, 0xfffffffe, 10, 0x7fffffff};
inline constexpr uint32_t kCase854Stack[] = {0xc0000000, 0x4f000000};
inline constexpr uint32_t kCase854GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase855Words[] = {0x00000001, 0x40000000, 0x00000001, 0x40400000, 0x00000004, 0x00000003, 0x00000009, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase855Globals[] = {0, 0};
inline constexpr uint32_t kCase855Stack[] = {0x40000000, 0x40e00000};
inline constexpr uint32_t kCase855GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase856Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x00000000, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase856Globals[] = {0, 0};
inline constexpr uint32_t kCase856Stack[] = {0x3f7ff5b9, 0x80000000};
inline constexpr uint32_t kCase856GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase857Words[] = {0x00000001, 0x40000000, 0x00000001, 0x3f000000, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase857Globals[] = {0, 0};
inline constexpr uint32_t kCase857Stack[] = {0x3fe0a8ec, 0x3f757745};
inline constexpr uint32_t kCase857GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase858Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x3fc90fdb, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase858Globals[] = {0, 0};
inline constexpr uint32_t kCase858Stack[] = {0x80000000, 0x3f7ff5b9};
inline constexpr uint32_t kCase858GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase859Words[] = {0x00000001, 0x40400000, 0x00000001, 0xc0000000, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase859Globals[] = {0, 0};
inline constexpr uint32_t kCase859Stack[] = {0xbf9fcce5, 0xc02e9558};
inline constexpr uint32_t kCase859GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase860Words[] = {0x00000001, 0x3f000000, 0x00000001, 0x41200000, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase860Globals[] = {0, 0};
inline constexpr uint32_t kCase860Stack[] = {0xbed6cd3b, 0xbe8b44f5};
inline constexpr uint32_t kCase860GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase861Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x47c35000, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase861Globals[] = {0, 0};
inline constexpr uint32_t kCase861Stack[] = {0xbf7fcb47, 0x3d16c32c};
inline constexpr uint32_t kCase861GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase862Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x80000000, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase862Globals[] = {0, 0};
inline constexpr uint32_t kCase862Stack[] = {0x3f7ff5b9, 0x80000000};
inline constexpr uint32_t kCase862GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase863Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x7fc00000, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase863Globals[] = {0, 0};
inline constexpr uint32_t kCase863Stack[] = {0x7fc00000, 0x7fc00000};
inline constexpr uint32_t kCase863GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase864Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x7f800000, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase864Globals[] = {0, 0};
inline constexpr uint32_t kCase864Stack[] = {0x7fc00000, 0x7fc00000};
inline constexpr uint32_t kCase864GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase865Words[] = {0x00000001, 0x3e800000, 0x00000001, 0x3f400000, 0x00000027, 0x00000000};
inline constexpr uint32_t kCase865Globals[] = {0, 0};
inline constexpr uint32_t kCase865Stack[] = {0x3f51d1d3, 0x3f75f5f7, 0x3f7bfbfd, 0x3f58d8da};
inline constexpr uint32_t kCase865GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase866Words[] = {0x00000001, 0x3e800000, 0x00000001, 0x3f400000, 0x00000026, 0x00000000};
inline constexpr uint32_t kCase866Globals[] = {0, 0};
inline constexpr uint32_t kCase866Stack[] = {0x3e7d99fb};
inline constexpr uint32_t kCase866GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase867Words[] = {0x00000001, 0x3fa00000, 0x00000001, 0xbe800000, 0x00000027, 0x00000000};
inline constexpr uint32_t kCase867Globals[] = {0, 0};
inline constexpr uint32_t kCase867Stack[] = {0x3f51d1d3, 0x3f75f5f7, 0x3f7bfbfd, 0x3f58d8da};
inline constexpr uint32_t kCase867GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase868Words[] = {0x00000001, 0x3fa00000, 0x00000001, 0xbe800000, 0x00000026, 0x00000000};
inline constexpr uint32_t kCase868Globals[] = {0, 0};
inline constexpr uint32_t kCase868Stack[] = {0x3e7d99fb};
inline constexpr uint32_t kCase868GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase869Words[] = {0x00000001, 0x3f7fbe77, 0x00000001, 0x3f7fbe77, 0x00000027, 0x00000000};
inline constexpr uint32_t kCase869Globals[] = {0, 0};
inline constexpr uint32_t kCase869Stack[] = {0x3f7afafc, 0x3f78f8fa, 0x3f6eeef0, 0x3f45c5c7};
inline constexpr uint32_t kCase869GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase870Words[] = {0x00000001, 0x3f7fbe77, 0x00000001, 0x3f7fbe77, 0x00000026, 0x00000000};
inline constexpr uint32_t kCase870Globals[] = {0, 0};
inline constexpr uint32_t kCase870Stack[] = {0x3e7191e3};
inline constexpr uint32_t kCase870GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase871Words[] = {0x00000001, 0xb089705f, 0x00000001, 0xb089705f, 0x00000027, 0x00000000};
inline constexpr uint32_t kCase871Globals[] = {0, 0};
inline constexpr uint32_t kCase871Stack[] = {0x3f7afafc, 0x3f78f8fa, 0x3f6eeef0, 0x3f45c5c7};
inline constexpr uint32_t kCase871GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase872Words[] = {0x00000001, 0xb089705f, 0x00000001, 0xb089705f, 0x00000026, 0x00000000};
inline constexpr uint32_t kCase872Globals[] = {0, 0};
inline constexpr uint32_t kCase872Stack[] = {0x3e7191e3};
inline constexpr uint32_t kCase872GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase873Words[] = {0x00000001, 0x3f000000, 0x00000001, 0x3d000000, 0x00000027, 0x00000000};
inline constexpr uint32_t kCase873Globals[] = {0, 0};
inline constexpr uint32_t kCase873Stack[] = {0x3b808081, 0x3ca0a0a1, 0x3d30b0b1, 0x3f48c8ca};
inline constexpr uint32_t kCase873GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase874Words[] = {0x00000001, 0x3f000000, 0x00000001, 0x3d000000, 0x00000026, 0x00000000};
inline constexpr uint32_t kCase874Globals[] = {0, 0};
inline constexpr uint32_t kCase874Stack[] = {0x3f220744};
inline constexpr uint32_t kCase874GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase875Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0x7f800000, 0x00000027, 0x00000000};
inline constexpr uint32_t kCase875Globals[] = {0, 0};
inline constexpr uint32_t kCase875Stack[] = {0x3b808081, 0x3ca0a0a1, 0x3d30b0b1, 0x3f48c8ca};
inline constexpr uint32_t kCase875GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase876Words[] = {0x00000025, 0x00000028, 0x00000000};
inline constexpr uint32_t kCase876Globals[] = {0, 0};
inline constexpr uint32_t kCase876Stack[] = {0x00000000};
inline constexpr uint32_t kCase876GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase877Words[] = {0x000000ff};
inline constexpr uint32_t kCase877Globals[] = {0, 0};
inline constexpr uint32_t kCase877Stack[] = {0x00000000};
inline constexpr uint32_t kCase877GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase878Words[] = {0x00000002, 0x00000000};
inline constexpr uint32_t kCase878Globals[] = {0, 0};
inline constexpr uint32_t kCase878Stack[] = {0x00000000};
inline constexpr uint32_t kCase878GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase879Words[] = {0x00000025, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase879Globals[] = {0, 0};
inline constexpr uint32_t kCase879Stack[] = {0x00000000};
inline constexpr uint32_t kCase879GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase880Words[] = {0x00010006, 0x00000000};
inline constexpr uint32_t kCase880Globals[] = {0, 0};
inline constexpr uint32_t kCase880Stack[] = {0x00000000};
inline constexpr uint32_t kCase880GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase881Words[] = {0x00500005, 0x00000000};
inline constexpr uint32_t kCase881Globals[] = {0, 0};
inline constexpr uint32_t kCase881Stack[] = {0x00000000};
inline constexpr uint32_t kCase881GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase882Words[] = {0x004f0005, 0x00000000};
inline constexpr uint32_t kCase882Globals[] = {0, 0};
inline constexpr uint32_t kCase882Stack[] = {0x00000000};
inline constexpr uint32_t kCase882GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase883Words[] = {0x00000001, 0x3f000000, 0x00000001, 0x3f000000, 0x00010026, 0x00000000};
inline constexpr uint32_t kCase883Globals[] = {0, 0};
inline constexpr uint32_t kCase883Stack[] = {0x00000000};
inline constexpr uint32_t kCase883GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase884Words[] = {0x00000025, 0x00000025};
inline constexpr uint32_t kCase884Globals[] = {0, 0};
inline constexpr uint32_t kCase884Stack[] = {0x00000000};
inline constexpr uint32_t kCase884GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase885Words[] = {0x00000001};
inline constexpr uint32_t kCase885Globals[] = {0, 0};
inline constexpr uint32_t kCase885Stack[] = {0x00000000};
inline constexpr uint32_t kCase885GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase886Words[] = {0xfff00011, 0x00000000};
inline constexpr uint32_t kCase886Globals[] = {0, 0};
inline constexpr uint32_t kCase886Stack[] = {0x00000000};
inline constexpr uint32_t kCase886GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase887Words[] = {0x00000025, 0x00280012, 0x00000000};
inline constexpr uint32_t kCase887Globals[] = {0, 0};
inline constexpr uint32_t kCase887Stack[] = {0x00000000};
inline constexpr uint32_t kCase887GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase888Words[] = {0xffff0011};
inline constexpr uint32_t kCase888Globals[] = {0, 0};
inline constexpr uint32_t kCase888Stack[] = {0x00000000};
inline constexpr uint32_t kCase888GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase889Words[] = {0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase889Globals[] = {0, 0};
inline constexpr uint32_t kCase889Stack[] = {0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000};
inline constexpr uint32_t kCase889GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase890Words[] = {0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase890Globals[] = {0, 0};
inline constexpr uint32_t kCase890Stack[] = {0x00000000};
inline constexpr uint32_t kCase890GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase891Words[] = {0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x00000025, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase891Globals[] = {0, 0};
inline constexpr uint32_t kCase891Stack[] = {0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f0a5141, 0x3f576a77};
inline constexpr uint32_t kCase891GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase892Words[] = {0x00000001, 0xbf11a83d, 0x00010023, 0x00000008, 0x00000001, 0x423c47dd, 0x003e0006, 0x00000010, 0x00000025, 0x00000001, 0x3f50733a, 0x00000014, 0x00070005, 0x00000014, 0x00000014, 0x00000024, 0x00000001, 0xc230c5a1, 0x00000001, 0x7f800000, 0x0000001f, 0x00000001, 0xc241542b, 0x0000000e, 0x0000001e, 0x00000010, 0x00000001, 0x00000001, 0x00360005, 0x0000001f, 0x00000001, 0x4213d8a2, 0x000d0005, 0x00000001, 0x00000001, 0x00000010, 0x0000001f, 0x00000001, 0x41969e0f, 0x00000001, 0xff800000, 0x0000001c, 0x000d0006, 0x00000000};
inline constexpr uint32_t kCase892Globals[] = {1, 0x41190dfc, 8, 0x40ff8f7c, 14, 0xc094de77, 21, 0x40a69a3d, 28, 0x40f9dad7, 31, 0x403a2e4d, 36, 0x4101bc38, 48, 0x410b1a3c, 54, 0xc0c4ecd2, 63, 0xc09ea23e, 65, 0x40b7a83b, 70, 0xc0f8767a};
inline constexpr uint32_t kCase892Stack[] = {0xce82321c, 0x3f800000, 0x3f800000, 0x3f50733a, 0x00000000, 0x00000000, 0x3f800000, 0x00000001, 0x00000000, 0x4213d8a2, 0x00000000, 0x00000000, 0x41969e0f, 0x00000000};
inline constexpr uint32_t kCase892GlobalsAfter[] = {62, 0x423c47dd};
inline constexpr uint32_t kCase893Words[] = {0x00320005, 0x00000001, 0xc12b0d16, 0x0000000a, 0x00000001, 0x421b9a85, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase893Globals[] = {3, 0xc044ae54, 4, 0xc117e110, 6, 0xc0c7d152, 7, 0xbfb68c42, 8, 0x40fd3f77, 10, 0x408b00e1, 12, 0xc1189f6d, 16, 0xc0bdb7e8, 18, 0xbff12066, 20, 0xc08aeb30, 24, 0xbf587734, 29, 0x4107f454, 32, 0xc0665870, 34, 0xc0617219, 35, 0xc0b580f2, 42, 0xc088e6c7, 45, 0xc11b9a09, 49, 0x40f90020, 52, 0xc108c723, 58, 0x4102b073, 61, 0x40ebfea8, 68, 0x40a93a0c, 70, 0xc02d7ce5, 77, 0x400b9b11};
inline constexpr uint32_t kCase893Stack[] = {0x80000000, 0x42180000};
inline constexpr uint32_t kCase893GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase894Words[] = {0x00000001, 0x41fb3220, 0x00000025, 0x00000007, 0x00000001, 0x4246eff4, 0x0000001d, 0x0000001f, 0x0000001d, 0x001e0006, 0x0000001b, 0x00000001, 0x421b7eef, 0x00000008, 0x00000008, 0x00000001, 0x42431ebf, 0x00000013, 0x00000001, 0x41ac4967, 0x00000024, 0x00000000};
inline constexpr uint32_t kCase894Globals[] = {4, 0x40800db4, 6, 0xc09c876c, 20, 0xc03f0fe9, 29, 0xc10a2a7c, 35, 0xc016d12f, 50, 0xc072003c, 51, 0x40c9a1c8, 54, 0xc0ea9cd7, 60, 0xc04f52c2, 69, 0xc087e217, 73, 0xc0a700f4, 75, 0xc00daac9, 79, 0x408cb2d7};
inline constexpr uint32_t kCase894Stack[] = {0x424341d0, 0x41a92169, 0x41ac4967, 0x00000000};
inline constexpr uint32_t kCase894GlobalsAfter[] = {30, 0x4fa83def};
inline constexpr uint32_t kCase895Words[] = {0x00000001, 0x420ca86b, 0x00000001, 0x422fe395, 0x0000000b, 0x00000001, 0xc227e866, 0x0000001e, 0x0000000e, 0x00000001, 0xc1cc6316, 0x00400006, 0x00000007, 0x00000025, 0x00000001, 0x80000000, 0x00000003, 0x0000000a, 0x001c0006, 0x0000000d, 0x00480006, 0x00000015, 0x00000009, 0x00000024, 0x0000000f, 0x0000000e, 0x00000001, 0xbfb52f7c, 0x00000025, 0x00000007, 0x00000016, 0x00000001, 0x412b54d4, 0x00000001, 0x3fc00000, 0x00000015, 0x00000003, 0x00000024, 0x00000001, 0x7f800000, 0x00000001, 0x42289739, 0x00000001, 0xc05e8c1a, 0x00000024, 0x00160006, 0x000b0006, 0x00000001, 0x7fc00000, 0x0000000e, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase895Globals[] = {4, 0xc11df83e, 5, 0x3fb2d92a, 9, 0xbfdd612b, 19, 0x40d27e67, 20, 0xc0e75cdf, 22, 0xc119cf6b, 24, 0xc081118c, 32, 0x40ba3c0e, 42, 0x4049f93c, 52, 0x410867f8, 55, 0xc0a69353, 64, 0x400f6ced, 66, 0x40c3937e, 67, 0x3f4105cd, 70, 0x40047a2f, 79, 0xc0e4746b};
inline constexpr uint32_t kCase895Stack[] = {0x3f800000, 0x00000000, 0x412b54d4, 0x3f800000, 0x3f800000, 0x00000000, 0x7f800000, 0x42289739, 0xbff07c52, 0xc03b4437};
inline constexpr uint32_t kCase895GlobalsAfter[] = {22, 0x0, 28, 0x7fc00000, 64, 0xc1cc6316, 72, 0x3f800000};
inline constexpr uint32_t kCase896Words[] = {0x00000025, 0x00000001, 0xc22f9499, 0x00000003, 0x0000000c, 0x0000000d, 0x00000019, 0x0000000f, 0x0000000a, 0x00000001, 0x401e5819, 0x00000000};
inline constexpr uint32_t kCase896Globals[] = {1, 0x41026e96, 9, 0x41108dfd, 14, 0xc0e88950, 16, 0x41057e93, 20, 0xc0f15adb, 31, 0xc0df0061, 38, 0x4004c88c, 39, 0x405c9c4d, 46, 0xc10e3416, 47, 0xc0ee4ce8, 49, 0xc10c25b9, 63, 0x41139fea, 67, 0x40dd45e5, 74, 0xc0289c81};
inline constexpr uint32_t kCase896Stack[] = {0x7f800000, 0x401e5819};
inline constexpr uint32_t kCase896GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase897Words[] = {0x00000001, 0xc0200000, 0x00000001, 0xc100ee08, 0x00000016, 0x00000018, 0x00000001, 0xc242df7d, 0x0000000a, 0x00000001, 0x41026e57, 0x004f0005, 0x00000000};
inline constexpr uint32_t kCase897Globals[] = {0, 0xc0ca668a, 3, 0x410b36ed, 9, 0xc110cfa2, 18, 0x40e1f91d, 25, 0x40fbb48a, 26, 0xc10a4ffb, 29, 0x40622c5b, 47, 0x4114d094, 51, 0xc0806c98, 53, 0xbf28f556, 65, 0x3fcc1091, 66, 0xc0b5395b};
inline constexpr uint32_t kCase897Stack[] = {0xc0200000, 0x3ca65c72, 0x41026e57, 0x00000000};
inline constexpr uint32_t kCase897GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase898Words[] = {0x00000001, 0xc212699a, 0x00000001, 0x4196f0b5, 0x0000000e, 0x00000001, 0x422c5e19, 0x00000000};
inline constexpr uint32_t kCase898Globals[] = {17, 0xc11a1f9f, 18, 0xc061db09, 21, 0xc0f15ca6, 24, 0x40f21e55, 25, 0xbfdec277, 28, 0x411c45f6, 30, 0x4094a121, 31, 0x404d9ac9, 34, 0xc07bd67b, 36, 0xc0f08ad4, 44, 0xc0d467cb, 47, 0x403ac776, 49, 0x3f9c3ab0, 64, 0xc093985d, 68, 0xc106d74f, 76, 0xc02c2da4, 77, 0xc0bbfcac, 78, 0x40213074};
inline constexpr uint32_t kCase898Stack[] = {0x3f800000, 0x422c5e19};
inline constexpr uint32_t kCase898GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase899Words[] = {0x00140005, 0x00350023, 0x0000001f, 0x0000001f, 0x00000024, 0x00170023, 0x00000008, 0x00300006, 0x00000001, 0x405cb3e7, 0x00000008, 0x0000001c, 0x001c0005, 0x003a0006, 0x00000024, 0x0000001b, 0x0000001a, 0x00000015, 0x00000025, 0x00000001, 0x41540075, 0x00000015, 0x00000014, 0x00000001, 0xc1b98386, 0x0000000f, 0x00030006, 0x0000000a, 0x00000016, 0x0000000f, 0x00000013, 0x0000000d, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase899Globals[] = {1, 0x40fa7af0, 3, 0x411ae76b, 7, 0x40f5a787, 12, 0x3fd59c49, 23, 0xc01e5ff3, 30, 0x3efc67fa, 34, 0x3fe86599, 35, 0xbfa9a2fa, 45, 0xc0710e63, 52, 0x40856011, 54, 0xbfc1dcfc, 55, 0x4113f459, 58, 0xc10a9678, 72, 0xc0d65093};
inline constexpr uint32_t kCase899Stack[] = {0x00000000, 0x80000000, 0x7f800000, 0x00000000, 0x7fc00000, 0xff800000};
inline constexpr uint32_t kCase899GlobalsAfter[] = {3, 0x0, 48, 0x4e7f8680, 58, 0x0};
inline constexpr uint32_t kCase900Words[] = {0x00000001, 0x4241b0ad, 0x00000001, 0xc0200000, 0x00000001, 0x4191d647, 0x0000000e, 0x00000016, 0x00000001, 0xc224eaed, 0x00000015, 0x00000001, 0xc210d989, 0x00000015, 0x00000001, 0xbf239d4c, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase900Globals[] = {6, 0xbfac8f2b, 8, 0xc0cb469e, 10, 0x3fe3867a, 11, 0xc0fe4ac2, 12, 0x411ed4ee, 15, 0xc104af9b, 17, 0x3fe080ca, 22, 0x3e8b1e88, 28, 0xc0f9672f, 32, 0xc0143871, 34, 0xbfcd2bc1, 42, 0xbe528ac4, 56, 0x40bfde19, 68, 0xc109be0f, 76, 0x40b3438d};
inline constexpr uint32_t kCase900Stack[] = {0x4241b0ad, 0x3f800000, 0xc2280000, 0xc047f4e0};
inline constexpr uint32_t kCase900GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase901Words[] = {0x00300005, 0x00350005, 0x00000016, 0x00000019, 0x0000001a, 0x0000001b, 0x0000001f, 0x0000001b, 0x00000022, 0x00000001, 0x422d9420, 0x00140023, 0x00000018, 0x00320023, 0x00000001, 0xc086e41b, 0x00000019, 0x00000022, 0x00000024, 0x0000001f, 0x00040005, 0x00440005, 0x00000015, 0x00000001, 0x4185ec83, 0x00000024, 0x00000025, 0x0000000e, 0x0000000b, 0x00000017, 0x0000000d, 0x00000009, 0x0000001e, 0x00000001, 0xc23f594e, 0x00040006, 0x00000008, 0x00000024, 0x0000001c, 0x00000022, 0x0000000e, 0x0000001f, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase901Globals[] = {2, 0xc0e5e346, 8, 0xc0c3a98e, 28, 0x40db6597, 38, 0xc0fe4877, 45, 0xc04946a2, 46, 0x4080efa6, 48, 0xc0cafe65, 51, 0x410ba3f6, 53, 0xc09176d3, 60, 0xbfb6a802, 61, 0x40e73a03, 72, 0xc092ee95, 75, 0x40edd366, 77, 0xc0b5c7e6};
inline constexpr uint32_t kCase901Stack[] = {0x7fc00000, 0x422d9420, 0x00000000, 0x00000000, 0x00000000, 0x3f800000};
inline constexpr uint32_t kCase901GlobalsAfter[] = {4, 0xc23f594e};
inline constexpr uint32_t kCase902Words[] = {0x00000001, 0x3e229d29, 0x00000001, 0x418fb1a2, 0x00000015, 0x0000000a, 0x00140005, 0x00000000};
inline constexpr uint32_t kCase902Globals[] = {1, 0xbfab5b6d, 3, 0x40fbff0b, 7, 0xbfa1dafd, 8, 0xc0963e13, 9, 0x40283a77, 10, 0xc0cb2682, 15, 0x3fb672e5, 20, 0xc0dd6ef6, 24, 0xc0af2ba3, 41, 0x40df70ac, 45, 0xc08364f9, 51, 0x40d3e4f6, 52, 0x40995b50, 57, 0xc05fc091, 67, 0xc004e5ba, 69, 0xbef4d7cc, 70, 0x40648b04, 72, 0xc0eb0c7a, 76, 0xc11914b9, 79, 0x4109beae};
inline constexpr uint32_t kCase902Stack[] = {0x3c190c63, 0xc0dd6ef6};
inline constexpr uint32_t kCase902GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase903Words[] = {0x00000001, 0xc1c48f37, 0x004b0023, 0x0000001f, 0x00000001, 0x420796ac, 0x00000001, 0xc2c80000, 0x0000000a, 0x0000000d, 0x00000024, 0x00000001, 0xc0200000, 0x0000001e, 0x0000000a, 0x003c0006, 0x00000007, 0x00000001, 0xc1324f96, 0x00270005, 0x00000008, 0x0000000e, 0x00000001, 0x423e93cd, 0x0000000c, 0x00000008, 0x00000001, 0xc02fe725, 0x00300006, 0x0000000a, 0x00000001, 0x41279f81, 0x0000001f, 0x0000000f, 0x00000001, 0x418d5995, 0x00000001, 0xc21bd64c, 0x00000000};
inline constexpr uint32_t kCase903Globals[] = {5, 0xc0ca78ce, 9, 0xc0d69e1f, 13, 0x40bb51f7, 15, 0x40c614a9, 18, 0xbd37bc02, 23, 0xc0a98626, 27, 0xbf2c8153, 30, 0x411706ed, 34, 0x40c082ff, 43, 0xc00ff42e, 45, 0x40c60995, 48, 0xc09947a0, 60, 0x4066cb8a, 62, 0xc0eab4a2, 70, 0x40ad7c83, 71, 0x409ff337, 72, 0xbf6d9151, 73, 0xc000e9cf, 75, 0x407e9b75};
inline constexpr uint32_t kCase903Stack[] = {0x3e34f65c, 0x00000000, 0x418d5995, 0xc21bd64c};
inline constexpr uint32_t kCase903GlobalsAfter[] = {48, 0xc02fe725, 60, 0xbf22f983};
inline constexpr uint32_t kCase904Words[] = {0x00000001, 0xc1894174, 0x00000001, 0xff800000, 0x00000007, 0x00000001, 0xc0ab399b, 0x00140005, 0x00000016, 0x00000024, 0x00000001, 0x4200e896, 0x00320023, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase904Globals[] = {10, 0x40ea58e0, 11, 0x40a57c07, 16, 0xc08a9416, 18, 0x401ca959, 31, 0x410af303, 35, 0x407ebe9b, 37, 0xc0d9dc81, 41, 0x41093e7c, 44, 0xbfe49d7a, 52, 0xc0242e7a, 58, 0x40412abe, 67, 0xc02bf5bc, 69, 0x410806c3, 76, 0x3f5f0afe};
inline constexpr uint32_t kCase904Stack[] = {0xff800000, 0xc0ab399b, 0x00000000, 0x00000000, 0x7f800000};
inline constexpr uint32_t kCase904GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase905Words[] = {0x00000025, 0x00000001, 0x41130785, 0x00000001, 0x41cb370e, 0x0000001f, 0x0000000e, 0x002a0005, 0x003d0006, 0x00000022, 0x00000001, 0xc137f757, 0x0000000e, 0x0000001c, 0x0000001e, 0x000d0005, 0x00000019, 0x0000001e, 0x00000001, 0xc1d700ab, 0x00000022, 0x00000001, 0x41cbe1df, 0x00360006, 0x00000014, 0x00000009, 0x00000001, 0xc20d6955, 0x00000000};
inline constexpr uint32_t kCase905Globals[] = {0, 0xc1166b67, 1, 0x40103b81, 2, 0x3ff1cdd8, 3, 0xc067c96c, 8, 0x4061af01, 13, 0xc0fb2017, 26, 0xc11cce82, 32, 0xc09997f8, 43, 0xc02b3446, 48, 0xc07b8dba, 61, 0x4021d4d6, 62, 0x3fd26125, 63, 0x40ae7d81, 68, 0xc10c7d4d, 77, 0xc01cc8eb};
inline constexpr uint32_t kCase905Stack[] = {0x7fc00000, 0xc20d6955};
inline constexpr uint32_t kCase905GlobalsAfter[] = {54, 0x41cbe1df, 61, 0x0};
inline constexpr uint32_t kCase906Words[] = {0x00000001, 0x419ee783, 0x00000001, 0x41016d42, 0x0000000e, 0x00000001, 0xc22c1bdd, 0x00000025, 0x0000000d, 0x00000009, 0x001a0005, 0x0000001e, 0x00000001, 0xc1b6c2ab, 0x00000001, 0x40f6319a, 0x00000015, 0x0000001f, 0x00480005, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase906Globals[] = {11, 0x405a0a0f, 17, 0xc073e78a, 22, 0xc0ad6e4f, 25, 0xc0f3fd64, 26, 0x3fbced15, 29, 0xc0c1f1be, 30, 0xc0f542e2, 32, 0x41018d4c, 35, 0xc103dca2, 38, 0xbfb50c53, 43, 0x411af40c, 47, 0x40a261ba, 58, 0x4094895e, 62, 0xbdda03db, 65, 0xc0aae625, 66, 0xbf5bc6ad, 70, 0x40fe40f3, 72, 0xbf1add45};
inline constexpr uint32_t kCase906Stack[] = {0x3f79aeb2, 0xc189c88b, 0xc170246b, 0x00000000};
inline constexpr uint32_t kCase906GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase907Words[] = {0x00000001, 0x7fc00000, 0x00000001, 0x41453441, 0x00000024, 0x0000001a, 0x0000001e, 0x0000001f, 0x0000000d, 0x00000025, 0x0000000e, 0x00000001, 0xc1ea4eca, 0x00000007, 0x00000001, 0x4112db9e, 0x0000001f, 0x0000001c, 0x00000014, 0x00000001, 0x414ff8a7, 0x00000001, 0x419a83bb, 0x00000000};
inline constexpr uint32_t kCase907Globals[] = {2, 0xc0e859d3, 9, 0x4091dbd9, 10, 0xc02ca7d3, 11, 0xbe75ee0a, 20, 0xc0f6945e, 21, 0xc0f1c690, 24, 0x4095cd22, 32, 0xc0b8c4f4, 35, 0xc0d72e35, 44, 0x411fb383, 48, 0xc04089f2, 52, 0xc05c3c32, 54, 0xc01c8290, 59, 0x3fb9d3d6, 69, 0xc11f85b6, 70, 0x410c8cfe};
inline constexpr uint32_t kCase907Stack[] = {0x41db7a61, 0x3a84f736, 0x414ff8a7, 0x419a83bb};
inline constexpr uint32_t kCase907GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase908Words[] = {0x00000001, 0x4107785b, 0x004a0023, 0x00000017, 0x00000001, 0x422d6e25, 0x00000025, 0x00000009, 0x00000009, 0x0000001e, 0x00000024, 0x0000001c, 0x00000001, 0x41acdf57, 0x00330006, 0x0000000b, 0x0000001e, 0x00000024, 0x00230006, 0x00000001, 0x3fc00000, 0x00310005, 0x0000000c, 0x0000001d, 0x0000001d, 0x00000001, 0xc23626d4, 0x0000001f, 0x00000024, 0x00320006, 0x0000001f, 0x00000008, 0x0000001a, 0x00000019, 0x00060006, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase908Globals[] = {2, 0x403e3b84, 28, 0xbf4b4ef1, 29, 0x3f29bc26, 31, 0x40d2d4c1, 32, 0x406a08a4, 39, 0xc09f061d, 77, 0xc0386cf4};
inline constexpr uint32_t kCase908Stack[] = {0x3fb0606f, 0xbfc32489, 0x00000000, 0x3fc00000, 0x7f800000, 0x7fc00000, 0x3f800000};
inline constexpr uint32_t kCase908GlobalsAfter[] = {6, 0x7fc00000, 51, 0x41acdf57};
inline constexpr uint32_t kCase909Words[] = {0x00020023, 0x00000001, 0xbe2a9e59, 0x00000008, 0x00000001, 0xc199ff8a, 0x00000017, 0x0000001f, 0x00000001, 0xc22ea130, 0x00000014, 0x0000000b, 0x00000001, 0x4b000001, 0x00000025, 0x00000001, 0xc1b2b86d, 0x00000001, 0x421f9b9e, 0x0000000a, 0x0000000b, 0x0000001e, 0x00000020, 0x0000000b, 0x0000001f, 0x00000001, 0xc16a047b, 0x00000001, 0x405d081d, 0x00000001, 0xc16df587, 0x0000001e, 0x0000000d, 0x00000001, 0xc238b16f, 0x00000010, 0x00310023, 0x00000001, 0x4236ecc2, 0x0000000a, 0x0000001c, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase909Globals[] = {1, 0x400a0eaf, 5, 0x40ae25cf, 17, 0xc07da3a7, 21, 0xc021fe63, 22, 0xbfc1ac75, 23, 0x408fbfeb, 27, 0x3f6174ea, 43, 0xc0adc028, 46, 0xc0a53be8, 62, 0xc11dc6d4, 65, 0xc081a803, 70, 0x3f481f58, 72, 0x40b3970c, 73, 0xc0d8e87f, 76, 0x40bde198};
inline constexpr uint32_t kCase909Stack[] = {0x3dce769d, 0x3e07d84f, 0xc22ea130, 0x4adf5f58, 0xca7a1f38, 0x3f800000, 0x3f800000};
inline constexpr uint32_t kCase909GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase910Words[] = {0x00000001, 0x41732b83, 0x00000001, 0x41b4e6dc, 0x00000001, 0xc0e1ab6d, 0x00000008, 0x00240023, 0x00000022, 0x0000001f, 0x00000014, 0x00000017, 0x00000014, 0x00000001, 0xc11ba74f, 0x0000001b, 0x00130005, 0x0000001e, 0x0000000b, 0x00000001, 0xc232d9f6, 0x00000014, 0x00000001, 0x00000001, 0x0000000c, 0x0000001e, 0x00000001, 0xc18426fe, 0x00000025, 0x00020023, 0x00450006, 0x0000000a, 0x00000010, 0x0000001f, 0x0000001e, 0x0000000f, 0x00000001, 0xbfeb8d29, 0x00000025, 0x00000018, 0x00000022, 0x0000001b, 0x00000007, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase910Globals[] = {4, 0x3fbf4868, 5, 0xc099044a, 10, 0xc0bc9ccf, 13, 0x4078858f, 18, 0xc09209d1, 19, 0xc1095665, 22, 0xc10d8fed, 29, 0xc1151758, 49, 0xc105f8ea, 58, 0xc0aa1fcd, 71, 0x400a4c12, 73, 0xc07346e7, 74, 0xc0ce29a9};
inline constexpr uint32_t kCase910Stack[] = {0xc02e5bfa, 0x3f3a1e7d, 0x7fc00000, 0x3fc90fdb, 0x7fc00000};
inline constexpr uint32_t kCase910GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase911Words[] = {0x00000001, 0xcb7fffff, 0x002a0023, 0x00000025, 0x00000001, 0xc1e32e82, 0x004b0006, 0x0000000b, 0x0000000e, 0x00000018, 0x0000001f, 0x00000024, 0x0000001a, 0x0000000f, 0x0000000d, 0x0000001f, 0x003f0005, 0x00000007, 0x00000003, 0x00000001, 0x00000001, 0x00000000};
inline constexpr uint32_t kCase911Globals[] = {10, 0x40dc3f4e, 24, 0xc09d4b91, 26, 0x3fc9a2e6, 28, 0x4092c639, 29, 0xc0cfcbe2, 36, 0x3e46475a, 41, 0xc03b3210, 45, 0xc0e0af96, 51, 0x40b8cdcd, 57, 0xc02a80a0, 65, 0x409b1ba8, 68, 0xbf8742f1, 69, 0x40847318, 71, 0x3ffc6a16};
inline constexpr uint32_t kCase911Stack[] = {0xcb7fffff, 0x00000000, 0x00000000, 0x00000000, 0x00000001};
inline constexpr uint32_t kCase911GlobalsAfter[] = {75, 0xc1e32e82};
inline constexpr uint32_t kCase912Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0x41922a07, 0x00470023, 0x00000009, 0x00000001, 0x3f800000, 0x00000019, 0x00000001, 0xc19ee84f, 0x0000000e, 0x00000001, 0x422dbc80, 0x00000007, 0x00000025, 0x00000001, 0xc2329a70, 0x00000010, 0x0000001c, 0x00000010, 0x0000001f, 0x0000000d, 0x0000001c, 0x0000001f, 0x00000001, 0x7f7fffff, 0x0000001c, 0x00110023, 0x0000000c, 0x00000015, 0x00000009, 0x001f0023, 0x0000001f, 0x00000016, 0x00000015, 0x0000000e, 0x00000019, 0x00000001, 0x422b5145, 0x00000001, 0xc18624c4, 0x0000001e, 0x000c0006, 0x00000000};
inline constexpr uint32_t kCase912Globals[] = {0, 0xc103bfc5, 3, 0x40e84089, 7, 0x411ae8cc, 10, 0x400e94b4, 20, 0xc0ea9b81, 41, 0x4040881d, 42, 0x407a71d9, 47, 0xc02cf6b3, 51, 0xc0cebf0f, 54, 0xc0db0b0f, 57, 0x4027f702, 63, 0xbfa4e789, 70, 0x40a8d6a1, 75, 0xc0c42458, 78, 0x4085f73b};
inline constexpr uint32_t kCase912Stack[] = {0x7f7fffff, 0x00000000, 0xc2220beb, 0x41920588, 0x3f800000, 0xbebf0f2a};
inline constexpr uint32_t kCase912GlobalsAfter[] = {12, 0xbebf0f2a};
inline constexpr uint32_t kCase913Words[] = {0x00000024, 0x00000001, 0xc0d94fcd, 0x00470006, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase913Globals[] = {5, 0x40b6c167, 7, 0xc0e3594f, 12, 0xc09a6d4c, 35, 0x40ac6c75, 36, 0xc07d800c, 40, 0x3fcdda91, 43, 0x402ad0a1, 45, 0x410603f9, 50, 0xc0bdcd04, 58, 0x40b02c96, 74, 0xbec2acdb};
inline constexpr uint32_t kCase913Stack[] = {0x00000000, 0xc0c00000};
inline constexpr uint32_t kCase913GlobalsAfter[] = {71, 0xc0d94fcd};
inline constexpr uint32_t kCase914Words[] = {0x00000001, 0xc1a6c521, 0x00000001, 0x4057c024, 0x00000001, 0xc1348d3a, 0x00000010, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase914Globals[] = {6, 0xc0c38471, 9, 0x40a269a1, 11, 0x40a91994, 12, 0xc00a513b, 14, 0x4090dd19, 23, 0xc0a2dea3, 24, 0xc0b1c1af, 26, 0xc0ad5007, 33, 0x40bd9424, 37, 0x3f19b278, 43, 0xbf5e8cdf, 46, 0xc05d233a, 53, 0x40dd49d9, 56, 0x3fda814b, 68, 0xc11e2bea, 73, 0xbf4f6d25, 78, 0x40fae8c5};
inline constexpr uint32_t kCase914Stack[] = {0xc1a6c521, 0x00000000};
inline constexpr uint32_t kCase914GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase915Words[] = {0x00000024, 0x00000025, 0x0000001c, 0x0000000c, 0x00000025, 0x00000001, 0xc2176d81, 0x00010006, 0x00000013, 0x004b0005, 0x00000001, 0xc2029429, 0x00140006, 0x00000009, 0x00400023, 0x00120005, 0x00000003, 0x00000009, 0x0000001b, 0x00000001, 0xc1beccf1, 0x0000001b, 0x00000001, 0xc116d8b6, 0x00000001, 0xbea0b0d5, 0x0000001f, 0x003a0005, 0x0000000e, 0x0000000a, 0x0000001e, 0x00000020, 0x00000010, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase915Globals[] = {0, 0xc0d1782c, 5, 0x404962a1, 15, 0xc08771f3, 17, 0x40fd9ab3, 23, 0x3f8c21f0, 24, 0xc10a0290, 31, 0x40b0bd9f, 36, 0x3f4def6b, 40, 0x411a8cb9, 41, 0x40a99951, 48, 0xc02871a0, 61, 0x40bfca78, 66, 0xc05fa587, 69, 0x40e3f00c, 70, 0xbef08284, 75, 0x40a0718e, 78, 0xc00b307c};
inline constexpr uint32_t kCase915Stack[] = {0x00000000, 0x3ebc5ab2, 0x3f800000, 0xc1834205, 0xc323ad0b, 0x00000000, 0xff800000, 0x00000000};
inline constexpr uint32_t kCase915GlobalsAfter[] = {1, 0xc2176d81, 20, 0xc2029429};
inline constexpr uint32_t kCase916Words[] = {0x00070005, 0x00000001, 0xc1b1cbae, 0x0000000a, 0x00130005, 0x0000000a, 0x00000001, 0xc1b9c9ee, 0x00000010, 0x00040006, 0x00000013, 0x00000009, 0x00000001, 0xc1137fc6, 0x00000019, 0x00220023, 0x0000001d, 0x00000016, 0x0000000f, 0x0000000a, 0x003a0005, 0x00000025, 0x0000001d, 0x0000000e, 0x00000009, 0x00000018, 0x00380023, 0x004e0006, 0x00000001, 0xc0b959b6, 0x00000003, 0x00000014, 0x00000001, 0x42f6e979, 0x0000001a, 0x0000001d, 0x00000024, 0x00000016, 0x00000001, 0x41ddc44f, 0x00000000};
inline constexpr uint32_t kCase916Globals[] = {12, 0xc0bb0ab7, 22, 0xc11c485d, 28, 0xc0cbdb63, 29, 0xc0dbff70, 34, 0xbf5b7403, 37, 0xbf1c0f64, 38, 0xc0f46b2e, 42, 0xc02595d3, 44, 0xc0f77bf7, 46, 0x410861ed, 48, 0x40ed1fb7, 57, 0xc0afec34, 63, 0x3f734a25, 67, 0x40833445, 77, 0xc110265f};
inline constexpr uint32_t kCase916Stack[] = {0x7fc00000, 0x7fc00000, 0x00000000, 0xc0b959b6, 0x40b959b6, 0x3f883d4a, 0x00000000, 0x41ddc44f};
inline constexpr uint32_t kCase916GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase917Words[] = {0x00000001, 0x42278aba, 0x00000001, 0xc0d97fcc, 0x0000000d, 0x00000001, 0xc1f7e34d, 0x00000001, 0xc211bea7, 0x00000001, 0xc2165319, 0x0000000f, 0x0000001f, 0x00000022, 0x00000015, 0x00040023, 0x00210006, 0x00000001, 0xbf800000, 0x00000017, 0x0000000e, 0x00000016, 0x00000007, 0x00000001, 0x41f7fe6b, 0x00000003, 0x00000001, 0xc21279c5, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase917Globals[] = {1, 0x4112756b, 3, 0xc02e30d4, 6, 0x40b0b7ec, 9, 0xbfc9fb96, 11, 0x3fcdce6e, 12, 0x41170e23, 14, 0xc07bba84, 27, 0x40c2a28d, 29, 0x40d0f98d, 39, 0x410de4e6, 47, 0xc10ffe4a, 63, 0x40d0da79, 64, 0xc1103188, 66, 0xc0364e50, 71, 0x40c6351a, 72, 0xc0c9529d};
inline constexpr uint32_t kCase917Stack[] = {0x3f800000, 0xc1f7e34d, 0xc2100000, 0x41f7fe6b, 0xc0b3d47c};
inline constexpr uint32_t kCase917GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase918Words[] = {0x00000001, 0xc22a91a2, 0x00250023, 0x001a0006, 0x00000007, 0x00000001, 0x41dc41b8, 0x00000014, 0x00100006, 0x0000000e, 0x00000025, 0x0000001e, 0x00000001, 0xc17fc440, 0x00000009, 0x00350023, 0x00000010, 0x0000001f, 0x00060005, 0x00000001, 0x41116c64, 0x0000001a, 0x0000000e, 0x00000016, 0x00140005, 0x00000001, 0xbf800000, 0x00000016, 0x0000000e, 0x0000001e, 0x00000020, 0x00000001, 0xc12e5196, 0x00000001, 0x423d3107, 0x0000001a, 0x00000018, 0x00000008, 0x00000001, 0x42306b68, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase918Globals[] = {0, 0x407fca22, 5, 0xc111b47f, 7, 0x4115983b, 17, 0xc0dd2cda, 20, 0x4103aebe, 27, 0x40431e9f, 32, 0xc10e5a3d, 38, 0x406cb87a, 42, 0xc0f82c12, 57, 0xc0dbb071, 63, 0xc02a6668, 65, 0x40bcfd1f, 70, 0x403adf7a, 71, 0x40be3f82, 73, 0xbd809aa9, 75, 0x409dcb15};
inline constexpr uint32_t kCase918Stack[] = {0xc0d91205, 0xc1290872, 0x3f490fdb, 0xc130a311, 0x40d4844f};
inline constexpr uint32_t kCase918GlobalsAfter[] = {16, 0x41dc41b8};
inline constexpr uint32_t kCase919Words[] = {0x00000024, 0x00000024, 0x00000001, 0x7f800000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase919Globals[] = {4, 0x40502c16, 20, 0x3e2f8c96, 21, 0xc047012f, 29, 0x407857b6, 31, 0xc058ec0c, 37, 0xc11d8f9b, 39, 0x3fd82690, 49, 0x3ff72068, 50, 0xc10d8c96, 58, 0xc00a53f0, 67, 0xbff578ca, 73, 0x3f8ad6ba, 76, 0xc1123719, 77, 0x40f73093, 79, 0x40c659b7};
inline constexpr uint32_t kCase919Stack[] = {0x00000000, 0x00000000};
inline constexpr uint32_t kCase919GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase920Words[] = {0x000f0005, 0x00000001, 0xc21e006f, 0x00000008, 0x003a0005, 0x00360023, 0x0000000d, 0x00000022, 0x00000024, 0x00000000};
inline constexpr uint32_t kCase920Globals[] = {0, 0xc0d594ed, 1, 0x4066315e, 6, 0xc09fec81, 10, 0x404b3b5a, 15, 0x402a63da, 22, 0xc00d6e74, 28, 0x40936735, 35, 0x40ef47be, 40, 0x3fbe7c96, 50, 0xc0d92756, 53, 0xc115356e, 56, 0xc0b4de75, 59, 0x4104a42f, 71, 0x410bed4d, 72, 0x40d9cb47};
inline constexpr uint32_t kCase920Stack[] = {0x4228a6ad, 0x00000000};
inline constexpr uint32_t kCase920GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase921Words[] = {0x00000001, 0x3fed1c94, 0x00000024, 0x0000000d, 0x00000025, 0x00000007, 0x00480023, 0x002f0005, 0x00000013, 0x0000001d, 0x00000001, 0x41d559bf, 0x00000008, 0x00320023, 0x00000007, 0x0000000e, 0x00000018, 0x0000000c, 0x00000015, 0x0000001b, 0x00000013, 0x00000000};
inline constexpr uint32_t kCase921Globals[] = {3, 0xc0fe4797, 9, 0xc0dc06c0, 14, 0xc0a24551, 19, 0xc03b2e8a, 25, 0xc10dfed4, 30, 0x40ebdb2f, 33, 0x3f50b34c, 38, 0xc1120da6, 46, 0xc110f853, 52, 0x40088cb0, 56, 0xbe91c848, 60, 0x4103a046, 69, 0x3f381eca, 77, 0xbffa3e42};
inline constexpr uint32_t kCase921Stack[] = {0x3f800000, 0x00000000};
inline constexpr uint32_t kCase921GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase922Words[] = {0x00000001, 0xc211ff71, 0x00140023, 0x0000000e, 0x00000001, 0xc0614640, 0x00000000};
inline constexpr uint32_t kCase922Globals[] = {11, 0xc06a2ae9, 19, 0xc0974a14, 22, 0x40d22934, 25, 0x408188a5, 34, 0xc0044eac, 35, 0x40949ec0, 40, 0x3f29cb70, 41, 0xc0407edb, 48, 0xc110ad39, 54, 0xbf8509ec, 56, 0x400f2328, 59, 0x41082729, 65, 0x3f9ee448, 69, 0xbf872978};
inline constexpr uint32_t kCase922Stack[] = {0x3f800000, 0xc0614640};
inline constexpr uint32_t kCase922GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase923Words[] = {0x00000001, 0xc20561be, 0x00000001, 0xc1caa5f9, 0x00000024, 0x0000001f, 0x00000025, 0x00000015, 0x00000015, 0x00000013, 0x00000001, 0xc1d29800, 0x00000018, 0x0000000f, 0x00000001, 0x4129c33b, 0x00000001, 0x3fc00000, 0x00000016, 0x00000010, 0x00000001, 0x4128df7b, 0x0000000f, 0x004d0005, 0x00000020, 0x00000001, 0xc036fdb3, 0x00000007, 0x0000001b, 0x00000018, 0x0000001e, 0x0000000e, 0x00000017, 0x00000022, 0x00000003, 0x0000001a, 0x00000001, 0x418921e5, 0x00000001, 0xc1e0c2a0, 0x0000000f, 0x00000001, 0x42453f3d, 0x0000000a, 0x00000001, 0x41415943, 0x0000000d, 0x00000010, 0x0000000a, 0x00000001, 0x80000000, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase923Globals[] = {9, 0xc007b903, 31, 0xbfc59bff, 32, 0xc11a215f, 35, 0x3fe43550, 38, 0xc09ef540, 39, 0xbe2fa1e3, 49, 0xc03acaf3, 51, 0xc0d25fd5, 59, 0xbfa5ac81, 61, 0x40a80d29};
inline constexpr uint32_t kCase923Stack[] = {0xc20561be, 0xc1ca9dd6, 0x00000000, 0x3edde6be, 0x00000000, 0x4129c33b, 0x3e9d2f28, 0x418921e5, 0xff800000};
inline constexpr uint32_t kCase923GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase924Words[] = {0x00000001, 0xc1bba954, 0x00000001, 0xc231a54c, 0x0000001b, 0x00000015, 0x0000001b, 0x00070005, 0x0000000d, 0x0000001b, 0x00000008, 0x00000025, 0x00000018, 0x0000000c, 0x004c0005, 0x0000001f, 0x00000018, 0x00000001, 0x42009e5b, 0x0000000e, 0x00000001, 0x3e99999a, 0x0000001c, 0x00000001, 0x7f800000, 0x00000014, 0x00000013, 0x00000001, 0xc1bd998b, 0x0000001a, 0x0000001c, 0x0000000e, 0x00000001, 0xc232e53f, 0x0000001d, 0x0000001f, 0x0000001c, 0x0000001f, 0x00000001, 0xc2c80000, 0x00000003, 0x00000001, 0xc1f7b212, 0x00000000};
inline constexpr uint32_t kCase924Globals[] = {3, 0x408838d6, 6, 0x4031f31e, 7, 0x409ce21f, 8, 0xc1058736, 9, 0x410253dc, 18, 0x40d7c639, 19, 0x3fe267c9, 20, 0x409e19da, 21, 0x4002b093, 25, 0xc0034b50, 34, 0x40859e95, 40, 0xc1148e6b, 46, 0x405ed31c, 51, 0x40e61021, 52, 0x41073030, 54, 0x4027af03, 64, 0xbf988308, 70, 0x3fcb0294, 71, 0x40e71ca3, 73, 0xc10c3596, 78, 0xbf26cf4e};
inline constexpr uint32_t kCase924Stack[] = {0xc1bba954, 0x3f98173a, 0x3f800000, 0x3facc82d, 0x3f0a4bb3, 0x3f5761d1, 0xc2c80000, 0xc2c80000, 0xc1f7b212};
inline constexpr uint32_t kCase924GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase925Words[] = {0x00000025, 0x00000024, 0x00000001, 0x422159bd, 0x0000001b, 0x00000007, 0x00000014, 0x00000008, 0x00000001, 0xc22dbe5d, 0x00000015, 0x00400023, 0x003f0023, 0x0000000a, 0x00000017, 0x0000000d, 0x00000001, 0x41f8ae40, 0x004b0005, 0x004e0006, 0x00000009, 0x00000025, 0x00400005, 0x00000000};
inline constexpr uint32_t kCase925Globals[] = {5, 0x40d84a40, 10, 0x3f8c95c6, 11, 0xc0e07915, 12, 0xc0581974, 13, 0x3ffc26b6, 15, 0xc00fda39, 19, 0xc10dc1c1, 20, 0x40fed5f0, 24, 0xc0b72848, 32, 0x4036a561, 34, 0x40c0cbab, 36, 0x3f2739a4, 51, 0xc08103bd, 56, 0xbfabb23c, 63, 0xc1123fc0, 70, 0xc0fa0004, 71, 0xc04cb7a9, 72, 0x4115d18e, 74, 0x404b82fd};
inline constexpr uint32_t kCase925Stack[] = {0xc02ca051, 0x3f800000, 0x00000000, 0x3f800000, 0x00000000};
inline constexpr uint32_t kCase925GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase926Words[] = {0x00000024, 0x00000001, 0xc1e90dba, 0x0000000f, 0x0000001f, 0x00000001, 0x4140529b, 0x0000000a, 0x0000000a, 0x00000001, 0x4213acdf, 0x00450023, 0x00000022, 0x00000001, 0xc15678de, 0x00000014, 0x000b0023, 0x00000015, 0x0000001b, 0x00210005, 0x0000001a, 0x000f0023, 0x0000000d, 0x0000001f, 0x0000001c, 0x00000017, 0x004b0006, 0x0000001d, 0x00000025, 0x00000014, 0x0000000d, 0x00000001, 0xc12c12c2, 0x0000000d, 0x00000022, 0x0000000e, 0x00000025, 0x00000001, 0xc2c80000, 0x00000007, 0x00000025, 0x00000020, 0x0000000c, 0x00000001, 0xc216a7a1, 0x00000001, 0xc1df30c9, 0x00000000};
inline constexpr uint32_t kCase926Globals[] = {0, 0x407f6a3f, 9, 0xc08afde2, 13, 0x4083a530, 14, 0x40fcee61, 28, 0xbf32078c, 31, 0x40d75a72, 39, 0x4017ce23, 51, 0xc10eb1b7, 56, 0xc1152152, 57, 0x40a0056f, 59, 0x411ad1a3, 71, 0xc0809598, 77, 0xc10706b0};
inline constexpr uint32_t kCase926Stack[] = {0x7fc00000, 0x4213acdf, 0x3f800000, 0xc2c60000, 0x3f800000, 0xc216a7a1, 0xc1df30c9};
inline constexpr uint32_t kCase926GlobalsAfter[] = {75, 0x7fc00000};
inline constexpr uint32_t kCase927Words[] = {0x00000025, 0x00000001, 0xc23d6f8c, 0x00000001, 0x413b1cc6, 0x00000001, 0x41cf3752, 0x0000000a, 0x00000013, 0x00000018, 0x00000001, 0x420ab0cc, 0x00200006, 0x0000000d, 0x001b0006, 0x0000000e, 0x0000000e, 0x00000001, 0x423d571c, 0x0000001f, 0x00000020, 0x00000000};
inline constexpr uint32_t kCase927Globals[] = {0, 0xc09f2b9a, 2, 0x3f8fe98e, 10, 0xc0446655, 18, 0xc10418d2, 21, 0xc06a08d3, 22, 0xbf93837f, 24, 0x4105d687, 30, 0xc0ce4dfb, 32, 0xc0c7ca82, 33, 0xc08efdad, 38, 0x41129395, 43, 0xc08ccd20, 51, 0xbcae264d, 57, 0x3e70a406, 58, 0xc05318ad, 68, 0x40d5e0be, 71, 0xc0ebb6f0, 72, 0xc0adf8ad, 77, 0x40d6dcbe, 79, 0xc0a063ba};
inline constexpr uint32_t kCase927Stack[] = {0xbf7a4d4a, 0xbe56a43f};
inline constexpr uint32_t kCase927GlobalsAfter[] = {27, 0x3f800000, 32, 0x420ab0cc};
inline constexpr uint32_t kCase928Words[] = {0x00000001, 0xc222ce07, 0x00000001, 0xc185fcbf, 0x00000024, 0x00000001, 0xc031b2cb, 0x00000022, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase928Globals[] = {15, 0x407cc475, 18, 0xc0a43198, 27, 0xc0b716f3, 30, 0xbfda246e, 37, 0x3f6017dd, 43, 0x40e113b1, 50, 0xbfec0b10, 52, 0xbf89126b, 53, 0x40e6913a, 59, 0xc081f912, 73, 0x41154e6d, 75, 0x40eb9e55, 76, 0x4089a9bc};
inline constexpr uint32_t kCase928Stack[] = {0xc222ce07, 0xc185fcbf, 0x00000000};
inline constexpr uint32_t kCase928GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase929Words[] = {0x00230005, 0x00480023, 0x00000001, 0xc0200000, 0x0000001f, 0x0000000d, 0x0000001e, 0x00000001, 0x3e99999a, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase929Globals[] = {1, 0x40a3a1d1, 5, 0xc108a601, 11, 0xbf09454f, 12, 0x41021438, 16, 0x405ad8a3, 18, 0xc073507d, 30, 0x407210a6, 31, 0x41110923, 37, 0x4107710e, 42, 0xc095ecea, 43, 0x411632ba, 44, 0x40be2d15, 45, 0xc0d9bd10, 46, 0x410d91ab, 52, 0x4082a61b, 66, 0xc11cf2ad, 68, 0xc1159456, 69, 0x410e1494, 73, 0x40adc482, 75, 0x400606e1, 78, 0xc11b11a1};
inline constexpr uint32_t kCase929Stack[] = {0x40a78d36};
inline constexpr uint32_t kCase929GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase930Words[] = {0x00000024, 0x00000001, 0xc234f057, 0x00000024, 0x0000000b, 0x00000016, 0x00080006, 0x00000000};
inline constexpr uint32_t kCase930Globals[] = {0, 0x3ff08702, 8, 0xc054acba, 16, 0x404335aa, 17, 0x4059a999, 28, 0xc103b90e, 34, 0xbf4c65d7, 39, 0xc0c07dc1, 40, 0xc0fb4667, 42, 0x40bb1b42, 45, 0xc0dbe528, 48, 0xc11e1421, 50, 0x40353ab1, 64, 0x3fc71c9e, 65, 0x40928718, 67, 0x4029220b, 71, 0x411c4969, 72, 0xc0bd361d};
inline constexpr uint32_t kCase930Stack[] = {0x00000000, 0xc234f057, 0x00000000};
inline constexpr uint32_t kCase930GlobalsAfter[] = {8, 0x0};
inline constexpr uint32_t kCase931Words[] = {0x00000001, 0x41e47467, 0x00000001, 0xc213727b, 0x00000019, 0x0000001c, 0x00000001, 0xc1cc19be, 0x00000019, 0x00000014, 0x00000001, 0xc19bfbf6, 0x0000001c, 0x0000000f, 0x0000000e, 0x0000001e, 0x0000001d, 0x00000001, 0x422f10ef, 0x0000001e, 0x00000003, 0x00000024, 0x00000008, 0x00000007, 0x0000001f, 0x0000000e, 0x00000024, 0x00000013, 0x0000000c, 0x00000001, 0xc2474f1d, 0x00000000};
inline constexpr uint32_t kCase931Globals[] = {4, 0xbf82fe1f, 6, 0x411497fb, 10, 0x40f6ab09, 12, 0xc0795ec0, 18, 0xc0c8f9ac, 22, 0xbe011e5b, 33, 0x40163ed4, 39, 0xbfad4565, 42, 0xc0a28df5, 48, 0xbfe642a4, 52, 0x3ee4f580, 53, 0x40d97bcb, 54, 0xc0446ccc, 57, 0xc0cf5956, 60, 0x40d98206, 71, 0x3e975ec0, 75, 0xc0e1697b, 76, 0x40ffe6c5, 77, 0x405339e9};
inline constexpr uint32_t kCase931Stack[] = {0x3f800000, 0x7f800000, 0xc2474f1d};
inline constexpr uint32_t kCase931GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase932Words[] = {0x003c0005, 0x00000024, 0x00000001, 0x42128f09, 0x0000000c, 0x00000001, 0x3fb96a4c, 0x00310006, 0x0000000e, 0x00000001, 0xc0fa6751, 0x00000010, 0x00000009, 0x0000001f, 0x0000001e, 0x0000000a, 0x00000001, 0x41fcc236, 0x0000001a, 0x0000000c, 0x00000019, 0x004a0005, 0x00000015, 0x0000000e, 0x00000001, 0xc1333117, 0x00000022, 0x00000022, 0x00000001, 0xc2401e20, 0x0000001c, 0x0000001e, 0x003c0005, 0x00000007, 0x00000001, 0x3e99999a, 0x002a0006, 0x00000008, 0x00400005, 0x000f0023, 0x00000003, 0x00000001, 0xc1d9d63c, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase932Globals[] = {0, 0xc0ee441a, 12, 0x4114c8ae, 20, 0x4111488a, 23, 0x40c6e0c1, 27, 0x40d0cc28, 32, 0xc031dcd5, 33, 0x40c8ef79, 38, 0xc09cd365, 45, 0xbf9d5753, 47, 0xc0d6853a, 49, 0xc1166c50, 53, 0x41194e6d, 55, 0x4045fae3, 57, 0x409d0ffd, 60, 0x40f41997, 62, 0x3fd9a0d4, 65, 0xc10e01ce, 79, 0xc0a1d9a4};
inline constexpr uint32_t kCase932Stack[] = {0x412783f5, 0x00000000, 0x00000000, 0xc1d9d63c};
inline constexpr uint32_t kCase932GlobalsAfter[] = {42, 0x3e99999a, 49, 0x3fb96a4c};
inline constexpr uint32_t kCase933Words[] = {0x00000001, 0x7f7fffff, 0x00000001, 0xc100e47b, 0x00000015, 0x00000007, 0x00000001, 0xc184b09a, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase933Globals[] = {0, 0x3fca2525, 7, 0xc0e559de, 8, 0xc09e066e, 9, 0x40bf9fc8, 13, 0xbe5e641c, 14, 0xc096946a, 17, 0xc0ca4cd2, 31, 0x41071362, 32, 0xc0d9973b, 37, 0x41197a3b, 49, 0xc11c3db9, 52, 0x3f96dbcf, 57, 0xbf6750df, 58, 0x41108aa2, 64, 0xc0dde9ca, 66, 0xbfc3514b, 75, 0xc0654fa1, 78, 0xc048856d};
inline constexpr uint32_t kCase933Stack[] = {0x7f7fffff, 0x4184b09a};
inline constexpr uint32_t kCase933GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase934Words[] = {0x00000001, 0x420b2e77, 0x00280005, 0x00000001, 0xcb7fffff, 0x0000000b, 0x00000001, 0xc1f0e92b, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase934Globals[] = {7, 0x40ef6fa4, 15, 0x40cacb10, 22, 0xc0871acd, 24, 0x40c5ee03, 26, 0x411ca7c0, 31, 0xc07a35e4, 36, 0x3f950791, 44, 0xc0d8647b, 47, 0xc02b7f3c, 48, 0xc0f441f8, 53, 0xbff2596e, 57, 0xc08f5845, 66, 0x3fa0d8b5};
inline constexpr uint32_t kCase934Stack[] = {0x420b2e77, 0x00000000, 0x4b7fffff, 0xc1f00000};
inline constexpr uint32_t kCase934GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase935Words[] = {0x00000025, 0x00000001, 0x42399b19, 0x0000000c, 0x00000001, 0xc195fbe4, 0x00000001, 0x416477fc, 0x0000001f, 0x0000001d, 0x00000007, 0x00000022, 0x00000009, 0x00000001, 0xc23a3016, 0x0000001e, 0x00000001, 0x4234de68, 0x00000007, 0x00000001, 0xc1817b70, 0x0000000a, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase935Globals[] = {0, 0xbfc037bc, 10, 0xc01a450c, 20, 0x406369ae, 23, 0xc0b3ea15, 39, 0x40b0d160, 52, 0xc04ed163, 53, 0x3fa43489, 54, 0xc0aecae1, 56, 0xc0a79f4e, 69, 0x402fb780};
inline constexpr uint32_t kCase935Stack[] = {0xc02c96c6, 0x3f800000};
inline constexpr uint32_t kCase935GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase936Words[] = {0x00400023, 0x004c0005, 0x00000013, 0x00000024, 0x00000001, 0xc0200000, 0x00000014, 0x0000001c, 0x00000024, 0x00000013, 0x00000007, 0x00000001, 0xc1a789a5, 0x00000001, 0xc1c96760, 0x00000001, 0x3f56eed5, 0x00000001, 0x42096723, 0x0000000f, 0x00000015, 0x00000001, 0x42f6e979, 0x004c0005, 0x0000000a, 0x0000000b, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase936Globals[] = {5, 0xbf451e90, 10, 0xbfe7f39d, 12, 0x410339e5, 21, 0xc1145783, 24, 0x409d57bd, 26, 0xc04bbd12, 31, 0x3f9cbebf, 33, 0xc0482c38, 35, 0x4086f3cb, 36, 0xbd9bd62d, 47, 0xc0b33fe4, 56, 0x410f56e2, 59, 0xc04409c4, 65, 0xc0c29d29, 69, 0xbf9c9c5b, 70, 0xc0a63cda, 72, 0x410782f1, 73, 0xc09ea6c7};
inline constexpr uint32_t kCase936Stack[] = {0x00000000, 0x00000000, 0x00000000, 0x4142eb7f, 0xc1a789a5, 0xc1c96760, 0x3f56eed5, 0x7fc00000, 0x7fc00000};
inline constexpr uint32_t kCase936GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase937Words[] = {0x00000001, 0xc2452290, 0x00000001, 0x41061575, 0x001d0005, 0x00000019, 0x0000001f, 0x0000000d, 0x00000001, 0xc0200000, 0x00000001, 0x3fc00000, 0x00000015, 0x0000000d, 0x0000001a, 0x00000014, 0x00000008, 0x00000007, 0x00000001, 0x4121b572, 0x00390006, 0x00000001, 0x3fc00000, 0x00000008, 0x0000000f, 0x0000001b, 0x0000000c, 0x00000001, 0x418de748, 0x0000000d, 0x00000018, 0x00000001, 0xc2411831, 0x00000001, 0x40ca1a12, 0x00000003, 0x00000001, 0x421b75a8, 0x00000003, 0x0000001f, 0x00000017, 0x00000001, 0xc1f874d6, 0x004e0005, 0x00000010, 0x00000016, 0x00000007, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase937Globals[] = {1, 0x41171777, 8, 0x409fa182, 10, 0x3eb2e854, 14, 0x3f1317fb, 17, 0x40d442ad, 19, 0xc1073ea3, 24, 0x40f0447c, 28, 0xc00ef344, 29, 0xc08f08e0, 45, 0x40a6be85, 49, 0x3f855601, 52, 0x3f6cb8eb, 67, 0xbe0033a8, 69, 0xc0d1bdff};
inline constexpr uint32_t kCase937Stack[] = {0xc2452290, 0x3f576aa4, 0xc2411831, 0x40ca1a12, 0x40ca1a12, 0x4175058b, 0xbecb2dfb, 0x41f074d6};
inline constexpr uint32_t kCase937GlobalsAfter[] = {57, 0x4121b572};
inline constexpr uint32_t kCase938Words[] = {0x003b0005, 0x00330023, 0x0000001b, 0x00000001, 0x41a0dc7a, 0x00000018, 0x0000001e, 0x00000024, 0x0000000b, 0x00090006, 0x0000001f, 0x00180005, 0x00000014, 0x00000016, 0x00450023, 0x0000001f, 0x0000000e, 0x00000022, 0x00000020, 0x0000000c, 0x0000000a, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase938Globals[] = {2, 0x410add88, 5, 0xc0335ee5, 11, 0xbfe5f5f1, 12, 0x40be8cee, 19, 0xc0826bbc, 32, 0xc070824e, 43, 0xc0894d80, 56, 0xc0b62da8, 61, 0xc029f6c9, 62, 0x3ec14dd7, 63, 0x40a07c20, 69, 0x41099333, 70, 0xc077614b, 76, 0xc09b148a};
inline constexpr uint32_t kCase938Stack[] = {0x00000000, 0x3f800000};
inline constexpr uint32_t kCase938GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase939Words[] = {0x00000005, 0x00000024, 0x00000001, 0xc0d3e7d5, 0x00280005, 0x0000001e, 0x00000008, 0x0000000f, 0x00000019, 0x004f0006, 0x0000001f, 0x00340023, 0x0000001e, 0x0000000b, 0x0000000f, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase939Globals[] = {2, 0xbfcbe721, 17, 0xc0b28d4b, 27, 0x410a193d, 29, 0x40bafdfd, 53, 0xc10628c7, 56, 0x400791e0, 62, 0x40b9d84c, 65, 0x40f2210b, 69, 0xc0906059, 72, 0xc0b17361, 77, 0x3ee49928};
inline constexpr uint32_t kCase939Stack[] = {0x00000000, 0x80000000};
inline constexpr uint32_t kCase939GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase940Words[] = {0x002a0005, 0x00000001, 0x3e99999a, 0x0000001a, 0x0000001d, 0x00000001, 0x41bd58f9, 0x00000001, 0xcb7fffff, 0x0000000d, 0x0000001f, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase940Globals[] = {13, 0xc108f8fd, 19, 0x3f465f18, 22, 0xc1059243, 23, 0xc09ff184, 25, 0x40183915, 27, 0xc0d206de, 28, 0x40da397c, 31, 0xc108f916, 34, 0xc10ab28d, 37, 0x3ed3adc5, 42, 0x411e243e, 45, 0xc11bbfd0, 47, 0xc072f30e, 50, 0xbfe1faff, 61, 0x4030a95e, 65, 0x3f684c5a, 70, 0xc0cdecc2, 76, 0x405ad58b, 77, 0x3fc9f79c, 79, 0xc0b41f49};
inline constexpr uint32_t kCase940Stack[] = {0x411e243e, 0x3ff52900, 0x3f8be42d};
inline constexpr uint32_t kCase940GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase941Words[] = {0x00000024, 0x00000001, 0xc2034919, 0x00000022, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase941Globals[] = {7, 0xbfe3e1cc, 8, 0x4002207d, 14, 0x40be0249, 19, 0xc00e9d9f, 21, 0xbfe6b13f, 25, 0x40ea749a, 35, 0xc050127f, 40, 0x40148a78, 41, 0x40b249c7, 44, 0xc00627cd, 47, 0x409e5d79, 52, 0xc0b83c39, 58, 0xc1149f78, 64, 0x408c90b0, 66, 0xc09afa85, 67, 0xc03ddf64, 71, 0x409b58be, 72, 0x407a0c2d, 79, 0xc032cdb0};
inline constexpr uint32_t kCase941Stack[] = {0x00000000, 0x3f800000};
inline constexpr uint32_t kCase941GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase942Words[] = {0x00000024, 0x00000001, 0x4b000001, 0x00000001, 0x403c111c, 0x000e0023, 0x00000014, 0x00000001, 0x3e99999a, 0x00000001, 0x41b47dc9, 0x00000000};
inline constexpr uint32_t kCase942Globals[] = {1, 0x4114111c, 2, 0x40d804bb, 4, 0x408515d9, 6, 0xc0234957, 7, 0xc02faa5d, 9, 0x40ea2bad, 11, 0xc1007dfa, 21, 0xc1087a6e, 22, 0xbfefdefc, 27, 0x4088e705, 29, 0xc1001b6e, 40, 0x3ffd08f6, 41, 0xc0eb2a49, 42, 0xc111d1a1, 53, 0xc09eeed3, 59, 0x404eb911, 65, 0x4115cabb, 70, 0x41176182, 71, 0xc0ecbd1f};
inline constexpr uint32_t kCase942Stack[] = {0x00000000, 0x4b000001, 0x403c111c, 0x00000000, 0x3e99999a, 0x41b47dc9};
inline constexpr uint32_t kCase942GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase943Words[] = {0x00000001, 0xff800000, 0x00000001, 0x415806bf, 0x00210006, 0x002f0023, 0x00000001, 0x41a75c0b, 0x00120023, 0x0000001f, 0x0000000c, 0x00000001, 0x418a40e3, 0x0000000c, 0x00000001, 0xc162ed8a, 0x00000024, 0x00000024, 0x00070005, 0x00000009, 0x0000000e, 0x00240006, 0x00000017, 0x00000001, 0x3f800000, 0x0000001c, 0x00000018, 0x003a0023, 0x00000001, 0x3fc00000, 0x0000001d, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase943Globals[] = {0, 0xc0c7252e, 4, 0x403ffa9e, 10, 0x41080642, 20, 0x4119038f, 25, 0xc0b65731, 28, 0x410b4c2c, 31, 0xc0256638, 35, 0x40912303, 37, 0xc0afba05, 42, 0x3fc22fea, 46, 0xc118dbe1, 52, 0x40dcb68d, 55, 0x40f27a2d, 58, 0xc090952c, 61, 0x41171aa9, 64, 0x4041160f, 71, 0x405a9d6e, 74, 0xc111f9c5, 79, 0xc02556d8};
inline constexpr uint32_t kCase943Stack[] = {0xff800000, 0x415806bf, 0x00000000, 0x41a75553, 0xff800000, 0x3d6d0392, 0xc162ed8a, 0x3f800000, 0x3ed251ef, 0xcdb36c02};
inline constexpr uint32_t kCase943GlobalsAfter[] = {33, 0x415806bf};
inline constexpr uint32_t kCase944Words[] = {0x00000024, 0x00000001, 0x41c236f3, 0x000d0023, 0x00000009, 0x00000010, 0x00000009, 0x00000001, 0x41bbca64, 0x00000009, 0x00240023, 0x004d0006, 0x00000008, 0x00000025, 0x00000017, 0x0000001f, 0x00000025, 0x00000001, 0x41981f5d, 0x00110006, 0x00000010, 0x00000020, 0x00000001, 0xbf800000, 0x00070006, 0x0000001f, 0x0000000b, 0x00000007, 0x00000007, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase944Globals[] = {9, 0x4112ab0a, 11, 0xc1158a7f, 13, 0xc0e88e50, 16, 0x3ff6ea27, 17, 0x40ab404d, 21, 0xc00a22ec, 26, 0xbedded12, 27, 0x4115c8e4, 28, 0xc103320a, 31, 0xc10bde29, 40, 0xbfa3635c, 52, 0xc0d5d455, 55, 0x40336f9f};
inline constexpr uint32_t kCase944Stack[] = {0x00000000, 0x00000000};
inline constexpr uint32_t kCase944GlobalsAfter[] = {7, 0xbf800000, 17, 0x41981f5d};
inline constexpr uint32_t kCase945Words[] = {0x00000001, 0x412a84e9, 0x00000001, 0x4228456a, 0x00000024, 0x001c0023, 0x00000019, 0x00000009, 0x0000001e, 0x00000001, 0x4214da14, 0x0000000b, 0x00000022, 0x00000001, 0x4184688c, 0x00000001, 0x423f3275, 0x00000001, 0x40bbcb46, 0x00000001, 0x4240b2f8, 0x00290006, 0x00020006, 0x00070006, 0x00000010, 0x00000001, 0x42275394, 0x0000001a, 0x0000001b, 0x0000000e, 0x00000008, 0x0000000d, 0x00000018, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase945Globals[] = {3, 0xc107ef2c, 6, 0xc0a021f9, 9, 0x410daced, 10, 0xc0f9ceb3, 11, 0x40832bf2, 14, 0xc0e7895a, 16, 0x40c13f46, 18, 0x402d7003, 21, 0xc0b02a24, 26, 0x3e67448d, 27, 0x4097f6d8, 28, 0x40eec9a7, 30, 0x410591ef, 40, 0x4100e3f0, 43, 0x402551bc, 44, 0x3f09cce1, 47, 0x40d97d99, 48, 0xc0b26561, 49, 0x406b2d93, 51, 0xc024a4d3, 54, 0x405e0deb, 59, 0x3f80e6f3, 65, 0xc0aa1646, 66, 0xc0ea7ee7, 68, 0x408dd5d0, 70, 0xc0ac565a, 79, 0x40eec34e};
inline constexpr uint32_t kCase945Stack[] = {0x412a84e9, 0x00000000, 0x4184688c, 0x00000000};
inline constexpr uint32_t kCase945GlobalsAfter[] = {2, 0x4240b2f8, 7, 0x4240b2f8, 41, 0x4240b2f8};
inline constexpr uint32_t kCase946Words[] = {0x00000001, 0xc06386e3, 0x00000024, 0x0000001d, 0x00000001, 0x41fcc2e5, 0x00000010, 0x0000001d, 0x00060005, 0x00310023, 0x0000000a, 0x00000020, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase946Globals[] = {2, 0xc1110fa1, 9, 0xc08acf3b, 10, 0x404abde1, 16, 0x4108a7bd, 17, 0xc069e7cb, 21, 0x40963208, 33, 0x41156b5e, 42, 0x40a4b110, 46, 0xc0711a95, 58, 0xc0983623, 60, 0xc0be1fce, 68, 0x3f920212, 73, 0xc11d8e1e, 79, 0xc0b2651c};
inline constexpr uint32_t kCase946Stack[] = {0xc06386e3, 0x3f800000, 0x40000000, 0x00000000};
inline constexpr uint32_t kCase946GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase947Words[] = {0x00000001, 0xc0a5ae24, 0x00190005, 0x0000000a, 0x002e0023, 0x00000001, 0xc22e81e9, 0x00000013, 0x0000000f, 0x0000001f, 0x00000001, 0x414fe486, 0x00000001, 0x412f0fe9, 0x0000001b, 0x0000001e, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase947Globals[] = {5, 0x402f6039, 15, 0xc0f97e4e, 19, 0x3ff71e2e, 22, 0xc0c546b6, 25, 0x4042cf94, 32, 0xc116db3e, 34, 0x409490f0, 42, 0x3ebc5889, 43, 0x40da1063, 52, 0xc09a08d4, 62, 0x408073d3, 65, 0x3e94cdf2, 68, 0xbf9de6c6, 72, 0xc115c39a, 76, 0x4010a778, 77, 0x40712230};
inline constexpr uint32_t kCase947Stack[] = {0xbfd9b838, 0x00000000, 0x3e3a77d1};
inline constexpr uint32_t kCase947GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase948Words[] = {0x00000025, 0x00000001, 0xc211372e, 0x00000010, 0x0000001c, 0x00000001, 0x42266f56, 0x00440006, 0x00000015, 0x00270005, 0x00000014, 0x00000007, 0x00000024, 0x0000000a, 0x0000000a, 0x00000016, 0x00000008, 0x00000001, 0xc228ffe4, 0x00000001, 0x7f800000, 0x00000009, 0x0000000d, 0x001f0023, 0x00000001, 0xc2284548, 0x00000014, 0x00000025, 0x00030006, 0x00000001, 0xc21df132, 0x00000025, 0x0000000a, 0x0000001f, 0x00130005, 0x00000010, 0x00030006, 0x00000018, 0x0000000b, 0x0000001e, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase948Globals[] = {0, 0x3e99ebea, 1, 0x4025225f, 17, 0x40267f6c, 24, 0x40e687c9, 30, 0x3d0b9a53, 39, 0xc1091acd, 51, 0x408a5166, 60, 0x40eef337, 61, 0xc0ba083f, 75, 0xc0fe75a0, 76, 0x3d02f5db, 78, 0xc0ba5c2f, 79, 0x40b267c7};
inline constexpr uint32_t kCase948Stack[] = {0x3f800000, 0x00000000, 0x42284548, 0xbe5b19a4, 0x3db4364c};
inline constexpr uint32_t kCase948GlobalsAfter[] = {3, 0x3f800000, 68, 0x42266f56};
inline constexpr uint32_t kCase949Words[] = {0x00000001, 0x414f2cb3, 0x00000001, 0xc1b6a641, 0x0000000d, 0x00000025, 0x00000001, 0x42449455, 0x0000001d, 0x00000001, 0xc21031eb, 0x0000000b, 0x00000007, 0x00000017, 0x0000001f, 0x00000001, 0xc1e73d93, 0x00000007, 0x00000001, 0x41cfa41e, 0x00000020, 0x0000001d, 0x0000001e, 0x00000001, 0xc1ec0ed5, 0x00000025, 0x00000014, 0x00000017, 0x0000001f, 0x0000001f, 0x00000017, 0x00000001, 0xc238a67d, 0x00000010, 0x0000000f, 0x00000003, 0x00000000};
inline constexpr uint32_t kCase949Globals[] = {3, 0x4076b17b, 7, 0xbf741fdb, 9, 0xc0062db1, 13, 0xc0434580, 17, 0x4109e64b, 20, 0xbfedbf80, 21, 0x3f1fbc0e, 33, 0x3e85c46c, 37, 0x3f855138, 38, 0x3fe0954a, 43, 0xc0c6dad1, 51, 0x4098cbe6, 65, 0xc090f741, 69, 0xc040411f, 70, 0x3facc9df, 76, 0x3f901874};
inline constexpr uint32_t kCase949Stack[] = {0x3f800000, 0x3f11e8c6, 0x3fc90fde, 0x41aeb39d, 0x3f7a076d, 0x3f800000, 0x3f800000};
inline constexpr uint32_t kCase949GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase950Words[] = {0x00000001, 0x00000000, 0x00000024, 0x00000017, 0x00000015, 0x00000001, 0xc1a22d6c, 0x00190023, 0x00000020, 0x0000000b, 0x0000001c, 0x0000000e, 0x0000000e, 0x00000001, 0xc13817ca, 0x002b0005, 0x00000001, 0x424441b3, 0x00000014, 0x00000008, 0x00460006, 0x00000013, 0x00000009, 0x00000009, 0x001b0005, 0x00000025, 0x00000001, 0x410938f3, 0x00000001, 0x80000000, 0x00000001, 0xc1bd442d, 0x00250023, 0x00000001, 0x409d2099, 0x00000000};
inline constexpr uint32_t kCase950Globals[] = {1, 0xc0ba9194, 9, 0x4109cd03, 13, 0xc0f2f04a, 15, 0x3f2e5eca, 18, 0x409e50fb, 20, 0x40fdf254, 26, 0xbfcc3e12, 28, 0x4083d47a, 30, 0xbd691f7f, 34, 0x41196950, 35, 0xc11c0a85, 47, 0xc0648836, 49, 0xc1055d4f, 51, 0xbf791e75, 56, 0xc0e72ca6, 57, 0x40632e3f, 60, 0x4012593b, 70, 0xc0df87c4, 76, 0x41185c63, 79, 0x41148df9};
inline constexpr uint32_t kCase950Stack[] = {0x00000000, 0x432483c8, 0x00000000, 0x3f800000, 0x410938f3, 0x80000000, 0xc1bd442d, 0x00000000, 0x409d2099};
inline constexpr uint32_t kCase950GlobalsAfter[] = {70, 0xc24441b3};
inline constexpr uint32_t kCase951Words[] = {0x00000001, 0x41bfcfa6, 0x00000001, 0x80000000, 0x0000000b, 0x00000008, 0x00000025, 0x0000000f, 0x0000001b, 0x00100023, 0x0000000b, 0x00000001, 0x80000000, 0x00000013, 0x0000000e, 0x0000000f, 0x0000001f, 0x0000001b, 0x00000020, 0x00000020, 0x00000019, 0x00000020, 0x00000019, 0x0000001a, 0x00000017, 0x00000024, 0x00000022, 0x0000000e, 0x0000001c, 0x00000025, 0x00000001, 0x40a887d9, 0x00360023, 0x00000001, 0xc1f10ad4, 0x00000003, 0x0000000c, 0x00000015, 0x00000001, 0xc176b832, 0x00000000};
inline constexpr uint32_t kCase951Globals[] = {5, 0x40c14cd7, 7, 0xc0dc53d0, 13, 0x40d87a50, 15, 0x40a6dc24, 17, 0xbf746de8, 24, 0x3e76272a, 27, 0x40f95c65, 28, 0xbf6c8241, 30, 0xc0d32f74, 34, 0xbffe2c65, 35, 0x408f9c16, 39, 0xc09d2933, 41, 0xc063fac5, 49, 0x410e7918, 52, 0x40a99b3d, 54, 0x40bc52b1, 59, 0xc0f1dd6e, 64, 0xc083bf52, 72, 0x41074cf3};
inline constexpr uint32_t kCase951Stack[] = {0x41bfcfa6, 0x402df854, 0x3f800000, 0x40a887d9, 0x4e8178a5, 0xc1f10ad4, 0xbf800000, 0xc176b832};
inline constexpr uint32_t kCase951GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase952Words[] = {0x00000024, 0x00000001, 0xc1478e9f, 0x00000001, 0x416c7c50, 0x00000015, 0x00000001, 0x4245a0dc, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase952Globals[] = {10, 0x403c0d83, 14, 0x403766c4, 15, 0x3e901bcf, 18, 0x3eb08b21, 20, 0x409e7cd0, 22, 0xbd9d7dcc, 25, 0x3f9766d4, 29, 0x3f184eba, 33, 0x410390d1, 38, 0xc026d02a, 44, 0xc0d75b30, 52, 0xbe7f7c8a, 59, 0x4020264b, 72, 0xc11defbc};
inline constexpr uint32_t kCase952Stack[] = {0x00000000, 0xc1478e9f, 0x41600000, 0x3f2755e4};
inline constexpr uint32_t kCase952GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase953Words[] = {0x00000001, 0x4227650b, 0x00000001, 0x419ef3b2, 0x0000000b, 0x00000001, 0x418ff231, 0x0000001f, 0x00000022, 0x00000001, 0x4243c26f, 0x00000016, 0x0000001f, 0x0000000a, 0x0000000b, 0x00000009, 0x00000001, 0x7f800000, 0x00000009, 0x00000001, 0x41e29328, 0x0000001a, 0x0000001f, 0x00000001, 0x41994820, 0x0000001f, 0x00000008, 0x0000001f, 0x00000001, 0xc245e250, 0x0000001d, 0x0000000c, 0x00000024, 0x0000000e, 0x00000008, 0x00000013, 0x0000000e, 0x00000025, 0x00000009, 0x00000001, 0xc1a3f288, 0x00000001, 0x3fc00000, 0x00000000};
inline constexpr uint32_t kCase953Globals[] = {7, 0x40a01b99, 11, 0xbfdebe49, 15, 0x3fa72f19, 16, 0x400f3427, 24, 0x4075febe, 25, 0x3e143557, 26, 0xc108820b, 38, 0xc0ba25bf, 44, 0x408493ac, 46, 0xc0dd682f, 54, 0x40f5a93d, 55, 0x4105f8de, 61, 0xc0abe881};
inline constexpr uint32_t kCase953Stack[] = {0x3f800000, 0xc1a3f288, 0x3fc00000};
inline constexpr uint32_t kCase953GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase954Words[] = {0x00000025, 0x00000001, 0x3fc00000, 0x00000013, 0x00000009, 0x000a0005, 0x0000000e, 0x00000001, 0xc21480ed, 0x0000000a, 0x00000001, 0x7f7fffff, 0x00100006, 0x0000001e, 0x00000001, 0x41116e74, 0x00000019, 0x00000001, 0x41e9193f, 0x00000001, 0x41e1fbc4, 0x00000000};
inline constexpr uint32_t kCase954Globals[] = {6, 0x40e227c7, 15, 0xc0e27ac2, 16, 0xbf99ea1b, 24, 0x409aac1c, 37, 0xc0749a82, 50, 0xbf081b6b};
inline constexpr uint32_t kCase954Stack[] = {0x3fc90fdb, 0x4040f3b3, 0x41e9193f, 0x41e1fbc4};
inline constexpr uint32_t kCase954GlobalsAfter[] = {16, 0x7f7fffff};
inline constexpr uint32_t kCase955Words[] = {0x00000024, 0x00000024, 0x00000005, 0x00000013, 0x00000009, 0x00000001, 0xc19c17a0, 0x0000001f, 0x000e0023, 0x00000001, 0xc20b470d, 0x00000014, 0x00000025, 0x00000010, 0x0000000a, 0x0000001c, 0x0000001f, 0x00000001, 0x41baa6c5, 0x00000017, 0x00000001, 0x41ce9516, 0x00000020, 0x00000019, 0x0000001f, 0x00000007, 0x00330006, 0x00000009, 0x0000001e, 0x00000020, 0x0000001f, 0x00000010, 0x000c0005, 0x00000001, 0x41e78427, 0x0000000a, 0x002c0023, 0x00000000};
inline constexpr uint32_t kCase955Globals[] = {2, 0xc110f74c, 6, 0xbfb32435, 28, 0x3f47851a, 32, 0xc07529f2, 35, 0xc112d619, 36, 0xc0793380, 46, 0xc110dc38, 50, 0xc0a0577f, 55, 0x411547aa, 66, 0x40645c1c, 68, 0xbf37968f, 69, 0xc0ee8829, 75, 0x40bb3715};
inline constexpr uint32_t kCase955Stack[] = {0x00000000, 0x00000000, 0x80000000, 0x3f800000, 0x00000000, 0x00000000};
inline constexpr uint32_t kCase955GlobalsAfter[] = {51, 0x3e05c1a0};
inline constexpr uint32_t kCase956Words[] = {0x00000001, 0xc1b1d0e5, 0x00310023, 0x0000001e, 0x00120023, 0x0000001e, 0x00000001, 0x80000000, 0x00000003, 0x0000001c, 0x001a0023, 0x0000001e, 0x0000000b, 0x00000001, 0xc16f9b4d, 0x00000001, 0x42313e78, 0x00000000};
inline constexpr uint32_t kCase956Globals[] = {0, 0x40fae4a6, 7, 0x3f124061, 8, 0xbe94c9fb, 13, 0xc01d6452, 19, 0x403a23a6, 22, 0x40cd8534, 23, 0x3f485f6b, 32, 0xc08b449c, 40, 0xc01ba1a8, 41, 0x40af547a, 47, 0x4113254a, 48, 0x409af9c6, 51, 0x410fb66d, 52, 0xbfaa2084, 56, 0x400ffab9, 58, 0xc0fc16f0, 70, 0x40b8fea8, 77, 0xc0ada810};
inline constexpr uint32_t kCase956Stack[] = {0x00000000, 0x80000000, 0x00000000, 0xc16f9b4d, 0x42313e78};
inline constexpr uint32_t kCase956GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase957Words[] = {0x00000001, 0x42439d95, 0x00000001, 0x42f6e979, 0x0000000f, 0x0000001d, 0x0000000d, 0x00000005, 0x00000000};
inline constexpr uint32_t kCase957Globals[] = {8, 0xc114c52a, 14, 0xc10d81d0, 22, 0xc06f4fb6, 33, 0x3fba776a, 44, 0x40d359bc, 53, 0x3efbf38b, 63, 0xbff64c12, 72, 0xc10adeb2};
inline constexpr uint32_t kCase957Stack[] = {0x3f800000, 0x00000000};
inline constexpr uint32_t kCase957GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase958Words[] = {0x00000001, 0xc21ecbcd, 0x00000001, 0x41ca052d, 0x0000001a, 0x0000001b, 0x00000024, 0x00000008, 0x00000001, 0xc217b2e3, 0x00000010, 0x0000001c, 0x00000001, 0x7f7fffff, 0x0000001b, 0x00000017, 0x0000001f, 0x0000001f, 0x0000001e, 0x0000001f, 0x00000001, 0x42f6e979, 0x00000017, 0x00090005, 0x00000017, 0x00000001, 0x424091cc, 0x00000007, 0x0000000f, 0x00000007, 0x00000024, 0x003e0006, 0x00000010, 0x00000025, 0x00000001, 0xc1a78904, 0x00000024, 0x0000001c, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase958Globals[] = {5, 0x40f4716f, 32, 0xc00488e2, 47, 0x4103cc00, 51, 0xbfba0fa1, 54, 0xc0b458ad, 62, 0x3fbebd8d, 63, 0x41107c2f, 66, 0xc0e0fad0, 67, 0x4095ad85, 69, 0xbf761d3d, 78, 0xc10ec372};
inline constexpr uint32_t kCase958Stack[] = {0xc21ecbcd, 0xbfa2c150, 0xbf7eae01, 0xbf183f1b, 0x3f800000, 0x3f800000, 0x3f800000};
inline constexpr uint32_t kCase958GlobalsAfter[] = {62, 0x0};
inline constexpr uint32_t kCase959Words[] = {0x00000001, 0xcb7fffff, 0x00480023, 0x00000013, 0x002e0005, 0x00000010, 0x0000000f, 0x00000009, 0x00460006, 0x00000001, 0x409ae4b8, 0x00000001, 0xc2448c0c, 0x00090023, 0x00000014, 0x0000001b, 0x0000000c, 0x0000000b, 0x0000001a, 0x0000001d, 0x0000001d, 0x00000017, 0x00000001, 0xc21ba993, 0x00000001, 0x3ede335f, 0x0000001c, 0x0000001d, 0x00000008, 0x00420006, 0x00000001, 0xc21aeb10, 0x00000001, 0x401d0cc1, 0x00000001, 0xc1a53777, 0x00000009, 0x00120006, 0x00000014, 0x00000001, 0x41df2152, 0x00000000};
inline constexpr uint32_t kCase959Globals[] = {11, 0x3f3f0746, 13, 0xbedbf0b1, 18, 0x403c4f06, 21, 0x4100e4aa, 26, 0x40ffd4cc, 27, 0x40e3a110, 39, 0xc0991f43, 45, 0x40c11a79, 46, 0xc0d88c39, 64, 0x3d5fa4dd, 65, 0x4113af19, 70, 0x3f1070f4, 72, 0x401a3ef5, 75, 0x403259ca, 77, 0xc09ac565};
inline constexpr uint32_t kCase959Stack[] = {0xcb7fffff, 0x4dde41be, 0x409ae4b8, 0xc2448c0c, 0x7fc00000, 0xc2275254, 0xc21aeb10, 0x424ab67e, 0x41df2152};
inline constexpr uint32_t kCase959GlobalsAfter[] = {18, 0xc24ab67e, 66, 0xc2275254, 70, 0x4dde41be};
inline constexpr uint32_t kCase960Words[] = {0x00000001, 0x41d62069, 0x00000001, 0xc1b368cf, 0x00000009, 0x00000001, 0x4195306f, 0x00000009, 0x003c0005, 0x00000001, 0xc14455af, 0x00000013, 0x00000001, 0x41d1beae, 0x00000001, 0xc12546da, 0x00000015, 0x0000001d, 0x0000000b, 0x00000017, 0x00000008, 0x004b0023, 0x0000000e, 0x0000001f, 0x00000022, 0x00000001, 0x42352eaa, 0x0000001e, 0x00000007, 0x0000000d, 0x00000001, 0x41bfbbbc, 0x00000020, 0x0000000a, 0x00000001, 0x401e8dc7, 0x00000014, 0x00350023, 0x0000001c, 0x0000000d, 0x0000000d, 0x00000001, 0xc2422e3a, 0x00000001, 0x4136c921, 0x00000008, 0x00000024, 0x00000007, 0x0000001f, 0x0000000e, 0x00000024, 0x00000000};
inline constexpr uint32_t kCase960Globals[] = {3, 0x40e5d425, 11, 0xc0a0f487, 19, 0x3f572cc0, 23, 0x40b7df5c, 24, 0xbfb82f42, 25, 0xc03939de, 28, 0xc06f90ac, 32, 0xc010d2ba, 39, 0xbfa61514, 41, 0xbd5fe31d, 42, 0x4108d185, 44, 0xc0bda9c0, 45, 0x4105b2ec, 53, 0xbfe2692b, 58, 0x40b988bd, 67, 0xc078e24c, 68, 0x40bdfc82, 74, 0xc0dab24f};
inline constexpr uint32_t kCase960Stack[] = {0x3f800000, 0x00000000};
inline constexpr uint32_t kCase960GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase961Words[] = {0x00000001, 0xc1d1e6a1, 0x00000001, 0x423c7bcf, 0x00000001, 0xff800000, 0x00000001, 0xc1afe761, 0x0000001f, 0x00000001, 0x41e240ce, 0x0000001f, 0x00000001, 0x00000001, 0x0000000a, 0x0000000d, 0x0000001f, 0x00000001, 0xbffcdba8, 0x00000008, 0x00000007, 0x0000000c, 0x00000008, 0x00000014, 0x0000000f, 0x002c0005, 0x00000001, 0xc1b4d2df, 0x0000001e, 0x00000019, 0x0000000e, 0x0000001e, 0x00000001, 0xc1e3e01b, 0x0000000f, 0x00000017, 0x0000000c, 0x00000001, 0x416752a7, 0x0000001d, 0x0000001e, 0x00000008, 0x00320023, 0x00000000};
inline constexpr uint32_t kCase961Globals[] = {1, 0xc0e40cc5, 5, 0xc0ffa534, 12, 0xc09ee46c, 14, 0xc0f5a037, 16, 0x3f6026bf, 17, 0xc0288849, 29, 0x40974d63, 39, 0xc00e58be, 44, 0x4092c5f7, 46, 0xc07bd49c, 48, 0x40c673aa, 52, 0xbf0c4088, 56, 0xbf9dce34, 67, 0xc0b1f65c, 74, 0xc0cf0c19};
inline constexpr uint32_t kCase961Stack[] = {0x3fc43106, 0x00000000};
inline constexpr uint32_t kCase961GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase962Words[] = {0x00000001, 0x41d8957d, 0x00000001, 0x80000000, 0x0000001d, 0x00000025, 0x00000020, 0x00000001, 0x423813ab, 0x0000000d, 0x0000001e, 0x00000009, 0x00000001, 0x41d8a835, 0x000b0023, 0x00000001, 0xc1e17633, 0x00030006, 0x0000000a, 0x0000001f, 0x00000024, 0x0000001a, 0x00000009, 0x00000025, 0x00000018, 0x00010006, 0x0000000d, 0x00000001, 0xc1170ff8, 0x00000000};
inline constexpr uint32_t kCase962Globals[] = {2, 0x410cddd3, 7, 0x400563f5, 17, 0x40265522, 26, 0xbf179f00, 28, 0x3fc589e0, 37, 0x3fdfa3a8, 57, 0xbfe55f62, 65, 0x3fac42af, 66, 0xc0610632, 68, 0xbfd75bc2, 72, 0x4100863b, 76, 0xc002ce1a};
inline constexpr uint32_t kCase962Stack[] = {0x41aa1ac9, 0x41d89f82, 0x3f800000, 0xc1170ff8};
inline constexpr uint32_t kCase962GlobalsAfter[] = {1, 0x3f576aa4, 3, 0xc1e17633};
inline constexpr uint32_t kCase963Words[] = {0x00000001, 0xc1d0cf77, 0x00000024, 0x00000013, 0x0000000e, 0x00000001, 0x7f7fffff, 0x004d0006, 0x0000000e, 0x00000001, 0x41ee0330, 0x00260005, 0x0000001f, 0x003d0023, 0x0000000c, 0x0000000d, 0x00000001, 0x4084a523, 0x00000020, 0x0000000e, 0x00340023, 0x00000001, 0xc21de0b6, 0x00000009, 0x00000007, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase963Globals[] = {0, 0x3f476f41, 9, 0x40bba4b3, 12, 0xc02f417d, 14, 0x40d8e246, 33, 0x4021a874, 52, 0xc0075ccc, 54, 0xc00ea92b, 61, 0xc10e1553, 63, 0xc11c393a, 64, 0x40b37390, 67, 0xc11c71ac, 68, 0x409cd393, 70, 0xc064ecc7, 77, 0xc10a0887};
inline constexpr uint32_t kCase963Stack[] = {0x3f800000, 0x3fc90fdb};
inline constexpr uint32_t kCase963GlobalsAfter[] = {77, 0x7f7fffff};
inline constexpr uint32_t kCase964Words[] = {0x00000001, 0x423cd9d2, 0x00110005, 0x000a0006, 0x00000001, 0x00000001, 0x0000001f, 0x0000000a, 0x00000001, 0xc18cbcb5, 0x0000001f, 0x00000001, 0xbf87b39e, 0x00000025, 0x00000008, 0x0000000b, 0x00000024, 0x0000000e, 0x0000000b, 0x0000000d, 0x00000001, 0x42f6e979, 0x00000018, 0x0000000d, 0x0000001a, 0x00000003, 0x0000001a, 0x00000025, 0x0000001f, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase964Globals[] = {5, 0x3f93d8b2, 10, 0x41190c41, 29, 0xc10da75c, 34, 0x4104cdd7, 45, 0x40d72125, 50, 0x411c25dc, 56, 0xbf57d2db, 61, 0xc0f369c7, 65, 0x3f86a83b, 71, 0x410d02e6, 72, 0xc084089a, 77, 0xc0d71be5, 78, 0x406fa7c1};
inline constexpr uint32_t kCase964Stack[] = {0x423cd9d2, 0x7fc00000, 0x3f800000, 0x3f0a5141, 0x3f3ee11b};
inline constexpr uint32_t kCase964GlobalsAfter[] = {10, 0x0};
inline constexpr uint32_t kCase965Words[] = {0x00340023, 0x00000001, 0xc17f9320, 0x00000007, 0x00000001, 0x41972e1f, 0x00000010, 0x0000000c, 0x00000024, 0x00000001, 0x422d592a, 0x00000016, 0x00000001, 0x410264ba, 0x0000000f, 0x0000001e, 0x00000019, 0x00000001, 0x41c14db2, 0x00000001, 0xc11ff86e, 0x00000001, 0x41ebf70d, 0x00000007, 0x0000001c, 0x00000025, 0x000f0006, 0x00000014, 0x0000001a, 0x0000000d, 0x00000020, 0x0000001d, 0x00000001, 0xc238639f, 0x0000001d, 0x00000014, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase965Globals[] = {0, 0xc0b0599f, 1, 0x40fc390a, 3, 0x404c5551, 14, 0xc0ce740b, 22, 0x40637d07, 30, 0xc0c1a16e, 31, 0xc109c1b7, 34, 0x3f600377, 39, 0x40446dc6, 44, 0x40d45ce7, 45, 0xc0c0d1de, 50, 0x40631871, 63, 0x40ed688a, 67, 0xc0b8fd49, 68, 0xc10178b6, 77, 0x3f90f125};
inline constexpr uint32_t kCase965Stack[] = {0xc17f9320, 0x3f800000, 0x00000000, 0x00000000, 0x41c14db2, 0x40000000, 0x4b0463aa};
inline constexpr uint32_t kCase965GlobalsAfter[] = {15, 0x3f800000};
inline constexpr uint32_t kCase966Words[] = {0x00110023, 0x00000024, 0x00000014, 0x00000017, 0x00110005, 0x00000020, 0x00000010, 0x004d0006, 0x00000007, 0x0000000c, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase966Globals[] = {5, 0x40d5b149, 7, 0xc08d07b4, 9, 0x40669b14, 11, 0xc09cc5de, 12, 0x405ba92d, 18, 0x41195722, 23, 0x3fbd2c8f, 25, 0x3e29c55d, 28, 0x40926f5d, 29, 0xbfa34233, 30, 0x408c3e0d, 33, 0xc11fb1dd, 36, 0x40c55259, 37, 0xc023d35c, 39, 0x41143cf0, 42, 0x3ffcde7e, 48, 0x40c4c73e, 52, 0xc0f972af, 64, 0x4039d1f0, 71, 0xc0a0fe82, 73, 0x40b828c1};
inline constexpr uint32_t kCase966Stack[] = {0x00000000, 0xbf317218};
inline constexpr uint32_t kCase966GlobalsAfter[] = {77, 0x3f800000};
inline constexpr uint32_t kCase967Words[] = {0x00460005, 0x00000001, 0xcb7fffff, 0x0000001d, 0x00000001, 0xc1772777, 0x0000001a, 0x00000020, 0x0000000d, 0x0000001a, 0x00000009, 0x00000001, 0xbfd7058b, 0x00000024, 0x0000001f, 0x003a0023, 0x00000014, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase967Globals[] = {2, 0x40fecf72, 10, 0x3fdf89b1, 12, 0xc0b1f686, 13, 0xc1186ce6, 14, 0xc11223c2, 23, 0xc09dbdce, 24, 0xc0c652c1, 28, 0xc0ffefc5, 32, 0x3fb7c107, 36, 0xc0ebdf8b, 45, 0xbfbbae5c, 46, 0xc108d638, 51, 0x3f1da0d5, 56, 0x40efcdd7, 59, 0xc0390100, 64, 0x3f16a188, 65, 0xc089b5ba, 76, 0xc09ad2fc, 78, 0x406f4306};
inline constexpr uint32_t kCase967Stack[] = {0xffc00000, 0xbfd6fce9, 0x00000000, 0x7f800000};
inline constexpr uint32_t kCase967GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase968Words[] = {0x00000001, 0x3f800000, 0x00000001, 0x422cc199, 0x00000003, 0x00000017, 0x0000000f, 0x003a0006, 0x00090005, 0x002e0006, 0x00000001, 0xbf800000, 0x00000024, 0x00000001, 0x42180470, 0x0000000e, 0x00000025, 0x00000015, 0x0000000d, 0x0000001f, 0x00000008, 0x00000001, 0xc12e176e, 0x0000001f, 0x00000001, 0xc1b591b6, 0x003c0006, 0x0000001c, 0x00000010, 0x0000001c, 0x0000001f, 0x0000001c, 0x00000001, 0xbc20998d, 0x00000001, 0x41b71f15, 0x00000025, 0x004c0006, 0x0000001e, 0x00000025, 0x0000001f, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase968Globals[] = {3, 0x406c4190, 9, 0xbefc4907, 12, 0x3fe6a50f, 13, 0xc0083f85, 18, 0xc0a42f89, 21, 0xc112dfe8, 26, 0x4080442e, 27, 0x40d05b8d, 29, 0xc0b9d746, 34, 0x400776dc, 35, 0x404c4a6a, 36, 0xc0a98160, 51, 0x4104a91a, 52, 0xc05339cb, 59, 0x4107eaa0, 60, 0xbeea99ad, 62, 0x408b336e, 63, 0xbfdca662, 64, 0x41044c11, 65, 0x410d14d2, 71, 0x40c9840a, 77, 0x40e108ea, 78, 0x41097e49, 79, 0xbf85d7ee};
inline constexpr uint32_t kCase968Stack[] = {0x3f800000, 0x422cc199, 0x00000000, 0xbefc4907, 0xbd0d5eda, 0xbe8ba5d1, 0x3f90bcb0, 0xbc20998d, 0x3f7fffe7};
inline constexpr uint32_t kCase968GlobalsAfter[] = {46, 0xbefc4907, 60, 0xc1b591b6, 76, 0x3f800000};
inline constexpr uint32_t kCase969Words[] = {0x004d0005, 0x00410023, 0x00000020, 0x00000009, 0x00000025, 0x0000000d, 0x00000024, 0x00000017, 0x000a0023, 0x00000025, 0x00000001, 0xc189e492, 0x0000001a, 0x00000018, 0x00000025, 0x0000001f, 0x0000001a, 0x00000025, 0x002b0006, 0x00000001, 0x4227a118, 0x00000001, 0xff800000, 0x00000017, 0x0000001a, 0x0000001a, 0x0000000b, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase969Globals[] = {2, 0x4006223f, 7, 0xc117804b, 9, 0xc0e69174, 10, 0x409eb0cf, 16, 0x40989e9a, 17, 0x410195ad, 21, 0x3f6b2fe1, 26, 0x3e608550, 34, 0x40623420, 40, 0xc10cb68f, 48, 0x411a6308, 52, 0xc11da962, 53, 0x411b6ae9, 56, 0xbc1a8053, 65, 0x404fcac8, 69, 0x3fca2dd6, 76, 0xc0a941f5, 77, 0x40218e99};
inline constexpr uint32_t kCase969Stack[] = {0x3f800000, 0x3f800000, 0x4e813d62, 0x3f800000, 0x7fc00000, 0x7fc00000, 0x3f800000, 0x3f800000};
inline constexpr uint32_t kCase969GlobalsAfter[] = {43, 0x3f800000};
inline constexpr uint32_t kCase970Words[] = {0x00190005, 0x00000024, 0x0000001f, 0x00470023, 0x00000019, 0x0000001b, 0x0000000e, 0x003d0023, 0x00000009, 0x0000001f, 0x00480023, 0x00470005, 0x00000020, 0x0000001a, 0x00000016, 0x00000001, 0x423566a8, 0x00000001, 0x4138df39, 0x00000010, 0x000d0023, 0x00070023, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase970Globals[] = {10, 0xbf735007, 21, 0xc103cb6f, 25, 0xc0c395ba, 30, 0x40a90153, 31, 0xc0e5548a, 39, 0x4111ad2c, 41, 0x3ece3e7f, 46, 0x41090ddf, 48, 0x403e71c7, 52, 0xc0c26a33, 61, 0x3fae3864, 68, 0x410faa29, 77, 0x410cb416, 78, 0x40417af6};
inline constexpr uint32_t kCase970Stack[] = {0xc0c38606, 0xc0c38606, 0x00000000, 0x7f800000, 0x423566a8, 0x3f800000, 0x00000000, 0x3f800000};
inline constexpr uint32_t kCase970GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase971Words[] = {0x00000025, 0x00000001, 0xc237b390, 0x00000018, 0x00000009, 0x002f0005, 0x00000001, 0xc1dcf92a, 0x00200006, 0x0000001e, 0x00440006, 0x00000009, 0x00460005, 0x00000001, 0x414a4f19, 0x00000014, 0x00000009, 0x00000018, 0x00000010, 0x00000001, 0x40ad22e8, 0x00000008, 0x00000025, 0x00330023, 0x00000016, 0x00000003, 0x0000001c, 0x00070023, 0x00000007, 0x00000008, 0x00000001, 0xc192d1b0, 0x00000025, 0x00000016, 0x00000001, 0x41b074eb, 0x00000000};
inline constexpr uint32_t kCase971Globals[] = {3, 0xc11d8ad9, 4, 0xc0877c1c, 8, 0xbcdade24, 9, 0xc1013fdb, 13, 0x40a0e42a, 17, 0x41130fbb, 21, 0x406d0d44, 24, 0x40777b2a, 25, 0x4079d29d, 31, 0x4055e1d6, 47, 0xc106e2b4, 52, 0xc1156369, 54, 0xc0e42add, 59, 0x40fbfc89, 63, 0xbfad7504, 66, 0xc100f13c, 71, 0x3d6c30f7};
inline constexpr uint32_t kCase971Stack[] = {0x3fde9c5e, 0xc08d22e8, 0x3f800000, 0xbf800000, 0xc192d1b0, 0x3f800000, 0x41b074eb};
inline constexpr uint32_t kCase971GlobalsAfter[] = {32, 0xc1dcf92a, 68, 0xbfeefaa5};
inline constexpr uint32_t kCase972Words[] = {0x00000024, 0x00370023, 0x00000001, 0x41950b3b, 0x00000022, 0x00000018, 0x00000024, 0x00000001, 0xc240659b, 0x0000001e, 0x00190005, 0x00000020, 0x00000001, 0x423fe289, 0x00000019, 0x003e0006, 0x00000015, 0x00000007, 0x00000018, 0x00000019, 0x00000015, 0x00020005, 0x00000000};
inline constexpr uint32_t kCase972Globals[] = {1, 0x409b22e5, 10, 0xc09d6d55, 12, 0xc0ddc1de, 13, 0x40c892df, 16, 0xc0c60e3e, 21, 0x3efccdf1, 31, 0x410a92b4, 33, 0x410e1448, 39, 0xc09b490c, 40, 0xc0e1dfe3, 43, 0x4118f118, 49, 0x4060e868, 56, 0xc0176d88, 58, 0x40a6268b, 59, 0x40d75f1e, 68, 0xc0f76c09, 70, 0xbf8b6328};
inline constexpr uint32_t kCase972Stack[] = {0x00000000, 0x00000000, 0xbfc90fdb, 0x7fc00000, 0x00000000};
inline constexpr uint32_t kCase972GlobalsAfter[] = {62, 0x40dda2d4};
inline constexpr uint32_t kCase973Words[] = {0x00000001, 0xc183c425, 0x00000001, 0x4133d471, 0x00000001, 0x419962e2, 0x00000007, 0x00000001, 0xc112c297, 0x00000010, 0x00000001, 0xc22ccbec, 0x00000014, 0x00000001, 0x415c4ffc, 0x0000000a, 0x00000008, 0x0000001b, 0x00000001, 0x42425455, 0x00000025, 0x00000001, 0x00000001, 0x00000007, 0x00000007, 0x00000001, 0x40a5285a, 0x00000001, 0xc20c9e8f, 0x00000000};
inline constexpr uint32_t kCase973Globals[] = {3, 0xc0c79f49, 5, 0xc053e571, 6, 0x40a0b140, 7, 0xc0e136e9, 10, 0x410284ab, 13, 0xc1030633, 14, 0xc0854594, 19, 0xbec4775c, 23, 0x3fbf1df5, 24, 0x3fa191b5, 34, 0x404e1949, 35, 0x40ddbd69, 36, 0xbf4e3ddd, 38, 0xc0a4bed9, 40, 0x4118016b, 41, 0xc11b1d43, 43, 0xc115df5d, 45, 0xc097b5c5, 62, 0xbecc138a, 63, 0x410c8cf2, 77, 0x40913e74};
inline constexpr uint32_t kCase973Stack[] = {0xc183c425, 0x41f34d1a, 0x7fc00000, 0x42465455, 0x40a5285a, 0xc20c9e8f};
inline constexpr uint32_t kCase973GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase974Words[] = {0x00000001, 0xff800000, 0x00000001, 0x4133c8d9, 0x00290006, 0x00000001, 0xc0200000, 0x00220005, 0x00000000};
inline constexpr uint32_t kCase974Globals[] = {5, 0x40127601, 19, 0xc0d5544e, 21, 0xc11a1f6c, 23, 0x409d6f41, 27, 0xc0207eef, 28, 0xc0b0f490, 29, 0x410c5f32, 31, 0xc0cc60ef, 37, 0x40e4a2a5, 44, 0xbfa7d517, 52, 0xbf235d33, 55, 0x41097553, 57, 0xc0b05296, 64, 0xbfa9c1e7, 66, 0xbd492871, 68, 0xbfb0a6db, 72, 0x40a28bb4, 73, 0x3e9068d5, 77, 0x3fdbf534, 78, 0x40aa1072, 79, 0xc11d6fe1};
inline constexpr uint32_t kCase974Stack[] = {0xff800000, 0x4133c8d9, 0xc0200000, 0x00000000};
inline constexpr uint32_t kCase974GlobalsAfter[] = {41, 0x4133c8d9};
inline constexpr uint32_t kCase975Words[] = {0x00000024, 0x00000001, 0x41b00bec, 0x00000007, 0x00000001, 0xc22a0b84, 0x00310005, 0x00000016, 0x00000016, 0x00000001, 0x41a9062e, 0x00000001, 0x424744b0, 0x00000003, 0x00000018, 0x00000015, 0x00000022, 0x0000001d, 0x0000000a, 0x00000013, 0x0000000d, 0x00000008, 0x0000001f, 0x00000001, 0x41b7a981, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase975Globals[] = {7, 0xc0ba74f7, 9, 0xc0990b02, 16, 0xc021d3f3, 17, 0xc0ba8ab4, 18, 0xc0d52854, 19, 0x404f66c3, 43, 0xc0eeca08, 45, 0xc02a1407, 53, 0x40a5667b, 56, 0x40f7a56c, 61, 0xc0c64bb5};
inline constexpr uint32_t kCase975Stack[] = {0x400c3d9e, 0x41af2801, 0x500b342b};
inline constexpr uint32_t kCase975GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase976Words[] = {0x00000001, 0xc1e6b116, 0x003a0023, 0x0000000f, 0x00000015, 0x00000001, 0x40ea2b96, 0x0000000a, 0x0000000e, 0x00000001, 0xc2c80000, 0x00000010, 0x00230006, 0x00000001, 0x408ad26a, 0x0000000f, 0x0000001b, 0x0000000e, 0x00000001, 0xc002d8c9, 0x00000009, 0x0000001f, 0x0000000d, 0x00000001, 0xc2053a48, 0x00000001, 0x408559ce, 0x00000000};
inline constexpr uint32_t kCase976Globals[] = {1, 0x40ba3038, 8, 0x40ced07f, 15, 0xc0b922e0, 26, 0xc0086cc0, 39, 0xbf984c30, 43, 0x410e1807, 45, 0x40f8f36f, 52, 0xbf2b2f37, 55, 0x4022ee4b, 58, 0xc11ef5da, 75, 0xc0d4cc1f};
inline constexpr uint32_t kCase976Stack[] = {0x3f800000, 0xc2053a48, 0x408559ce};
inline constexpr uint32_t kCase976GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase977Words[] = {0x00000001, 0x408ea1f3, 0x004d0005, 0x00000007, 0x00000024, 0x00000014, 0x0000001f, 0x0000001f, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase977Globals[] = {3, 0x40d2e19c, 8, 0x3ee418a5, 11, 0xbe84179e, 17, 0x40a83475, 21, 0x408f8801, 27, 0xc043bc27, 29, 0xc0dea8f7, 36, 0x3f34ef5a, 42, 0xbfbcda83, 49, 0x40522692, 56, 0x40c99966, 66, 0x3f1e311e, 76, 0x40b17695, 77, 0x40946c06, 78, 0xc0db5553};
inline constexpr uint32_t kCase977Stack[] = {0x41117b4d};
inline constexpr uint32_t kCase977GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase978Words[] = {0x00000001, 0xc19cf1cf, 0x00000001, 0xc14b6a00, 0x00000001, 0x403fa052, 0x0000001e, 0x00320023, 0x00000015, 0x00410006, 0x00000003, 0x0000000d, 0x00000020, 0x0000000a, 0x00000017, 0x00000009, 0x001e0023, 0x00000001, 0x41cc87a2, 0x00000001, 0xc0200000, 0x0000001d, 0x00000008, 0x00000001, 0xc184347f, 0x00000001, 0x7f7fffff, 0x00000000};
inline constexpr uint32_t kCase978Globals[] = {2, 0xc0e1fe89, 3, 0xc0a41f8e, 18, 0x40e9b822, 33, 0xc116c245, 35, 0x3fa59ca3, 40, 0xc00b3a78, 44, 0x41163735, 45, 0xc09f5ded, 51, 0xc0abcfa0, 61, 0xc0ed567a, 64, 0x40f6ec27, 68, 0xc002e0fc, 71, 0x404f7647, 77, 0x40d39cd0};
inline constexpr uint32_t kCase978Stack[] = {0x7fc00000, 0x00000000, 0x41cb1d98, 0xc184347f, 0x7f7fffff};
inline constexpr uint32_t kCase978GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase979Words[] = {0x00000025, 0x00000001, 0x400eaf2c, 0x00000001, 0x41f5aefa, 0x00000008, 0x0000001f, 0x00000015, 0x00000001, 0xc13554e2, 0x00000000};
inline constexpr uint32_t kCase979Globals[] = {1, 0x41051a70, 6, 0xbf965022, 12, 0x4001a92d, 14, 0x401fcd92, 17, 0xc0eb18f4, 22, 0xc11d6e23, 23, 0xc03e35f8, 27, 0x41051a91, 37, 0xc0bd57eb, 46, 0xc102f304, 47, 0x4089e257, 49, 0xc0773f06, 52, 0xc10c6580, 54, 0x40b66245, 57, 0xbfe9c8d3, 60, 0xc1181990, 62, 0x411d481f, 67, 0x40cc17c6, 74, 0xc0d93bad, 79, 0x409373d4};
inline constexpr uint32_t kCase979Stack[] = {0xbf7a8a9e, 0x00000000, 0xc13554e2};
inline constexpr uint32_t kCase979GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase980Words[] = {0x00000001, 0xc1c8d0f9, 0x00000001, 0x418a0bfb, 0x00000008, 0x00000001, 0x4229c5b9, 0x0000000e, 0x00000001, 0x41f1dbf7, 0x0000001e, 0x00000001, 0x423e3aa0, 0x00000001, 0xc231ffac, 0x00200006, 0x00000007, 0x00160006, 0x00000001, 0x409aad03, 0x00000001, 0xc1f35124, 0x0000000b, 0x00000001, 0x4210ff23, 0x00000001, 0x410bef85, 0x0000000f, 0x00000017, 0x0000000d, 0x00000015, 0x00000001, 0xc13d5fbd, 0x00000000};
inline constexpr uint32_t kCase980Globals[] = {6, 0xc0795a6f, 10, 0xc0839959, 14, 0x4107ce38, 15, 0xc0f05ab2, 20, 0xc0295790, 23, 0x40a1ba37, 27, 0x40e4f981, 30, 0xc0e97b85, 39, 0xc10784da, 41, 0xc118098f, 49, 0xc1178abc, 51, 0xbe86366c, 53, 0xbf9d0638, 59, 0x3f3f1322, 64, 0xc0418295, 66, 0x40714191, 67, 0xc013afe0, 68, 0x3f2d45ee, 70, 0x3fe55401, 73, 0xbd654f78, 79, 0x40ce5b56};
inline constexpr uint32_t kCase980Stack[] = {0x3fc4d461, 0x4043af40, 0x409aad03, 0x41f35124, 0x3f800000, 0xc13d5fbd};
inline constexpr uint32_t kCase980GlobalsAfter[] = {22, 0x4043af40, 32, 0xc231ffac};
inline constexpr uint32_t kCase981Words[] = {0x00000001, 0xc1ccf3e1, 0x00270023, 0x0000000f, 0x0000000c, 0x003f0023, 0x00000000};
inline constexpr uint32_t kCase981Globals[] = {4, 0x4111454b, 5, 0xc0ffc635, 10, 0x3e458735, 16, 0xc0a67396, 18, 0xc05bfee1, 23, 0xc0fd560d, 26, 0xc109607e, 29, 0x3da47aab, 32, 0xbfe0d312, 35, 0x410e21a4, 44, 0xc0a490fe, 45, 0xbe1cc09e, 47, 0xc11c5403, 51, 0xc04d1027, 57, 0xc089f4c6, 61, 0xbf863af5, 64, 0xc0a29c87, 74, 0x40a9df1c};
inline constexpr uint32_t kCase981Stack[] = {0xc1ccf3e1, 0x3f800000, 0x00000000};
inline constexpr uint32_t kCase981GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase982Words[] = {0x00000001, 0x420777c3, 0x00000025, 0x00000003, 0x00000009, 0x00000007, 0x00000025, 0x00000017, 0x00000015, 0x00000001, 0x40cb88aa, 0x00000009, 0x00000001, 0x3e99999a, 0x00000020, 0x0000001c, 0x00000001, 0x3fc00000, 0x00000001, 0xc1dbfcb1, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase982Globals[] = {0, 0xc066faca, 5, 0x40e01a27, 19, 0xc10fe048, 25, 0x40a63b48, 33, 0x3eef4b84, 35, 0xc09a8144, 36, 0x40952445, 37, 0xc0dd5cc6, 39, 0xc0d6f251, 41, 0x4047dae1, 43, 0x41126d43, 44, 0x4097c8d2, 53, 0x410ab791, 63, 0xc0e7e619, 65, 0xc08ce149, 77, 0xc0be5e96};
inline constexpr uint32_t kCase982Stack[] = {0x420b77c3, 0x00000000, 0x3facc82d, 0x3fc00000, 0x31b538d4};
inline constexpr uint32_t kCase982GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase983Words[] = {0x00480005, 0x00000024, 0x00000019, 0x00000007, 0x00000001, 0x00000001, 0x00000007, 0x00370023, 0x00000001, 0x405d4c0a, 0x00000020, 0x00000001, 0xbf8bbb2d, 0x0000000a, 0x0000001e, 0x00000009, 0x00000001, 0xc18f433e, 0x00000019, 0x00000024, 0x0000000c, 0x0000001e, 0x0000000d, 0x00000001, 0xc21350c4, 0x00000019, 0x00000001, 0xc13ee5c2, 0x00000020, 0x0000000b, 0x00000001, 0x3e99999a, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase983Globals[] = {1, 0xbf183c22, 7, 0xc00e0e2b, 13, 0x411c1f57, 14, 0xc069713c, 15, 0x410d5a96, 24, 0xbeb7a757, 26, 0xc0f10be2, 31, 0xc09cdc03, 33, 0x3f03f17f, 36, 0xc1096d39, 38, 0x409d2849, 43, 0x40e048be, 48, 0x403cb665, 49, 0x40fbe387, 56, 0xc11caeda, 59, 0x3c52a6ef, 63, 0xbf45a4a1, 64, 0x40a7975d, 71, 0x40054918, 72, 0xbfc64082, 77, 0x40b2968d};
inline constexpr uint32_t kCase983Stack[] = {0x3f800000, 0x7fc00000, 0x3ccdf07e};
inline constexpr uint32_t kCase983GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase984Words[] = {0x00000001, 0xc0f169a8, 0x00000001, 0x7f800000, 0x00000020, 0x00000020, 0x0000001b, 0x00000001, 0xc16f7b51, 0x00000001, 0xc0a5cc06, 0x0000000f, 0x00000025, 0x00000003, 0x00000001, 0xff800000, 0x0000001e, 0x00000007, 0x00000015, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase984Globals[] = {2, 0xc0a7b57b, 5, 0x40edf6d0, 29, 0x3f832aff, 32, 0xc089e352, 33, 0xc0cae0a7, 35, 0x406f947f, 41, 0xc0adbe88, 45, 0xc0b9cf5a, 50, 0x411faf87, 54, 0x409a493a, 55, 0x3f9d9ae0, 57, 0x411cfef9, 58, 0x3f2de78c, 71, 0x40dbfdc7, 72, 0xc101dd6e, 73, 0xc04fa217, 74, 0x410a3132};
inline constexpr uint32_t kCase984Stack[] = {0xc0f169a8, 0x7f800000, 0xc16f7b51, 0x3f800000};
inline constexpr uint32_t kCase984GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase985Words[] = {0x00000001, 0xc1993c76, 0x00000024, 0x00000001, 0x410e5a06, 0x00000001, 0xc1f3eda9, 0x001e0006, 0x00000018, 0x00000001, 0xc23ca5f9, 0x00000001, 0xc075fac1, 0x00000007, 0x00000014, 0x001e0023, 0x00000025, 0x0000001f, 0x0000001f, 0x00000001, 0xc2115e5e, 0x00440023, 0x0000000b, 0x0000001c, 0x00000007, 0x00000007, 0x0000001a, 0x0000001e, 0x0000001f, 0x0000001f, 0x00000024, 0x0000001e, 0x00000024, 0x00000001, 0x41c44dd2, 0x00000020, 0x0000000a, 0x00000001, 0x40f21eb4, 0x0000000a, 0x0000000b, 0x00000001, 0xc1bf541b, 0x00000001, 0xc2234ecb, 0x0000001e, 0x0000001c, 0x00000014, 0x00000001, 0x7fc00000, 0x00000000};
inline constexpr uint32_t kCase985Globals[] = {1, 0x3f86278c, 2, 0xbfc95c2b, 4, 0x40a943fd, 5, 0xc1055253, 8, 0xc102dc79, 13, 0x4106d904, 19, 0x404418d3, 22, 0xc09fb136, 23, 0xc0b951b8, 25, 0xc0c0eb52, 27, 0xc11ade97, 37, 0x40d94fac, 48, 0x4118867c, 50, 0xc0adabc2, 52, 0xc0203cc9, 54, 0x40959336, 65, 0xbfcbf08a, 79, 0x41146711};
inline constexpr uint32_t kCase985Stack[] = {0xc1993c76, 0x00000000, 0x410e5a06, 0x3f4c6dbd, 0x7fc00000, 0x7fc00000, 0x00000000, 0x3dfa9d55, 0x7fc00000};
inline constexpr uint32_t kCase985GlobalsAfter[] = {30, 0xc1f3eda9};
inline constexpr uint32_t kCase986Words[] = {0x00310005, 0x00000001, 0xc0200000, 0x00000022, 0x00000001, 0x4156d17b, 0x0000001d, 0x00000010, 0x00000025, 0x0000000a, 0x00000013, 0x00000024, 0x00000001, 0x7f800000, 0x0000000c, 0x00000025, 0x00000025, 0x00000001, 0x421cc578, 0x00140005, 0x00000015, 0x00000001, 0x4245eda9, 0x00230005, 0x00000001, 0x7f800000, 0x0000001e, 0x0000001a, 0x0000001f, 0x00000001, 0x80000000, 0x0000000d, 0x00000018, 0x00000018, 0x0000000d, 0x00000019, 0x0000001f, 0x00210006, 0x00000001, 0xc200a1a6, 0x00000000};
inline constexpr uint32_t kCase986Globals[] = {2, 0x41115310, 4, 0x40c20f71, 17, 0x411a37c9, 19, 0x408652c0, 21, 0xc0160673, 22, 0xc11e1327, 26, 0xc0b87827, 44, 0xc0ce8d12, 51, 0x406e4327, 53, 0xc08b3827, 56, 0xc0461b3f, 65, 0xc081c403, 69, 0xc0e905bd, 71, 0xc0395886, 72, 0x3f9d9ff4};
inline constexpr uint32_t kCase986Stack[] = {0x00000000, 0x3edde6be, 0x00000000, 0x00000000, 0x3f800000, 0x3f800000, 0x421cc578, 0x00000000, 0x00000000, 0xc200a1a6};
inline constexpr uint32_t kCase986GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase987Words[] = {0x00000024, 0x00000001, 0x3f800000, 0x00000017, 0x00000001, 0x42100985, 0x0000000e, 0x0000000d, 0x004f0005, 0x00000008, 0x00000025, 0x0000000f, 0x00000007, 0x00000001, 0x423f51c6, 0x0000001f, 0x00000013, 0x00270023, 0x00000008, 0x0000001e, 0x00000001, 0xc1da4a21, 0x0000000d, 0x00000001, 0x41ebad2c, 0x00000008, 0x00000025, 0x00320023, 0x00000001, 0xc2250782, 0x00000016, 0x0000000d, 0x00420006, 0x00000001, 0x421db19b, 0x00000015, 0x00000024, 0x00000015, 0x0000000a, 0x0000001c, 0x0000001e, 0x0000000c, 0x004e0006, 0x00000000};
inline constexpr uint32_t kCase987Globals[] = {2, 0xc0fb8546, 8, 0xbf99bc5a, 26, 0xc1013086, 36, 0xc11f02f9, 42, 0x4091feb1, 46, 0xc038c5c5, 50, 0x3fb60799, 69, 0x3e35777f, 70, 0xc0e17b98, 73, 0xc0853c78, 79, 0x40194025};
inline constexpr uint32_t kCase987Stack[] = {0xc1e3ad2c, 0x3f800000, 0x3f22f983};
inline constexpr uint32_t kCase987GlobalsAfter[] = {66, 0x3f800000, 78, 0x3f22f983};
inline constexpr uint32_t kCase988Words[] = {0x00000001, 0xc0d251a1, 0x00000024, 0x00000008, 0x00000001, 0x3f8ef6b8, 0x00000009, 0x00000025, 0x00000020, 0x00000018, 0x00000003, 0x0000001e, 0x00000007, 0x00000005, 0x00000015, 0x00000001, 0x41d506f3, 0x00000025, 0x00310005, 0x00000001, 0x42047471, 0x0000000c, 0x00000008, 0x00320023, 0x00000010, 0x0000001c, 0x00380006, 0x00360005, 0x00000008, 0x0000001d, 0x00000003, 0x00000022, 0x00000001, 0xc1f6cf6b, 0x0000001a, 0x00470023, 0x00000000};
inline constexpr uint32_t kCase988Globals[] = {1, 0xbfc9176d, 5, 0xc028f4f0, 6, 0x404ba7a9, 9, 0x40ad1ea6, 29, 0x401d554a, 42, 0x4040a460, 49, 0x40bc1169, 57, 0x3f51525f, 70, 0xc05620b8, 79, 0x408fddfd};
inline constexpr uint32_t kCase988Stack[] = {0xc0d1c5f7, 0x00000000, 0x41d506f3, 0x3f800000, 0x40bb1a05, 0x40d2969e, 0x7fc00000, 0x00000000};
inline constexpr uint32_t kCase988GlobalsAfter[] = {56, 0x402df854};
inline constexpr uint32_t kCase989Words[] = {0x00000001, 0x4230403f, 0x00000025, 0x0000001f, 0x00000001, 0xc1a40e76, 0x0000000e, 0x00000024, 0x00000001, 0x420d691c, 0x00000001, 0x410b4321, 0x00000000};
inline constexpr uint32_t kCase989Globals[] = {1, 0x410c137d, 9, 0xc0cb6764, 10, 0x3f83b0e3, 16, 0xc107151f, 21, 0xc054a6fa, 23, 0x3f92553a, 29, 0xc10172e4, 30, 0x4101f6c7, 31, 0xc0a41b97, 34, 0xbfb4fbc7, 42, 0xbe2a032f, 51, 0xc1134aaf, 52, 0x40c5d115, 53, 0x410ae9be, 54, 0xbf00c198, 68, 0xc0c563a3, 70, 0x40e8e18b};
inline constexpr uint32_t kCase989Stack[] = {0x41be7526, 0x3f800000, 0x00000000, 0x420d691c, 0x410b4321};
inline constexpr uint32_t kCase989GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase990Words[] = {0x00000001, 0x41ca1ac6, 0x00000001, 0x4188ab2e, 0x00000001, 0x423949a2, 0x0000000d, 0x00000001, 0xc20b9118, 0x00000007, 0x00000017, 0x00000024, 0x003f0006, 0x0000001f, 0x0000000a, 0x0000000d, 0x00000001, 0x40d6cb48, 0x0000000d, 0x00000024, 0x00000025, 0x00040023, 0x00000019, 0x00000001, 0x41c0a53d, 0x0000001e, 0x00000015, 0x00000007, 0x0000001a, 0x00000024, 0x00000008, 0x0000001f, 0x00000013, 0x00000009, 0x00000001, 0xc20b5a84, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase990Globals[] = {3, 0xc1195de0, 4, 0xc0c3f3d8, 8, 0x40c2f42c, 23, 0xc0bbe3aa, 27, 0xc0fc8672, 29, 0xc093d8ef, 34, 0x3f92e80f, 37, 0x4115c086, 43, 0xc0d88bc6, 44, 0xbfe3f9cd, 56, 0x3fea2841, 63, 0x410f979c, 69, 0xc0c4d51e, 75, 0xc0a207f4, 76, 0xc0859321};
inline constexpr uint32_t kCase990Stack[] = {0x3f800000, 0x7fc00000, 0x7fc00000};
inline constexpr uint32_t kCase990GlobalsAfter[] = {63, 0x0};
inline constexpr uint32_t kCase991Words[] = {0x00000001, 0x3fc00000, 0x00310005, 0x00000007, 0x00000001, 0x420b0004, 0x00320006, 0x00000001, 0xc2290e24, 0x0000001f, 0x00000007, 0x00000001, 0xc20e5dde, 0x00000001, 0x423f10d1, 0x00000024, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase991Globals[] = {1, 0xc0d6dc06, 5, 0x40a1656d, 17, 0xc081effd, 21, 0xc1061e0b, 33, 0x411097bd, 40, 0x3eeda17d, 42, 0xbff48952, 43, 0x4115a9ee, 44, 0xbff7689d, 49, 0xc0952a1b, 52, 0x3f1a33f3, 59, 0xc0d64704, 61, 0xc0cb5a45, 71, 0xc099f7bb, 77, 0x410ebce0, 79, 0xc030bca3};
inline constexpr uint32_t kCase991Stack[] = {0xc04a5436, 0x41ea0bbc, 0xc20e5dde, 0x423f10d1, 0x3f800000};
inline constexpr uint32_t kCase991GlobalsAfter[] = {50, 0x420b0004};
inline constexpr uint32_t kCase992Words[] = {0x00470005, 0x00000001, 0xc1935eb7, 0x00000001, 0x420bf615, 0x0000001f, 0x00000009, 0x00060006, 0x00000018, 0x00000016, 0x00000018, 0x00000010, 0x00000017, 0x001e0023, 0x0000000d, 0x00000025, 0x0000001e, 0x0000001f, 0x0000000c, 0x00000001, 0x4240ad13, 0x00000007, 0x003c0005, 0x00000007, 0x0000001e, 0x00000024, 0x00000001, 0x41f9541b, 0x00000019, 0x00000017, 0x00410005, 0x00000020, 0x0000000e, 0x0000001f, 0x0000000e, 0x00000001, 0xc1ce51c7, 0x00000000};
inline constexpr uint32_t kCase992Globals[] = {8, 0x3dd06e03, 12, 0x4087b95d, 17, 0x3fd36d83, 21, 0xc1081cf3, 24, 0x4108b6c6, 25, 0xc0e27eee, 29, 0xc0b18d83, 31, 0x4081a179, 35, 0xc116cb7d, 38, 0x40f33bf5, 46, 0x405a65e7, 49, 0xc0af32a7, 59, 0xc080027d};
inline constexpr uint32_t kCase992Stack[] = {0x3fc90fdb, 0x00000000, 0xc1ce51c7};
inline constexpr uint32_t kCase992GlobalsAfter[] = {6, 0x4301331f};
inline constexpr uint32_t kCase993Words[] = {0x00000001, 0xc2074530, 0x000a0005, 0x00000019, 0x00000001, 0x41725146, 0x00000001, 0x40e6163d, 0x00000009, 0x0000001f, 0x00000001, 0x7fc00000, 0x00000018, 0x00000010, 0x00000001, 0x4124abee, 0x00000022, 0x00000000};
inline constexpr uint32_t kCase993Globals[] = {3, 0xc082b400, 4, 0x40e11492, 6, 0x40c1fc99, 7, 0xc0bd3f95, 15, 0xc09d7ca4, 19, 0x3fa3c517, 25, 0xbff341ac, 26, 0x4104fb9b, 30, 0x4107f4df, 36, 0xc112e03a, 37, 0x403b4221, 38, 0x410a0877, 39, 0xc0bd7c65, 55, 0x40b92907, 63, 0xc0f333d5, 71, 0xc1036d1b, 79, 0x408dde60};
inline constexpr uint32_t kCase993Stack[] = {0xc2074530, 0x80000000, 0x00000000, 0x3f800000};
inline constexpr uint32_t kCase993GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase994Words[] = {0x00000001, 0xc22d1e75, 0x00000024, 0x0000000d, 0x00000024, 0x00000001, 0xc1581402, 0x00000009, 0x00000001, 0xc2185578, 0x00000010, 0x0000000f, 0x00000001, 0xcb7fffff, 0x0000000c, 0x00000001, 0x00000000, 0x00000001, 0x41fa0d95, 0x0000001f, 0x00000025, 0x00000013, 0x0000000a, 0x00000016, 0x0000001e, 0x00000001, 0x411be683, 0x00000013, 0x002b0006, 0x0000001e, 0x0000000e, 0x00000018, 0x00000001, 0x3fb5ecb0, 0x00000016, 0x00000001, 0x00000000, 0x00000001, 0xc211adac, 0x00000025, 0x0000000e, 0x0000001e, 0x0000001d, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase994Globals[] = {4, 0xc000b73f, 7, 0x3fdcffa3, 17, 0xc0b5e652, 18, 0x4099edef, 23, 0xbfff709a, 37, 0xc10ab40d, 46, 0xc0845443, 48, 0xc11ef325, 51, 0xc0a91b49, 54, 0x407cb2da, 55, 0xbf5b38af, 66, 0xbfc7bcc6, 69, 0x3fc0f7b2};
inline constexpr uint32_t kCase994Stack[] = {0x00000000, 0x80000000, 0x3f800000, 0x3f576aa4, 0x3f800000};
inline constexpr uint32_t kCase994GlobalsAfter[] = {43, 0x4043447d};
inline constexpr uint32_t kCase995Words[] = {0x00000001, 0x42434fd6, 0x00000001, 0x421d3cf6, 0x00000008, 0x00390023, 0x0000001f, 0x00000018, 0x00000003, 0x0000000d, 0x00400023, 0x00000018, 0x00000019, 0x00000001, 0xc15da7e3, 0x0000000d, 0x00000013, 0x00000001, 0xc0c3d90d, 0x0000001a, 0x00000020, 0x0000001c, 0x00000001, 0x420fd0fc, 0x00000001, 0x42f6e979, 0x00000001, 0xc2221b7e, 0x00000018, 0x0000000f, 0x00000001, 0x41e77d1c, 0x00000025, 0x00000009, 0x0000001c, 0x00000001, 0x42019ba8, 0x0000000d, 0x00000014, 0x00000008, 0x00000008, 0x00000025, 0x0000001f, 0x00000013, 0x0000001a, 0x00000001, 0x41d2b8cb, 0x00000001, 0x41e054e2, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase995Globals[] = {4, 0x3ea874ca, 17, 0xc1190760, 28, 0xc00149a7, 29, 0xbe72f85b, 34, 0x410757f5, 35, 0xc0d22257, 40, 0x3f16e97c, 55, 0xbe319454, 61, 0x3fe12ca5, 62, 0xbfe7b1b2, 67, 0x40bd3aa9, 69, 0xc0935c62, 74, 0xc085585f};
inline constexpr uint32_t kCase995Stack[] = {0x41184563, 0x3f800000, 0x00000000, 0x7fc00000, 0x420fd0fc, 0x42867cdc, 0x3e3d3ee8, 0x3f707812};
inline constexpr uint32_t kCase995GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase996Words[] = {0x00000001, 0x420a940d, 0x00000001, 0x41058be9, 0x0000000e, 0x00000024, 0x00310005, 0x002d0005, 0x00100005, 0x0000000d, 0x00000019, 0x00000018, 0x0000000c, 0x0000001e, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase996Globals[] = {0, 0x40e22042, 1, 0x411080d6, 3, 0xbf21253c, 15, 0xc0dd442c, 18, 0xc10c4a25, 19, 0xc055bde9, 21, 0x40955ade, 31, 0x409f9ef8, 34, 0x4113647d, 38, 0xc09acb4d, 49, 0x4110cd0b, 50, 0x411bb539, 54, 0x4104048c, 60, 0xc110396a, 63, 0xc114d076, 77, 0x409aad68};
inline constexpr uint32_t kCase996Stack[] = {0x3f800000, 0x00000000, 0x00000000};
inline constexpr uint32_t kCase996GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase997Words[] = {0x00000001, 0xc23a1ee3, 0x00000001, 0x7f800000, 0x001d0023, 0x00000018, 0x00000016, 0x00000008, 0x0000000a, 0x00000001, 0x4246bae1, 0x0000000e, 0x00000024, 0x00000015, 0x00000001, 0xbf800000, 0x00000008, 0x0000000d, 0x00000001, 0x7fc00000, 0x00000001, 0xc2260043, 0x0000000a, 0x00000024, 0x00000025, 0x0000000b, 0x0000001e, 0x00000025, 0x00000010, 0x00000020, 0x00320023, 0x00000001, 0x41e4e3df, 0x0000001f, 0x00000001, 0x410ed846, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase997Globals[] = {1, 0xc0e14210, 4, 0xc0ec06da, 5, 0xc0dff234, 8, 0x408f4ef8, 9, 0xbf812ce2, 18, 0x4014f777, 21, 0xc0928ee3, 27, 0x40eeba14, 30, 0x401ad39f, 32, 0xc0da9a48, 35, 0xc108aeca, 43, 0xc10e33af, 44, 0xc0c6bcd7, 45, 0xc02e01aa, 46, 0xc04df590, 47, 0xc0443638, 48, 0xc0ec5a79, 49, 0x3d825859, 50, 0x40a8f07d, 52, 0xbef1117a, 68, 0xc049cb33, 70, 0xc0ee2a75, 75, 0x4083a980};
inline constexpr uint32_t kCase997Stack[] = {0x3f800000, 0x7fc00000, 0xbfc90fdb, 0x3f800000, 0xce7417bc, 0xcdab021f};
inline constexpr uint32_t kCase997GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase998Words[] = {0x00000024, 0x00000025, 0x00000020, 0x0000001c, 0x0000000a, 0x00000024, 0x0000000d, 0x004c0005, 0x00000014, 0x00000001, 0xcb7fffff, 0x00000001, 0x80000000, 0x00000022, 0x0000001f, 0x0000000e, 0x00060006, 0x0000001e, 0x00140023, 0x00000008, 0x00000001, 0x3f4c3177, 0x00000019, 0x0000000c, 0x00000009, 0x00000024, 0x0000001f, 0x0000000b, 0x00020006, 0x00000001, 0xc1903c60, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase998Globals[] = {0, 0xc0fb071d, 1, 0xc1102912, 7, 0x400df474, 11, 0x40cfb6ad, 19, 0x40a7278b, 31, 0xbf64f3fd, 33, 0x3ec72532, 35, 0x40448c97, 41, 0x411d6ba9, 42, 0xc0cee6aa, 43, 0x411561ad, 44, 0xc02a9d59, 45, 0xc0ceb4aa, 50, 0xc0db3fdb, 61, 0xc10248dd, 62, 0x40c1cd88, 69, 0xc0279999, 70, 0x405ec210, 74, 0xbfecbb18, 77, 0x4019225c};
inline constexpr uint32_t kCase998Stack[] = {0x3fe117af, 0x00000000, 0x00000000};
inline constexpr uint32_t kCase998GlobalsAfter[] = {6, 0x3f800000};
inline constexpr uint32_t kCase999Words[] = {0x00000025, 0x00000001, 0xc1d94345, 0x00000007, 0x004e0023, 0x00000000};
inline constexpr uint32_t kCase999Globals[] = {1, 0xc0c39366, 3, 0x40eeeb2e, 6, 0xbfd9f84c, 10, 0xc10ba3fe, 12, 0x40e1486a, 14, 0xc0db87a5, 16, 0xc11b3e77, 22, 0x4064d8a8, 26, 0xc0621342, 38, 0xc0384c70, 42, 0x40f4a832, 45, 0xbebb74a6, 47, 0x411c1b1a, 68, 0x410ca276, 76, 0xc0ab9464};
inline constexpr uint32_t kCase999Stack[] = {0xc1d14345, 0x00000000};
inline constexpr uint32_t kCase999GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1000Words[] = {0x00000001, 0xc2196463, 0x00000001, 0x41692b78, 0x00000001, 0xc18bd1ca, 0x00000014, 0x00000024, 0x0000001b, 0x00000022, 0x00000000};
inline constexpr uint32_t kCase1000Globals[] = {10, 0x40881741, 14, 0x408fe0db, 17, 0xc0975b67, 18, 0xc0f3194b, 26, 0xc0f2f7b4, 28, 0xbf2e6961, 32, 0x3fa10d9d, 37, 0xc0e18c65, 51, 0xbeb4e6db, 53, 0xc109dda6, 55, 0x40e68c40, 61, 0xc074931b, 72, 0x40e6a175, 77, 0xc0f8bbc1};
inline constexpr uint32_t kCase1000Stack[] = {0xc2196463, 0x41692b78, 0x418bd1ca};
inline constexpr uint32_t kCase1000GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1001Words[] = {0x00000001, 0x414504ff, 0x002f0005, 0x00000001, 0x7f800000, 0x0000000f, 0x00000020, 0x00000024, 0x0000000d, 0x0000001a, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase1001Globals[] = {4, 0x41034962, 8, 0x40a264f7, 16, 0x3f9278d5, 23, 0x4101e4d9, 31, 0xc10e0f1f, 32, 0xc0dadf6a, 37, 0xc0999432, 38, 0x40484d17, 41, 0xc11590a7, 42, 0xc0b06e91, 48, 0xbf8c4ad5, 53, 0xc10aaa98, 54, 0xc0d6bfa1, 56, 0x3fc0c38c, 63, 0xc0970573, 66, 0xc035feaa, 67, 0xc0e0ab6c, 71, 0xbfa0f3b8, 72, 0xc08e48d5, 73, 0x408ebc2a};
inline constexpr uint32_t kCase1001Stack[] = {0x414504ff, 0x00000000};
inline constexpr uint32_t kCase1001GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1002Words[] = {0x00000001, 0xc2420db4, 0x00000001, 0x410dfeb0, 0x00000007, 0x00000024, 0x00000001, 0xc212a524, 0x001e0006, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase1002Globals[] = {5, 0x3cd58f2e, 7, 0xbfe77544, 13, 0x40cde5f4, 21, 0xc0b12aeb, 25, 0x40ff5ab3, 27, 0x3e089c4f, 31, 0x411012d0, 32, 0xc0390e54, 35, 0x40a30515, 37, 0x3fb6378b, 39, 0xbe61bed1, 57, 0x40dc1642, 61, 0xbfa3508b, 69, 0xc11581f6, 73, 0xbfc5a6aa, 75, 0xc100073f, 79, 0x40a6db20};
inline constexpr uint32_t kCase1002Stack[] = {0xc21e8e08, 0x80000000};
inline constexpr uint32_t kCase1002GlobalsAfter[] = {30, 0xc212a524};
inline constexpr uint32_t kCase1003Words[] = {0x00000001, 0x420f5cfc, 0x00000001, 0x41ee024e, 0x0000001f, 0x0000001d, 0x000c0006, 0x00000019, 0x00000020, 0x00000008, 0x00000001, 0xc2c80000, 0x0000000e, 0x00000001, 0xc224b93c, 0x0000001f, 0x00000001, 0xc21c5a46, 0x00380023, 0x00000016, 0x00000007, 0x00000010, 0x00000019, 0x00000001, 0x4187979e, 0x00410006, 0x0000000a, 0x00000017, 0x0000001b, 0x0000001f, 0x00000017, 0x00030005, 0x00000024, 0x00000001, 0x41b38b16, 0x00000001, 0x3f0c5331, 0x00000001, 0xc242a811, 0x00000001, 0x421b05c7, 0x00000015, 0x0000000b, 0x00000022, 0x00230023, 0x0000001e, 0x00250023, 0x00000000};
inline constexpr uint32_t kCase1003Globals[] = {0, 0x411c32a5, 5, 0x3fb69b3a, 9, 0xc091cc90, 25, 0x40d5a0e0, 31, 0x40d94bec, 36, 0xc0b18f4b, 46, 0xc0e2fc88, 47, 0x404334e9, 57, 0xc00871d2, 64, 0x40b1c9cb, 65, 0xbfc21fc4, 70, 0xbffef80b, 74, 0x3fc0449b, 76, 0x40ba7a05};
inline constexpr uint32_t kCase1003Stack[] = {0xbf715320, 0x3eaacf18, 0x3f800000, 0x00000000, 0x00000000, 0x41b38b16, 0x3f0c5331, 0x40490fdb, 0x00000000};
inline constexpr uint32_t kCase1003GlobalsAfter[] = {12, 0x2d9fdc81, 65, 0x4187979e};
inline constexpr uint32_t kCase1004Words[] = {0x00000001, 0x41ca6b39, 0x00000001, 0x41cf2075, 0x00000019, 0x00000016, 0x0000001f, 0x0000001f, 0x00000001, 0xc12d3867, 0x0000001f, 0x00000024, 0x004e0005, 0x00350006, 0x0000001c, 0x0000000f, 0x0000001b, 0x00120023, 0x00000010, 0x00000009, 0x00000001, 0x00000000, 0x00000001, 0x4b000001, 0x00000019, 0x0000000d, 0x00000001, 0xc1707f2e, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase1004Globals[] = {1, 0x406f1ff4, 2, 0x405f543a, 16, 0x40011f27, 23, 0x4038cf31, 24, 0x40ba240e, 27, 0x3e34e75a, 28, 0xc02ee59f, 33, 0xbfc54045, 38, 0x40e56a38, 47, 0xc10d9646, 48, 0xc0cf0d91, 52, 0xbf65a47f, 60, 0xc048a34a, 66, 0xc02a4122, 67, 0x408ad4d5, 68, 0x41101647, 69, 0x3f9d3a9c, 70, 0x411d500d, 75, 0x4090a4ed, 76, 0x410acf81};
inline constexpr uint32_t kCase1004Stack[] = {0x41893fa4, 0x40397d1a, 0xc187a143, 0x00000000, 0xff800000, 0x00000000, 0x37fa8c99};
inline constexpr uint32_t kCase1004GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1005Words[] = {0x00000001, 0xc22db022, 0x00000001, 0x41d7c75a, 0x0000001c, 0x0000000e, 0x00410005, 0x00000001, 0xc1d26ed6, 0x0000001f, 0x00000001, 0x4239eb22, 0x00000014, 0x0000000e, 0x0000000a, 0x0000001f, 0x00000001, 0x80000000, 0x00000001, 0xc242d7ac, 0x0000000c, 0x00000001, 0xc1ed9529, 0x00000024, 0x00000024, 0x0000000c, 0x00240006, 0x00000001, 0xc1a5b091, 0x00000015, 0x00000010, 0x00000022, 0x00000008, 0x0000001f, 0x00490005, 0x00000019, 0x00000001, 0xc235bd70, 0x00000024, 0x00000014, 0x000a0005, 0x0000000e, 0x000b0023, 0x00000001, 0x4166d179, 0x0000000d, 0x0000000e, 0x00000001, 0x3fc00000, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase1005Globals[] = {0, 0x40a15f19, 1, 0x40d4eb38, 3, 0x411ac5c6, 8, 0xc04b80ae, 28, 0x40a3b4e3, 38, 0xc1002d7e, 39, 0xc0edcfb5, 41, 0xc02f583e, 44, 0xc0224c3a, 53, 0xbf9f7e7a, 59, 0x40c2c49b, 66, 0x406b1537, 74, 0xc10b5a2f, 75, 0xc0754a46};
inline constexpr uint32_t kCase1005Stack[] = {0x3f7ff5b9, 0x80000000, 0x80000000, 0xbca82d49, 0x7fc00000, 0x7fc00000, 0x00000000, 0xc235bd70, 0x00000000, 0x3f800000};
inline constexpr uint32_t kCase1005GlobalsAfter[] = {36, 0x7f800000};
inline constexpr uint32_t kCase1006Words[] = {0x004a0023, 0x00000024, 0x0000000e, 0x00000001, 0x3fbe3a8e, 0x00000001, 0x4b000001, 0x00000015, 0x0000001e, 0x0000000e, 0x00000001, 0xc1bc9e84, 0x0000000d, 0x00000001, 0x4235e243, 0x00000020, 0x00000010, 0x0000001e, 0x004a0023, 0x0000001f, 0x00000001, 0xc23f72df, 0x00000000};
inline constexpr uint32_t kCase1006Globals[] = {9, 0xc119e4af, 10, 0x40ad21be, 12, 0xc0e82699, 18, 0xc103f383, 19, 0x3f132533, 21, 0xc016918a, 23, 0x3df0f182, 24, 0x40835252, 28, 0xc08684e2, 31, 0xc103f680, 35, 0xc0080171, 43, 0x41163235, 48, 0x41192bdf, 52, 0x40fc629b, 54, 0xc0baee34, 55, 0x3fe1b89e, 56, 0x3f01ff98, 58, 0xc10c85c6, 62, 0x410943ad, 68, 0x40453eb6, 79, 0x410ff1e8};
inline constexpr uint32_t kCase1006Stack[] = {0x3f4907c9, 0x80000000, 0xc23f72df};
inline constexpr uint32_t kCase1006GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1007Words[] = {0x00000001, 0x4243c3ae, 0x00000001, 0x412efc0e, 0x00000001, 0x41175814, 0x0000001d, 0x0000001a, 0x00000007, 0x0000001d, 0x00000001, 0x42108a71, 0x0000000f, 0x0000000d, 0x00000009, 0x00000024, 0x00000001, 0xc1512bc9, 0x00000003, 0x0000000d, 0x00210023, 0x001c0006, 0x00000017, 0x00000024, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase1007Globals[] = {1, 0x40a40ffd, 2, 0xc097ec1f, 4, 0x3f45e0c0, 7, 0xc06458e9, 10, 0xc0b669a2, 13, 0xc05528b3, 17, 0xc02c9388, 25, 0xc027b240, 32, 0x41138d4d, 36, 0xc0b7e084, 40, 0xc1048291, 41, 0x40fe8b57, 50, 0x411cf18e, 59, 0xc090012a, 61, 0xc0233ee1, 66, 0xc1096501, 79, 0x409df22d};
inline constexpr uint32_t kCase1007Stack[] = {0x00000000, 0x00000000, 0x3f800000, 0x7f800000};
inline constexpr uint32_t kCase1007GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1008Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0x41c82428, 0x00000019, 0x00000009, 0x00000025, 0x0000001a, 0x0000001b, 0x0000000f, 0x0000000d, 0x00000001, 0x419b1686, 0x00000001, 0x42247a69, 0x0000001f, 0x00230005, 0x0000000b, 0x0000001f, 0x00000001, 0x4125803a, 0x00000015, 0x00000024, 0x0000001a, 0x00160005, 0x0000001f, 0x00000025, 0x00000014, 0x00350006, 0x000b0005, 0x00000024, 0x00000001, 0x3f800000, 0x0000001a, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase1008Globals[] = {1, 0xbff34f1c, 3, 0xc0c60a06, 23, 0xc105a0ec, 27, 0x403cf57b, 28, 0xc0516394, 34, 0x411c2b8d, 39, 0x3f11fa05, 51, 0x40a2b9c6, 54, 0x40a687f2, 56, 0x40ae8643, 68, 0xc0469d02, 78, 0xc108b2f5};
inline constexpr uint32_t kCase1008Stack[] = {0x3f800000, 0xc1951804, 0xc0aab737, 0x00000000, 0x41200000, 0x7f800000, 0xffc00000, 0x3f800000, 0x00000000, 0x00000000, 0x3f800000, 0x3f800000};
inline constexpr uint32_t kCase1008GlobalsAfter[] = {53, 0x3f800000};
inline constexpr uint32_t kCase1009Words[] = {0x000b0023, 0x00000001, 0xc1a1eb10, 0x0000000a, 0x00000001, 0x41010841, 0x00000017, 0x00300005, 0x00000014, 0x00000009, 0x00000008, 0x00000001, 0x409ab415, 0x00000001, 0xc0d32f63, 0x0000000a, 0x00320006, 0x00000018, 0x0000001f, 0x0000001b, 0x004c0023, 0x00000017, 0x00000007, 0x00000001, 0x3fc00000, 0x00000024, 0x00000020, 0x00110005, 0x001c0006, 0x00000001, 0xc18b2b47, 0x00000014, 0x00000008, 0x00000007, 0x00000015, 0x0000000e, 0x0000001a, 0x0000000d, 0x0000000a, 0x00000025, 0x00000018, 0x00000020, 0x00000009, 0x00000025, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase1009Globals[] = {0, 0x410c3d4b, 1, 0x4117d11c, 15, 0x40082724, 20, 0xc07aac1e, 28, 0x3f8dfae0, 34, 0xbffe3579, 39, 0x40fc1b9b, 40, 0x40cf7ca8, 44, 0xc0d69f70, 45, 0xbf929066, 48, 0x405acf43, 56, 0x3fb0e722, 63, 0xbec2d0a0, 64, 0x40b0a4ee, 65, 0xc1086b26, 70, 0x3f7962f7};
inline constexpr uint32_t kCase1009Stack[] = {0x3ef183d4, 0x00000000};
inline constexpr uint32_t kCase1009GlobalsAfter[] = {28, 0x0, 50, 0xbf3b8855};
inline constexpr uint32_t kCase1010Words[] = {0x00190005, 0x00370023, 0x0000001d, 0x00000024, 0x00000008, 0x002e0023, 0x00000018, 0x0000001c, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase1010Globals[] = {3, 0xbfb3cf40, 6, 0x4095ef0a, 10, 0xbe8934dc, 13, 0xbf70e650, 15, 0x4014fe26, 27, 0xbdab2d91, 30, 0x40f2bd24, 32, 0xc1158a52, 34, 0x406c937e, 50, 0x410bbca5, 67, 0xc081b603, 69, 0xbee95cbe, 70, 0x3ff3cfa1, 76, 0xc0d52f89, 77, 0x3f59f2a9};
inline constexpr uint32_t kCase1010Stack[] = {0x00000000, 0x3f800000, 0x3f800000};
inline constexpr uint32_t kCase1010GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1011Words[] = {0x000c0023, 0x00000001, 0xc201aa59, 0x0000000e, 0x00000024, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase1011Globals[] = {3, 0xc0fe656b, 7, 0xc0ae8535, 10, 0xc101831a, 15, 0xc0fb1265, 30, 0x41035842, 36, 0xc10a6f08, 38, 0x40c7fcf9, 49, 0x40d117b2, 59, 0x40f395ca, 63, 0x40fecd84, 67, 0xc0a95d07, 69, 0xc10997f0, 75, 0x40523193};
inline constexpr uint32_t kCase1011Stack[] = {0x00000000};
inline constexpr uint32_t kCase1011GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1012Words[] = {0x00000001, 0x41421040, 0x00000001, 0xc18b3275, 0x0000000d, 0x00000025, 0x0000000a, 0x00000001, 0xc04c3ae1, 0x00000003, 0x00060006, 0x00000009, 0x0000000e, 0x00000001, 0x00000000, 0x0000000a, 0x00000001, 0x00000001, 0x00000008, 0x00000024, 0x0000001c, 0x00000001, 0x80000000, 0x00000008, 0x0000000b, 0x00220005, 0x00000017, 0x00000007, 0x0000001e, 0x00000001, 0xc0269669, 0x0000001f, 0x00000001, 0x4222d345, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase1012Globals[] = {0, 0xc0247f22, 5, 0xbf869133, 7, 0xc10079fa, 23, 0x401821e8, 28, 0x400e765f, 29, 0x40da9bca, 36, 0xc114bd14, 41, 0x40aa3070, 43, 0xc11401ee, 52, 0xc11dc5e2, 55, 0x3ee5405e, 56, 0x40346d74, 58, 0xc075dd51, 63, 0x3fa6100a, 71, 0xc0952ea1};
inline constexpr uint32_t kCase1012Stack[] = {0x80000000, 0x80000000, 0x4222d345, 0x3f800000};
inline constexpr uint32_t kCase1012GlobalsAfter[] = {6, 0xc04c3ae1};
inline constexpr uint32_t kCase1013Words[] = {0x00000001, 0x41539aec, 0x00000001, 0x4128c938, 0x00000016, 0x00000016, 0x0000001d, 0x00000001, 0x4104ce25, 0x00000001, 0x3fc00000, 0x0000001d, 0x0000000e, 0x00000024, 0x00260005, 0x00000019, 0x00000010, 0x0000001f, 0x0000001f, 0x00000001, 0xc1a78e4c, 0x0000000a, 0x00000001, 0xc1ed10d7, 0x00090023, 0x0000001b, 0x00000003, 0x00000008, 0x00000001, 0xc23968bd, 0x0000001e, 0x00000007, 0x0000000d, 0x00000018, 0x00000000};
inline constexpr uint32_t kCase1013Globals[] = {0, 0x4090a13c, 1, 0x40db413a, 2, 0x401e87f5, 7, 0xbfbd8efc, 12, 0x410c5b9e, 22, 0xc08c5033, 24, 0xc0c0a3f0, 40, 0xc0aff525, 46, 0xbfe45428, 49, 0xc11c957a, 66, 0x40709dea, 67, 0xbe508574, 76, 0xc109cc64, 79, 0xc0dc324a};
inline constexpr uint32_t kCase1013Stack[] = {0x41539aec, 0x45000000, 0x3f800000, 0x00000000, 0x00000000};
inline constexpr uint32_t kCase1013GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1014Words[] = {0x000f0005, 0x00000001, 0x4232613a, 0x00000022, 0x00000001, 0xc13196df, 0x00100006, 0x0000001f, 0x00000001, 0x42247afc, 0x001b0006, 0x00000025, 0x0000000c, 0x00000001, 0x80000000, 0x0000000b, 0x003a0005, 0x0000001f, 0x00000008, 0x00460023, 0x00000001, 0x421467b4, 0x00000001, 0x418439c3, 0x00000014, 0x00000001, 0xc1313417, 0x00000001, 0x41bc0b91, 0x0000000a, 0x0000001f, 0x00000025, 0x00190006, 0x00000013, 0x0000001f, 0x00000017, 0x00000024, 0x0000000a, 0x00100006, 0x00000003, 0x00000000};
inline constexpr uint32_t kCase1014Globals[] = {0, 0xc0386604, 2, 0xc0ad90c9, 5, 0x40602d7e, 7, 0xc11d4d6e, 16, 0x40949262, 28, 0xc0593884, 29, 0x40fddb7d, 40, 0xc0dd027c, 43, 0xc0895acb, 47, 0xbf81b553, 48, 0xc0396324, 57, 0x40f92ac0, 58, 0x40e32de8, 59, 0xc118e020, 62, 0x4115d7b1, 67, 0xc06c124b, 68, 0x40ba3be2, 73, 0xc0fb3238, 74, 0xc0403b1d, 75, 0x3f14d7bf};
inline constexpr uint32_t kCase1014Stack[] = {0x00000000, 0x00000000, 0x42247afc, 0x3f800000, 0x00000000, 0x00000000, 0x421467b4, 0x416ba253, 0xc0d9e2bf, 0xff800000, 0xff800000};
inline constexpr uint32_t kCase1014GlobalsAfter[] = {16, 0xff800000, 25, 0x3f800000, 27, 0x42247afc};
inline constexpr uint32_t kCase1015Words[] = {0x00000001, 0xc1870dd3, 0x00000025, 0x0000000a, 0x00000001, 0x41197250, 0x00000010, 0x0000001e, 0x00360023, 0x00000014, 0x00000009, 0x00120023, 0x00000023, 0x0000001e, 0x00000009, 0x00160005, 0x00000014, 0x004f0006, 0x0000001e, 0x00000025, 0x00320006, 0x00190006, 0x00000013, 0x00000017, 0x00000008, 0x00000001, 0x4197d29d, 0x00000017, 0x0000000f, 0x00000024, 0x00000000};
inline constexpr uint32_t kCase1015Globals[] = {1, 0x3e0e43b9, 6, 0x40278458, 10, 0x3f427229, 14, 0x40db11b5, 15, 0x4004cc5a, 17, 0x40e1fff5, 18, 0x41017919, 25, 0xc0b2e330, 29, 0xc02771b6, 30, 0xc104c1bf, 40, 0xbfe3d1f9, 41, 0x40f0064c, 43, 0x40289b3a, 48, 0xc07f73a6, 49, 0xc0d0b197, 50, 0xc0d9ced2, 53, 0xc11efdd1, 56, 0xc04ee941, 69, 0x40fcaee5, 71, 0xc103eb7f, 77, 0xc10fd155};
inline constexpr uint32_t kCase1015Stack[] = {0xbf6854b8, 0x00000000, 0x00000000};
inline constexpr uint32_t kCase1015GlobalsAfter[] = {25, 0x3f800000, 50, 0x3f800000};
inline constexpr uint32_t kCase1016Words[] = {0x00000001, 0x40e39a43, 0x00000001, 0xc19818f2, 0x0000001e, 0x00000001, 0xc23b8ecd, 0x0000001f, 0x0000001b, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase1016Globals[] = {6, 0xc0fd6cd2, 9, 0x40be69dc, 10, 0xc0a7603c, 13, 0x409c3746, 15, 0xc0530e2c, 19, 0x411aa684, 21, 0xc0e16888, 27, 0xc10c0e02, 30, 0x40a4ba86, 32, 0x4101c032, 36, 0xc0bc6d01, 37, 0x40f53526, 43, 0x410088dd, 45, 0x3e089c13, 51, 0x3e4d5e08, 63, 0x41110bf0, 65, 0xc102cc1d, 70, 0x410969fc, 77, 0x4038ee76};
inline constexpr uint32_t kCase1016Stack[] = {0x3f96fcbe, 0x3fa22681};
inline constexpr uint32_t kCase1016GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1017Words[] = {0x00000025, 0x00000001, 0xc211c57c, 0x00370023, 0x0000000d, 0x000b0023, 0x00000001, 0x80000000, 0x00000025, 0x0000001f, 0x0000001f, 0x00310006, 0x000b0005, 0x0000001e, 0x00000017, 0x00000001, 0x3e99999a, 0x00000024, 0x0000000a, 0x00000017, 0x00260005, 0x00000007, 0x0000000d, 0x0000001f, 0x0000001a, 0x00000016, 0x00000001, 0x41b2544a, 0x00000022, 0x0000001a, 0x00000007, 0x00300006, 0x0000001b, 0x0000000e, 0x0000000f, 0x00040023, 0x0000000f, 0x00000009, 0x0000000e, 0x00000001, 0x3fc00000, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase1017Globals[] = {8, 0x402cf5a2, 9, 0xbfa386ac, 11, 0xbfca98b3, 13, 0x40759e22, 14, 0x40627680, 15, 0xc1118d41, 24, 0xc0cb33a8, 25, 0xbfb432bd, 28, 0xc0cc8a9c, 33, 0xc0ecf88d, 37, 0x405c7eb4, 40, 0x41016451, 43, 0x409dc154, 50, 0x4094a8ca, 52, 0x402cb5a1, 58, 0xc044010b, 59, 0x410dcbed, 64, 0x3fd3b29a, 68, 0x40fa7151};
inline constexpr uint32_t kCase1017Stack[] = {0x3f800000, 0x00000000};
inline constexpr uint32_t kCase1017GlobalsAfter[] = {48, 0x7fc00000};
inline constexpr uint32_t kCase1018Words[] = {0x00000025, 0x00000001, 0x422204e6, 0x0000001a, 0x00000001, 0x4b000001, 0x00000001, 0xc0200000, 0x0000001c, 0x00000020, 0x00000008, 0x00000007, 0x00000001, 0x3f800000, 0x0000001c, 0x002f0023, 0x00000001, 0x41116bfd, 0x00000017, 0x00000001, 0x40ccdd6e, 0x00000001, 0x41933bfe, 0x00250005, 0x00000001, 0xff800000, 0x00000009, 0x0000001c, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase1018Globals[] = {0, 0xc0b2be25, 1, 0x40d426ab, 10, 0xc017e33d, 16, 0x40e0c5fe, 29, 0xbef4d971, 30, 0xc062ec0f, 31, 0x40f1ee26, 38, 0x40e67f7f, 44, 0xc0accaeb, 45, 0x4084432b, 55, 0x40bd730c, 57, 0x40c6bde9, 59, 0xc0a8ac02, 64, 0x4042b79d, 65, 0x403a17d6, 67, 0xc032f35f, 68, 0xc0babba5};
inline constexpr uint32_t kCase1018Stack[] = {0x3f800000, 0x4b000001, 0x402df854, 0x00000000, 0xbf71b12a, 0x40ccdd6e, 0x41933bfe, 0x00000000};
inline constexpr uint32_t kCase1018GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1019Words[] = {0x00000024, 0x00000001, 0xc22bd2e1, 0x00000007, 0x00440023, 0x001f0006, 0x004a0023, 0x00000010, 0x0000000d, 0x00000003, 0x00380005, 0x00000001, 0xc0e72c39, 0x0000001f, 0x00000024, 0x00000022, 0x00000007, 0x002d0023, 0x00000000};
inline constexpr uint32_t kCase1019Globals[] = {12, 0xc10688da, 22, 0xc02ae656, 26, 0xc0e2c565, 30, 0xc028508e, 43, 0xbfdcbe57, 44, 0xc043933e, 52, 0xbf8ed77c, 56, 0x40d7daa4, 59, 0x3fd02fb1, 61, 0xc106fe58, 65, 0xc0b4b244, 67, 0xc1109dfd, 73, 0xc0d8587e};
inline constexpr uint32_t kCase1019Stack[] = {0xc22bd2e1, 0x00000000, 0x00000000, 0xbfbd2f98, 0x00000000};
inline constexpr uint32_t kCase1019GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1020Words[] = {0x00000001, 0xc241a269, 0x001e0005, 0x00000010, 0x00000001, 0xc233771b, 0x00330005, 0x00000001, 0x41c3dd70, 0x00000001, 0x42299224, 0x0000001c, 0x00000001, 0x00000001, 0x00000001, 0x3e99999a, 0x0000000d, 0x0000000e, 0x0000000f, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase1020Globals[] = {3, 0xc0ce6117, 8, 0xc07e1356, 10, 0xc00ce87b, 12, 0xc117361e, 19, 0x4107914b, 20, 0xc10a726c, 22, 0x405fe57f, 26, 0xc10c99f7, 27, 0xc116426c, 32, 0xbf35a905, 34, 0x40d0eff7, 42, 0x3ffb4786, 58, 0xc10f12d7, 66, 0xc086b3ba, 73, 0x3fb23c3e, 74, 0xc0404814, 76, 0xc0e615aa};
inline constexpr uint32_t kCase1020Stack[] = {0xc241a269, 0x3f800000, 0xc233771b, 0x00000000, 0x41c3dd70};
inline constexpr uint32_t kCase1020GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1021Words[] = {0x00000001, 0x41eddce0, 0x00000025, 0x00250005, 0x0000000e, 0x00000008, 0x00000001, 0xc22ec9a8, 0x00000013, 0x00000008, 0x00000001, 0x3fbe3554, 0x0000000d, 0x00350005, 0x00000001, 0xc2434d04, 0x003c0023, 0x00000001, 0x7f7fffff, 0x0000000d, 0x00000003, 0x0000001e, 0x00000013, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase1021Globals[] = {3, 0x3f88a3ce, 4, 0xc0a34e29, 8, 0x3eff9721, 10, 0xc0ada082, 21, 0xc05667c3, 24, 0xc02cdc6f, 26, 0xc0d72dad, 35, 0xc0fc8e58, 46, 0xc0b00cca, 47, 0xc0882165, 51, 0x40e72d7f, 56, 0x3f749781, 59, 0xc0bc3289, 63, 0xc01ca2f7, 65, 0xc0ba4a49, 72, 0x408af694, 79, 0xbfe9f41d};
inline constexpr uint32_t kCase1021Stack[] = {0x3f800000, 0x00000000, 0xc2434d04, 0x00000000};
inline constexpr uint32_t kCase1021GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1022Words[] = {0x00000025, 0x00000001, 0xbee6ae9e, 0x00000008, 0x00120023, 0x0000001e, 0x00000001, 0x42017598, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase1022Globals[] = {1, 0xc0d153b5, 35, 0x4070e4ae, 43, 0x4007bec2, 47, 0x407b9555, 53, 0xc0d6e0fe, 56, 0xbffd7b12, 57, 0xc0c21b6e, 62, 0x40f42cfc, 63, 0x40581fb1, 66, 0x410fb25a, 67, 0x4102287b, 68, 0xc10e97e0, 70, 0xc0a5f87d, 74, 0x3fafb181};
inline constexpr uint32_t kCase1022Stack[] = {0x00000000, 0xc2017598};
inline constexpr uint32_t kCase1022GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1023Words[] = {0x00000001, 0xc24141df, 0x00000001, 0x7f7fffff, 0x00000001, 0x41236c79, 0x00000014, 0x0000000e, 0x00000019, 0x00000025, 0x0000001f, 0x0000001e, 0x00280023, 0x00000000};
inline constexpr uint32_t kCase1023Globals[] = {2, 0xbf58cb13, 4, 0x4088f152, 8, 0xc0a8297f, 12, 0xc118f171, 13, 0xc0af303f, 29, 0x3d924f98, 36, 0x401aafad, 39, 0x3f44005e, 49, 0x40a98315, 60, 0x40b5b235, 61, 0x40a842a9, 63, 0xc0c67c63, 65, 0x3e86b355, 69, 0x40a31a84, 71, 0x40a3463f, 79, 0xc11a6296};
inline constexpr uint32_t kCase1023Stack[] = {0xc24141df, 0x3f7fffe7, 0x00000000};
inline constexpr uint32_t kCase1023GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1024Words[] = {0x00000001, 0x4180782c, 0x00000001, 0x4056e472, 0x0000000a, 0x00000001, 0xc1886840, 0x000d0006, 0x0000000a, 0x004b0005, 0x0000000e, 0x00240005, 0x00000014, 0x00000020, 0x0000000f, 0x00010005, 0x0000000a, 0x00000001, 0x403e23aa, 0x00000018, 0x0000000d, 0x00000001, 0xc021b48a, 0x00000001, 0x42069414, 0x00000020, 0x00000000};
inline constexpr uint32_t kCase1024Globals[] = {1, 0x40ea0144, 6, 0xc0a80627, 13, 0xc04fccd3, 17, 0x40146d52, 27, 0x3fdc0a19, 39, 0xc0cd5d1d, 51, 0x40db47e8, 56, 0x40c4d8f5, 64, 0x400ce917, 75, 0x41166706};
inline constexpr uint32_t kCase1024Stack[] = {0x3f800000, 0x3f800000, 0xc021b48a, 0x42069414};
inline constexpr uint32_t kCase1024GlobalsAfter[] = {13, 0xc1886840};
inline constexpr uint32_t kCase1025Words[] = {0x000b0023, 0x00000025, 0x0000001f, 0x00000017, 0x00000008, 0x00000001, 0xc1e0ef76, 0x0000001f, 0x0000000c, 0x00000008, 0x00000001, 0xc0200000, 0x0000001f, 0x0000001b, 0x0000001d, 0x0000000a, 0x00000025, 0x00000001, 0x422829dc, 0x00000024, 0x00000008, 0x0000001a, 0x0000001d, 0x00000010, 0x00000007, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase1025Globals[] = {1, 0x4037aff0, 2, 0xc0e8c014, 6, 0xc0e9ef5c, 7, 0x4118228c, 8, 0xc0ef14f2, 17, 0xbf8d5b08, 20, 0xbf9aa745, 29, 0x40b9ada7, 30, 0xc11706ca, 34, 0x3d94545b, 35, 0xbfde00ee, 38, 0x3f316483, 40, 0x40f33123, 49, 0x40cdf1fb, 51, 0x3f33f21b, 53, 0xc0cb5cad, 54, 0xc0eb9d03, 56, 0xc11af137, 72, 0xc1123229, 74, 0x40105acf, 77, 0x40075f67, 78, 0x40c07d32};
inline constexpr uint32_t kCase1025Stack[] = {0x3ff5771d, 0x40000000, 0x3f800000};
inline constexpr uint32_t kCase1025GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1026Words[] = {0x00000001, 0x41b8fb15, 0x00000024, 0x00000008, 0x002a0023, 0x00000009, 0x00000025, 0x00000019, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase1026Globals[] = {3, 0xc0082e7d, 6, 0xbdecfcca, 7, 0xc0009462, 10, 0xc0936e78, 11, 0xc0cf59ee, 12, 0x40096ca8, 13, 0x408f9948, 18, 0x4112ea25, 21, 0xbeef6523, 29, 0xc0a2ff87, 52, 0xc0eedb8b, 53, 0x3ebaa196, 56, 0xc0ef806b, 60, 0x40084d9f, 61, 0xbf05c9b6, 71, 0x40c96e3c, 75, 0xc0ecae7c};
inline constexpr uint32_t kCase1026Stack[] = {0xbf800000};
inline constexpr uint32_t kCase1026GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1027Words[] = {0x00000001, 0x4234e7dd, 0x00000001, 0xbec106d8, 0x00000013, 0x0000000c, 0x00000003, 0x00000001, 0x00000000, 0x0000000d, 0x00000009, 0x00000008, 0x00000025, 0x00000001, 0xc1c1649d, 0x00000014, 0x0000001f, 0x0000001c, 0x0000001f, 0x00000025, 0x00000022, 0x00000001, 0x41e967ab, 0x00000001, 0xc1ef5160, 0x00000014, 0x00000001, 0xc1bd59ef, 0x00090023, 0x00000022, 0x0000001f, 0x00000001, 0x413ca821, 0x00000000};
inline constexpr uint32_t kCase1027Globals[] = {3, 0xc01acf23, 4, 0xc0b330d5, 6, 0x3ea1ee61, 8, 0x403a72e4, 12, 0x40863e08, 13, 0x40d2ec8c, 19, 0x4118adf0, 27, 0x408f2eb7, 29, 0xc0f81714, 36, 0xbf639609, 38, 0xc0e0b162, 41, 0x3f8512c4, 48, 0xc0274859, 49, 0xbf19f268, 51, 0xc0c2d7eb, 53, 0x40bf3d52, 56, 0xc09cafcb, 59, 0xc11153f9, 66, 0xbeb2162a, 70, 0xc0f6fd3b, 72, 0xbfff008f, 78, 0x41065baf, 79, 0xbfa500cb};
inline constexpr uint32_t kCase1027Stack[] = {0x4234e7dd, 0x3f0506d0, 0x3e7b3fa0, 0x41e967ab, 0x404c66eb, 0x41edee1f, 0x413ca821};
inline constexpr uint32_t kCase1027GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1028Words[] = {0x00000025, 0x00000024, 0x00000001, 0xc227e4ca, 0x0000001e, 0x00000001, 0x00000000, 0x00000003, 0x0000000e, 0x00000020, 0x002e0023, 0x0000000d, 0x00000003, 0x0000000a, 0x00000025, 0x00280006, 0x0000001a, 0x000e0005, 0x00000010, 0x004d0023, 0x0000001b, 0x00000003, 0x0000000d, 0x00000001, 0x42107530, 0x0000000b, 0x00000001, 0xc1749034, 0x0000000f, 0x0000000a, 0x00000018, 0x00000025, 0x00000013, 0x00000018, 0x00000009, 0x0000001d, 0x00000013, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase1028Globals[] = {1, 0x3fddb6db, 20, 0x41153d96, 23, 0x40be583a, 31, 0xc005095e, 32, 0x406690cc, 35, 0x40637b8f, 41, 0x4105fe84, 49, 0x40b8ee21, 50, 0x410b0d3c, 52, 0x40370557, 57, 0xc05674e6, 63, 0xc069ad12, 64, 0x411cea50, 72, 0xc0b6d355, 74, 0x404d728d, 79, 0xc106fb3d};
inline constexpr uint32_t kCase1028Stack[] = {0x3f800000, 0xbfc90fdb, 0x7fc00000, 0x3f800000, 0x3f800000, 0x3f800000, 0x7fc00000};
inline constexpr uint32_t kCase1028GlobalsAfter[] = {40, 0x3f800000};
inline constexpr uint32_t kCase1029Words[] = {0x00000001, 0x420f686b, 0x00000001, 0x4b000001, 0x00000010, 0x0000001c, 0x00000003, 0x00000006, 0x00000001, 0x41881f61, 0x00000000};
inline constexpr uint32_t kCase1029Globals[] = {0, 0xc0d06e36, 2, 0xc0a3768b, 7, 0xc08ad7af, 8, 0x409aa908, 9, 0xbed10ba6, 12, 0xc1143eb4, 19, 0xbfaafadc, 21, 0xc004b325, 22, 0xc08719a2, 23, 0xc02117ca, 33, 0x3fbeac53, 34, 0xc0285746, 35, 0xbf30856d, 36, 0xbffaf749, 43, 0x3d7a6cef, 45, 0x3f9bc893, 47, 0xc112ca7e, 51, 0xc0168b3c, 58, 0x40e174fc, 59, 0x40eb78aa, 62, 0xbff2b439, 64, 0xc05b5878, 74, 0x4062f688, 77, 0x410c3be6, 78, 0x40e7952d, 79, 0x4005db26};
inline constexpr uint32_t kCase1029Stack[] = {0x420f686b, 0x402df854, 0x402df854, 0x41881f61};
inline constexpr uint32_t kCase1029GlobalsAfter[] = {0, 0x402df854};
inline constexpr uint32_t kCase1030Words[] = {0x00000001, 0xc1da1b7e, 0x00000025, 0x0000000e, 0x00000025, 0x0000000b, 0x0000001a, 0x00000001, 0x41b16041, 0x00000001, 0x7f800000, 0x00000009, 0x0000000c, 0x00000001, 0x410372c4, 0x00000022, 0x0000000b, 0x0000001e, 0x0000000d, 0x00000001, 0x4126a309, 0x00000025, 0x00000001, 0xc0b5882e, 0x0000000e, 0x00000019, 0x0000001f, 0x00000014, 0x00000001, 0x40a50dd2, 0x00000000};
inline constexpr uint32_t kCase1030Globals[] = {0, 0xbfd7590b, 1, 0x411f4933, 9, 0xbe5c29e0, 17, 0x40d88460, 28, 0x40ffc459, 48, 0x4111f0f4, 50, 0x4114e216, 55, 0x408b2010, 62, 0x40013dd9, 63, 0xc10622e0, 71, 0xc107ac9a, 75, 0x40aa7415};
inline constexpr uint32_t kCase1030Stack[] = {0x3f800000, 0x40b4118d, 0x410c383a, 0x40a50dd2};
inline constexpr uint32_t kCase1030GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1031Words[] = {0x00000025, 0x00310005, 0x0000001d, 0x00000025, 0x00000001, 0x4212fec0, 0x00000001, 0x41646d08, 0x00440006, 0x0000000d, 0x00000001, 0xc23d778b, 0x003a0005, 0x0000000d, 0x0000001c, 0x0000000a, 0x00000013, 0x00000007, 0x00000008, 0x00000001, 0xc0200000, 0x00000001, 0xc145d28f, 0x0000001f, 0x0000001e, 0x0000001d, 0x00000024, 0x0000000d, 0x0000000e, 0x00000010, 0x00000013, 0x0000000c, 0x00000025, 0x0000000a, 0x00000024, 0x0000001c, 0x0000001e, 0x0000000f, 0x0000001e, 0x00000001, 0x7f7fffff, 0x004e0023, 0x00000024, 0x00000001, 0xc23980a8, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase1031Globals[] = {2, 0xc00413cc, 3, 0xc095ae90, 12, 0xbf62f6a1, 13, 0xbfc3c499, 15, 0xc0c44889, 18, 0x40d5068b, 26, 0xc08ee79d, 35, 0x408c9415, 39, 0xc11193b0, 40, 0x3f6e2407, 44, 0x3fd6b897, 48, 0xbc499cc6, 53, 0xbf9d0c34, 55, 0x41004b9b, 61, 0xbfb81afa, 66, 0x402a0c0a, 67, 0xc095494a, 73, 0x406d1840, 78, 0xc1027d0a};
inline constexpr uint32_t kCase1031Stack[] = {0x00000000, 0x7f7fffff, 0xce7bf60c, 0xc23980a8};
inline constexpr uint32_t kCase1031GlobalsAfter[] = {68, 0x41646d08};
inline constexpr uint32_t kCase1032Words[] = {0x00000024, 0x00000001, 0x3fc8122a, 0x00000001, 0xc11e7cd0, 0x00000008, 0x00000001, 0x4220332a, 0x00000001, 0xc177436e, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase1032Globals[] = {9, 0x3fe2accb, 12, 0x403d6be8, 15, 0xc114c34f, 16, 0x40b616ba, 19, 0x40402dbd, 39, 0xc069326c, 41, 0x4087d2ff, 57, 0xc08b8deb, 60, 0x40d2f487, 61, 0x3fc109dd, 62, 0x40281c80, 64, 0x4109d99a, 67, 0xbf6920a7, 71, 0x4109ea28, 74, 0xc0b3367e, 78, 0x411cb20d};
inline constexpr uint32_t kCase1032Stack[] = {0x00000000, 0x41377f15, 0x41c4c49d};
inline constexpr uint32_t kCase1032GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1033Words[] = {0x00000001, 0xc0200000, 0x00000001, 0xc2052b19, 0x00000024, 0x00000010, 0x00000001, 0x414bf202, 0x0000000d, 0x00000007, 0x00000013, 0x0000000c, 0x00000001, 0x41d99793, 0x0000000e, 0x00000009, 0x00000025, 0x00000008, 0x00000024, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase1033Globals[] = {0, 0x40ce84cf, 4, 0xc0f2bd90, 8, 0x40cc8704, 21, 0xc0b92147, 24, 0x4011e4e8, 26, 0xc10dbc49, 27, 0xc0848f81, 28, 0x406fa90b, 31, 0x40f720b9, 47, 0x401c4c0b, 49, 0xc0ca7f02, 52, 0xc1116a27, 56, 0xc0a0aeca, 58, 0xc0fa5bf6, 61, 0x402d91f7, 75, 0x3e9c54d9, 77, 0x40ece38e};
inline constexpr uint32_t kCase1033Stack[] = {0xc0600000, 0x00000000};
inline constexpr uint32_t kCase1033GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1034Words[] = {0x00000001, 0xc1d11c1c, 0x00000001, 0xc20eca1e, 0x00000010, 0x0000001c, 0x0000000e, 0x00020005, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase1034Globals[] = {2, 0xc02f57d6, 6, 0x4093440d, 10, 0x3ff7d485, 35, 0x40a76ee3, 40, 0x40b1a38e, 58, 0xc1068037, 65, 0xbdd166a2, 67, 0x411215ab, 78, 0x41096bfd};
inline constexpr uint32_t kCase1034Stack[] = {0x3f800000, 0x402f57d6};
inline constexpr uint32_t kCase1034GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1035Words[] = {0x00000001, 0x413a1be6, 0x00170023, 0x00000015, 0x00320023, 0x00360023, 0x00000001, 0x41f7223c, 0x00000013, 0x00270005, 0x00000001, 0xc0200000, 0x0000001a, 0x00000024, 0x00400006, 0x00000025, 0x0000001a, 0x00000001, 0xc2409356, 0x00460006, 0x00000001, 0xc075cf3c, 0x00320006, 0x0000000f, 0x00000007, 0x0000000a, 0x00000001, 0xc178372a, 0x00000001, 0xc14349dd, 0x0000000d, 0x00000009, 0x00000009, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase1035Globals[] = {2, 0xc0aebd4f, 4, 0xbf4626ba, 10, 0x4014205f, 11, 0x40c49e1d, 23, 0xc04fb144, 26, 0xbf60597e, 40, 0x4038abc8, 41, 0x40a84bef, 45, 0xc109708d, 46, 0xc004926f, 51, 0xc0f75cbb, 63, 0xc0d1c446, 75, 0x40e261f8, 78, 0xc0c79054};
inline constexpr uint32_t kCase1035Stack[] = {0x413a1be6, 0xce7ec13b, 0x00000000, 0x00000000, 0x4156374e, 0x00000000, 0x7fc00000, 0x7fc00000};
inline constexpr uint32_t kCase1035GlobalsAfter[] = {50, 0xc075cf3c, 70, 0xc2409356};
inline constexpr uint32_t kCase1036Words[] = {0x00000025, 0x00000001, 0xc20780ef, 0x00000001, 0x7f800000, 0x0000000e, 0x00000016, 0x00000025, 0x0000001d, 0x00000001, 0x42054fb3, 0x00000009, 0x0000000f, 0x00000022, 0x0000001b, 0x00000009, 0x00000025, 0x00000001, 0xc0655da1, 0x0000000c, 0x00000007, 0x00000015, 0x00000018, 0x00000009, 0x00000001, 0xc244bf08, 0x0000001d, 0x0000000a, 0x00000001, 0xc1f1700f, 0x0000001d, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase1036Globals[] = {2, 0x408504ba, 7, 0xc0fc539d, 10, 0x410158c1, 16, 0x40e4731a, 23, 0x40fba073, 30, 0xc05efa6b, 32, 0x410fdad7, 38, 0x40d9a05a, 47, 0x410a47fc, 51, 0xc021c336, 52, 0xc1021ef7, 56, 0x409f6db2, 61, 0xc046f7ec, 62, 0xc035a5b8, 65, 0xc10ff254, 66, 0xc02ed6c3};
inline constexpr uint32_t kCase1036Stack[] = {0x30620432};
inline constexpr uint32_t kCase1036GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1037Words[] = {0x00000025, 0x00000001, 0xbf800000, 0x0000000d, 0x00000025, 0x00000019, 0x00000013, 0x0000001a, 0x00000001, 0x42434bbd, 0x0000001b, 0x0000000e, 0x00000010, 0x00000019, 0x00000001, 0x423e3915, 0x0000001b, 0x0000001b, 0x00000001, 0xc1c650bd, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase1037Globals[] = {4, 0xc10399e7, 7, 0xc0c37a17, 36, 0xbfcdd4be, 38, 0xc0b5e406, 43, 0xc05b7c8a, 44, 0xc09e5929, 47, 0xc0db561a, 49, 0x4119b2a4, 50, 0xc1113c4b, 57, 0xc0dc1782, 58, 0x40e72d6e, 61, 0xc117cb0a, 66, 0xc056762d, 68, 0x3f69e62f, 70, 0x40c58a13, 71, 0xc0fdd08c, 74, 0x40b75aba, 75, 0xc0e92184};
inline constexpr uint32_t kCase1037Stack[] = {0x3f800000, 0x3f800000, 0xc205fa58};
inline constexpr uint32_t kCase1037GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1038Words[] = {0x00000001, 0xc20afe33, 0x00150023, 0x00000020, 0x00000009, 0x00000001, 0x41994a47, 0x00000001, 0x3ff57dcd, 0x0000000a, 0x00270023, 0x00000008, 0x00000024, 0x00000000};
inline constexpr uint32_t kCase1038Globals[] = {6, 0xc10e9455, 8, 0x411ad947, 25, 0x40b3c2e9, 26, 0xc0cf0631, 27, 0xc05633e3, 33, 0x40832284, 40, 0xc059775d, 47, 0x40f9ede8, 51, 0x40293e45, 60, 0x40410667, 65, 0x410d03c9, 69, 0xc034a363, 70, 0x3fdf0a78, 73, 0x41169524};
inline constexpr uint32_t kCase1038Stack[] = {0x80000000, 0x411fda19, 0x00000000};
inline constexpr uint32_t kCase1038GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1039Words[] = {0x00000025, 0x00000001, 0xc2178e35, 0x00000015, 0x00000001, 0x420fb151, 0x0000001c, 0x00330023, 0x00000009, 0x00000013, 0x00000008, 0x00000008, 0x00000001, 0xc217fb57, 0x0000001a, 0x00000013, 0x0000000e, 0x00000001, 0x42195f89, 0x00000017, 0x0000001d, 0x00000014, 0x00000018, 0x00000001, 0x41a92829, 0x00000001, 0xc2c80000, 0x00000000};
inline constexpr uint32_t kCase1039Globals[] = {7, 0xbee536c0, 11, 0x410061c1, 15, 0xc10147c4, 16, 0x4045330d, 21, 0xc1073078, 25, 0xc11596e5, 27, 0xc09a99c2, 28, 0xc11daf58, 35, 0xc10fd4c2, 39, 0xbf998590, 41, 0xc119065f, 43, 0xc0ec2e58, 46, 0x411e18f8, 51, 0x409cdb64, 53, 0x3fd6e380, 58, 0x40c1ef4b, 63, 0x40fdf7bf, 71, 0x3fa33695, 78, 0xbf4183c8};
inline constexpr uint32_t kCase1039Stack[] = {0x3f800000, 0x3f7c5164, 0x41a92829, 0xc2c80000};
inline constexpr uint32_t kCase1039GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1040Words[] = {0x00000001, 0x40150a94, 0x00000025, 0x0000000c, 0x00000016, 0x00000018, 0x0000000e, 0x00000001, 0x419a2e1b, 0x0000001b, 0x00000001, 0xc208fe26, 0x00000001, 0x7f800000, 0x0000000a, 0x0000000e, 0x00000008, 0x001c0005, 0x00000008, 0x00000001, 0x41a0bfc5, 0x0000000f, 0x0000001f, 0x0000000f, 0x00000015, 0x0000000d, 0x00000001, 0x420018e7, 0x00000018, 0x00000001, 0x3e99999a, 0x00000001, 0x42235222, 0x00000016, 0x0000000f, 0x00430006, 0x0000001f, 0x00000007, 0x0000001b, 0x00000017, 0x00000009, 0x0000001b, 0x00000025, 0x0000000e, 0x00000001, 0xc20c7bd2, 0x00190006, 0x00000000};
inline constexpr uint32_t kCase1040Globals[] = {2, 0x411d715c, 5, 0x40b4ea8f, 13, 0xc0bd3107, 15, 0xbfdf2248, 18, 0x407c026c, 30, 0x40ae5e1d, 34, 0x3fd6e112, 38, 0xbfb07f4e, 42, 0xbf5e251d, 48, 0xc036ce9e, 50, 0xc099b2f8, 60, 0xbf317a06, 64, 0x411b3f47, 65, 0x3fe059d6, 73, 0x40e5a966, 74, 0xc0f793dc, 76, 0x41147f0e, 77, 0xc0de9ac9};
inline constexpr uint32_t kCase1040Stack[] = {0x00000000, 0x3f800000, 0xc20c7bd2};
inline constexpr uint32_t kCase1040GlobalsAfter[] = {25, 0xc20c7bd2};
inline constexpr uint32_t kCase1041Words[] = {0x00000025, 0x00150023, 0x000e0023, 0x0000000f, 0x00000001, 0x4218d48c, 0x00000024, 0x0000000c, 0x00000024, 0x00360006, 0x0000001b, 0x0000000a, 0x0000000e, 0x0000000c, 0x00000007, 0x00000001, 0x4144d332, 0x00000007, 0x00000001, 0x401e2f63, 0x00000007, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase1041Globals[] = {4, 0x40f423a1, 8, 0x402c7041, 15, 0x3f8d162e, 17, 0xc110b5e4, 25, 0x4102a29a, 27, 0xc118b955, 28, 0x40b88587, 29, 0xc11b94f7, 30, 0xc0b3be65, 34, 0x3dddc264, 36, 0xbf74cc99, 39, 0xbf960fd2, 40, 0x41185e18, 41, 0xc09c7294, 42, 0xbf8f1c57, 59, 0x40f5cc0b, 63, 0x40e4e8c1, 64, 0x40afd2f7, 72, 0x3e83ddcc, 73, 0xc09859f1, 78, 0x4091def5};
inline constexpr uint32_t kCase1041Stack[] = {0x3f800000, 0x00000000, 0x3f800000};
inline constexpr uint32_t kCase1041GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1042Words[] = {0x00000001, 0xc20ba977, 0x00000001, 0xc226bd76, 0x00000001, 0x3fc00000, 0x00000001, 0x4130423e, 0x00000001, 0xc1ff1343, 0x00000014, 0x00000001, 0x41ff7972, 0x00000001, 0x42f6e979, 0x0000000d, 0x00000014, 0x0000000c, 0x00000017, 0x0000000c, 0x00000003, 0x00000001, 0x3faf00be, 0x00000009, 0x00000019, 0x003e0023, 0x00000019, 0x0000000d, 0x00000024, 0x00290006, 0x00000001, 0xc2098367, 0x00000001, 0x7fc00000, 0x0000001b, 0x0000000e, 0x0000001e, 0x0000000e, 0x0000000a, 0x00000013, 0x0000001d, 0x00000008, 0x0000000f, 0x00000022, 0x00000001, 0xc20ebda6, 0x0000001c, 0x0000000e, 0x0000001e, 0x00490006, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase1042Globals[] = {5, 0xc0ac2532, 6, 0x41105170, 7, 0xc05e66d2, 14, 0x40341467, 15, 0xc0a3e2ef, 32, 0x41195a22, 38, 0x40efa124, 39, 0xc0a02a39, 45, 0x3f8218d6, 55, 0x3dbe62e0, 60, 0x3f96e636, 69, 0x41184740, 70, 0xc06496f9, 73, 0x40268bbc};
inline constexpr uint32_t kCase1042Stack[] = {0xc20ba977, 0x3f800000};
inline constexpr uint32_t kCase1042GlobalsAfter[] = {73, 0x3f168757};
inline constexpr uint32_t kCase1043Words[] = {0x00000001, 0xc1d933e7, 0x00000001, 0x40c048f7, 0x00000001, 0xcb7fffff, 0x0000000d, 0x00000025, 0x00000001, 0xc124f94a, 0x00000001, 0x421dc02e, 0x00000001, 0x4b000001, 0x00000001, 0x422ff5fc, 0x00000001, 0xc201cdb7, 0x00000007, 0x00000003, 0x00000024, 0x00000009, 0x0000000d, 0x0000000d, 0x00150006, 0x00160006, 0x00000007, 0x00000010, 0x00000024, 0x00000017, 0x00000001, 0xc00b0e6b, 0x0000000b, 0x0000000d, 0x0000001c, 0x0000001f, 0x00000022, 0x00000018, 0x0000000c, 0x00000015, 0x00000024, 0x00000001, 0xc2153004, 0x00000001, 0xc0200000, 0x00000000};
inline constexpr uint32_t kCase1043Globals[] = {0, 0x3f4f31d4, 3, 0xc11632bc, 14, 0xbfbfcb27, 16, 0x40ee7647, 24, 0xc1036402, 26, 0x40383a9f, 27, 0x40d681ff, 31, 0x3ff3cba7, 36, 0xbe6f8435, 38, 0xc10c04bc, 42, 0xbf26cad2, 44, 0x40998eea, 60, 0xc117505e, 61, 0x41165832, 73, 0xc0ffab00, 78, 0x3f2c876a};
inline constexpr uint32_t kCase1043Stack[] = {0xc1d933e7, 0x3f800000, 0x3f800000, 0xc124f94a, 0xc0000000, 0x00000000, 0xc2153004, 0xc0200000};
inline constexpr uint32_t kCase1043GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1044Words[] = {0x00000001, 0xc2152282, 0x00000001, 0x40b581d5, 0x0000000d, 0x00000001, 0xc1ef9821, 0x00000015, 0x00000009, 0x00000001, 0x42059a4b, 0x00000013, 0x00000001, 0x403a680d, 0x00000001, 0xc159ad17, 0x00000000};
inline constexpr uint32_t kCase1044Globals[] = {7, 0xbf8b725b, 21, 0x40502b7a, 26, 0xc043f290, 30, 0xc11b0d31, 35, 0xc0f2fe1c, 39, 0xc09ba341, 57, 0xc06dc5d7, 67, 0xc0547a53, 70, 0x40d0e37d, 71, 0x40ad2ca3, 73, 0x4109f5ce};
inline constexpr uint32_t kCase1044Stack[] = {0xc1f00000, 0x41679d3d, 0x403a680d, 0xc159ad17};
inline constexpr uint32_t kCase1044GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1045Words[] = {0x00000001, 0xc21e9964, 0x00000001, 0x80000000, 0x002f0005, 0x00000001, 0x00000001, 0x00000007, 0x0000000d, 0x00000014, 0x00000025, 0x00000001, 0x4240dd64, 0x00000025, 0x000b0023, 0x00000000};
inline constexpr uint32_t kCase1045Globals[] = {2, 0xc09a4f93, 6, 0x40a675d5, 7, 0x411a3442, 15, 0x40cbbcb1, 17, 0xc1197a78, 18, 0xbfe012db, 21, 0x40e250f0, 28, 0x411590aa, 32, 0x400fbd96, 47, 0x400e6cc8, 50, 0xc0c7d0c3, 55, 0xbf614d22, 56, 0x4082538a, 59, 0xc11395cb, 74, 0xc03e2b56, 76, 0x402b2a4c, 78, 0xbfebc88c};
inline constexpr uint32_t kCase1045Stack[] = {0xc21e9964, 0x3f800000, 0x3f800000, 0x4240dd64, 0x3f800000, 0x00000000};
inline constexpr uint32_t kCase1045GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1046Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0xc135d089, 0x0000000f, 0x00000025, 0x00000009, 0x00490023, 0x00000007, 0x0000000f, 0x0000001a, 0x00000009, 0x00000024, 0x0000001c, 0x0000000d, 0x00000001, 0x3fc00000, 0x0000001b, 0x00000008, 0x00000025, 0x00000024, 0x000b0005, 0x00000001, 0x4025805d, 0x00000016, 0x00000008, 0x00000019, 0x0000000a, 0x0000001a, 0x00000008, 0x0000000e, 0x00000001, 0x41e2dd84, 0x0000001f, 0x00000007, 0x00000024, 0x0000001f, 0x00000020, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase1046Globals[] = {10, 0x41030801, 18, 0xc1105992, 21, 0xc0518174, 26, 0xc0010781, 29, 0xc0dfa831, 39, 0xc08fbed6, 40, 0xc0d199f8, 41, 0x3e91541f, 44, 0x40749164, 48, 0xc0363410, 52, 0x40b50d3e, 65, 0xc0c62a30, 70, 0x40cd3946, 72, 0x4104331d, 78, 0xc0a0e0df};
inline constexpr uint32_t kCase1046Stack[] = {0xbf8a3bdc, 0x3f800000};
inline constexpr uint32_t kCase1046GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1047Words[] = {0x00000024, 0x00000025, 0x00000019, 0x0000000c, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase1047Globals[] = {25, 0x3fabfe11, 32, 0x4049f4e4, 43, 0x411b6bc4, 44, 0xc0c99732, 59, 0xc0d7525b, 65, 0xc05f41eb, 67, 0x40a066f8, 68, 0xc037d2fe, 76, 0xc11ac083};
inline constexpr uint32_t kCase1047Stack[] = {0x00000000, 0x3f800000};
inline constexpr uint32_t kCase1047GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1048Words[] = {0x00000001, 0x41c7760e, 0x00000001, 0xc1c0519e, 0x00000016, 0x00000010, 0x00320006, 0x00000024, 0x0000001f, 0x00000008, 0x00000001, 0x4194a097, 0x00000019, 0x00000001, 0xc19100b4, 0x00000001, 0x4221d104, 0x0000001e, 0x00000001, 0xc2428be1, 0x00260006, 0x00000008, 0x00000015, 0x00000019, 0x00000001, 0x4234c894, 0x0000001f, 0x00000014, 0x002a0023, 0x00000000};
inline constexpr uint32_t kCase1048Globals[] = {9, 0x410cca89, 13, 0x408389f5, 17, 0x40b12f3d, 24, 0xc1014bcc, 25, 0x40e647bc, 38, 0x40076e98, 39, 0x411694b6, 44, 0x40e9abd0, 45, 0xc05eba0a, 46, 0x40cfcb37, 56, 0x3ff4f62b, 57, 0x3feacd4d, 59, 0xc0c6f454, 72, 0xc117f66b};
inline constexpr uint32_t kCase1048Stack[] = {0x41c7760e, 0x00000000, 0x4089edb8, 0x401e3de1, 0x40d3fc9e, 0x00000000};
inline constexpr uint32_t kCase1048GlobalsAfter[] = {38, 0xc2428be1};
inline constexpr uint32_t kCase1049Words[] = {0x00000001, 0x4206f2b3, 0x00000001, 0xcb7fffff, 0x00000007, 0x00000001, 0x3e99999a, 0x00000008, 0x00430005, 0x001a0023, 0x002b0005, 0x00000020, 0x00000009, 0x00000020, 0x0000000d, 0x0000001b, 0x00000001, 0x40bcac20, 0x0000001b, 0x0000000e, 0x00000010, 0x0000001e, 0x00000001, 0x41698c8f, 0x00000024, 0x00000016, 0x0000001f, 0x00260006, 0x0000000d, 0x0000001a, 0x0000000d, 0x00000001, 0xc200a3e0, 0x00000007, 0x00000001, 0x4241f95d, 0x0000001f, 0x0000000a, 0x00000001, 0xc2144578, 0x00000001, 0xc24159b4, 0x00000003, 0x00000008, 0x00350023, 0x0000000a, 0x00000018, 0x00000008, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase1049Globals[] = {1, 0xc0dc2269, 4, 0xc0ca0b20, 9, 0xc0abe52c, 10, 0xc0172812, 13, 0x40f47d59, 19, 0xbf495dd7, 25, 0x40116179, 28, 0x40944fa4, 31, 0xc0551e6f, 33, 0x411c7b95, 34, 0x40060bf2, 38, 0x3f95f862, 44, 0x404c3196, 48, 0x3f33d97b, 49, 0xbecf1a2d, 51, 0xc0d78a5c, 52, 0xc0a96876, 56, 0xc11b8634, 57, 0x40d30667, 60, 0xc119df45, 72, 0x40a6c963};
inline constexpr uint32_t kCase1049Stack[] = {0x3e50d52a, 0x7fc00000};
inline constexpr uint32_t kCase1049GlobalsAfter[] = {38, 0x80000000};
inline constexpr uint32_t kCase1050Words[] = {0x00000001, 0xc10528fd, 0x004a0005, 0x000a0005, 0x00420023, 0x00000003, 0x00000019, 0x00000022, 0x00000001, 0x415d4571, 0x0000001f, 0x0000000b, 0x00000001, 0x7fc00000, 0x00000001, 0x4224464a, 0x00000008, 0x00000014, 0x00000022, 0x0000001e, 0x00310005, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase1050Globals[] = {6, 0xc1071e03, 14, 0x40fb4679, 15, 0xc0a2bf37, 19, 0x404dd68c, 28, 0x4108873d, 34, 0xc11c47a9, 42, 0xbfa799f3, 51, 0x41122382, 53, 0xc0633e67, 58, 0x40c904b5, 59, 0xc01b0402, 61, 0x3fe0cbec, 63, 0x402e8ba7, 67, 0xc0484049, 68, 0xc0747370, 70, 0x4105f3da, 73, 0xbfed9de7};
inline constexpr uint32_t kCase1050Stack[] = {0xc10528fd, 0x00000000, 0x00000000, 0x00000000, 0x3f800000};
inline constexpr uint32_t kCase1050GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1051Words[] = {0x00000001, 0x41c8e51c, 0x00000001, 0x41c3070f, 0x0000001d, 0x0000000e, 0x00000001, 0x423d8b91, 0x00000016, 0x00000010, 0x0000001e, 0x00000024, 0x00000001, 0x80000000, 0x0000001e, 0x0000000c, 0x00000018, 0x00000001, 0xc238f1ab, 0x0000001e, 0x00000025, 0x00000020, 0x00000001, 0x422bd20e, 0x0000000d, 0x0000001a, 0x0000001a, 0x0000000e, 0x002d0006, 0x00000018, 0x00000017, 0x0000000d, 0x00000025, 0x00000009, 0x00000001, 0xc224abce, 0x00000008, 0x00000001, 0xc18735a4, 0x00000000};
inline constexpr uint32_t kCase1051Globals[] = {0, 0xc112bd93, 3, 0xc0fb0bef, 4, 0x4081032d, 13, 0x3fbbc98d, 14, 0xc0abee76, 20, 0xc071c23f, 21, 0x411d3a69, 24, 0xc08e6107, 31, 0xc0fdc66a, 40, 0x40e3ad99, 46, 0xc11fd2d5, 58, 0x40e57a50, 60, 0xc08f044c, 62, 0xc0dd1eb1, 67, 0xc0868f47, 69, 0x40ead6a9, 73, 0xbec99018};
inline constexpr uint32_t kCase1051Stack[] = {0x4228abce, 0xc18735a4};
inline constexpr uint32_t kCase1051GlobalsAfter[] = {45, 0x3f800000};
inline constexpr uint32_t kCase1052Words[] = {0x00000001, 0x412718b8, 0x00040023, 0x0000001e, 0x00000001, 0xc17d1928, 0x0000001b, 0x0000000f, 0x002a0006, 0x0000001a, 0x0000000f, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase1052Globals[] = {0, 0xc030f4ff, 4, 0xc0203a7b, 13, 0x40d8dec6, 16, 0xc006634a, 17, 0x40e38f08, 20, 0x40cf7ac6, 26, 0x4116c8c7, 38, 0xbf854ac0, 56, 0x41057d3a, 57, 0xc090ff97, 58, 0xbf8441a0, 69, 0x40bbd43c, 72, 0x3f0eb515, 76, 0x40d6281b, 78, 0xc10780f5};
inline constexpr uint32_t kCase1052Stack[] = {0xbfc90fdb};
inline constexpr uint32_t kCase1052GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1053Words[] = {0x00000025, 0x00000001, 0xc1e3bca9, 0x00000018, 0x00000007, 0x001a0023, 0x00000001, 0x41063179, 0x0000001a, 0x00000001, 0xc09f0d3f, 0x00000001, 0x4209cce1, 0x00490006, 0x00000013, 0x0000001c, 0x00000001, 0x41829d29, 0x00000001, 0xc24113cd, 0x0000001d, 0x00000001, 0x4215c13f, 0x00000024, 0x0000001d, 0x00000001, 0x4224b14f, 0x0000001b, 0x004f0005, 0x0000000f, 0x00000003, 0x001f0006, 0x00000019, 0x00490006, 0x00000025, 0x00160023, 0x00000024, 0x0000001a, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase1053Globals[] = {4, 0x3fc94b7e, 5, 0x4099b206, 12, 0x40847afb, 15, 0xc0aae0ba, 16, 0x40434a8a, 22, 0xc0f8f155, 24, 0x40329fc2, 33, 0xc0a7a2f5, 35, 0x3f5114a0, 37, 0xc0775b2e, 39, 0x4118aaf3, 42, 0x411c7d50, 44, 0x4101db52, 53, 0x3ffa2474, 60, 0xc0f4d402, 61, 0x4096a852, 67, 0x40c5f849, 74, 0x3ffb8dd1, 77, 0xc10b5647};
inline constexpr uint32_t kCase1053Stack[] = {0x3f988622, 0x00000000, 0x3eb0caf6, 0xc09f0d3f, 0x4a3a2a80, 0x41829d29, 0x27546734, 0x4215c13f, 0x3f800000, 0x406df036, 0x3f800000, 0x3f800000, 0x3f800000, 0xce7c1c3b, 0x7f800000};
inline constexpr uint32_t kCase1053GlobalsAfter[] = {31, 0x3f800000, 73, 0x3f800000};
inline constexpr uint32_t kCase1054Words[] = {0x00120023, 0x00300005, 0x00000025, 0x0000000a, 0x00000007, 0x00000001, 0xc228735a, 0x004f0006, 0x00070023, 0x0000000c, 0x0000000e, 0x00000007, 0x00000001, 0xc1b68280, 0x0000000b, 0x0000000a, 0x00000025, 0x0000001b, 0x0000000f, 0x0000001d, 0x00000025, 0x00000024, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase1054Globals[] = {0, 0xc087bee7, 1, 0x4090505e, 7, 0xc0b3d91a, 8, 0x40dc71ca, 10, 0x400a4c48, 12, 0x40e76cff, 27, 0xbfffc13e, 33, 0xc0ba5f12, 35, 0x3e92d487, 50, 0xc110dd55, 63, 0xc11a6c99, 66, 0xc044cfda};
inline constexpr uint32_t kCase1054Stack[] = {0x3d338a84, 0x40000000, 0x3f800000, 0x00000000, 0x3f800000};
inline constexpr uint32_t kCase1054GlobalsAfter[] = {79, 0xc228735a};
inline constexpr uint32_t kCase1055Words[] = {0x00000001, 0x42007788, 0x00000001, 0x4236cda8, 0x0000001b, 0x00000015, 0x00000013, 0x0000001f, 0x0000000a, 0x00000025, 0x00000001, 0x80000000, 0x00000015, 0x0000001d, 0x00000010, 0x00000001, 0x41512d5b, 0x0000001e, 0x00000001, 0xc0c4d3c7, 0x00000009, 0x0000000c, 0x00000010, 0x00000010, 0x0000001b, 0x0000001f, 0x0000001a, 0x00000020, 0x00000018, 0x0000001e, 0x00000001, 0x42f6e979, 0x00000013, 0x0000000a, 0x00000009, 0x00260005, 0x00000009, 0x00000001, 0x4100b858, 0x00000017, 0x0000000a, 0x00160023, 0x00000001, 0x3e39986e, 0x00000007, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase1055Globals[] = {0, 0xc000e455, 1, 0xc0d26954, 2, 0xc0afbc2d, 6, 0xc10f0f38, 14, 0xc10f009f, 19, 0x403d071c, 23, 0xc0f494cf, 29, 0xc0a52fbd, 33, 0x40caa0b5, 47, 0xc0bc077e, 48, 0x40b2c8c7, 50, 0xbffc39cf, 57, 0xc0c9c6a0, 66, 0x4117f94b, 67, 0x40fa37f6, 77, 0x410ee1b9};
inline constexpr uint32_t kCase1055Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase1055GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1056Words[] = {0x00000001, 0x41e87b5a, 0x00000001, 0x00000000, 0x0000000d, 0x00000001, 0xc167b7e2, 0x00000013, 0x0000000a, 0x00000001, 0xc1815af6, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase1056Globals[] = {1, 0xbfa97893, 7, 0xbf35c1fa, 8, 0x3f26b737, 12, 0xc0093704, 14, 0x3fcb53c0, 26, 0xc0d9ddab, 33, 0xc02f5136, 40, 0xc08b4bde, 55, 0x3f88c868, 62, 0xc1110a12, 70, 0x3f8811d8, 71, 0xc1049ac3, 74, 0x4007c44d, 76, 0xc1101407};
inline constexpr uint32_t kCase1056Stack[] = {0x00000000, 0x80000000};
inline constexpr uint32_t kCase1056GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1057Words[] = {0x00000001, 0xc225c790, 0x00000001, 0x4220af04, 0x00000013, 0x00000017, 0x00000017, 0x00000008, 0x004c0023, 0x00000000};
inline constexpr uint32_t kCase1057Globals[] = {12, 0x4106122d, 14, 0xbfa7a417, 32, 0x4114a5b0, 52, 0xc109c160, 53, 0x40773e78, 54, 0x410efc56, 56, 0xc0cdc8a1, 59, 0x404fcb99, 62, 0x407ddc3a, 65, 0xc09e4d99, 76, 0x404e4371};
inline constexpr uint32_t kCase1057Stack[] = {0xc229becb, 0x4e809c87};
inline constexpr uint32_t kCase1057GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1058Words[] = {0x00000001, 0x401c967f, 0x00000001, 0xbf800000, 0x00000019, 0x0000000c, 0x00000001, 0xc1b0cc8a, 0x00000007, 0x00000008, 0x00160005, 0x0000001e, 0x00250023, 0x00000001, 0x421d9827, 0x00000007, 0x00000019, 0x00000009, 0x00000001, 0x4237f500, 0x0000001d, 0x002a0006, 0x00000010, 0x0000001f, 0x00000018, 0x00000015, 0x0000001f, 0x00000022, 0x00000001, 0x415b5467, 0x00000010, 0x00000001, 0x422fa4d9, 0x00000001, 0x411caff5, 0x0000001c, 0x00000024, 0x00000022, 0x0000000b, 0x001f0023, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase1058Globals[] = {4, 0x40a198f2, 31, 0xc11114f8, 39, 0x41121a73, 40, 0x41049d1a, 41, 0xc09adf0e, 44, 0xc0e15621, 46, 0xc0c9d0ab, 52, 0xc0911e3b, 56, 0x3fef9475, 58, 0xc08d1904, 62, 0xc117eda1, 66, 0xc00a7caf, 70, 0xbf224072, 71, 0xc07dc93d, 76, 0xc0faf878};
inline constexpr uint32_t kCase1058Stack[] = {0x7fc00000, 0x3f800000, 0x422fa4d9, 0xc68be667, 0x00000000};
inline constexpr uint32_t kCase1058GlobalsAfter[] = {42, 0x567e19e1};
inline constexpr uint32_t kCase1059Words[] = {0x00000001, 0xc1c33664, 0x00420023, 0x00000014, 0x00000014, 0x00000016, 0x00000001, 0x41f119a4, 0x00000001, 0xc2142768, 0x0000000d, 0x00000022, 0x00000017, 0x00000024, 0x00000000};
inline constexpr uint32_t kCase1059Globals[] = {1, 0x408040a0, 5, 0xc0f8c3d3, 6, 0x40e14f85, 9, 0x40dc2e7a, 17, 0xbfb9c61a, 28, 0xc11ab573, 33, 0x3eb2ad88, 37, 0x40846781, 38, 0x3f88820d, 39, 0xc004a7c8, 47, 0x40c9a707, 50, 0xc0a1dc75, 54, 0x3fb3a3dd, 65, 0xc0716ba0, 75, 0x41085f0c};
inline constexpr uint32_t kCase1059Stack[] = {0xc1c33664, 0x3f800000, 0x00000000};
inline constexpr uint32_t kCase1059GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1060Words[] = {0x00000025, 0x00000001, 0xc05fb212, 0x00000016, 0x0000001e, 0x00000001, 0x415ee562, 0x00000009, 0x00000001, 0xc1297918, 0x00310023, 0x0000001e, 0x0000001f, 0x00000022, 0x00000000};
inline constexpr uint32_t kCase1060Globals[] = {4, 0xc1067c1f, 7, 0xc10bcdbf, 24, 0x3e7ac949, 25, 0xc09a214f, 33, 0x400fda18, 35, 0x3fc8e6f9, 38, 0xc11ad39b, 49, 0x3f4c6fe6, 50, 0x40c04395, 55, 0x410213aa, 56, 0xc0d72123, 60, 0x4090049b, 61, 0x409ac716, 68, 0x403fd477, 69, 0xc0b4cc7c, 70, 0xc089f296, 76, 0xbf457c5b, 78, 0xc0bb0481};
inline constexpr uint32_t kCase1060Stack[] = {0x00000000};
inline constexpr uint32_t kCase1060GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1061Words[] = {0x00000001, 0xc200b19e, 0x00000001, 0xc1633dfb, 0x0000001c, 0x0000000e, 0x00000024, 0x00000000};
inline constexpr uint32_t kCase1061Globals[] = {3, 0x40086d7c, 4, 0x4116ab2c, 15, 0x40bf1a01, 18, 0xc090407f, 30, 0xc0d82be3, 34, 0xbfb171a6, 44, 0xc106e0b3, 52, 0x408331b8, 53, 0x40fbe04e, 55, 0x408aaf3e, 56, 0x402b3727, 57, 0xc0133797, 60, 0xc0c30aa7, 70, 0xc11dbd41, 77, 0xc116c520, 78, 0xc0e3d32f};
inline constexpr uint32_t kCase1061Stack[] = {0x3f800000, 0x00000000};
inline constexpr uint32_t kCase1061GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1062Words[] = {0x00000001, 0xc0782eea, 0x00000001, 0x420b43eb, 0x0000001f, 0x000c0006, 0x004a0005, 0x00000009, 0x00000001, 0xc22c9583, 0x0000001b, 0x00070006, 0x00000016, 0x0000000d, 0x0000000c, 0x00000001, 0xc0a2587d, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase1062Globals[] = {8, 0xc108d334, 9, 0xc0af2946, 10, 0xc0fbc43a, 19, 0xc099f9aa, 21, 0xc04d3ed3, 24, 0x4084e578, 25, 0x4111da71, 30, 0xc108e580, 39, 0x400b1bb0, 45, 0xbfd47eae, 46, 0xc0258a76, 51, 0xc0e191c5, 53, 0xc1114d4a, 54, 0xc0450888, 58, 0x4035dc72, 61, 0xc0e7c6bf, 63, 0x3ee39d1f, 64, 0xc1148f10, 69, 0xbffc9950, 72, 0x3e5e4dd6, 78, 0xc0b61474};
inline constexpr uint32_t kCase1062Stack[] = {0x406fe8fe, 0x7f800000};
inline constexpr uint32_t kCase1062GlobalsAfter[] = {7, 0x7fc00000, 12, 0x3f7e10e7};
inline constexpr uint32_t kCase1063Words[] = {0x00170023, 0x00000001, 0xc1802e5e, 0x00000001, 0x41b2ece3, 0x0000000b, 0x0000000f, 0x00000025, 0x00000022, 0x0000001f, 0x00000001, 0xc20a6934, 0x00000016, 0x0000001e, 0x0000001b, 0x00000001, 0xc152b119, 0x00000020, 0x0000001e, 0x00000006, 0x0000001d, 0x00000008, 0x004a0006, 0x0000000e, 0x00000025, 0x00000017, 0x00000001, 0xc21e1aa0, 0x00000010, 0x00330023, 0x00130023, 0x0000001b, 0x0000000d, 0x00000025, 0x0000001a, 0x00000001, 0xc1241e08, 0x0000000d, 0x00000001, 0xc1eaf1b9, 0x00000001, 0xc0cc434d, 0x0000001d, 0x0000001e, 0x00000015, 0x00000009, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase1063Globals[] = {0, 0x40ad4f0e, 2, 0xc1000bf0, 7, 0xc0e6a558, 12, 0x40f66a45, 16, 0xc0d4a5cc, 30, 0x4061936d, 35, 0xbfb72a71, 37, 0x410bb808, 46, 0x3e176709, 48, 0xc086c69b, 50, 0xc0cf5055, 51, 0xc0d82b0e, 53, 0xc11c5948, 60, 0x403210f1, 66, 0x3fa7a6f0, 71, 0xc0d1b98f};
inline constexpr uint32_t kCase1063Stack[] = {0x3f800000, 0x3f0a5140, 0x00000000, 0x3f800000};
inline constexpr uint32_t kCase1063GlobalsAfter[] = {0, 0x7fc00000, 74, 0x7fc00000};
inline constexpr uint32_t kCase1064Words[] = {0x00000025, 0x00000024, 0x00000001, 0x41ccfe05, 0x00000017, 0x00000013, 0x00000024, 0x0000000a, 0x00000014, 0x00000015, 0x00150006, 0x00000008, 0x0000000c, 0x00000022, 0x004d0023, 0x00000014, 0x0000001e, 0x00290023, 0x00000001, 0x80000000, 0x00000014, 0x001d0006, 0x00000000};
inline constexpr uint32_t kCase1064Globals[] = {7, 0xc08577ce, 16, 0x4103d4e0, 17, 0x4119c0c8, 23, 0x400b22c9, 32, 0xc0fc79d9, 36, 0xc10543eb, 39, 0xc0f04834, 41, 0x400f7cea, 42, 0xc110e220, 44, 0xc0901c80, 49, 0xbeed37d7, 59, 0x4107cf9c, 61, 0xc0c461ca, 63, 0xc08b048c, 64, 0xc0e3b009, 68, 0x409e8203, 70, 0xc119fb77, 75, 0xc0a6d82f, 76, 0x40dba4a4};
inline constexpr uint32_t kCase1064Stack[] = {0x00000000, 0x4e801efa, 0x00000000};
inline constexpr uint32_t kCase1064GlobalsAfter[] = {21, 0x7f800000};
inline constexpr uint32_t kCase1065Words[] = {0x00000001, 0x4125ac34, 0x00000001, 0x41fbd541, 0x00230006, 0x0000001f, 0x00000007, 0x00260023, 0x00000025, 0x00430006, 0x001c0023, 0x00000022, 0x0000000d, 0x00000009, 0x00000001, 0xc1db054d, 0x00000000};
inline constexpr uint32_t kCase1065Globals[] = {5, 0x40a0347c, 10, 0x40a97e09, 18, 0x410f8ce2, 26, 0x3f0c2c27, 28, 0xc081b398, 31, 0x3d49fdee, 33, 0xc0f70e6c, 40, 0xc00827c9, 41, 0xc0e665ea, 42, 0x40beca47, 52, 0x40e7008b, 61, 0x40cd5f31, 66, 0x3fca4c6e, 72, 0xbfd58c35, 78, 0xbf8b9de2, 79, 0xc119b3d1};
inline constexpr uint32_t kCase1065Stack[] = {0x00000000, 0xc1db054d};
inline constexpr uint32_t kCase1065GlobalsAfter[] = {35, 0x41fbd541, 67, 0x3f800000};
inline constexpr uint32_t kCase1066Words[] = {0x00000001, 0x80000000, 0x00000025, 0x0000000a, 0x00140005, 0x0000001c, 0x00000025, 0x00000025, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase1066Globals[] = {5, 0x40611da9, 19, 0x408e509f, 23, 0xc100f9e4, 29, 0x40812d31, 37, 0xc02e6091, 43, 0xc110198d, 50, 0x3ecf708e, 55, 0xc078ab63, 60, 0x41159735, 61, 0xc01795fd, 62, 0x404c2cb6, 65, 0x409c0543, 69, 0x3f9b4446, 71, 0x400ad3a7, 74, 0xbe99fb59, 75, 0x40f8e079, 77, 0xc0af0a41};
inline constexpr uint32_t kCase1066Stack[] = {0x80000000, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000};
inline constexpr uint32_t kCase1066GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1067Words[] = {0x00000025, 0x00000001, 0xc22270cf, 0x00000014, 0x00000014, 0x0000000d, 0x00250005, 0x0000000a, 0x00000001, 0xc10b0ad9, 0x00070005, 0x0000000e, 0x00000013, 0x00000000};
inline constexpr uint32_t kCase1067Globals[] = {1, 0xbf9d1be9, 10, 0xc05074f8, 12, 0xbdadfe35, 13, 0x3fd0f04f, 16, 0x4033e3f1, 18, 0xc0622cac, 25, 0xc11cf83f, 31, 0xc0b11e57, 37, 0xc09ab2bc, 42, 0x3fc4fae3, 51, 0x4117bc10, 64, 0x40f9a0fb, 66, 0xc0d22d64, 70, 0x40d14591, 72, 0x3fb6dc9b, 79, 0xc0d48d18};
inline constexpr uint32_t kCase1067Stack[] = {0xbe53d1a4, 0x3edde6be};
inline constexpr uint32_t kCase1067GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1068Words[] = {0x00000001, 0x4203152a, 0x00000024, 0x00000001, 0xc212739d, 0x00000009, 0x00000001, 0xc193e4e0, 0x00000020, 0x0000000d, 0x00000025, 0x0000000d, 0x0000001d, 0x0000001e, 0x00000025, 0x0000001f, 0x00000014, 0x0000001b, 0x0000001b, 0x00000001, 0xc23d5ae7, 0x0000000f, 0x00000001, 0xc20489f6, 0x00000009, 0x00000007, 0x000d0006, 0x00000013, 0x00000006, 0x00000001, 0x40cafb2c, 0x00000001, 0x3fc00000, 0x00000001, 0xc1afe33a, 0x00000001, 0x4179f441, 0x00000007, 0x001c0006, 0x00000001, 0x419a8709, 0x0000000e, 0x00000018, 0x0000000d, 0x00000007, 0x0000000e, 0x00000001, 0xc1805fd3, 0x00000001, 0xc23db865, 0x00000000};
inline constexpr uint32_t kCase1068Globals[] = {0, 0xc113a9a6, 4, 0x3f09d92e, 5, 0x408068a6, 14, 0xc025fbf9, 17, 0x40b17099, 21, 0x41184596, 24, 0xc0d2cc7a, 30, 0x40b6656f, 33, 0x403495e6, 40, 0xbecc815b, 41, 0x3fdd520c, 46, 0xbf9f3781, 57, 0xc10ec349, 59, 0xc0467946, 62, 0xc039a016, 67, 0xbf45e757, 72, 0xbebd1adc, 75, 0xbfc6dbd1};
inline constexpr uint32_t kCase1068Stack[] = {0x3d06e5b3, 0x3f800000, 0xc1805fd3, 0xc23db865};
inline constexpr uint32_t kCase1068GlobalsAfter[] = {0, 0x7fc00000, 13, 0x7fc00000, 28, 0xc0cba466};
inline constexpr uint32_t kCase1069Words[] = {0x00000001, 0xc1fdbccf, 0x00000001, 0xc0a27e28, 0x0000000d, 0x00000024, 0x0000000e, 0x00000025, 0x00000025, 0x0000000f, 0x0000000c, 0x00000019, 0x0000001b, 0x00000001, 0x42451303, 0x000d0023, 0x000c0006, 0x00000001, 0x42322475, 0x00000015, 0x00000024, 0x00000001, 0x421977bc, 0x00000018, 0x00000024, 0x00000010, 0x00000013, 0x000c0006, 0x0000001c, 0x00000014, 0x0000001f, 0x0000001f, 0x00290006, 0x00000001, 0x41afe552, 0x00000000};
inline constexpr uint32_t kCase1069Globals[] = {6, 0xc047cfbd, 12, 0xc111eef8, 23, 0xc0fbbe4f, 25, 0x3f80b327, 31, 0x411a5570, 32, 0xc080dde5, 34, 0x40445e7d, 42, 0x40eb00a5, 52, 0x41022780, 59, 0x411b0512, 60, 0x41105f55, 63, 0xc07eaf5f, 71, 0x3f95beee, 77, 0xc113301c};
inline constexpr uint32_t kCase1069Stack[] = {0x3f800000, 0x3f800000, 0x7f800000, 0x42451303, 0x00000000, 0x42300000, 0x00000000, 0x3c69da81, 0x3c2693ce, 0x41afe552};
inline constexpr uint32_t kCase1069GlobalsAfter[] = {12, 0x3edde6be, 41, 0x3c2693ce};
inline constexpr uint32_t kCase1070Words[] = {0x00120005, 0x00000001, 0xc1be265b, 0x00000001, 0xc22d51f5, 0x00000001, 0xc1dd9e1b, 0x00000001, 0xc1c66e2c, 0x00000001, 0x3f6d5e2d, 0x0000001f, 0x00000009, 0x00000018, 0x00000001, 0x3fe7193d, 0x0000000a, 0x00000001, 0x7f800000, 0x0000000d, 0x00000009, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase1070Globals[] = {8, 0x3fb98fc5, 17, 0x40853889, 23, 0xbfa261ac, 25, 0xbfccc225, 26, 0x407e78e4, 27, 0xc0acade5, 31, 0x4105dd72, 39, 0x405c8434, 45, 0xc0e9aaca, 54, 0x40f2fb1d, 62, 0xc0d56def, 70, 0xc0e51c89, 72, 0xc058dcee};
inline constexpr uint32_t kCase1070Stack[] = {0x00000000, 0xc1be265b, 0xc22d51f5, 0x319d58a8};
inline constexpr uint32_t kCase1070GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1071Words[] = {0x00000001, 0xc20cc3bc, 0x00000001, 0xc18d7f84, 0x00000007, 0x00000024, 0x0000001a, 0x0000000a, 0x00000001, 0xc1c98ab7, 0x00000001, 0x42448325, 0x00000001, 0xc2c80000, 0x00000007, 0x0000001f, 0x0000001e, 0x00000020, 0x00000022, 0x003a0023, 0x00000025, 0x00000022, 0x00000015, 0x0000001e, 0x00120023, 0x00000024, 0x00000015, 0x00000001, 0xc21445fa, 0x001c0023, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase1071Globals[] = {4, 0x4118273c, 5, 0xbfa63b50, 9, 0x405f7e6e, 12, 0x40f0e3cd, 16, 0x40d043be, 25, 0xc0cebcf2, 30, 0x410692f3, 34, 0xc10c0b08, 36, 0xc114bee1, 37, 0x3ce15a5e, 38, 0xc10e2286, 40, 0xc1023c7c, 46, 0x3fbfa102, 63, 0x3fb44ca0, 73, 0x41074f23, 78, 0xc08dc630};
inline constexpr uint32_t kCase1071Stack[] = {0x40490fdb, 0x00000000, 0x00000000, 0xc2144006, 0x00000000};
inline constexpr uint32_t kCase1071GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1072Words[] = {0x00490023, 0x001e0023, 0x0000001e, 0x00000024, 0x00000018, 0x00330005, 0x00000001, 0xc228ef55, 0x00000001, 0x42009f7f, 0x00120006, 0x00000015, 0x00000014, 0x00000015, 0x0000001c, 0x00000001, 0x41e90e24, 0x00000025, 0x00000001, 0xc2071002, 0x004a0006, 0x002a0006, 0x00000018, 0x00000001, 0xc245b3f1, 0x00000007, 0x00000007, 0x00000001, 0xc183b2fb, 0x0000000a, 0x0000000b, 0x0000001c, 0x00000001, 0xc2197802, 0x00000009, 0x004a0005, 0x0000000a, 0x00000003, 0x00330006, 0x00000022, 0x00000013, 0x00000010, 0x0000000b, 0x00000016, 0x0000001d, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase1072Globals[] = {1, 0xc117ceb5, 3, 0x3f2f4b90, 4, 0xc0b3d83d, 7, 0xc0208ea4, 9, 0x4113aa71, 11, 0xc06f5e83, 12, 0x40ef899d, 13, 0x4098dec6, 16, 0xc07b7fbe, 17, 0xbe0f40f3, 21, 0x40122bc0, 30, 0xc02ca368, 40, 0x40bab73c, 42, 0x4093feda, 51, 0xc10768e1, 57, 0x40d05d8b, 62, 0x40aeaa06, 63, 0x40d308b0, 68, 0x41093dc3, 79, 0xbf9f042b};
inline constexpr uint32_t kCase1072Stack[] = {0xbfc90fdb, 0x00000000, 0xc10768e1, 0xc228ef55, 0x568fa1fe, 0x41e90e24, 0xbf317218};
inline constexpr uint32_t kCase1072GlobalsAfter[] = {18, 0x42009f7f, 42, 0xc2071002, 51, 0x3d6b42f3, 74, 0xc2071002};
inline constexpr uint32_t kCase1073Words[] = {0x00000001, 0x41e5cdbf, 0x00050005, 0x00000003, 0x00000001, 0xc23357cc, 0x0000000e, 0x0000001a, 0x00000019, 0x00000009, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase1073Globals[] = {15, 0x40fa270d, 18, 0x40400ee4, 23, 0x402247c5, 29, 0x3ea5e152, 32, 0xc11468a8, 34, 0xc0f96977, 37, 0x40d8106e, 40, 0x40f7f26e, 44, 0x410587d2, 47, 0xc0be7fae, 55, 0xc0e4d7be, 61, 0xc0c83821, 68, 0x3f001e9b, 69, 0xc115f5cc, 73, 0xc0c3ebc7, 74, 0xc0eef441, 76, 0x40d7b129, 79, 0xc0c2c7fb};
inline constexpr uint32_t kCase1073Stack[] = {0x41e5cdbf};
inline constexpr uint32_t kCase1073GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1074Words[] = {0x00000001, 0x41e7ee6d, 0x004d0005, 0x0000001b, 0x0000000a, 0x002c0005, 0x00000009, 0x00000001, 0x40f07b10, 0x00000001, 0x3ff45758, 0x0000000e, 0x00000016, 0x0000001d, 0x0000001f, 0x0000000c, 0x0000000e, 0x00000001, 0x422d2452, 0x0000001b, 0x00000001, 0x7fc00000, 0x00000022, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase1074Globals[] = {2, 0xbf9d93b1, 11, 0x40cf3ab4, 14, 0xc0a117a9, 19, 0xc0d055f5, 27, 0x411166a1, 28, 0xc0c2a29d, 29, 0x3f6a3691, 30, 0x4105a9f1, 34, 0x40a18787, 36, 0x40a9d18d, 38, 0x40b64737, 47, 0x409ee234, 49, 0xbfb63109, 50, 0xc10fe894, 54, 0x408c610c, 58, 0xbf321695, 60, 0xc0e88e54, 66, 0xc10c89e9, 71, 0xbc70cf03, 75, 0xc0c0138f};
inline constexpr uint32_t kCase1074Stack[] = {0x3f800000, 0x3e87e340};
inline constexpr uint32_t kCase1074GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1075Words[] = {0x00000001, 0xc1381795, 0x00000001, 0x4204675c, 0x00000003, 0x00000016, 0x00000014, 0x00000025, 0x004b0006, 0x00300006, 0x00000001, 0xc1f88803, 0x00000001, 0xc195294d, 0x00000010, 0x00440006, 0x00000007, 0x00000009, 0x001b0023, 0x00000001, 0x80000000, 0x00000025, 0x00000001, 0x413a52cb, 0x0000001f, 0x00000014, 0x00000022, 0x00000020, 0x00000025, 0x00000001, 0x413da060, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase1075Globals[] = {2, 0xbfea318a, 11, 0xc1043c41, 12, 0xc103f5e5, 18, 0x40deafed, 24, 0xc0bb2701, 28, 0xc107177a, 39, 0x411da1c3, 43, 0xc0d825e8, 44, 0x411cb442, 48, 0x40e25ba0, 49, 0xbf54eb8b, 60, 0x40ccabec, 61, 0x40e3c11c, 63, 0x4094c0b4, 66, 0xc0b01766, 73, 0xc0c31c77, 76, 0xc0e589cc};
inline constexpr uint32_t kCase1075Stack[] = {0xc1381795, 0x4204675c, 0x42080000, 0xc1f88803, 0x00000000, 0x80000000, 0x3f1adaa3, 0x414da060};
inline constexpr uint32_t kCase1075GlobalsAfter[] = {48, 0x3f800000, 75, 0x3f800000};
inline constexpr uint32_t kCase1076Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0xc14ca0ce, 0x00040005, 0x0000001f, 0x00000001, 0xc10b5404, 0x0000000f, 0x00000001, 0x41669143, 0x003e0023, 0x00000001, 0x409701f8, 0x00000001, 0xc1e95d59, 0x00000009, 0x00380006, 0x00000025, 0x00000001, 0x3fc00000, 0x0000001e, 0x0000000e, 0x00000001, 0x41c08c72, 0x00000001, 0x416bb7c9, 0x00000024, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase1076Globals[] = {2, 0xc09211c9, 7, 0x409635d6, 14, 0xc11e30ee, 15, 0xc0f1adff, 17, 0xbfae1fee, 24, 0x4075064b, 26, 0xc0aa4c2e, 28, 0xc08e476f, 37, 0x40f1207b, 44, 0xc042a53b, 52, 0xbfc3550f, 76, 0x3fa2d48e};
inline constexpr uint32_t kCase1076Stack[] = {0xcb7fffff, 0xc14c9897, 0x00000000, 0x00000000, 0x41669143, 0x00000000, 0x3f800000, 0x41c08c72, 0x416bb7c9, 0x00000000, 0x3f800000};
inline constexpr uint32_t kCase1076GlobalsAfter[] = {56, 0xc309a7db};
inline constexpr uint32_t kCase1077Words[] = {0x00000001, 0xc21c5edb, 0x00000001, 0xc21c953f, 0x0000001f, 0x0000001f, 0x00000019, 0x00000001, 0x41c96673, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase1077Globals[] = {1, 0xc03d587e, 2, 0xbf8a66e6, 13, 0x410f3bbd, 15, 0xbc9a8093, 21, 0xc0f0dc2e, 23, 0x3fb656c8, 29, 0xc028beae, 47, 0x410f2719, 49, 0x4105a0d7, 52, 0xc0c6ee69, 56, 0xbf91c8aa, 57, 0xc0ac6e36, 58, 0xc0e92130, 60, 0xbedbdc2e, 65, 0xc06845e4, 66, 0xc09b7dc6, 69, 0x4046a225, 78, 0xc0c4e03e};
inline constexpr uint32_t kCase1077Stack[] = {0xc00f664a, 0x7fc00000, 0x7fc00000};
inline constexpr uint32_t kCase1077GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1078Words[] = {0x00010023, 0x00000025, 0x0000000f, 0x00000007, 0x00000025, 0x0000000d, 0x00000025, 0x00000017, 0x00000019, 0x0000000d, 0x00000001, 0xc208b804, 0x00070006, 0x0000001e, 0x004d0023, 0x00100006, 0x00000020, 0x0000000d, 0x00000024, 0x00000000};
inline constexpr uint32_t kCase1078Globals[] = {6, 0x3f11f97b, 11, 0xc09c9565, 25, 0x40da7666, 26, 0xc019447b, 34, 0xc0d1454a, 38, 0xc0e40e17, 41, 0x4108c79c, 42, 0xc0d6c0c8, 43, 0x40deda06, 47, 0x401ea95b, 48, 0xbe1d3519, 63, 0xc1177113, 67, 0x3dc6dc70, 69, 0xc0c0e310};
inline constexpr uint32_t kCase1078Stack[] = {0x00000000, 0x00000000};
inline constexpr uint32_t kCase1078GlobalsAfter[] = {7, 0xc208b804};
inline constexpr uint32_t kCase1079Words[] = {0x00000001, 0x3ffded6a, 0x00000001, 0x40898e6b, 0x00000001, 0xc19de929, 0x00000015, 0x00000024, 0x0000000c, 0x00000001, 0xc247e0bd, 0x00000001, 0x4166f688, 0x00000009, 0x00000001, 0xbf50adc9, 0x00000022, 0x00000001, 0x3ef47964, 0x00000014, 0x0000001b, 0x00000022, 0x00000009, 0x00000024, 0x00000001, 0x42f6e979, 0x00000018, 0x00000025, 0x00000014, 0x00210006, 0x00000001, 0xc24712be, 0x00000008, 0x00000001, 0xc1da6f3e, 0x00000001, 0x4231ad5d, 0x00000003, 0x00000024, 0x0000000e, 0x00000014, 0x00000001, 0xc2c80000, 0x0000000e, 0x0000001e, 0x0000001e, 0x00000001, 0xc0c9b286, 0x0000001a, 0x00000001, 0xc1f807a1, 0x0000001e, 0x00000010, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase1079Globals[] = {1, 0xc0cca813, 6, 0x40e33852, 8, 0x3e17e372, 13, 0xc103e12c, 20, 0x405aa8a0, 24, 0xc10008d0, 28, 0xbed5648e, 32, 0xc104b79c, 33, 0x40e08a3b, 52, 0xc0379e03, 56, 0xbed5e681, 57, 0x40c3ca60, 59, 0x3fa14363, 61, 0x40e3c3ca, 65, 0x40e6ea78, 70, 0xc0c34d2d};
inline constexpr uint32_t kCase1079Stack[] = {0x3ffded6a, 0x40898e6b, 0xc1a00000, 0xff800000, 0x00000000, 0xbf4dcee4, 0x424b12be, 0x3f800000};
inline constexpr uint32_t kCase1079GlobalsAfter[] = {33, 0x3f800000};
inline constexpr uint32_t kCase1080Words[] = {0x00470005, 0x00000001, 0x4219323b, 0x00000009, 0x00000001, 0xc18832ad, 0x0000001a, 0x00000008, 0x001e0005, 0x00000008, 0x00000024, 0x00000007, 0x00000024, 0x00000009, 0x00180005, 0x00000013, 0x00000001, 0x41e73807, 0x0000000b, 0x00000009, 0x0000001f, 0x00150005, 0x00000018, 0x0000001d, 0x00070006, 0x0000000d, 0x00000007, 0x00000001, 0xbeeaa1a5, 0x000c0023, 0x00020023, 0x0000000e, 0x00000001, 0x7fc00000, 0x00080006, 0x00000015, 0x0000000a, 0x0000000f, 0x00000022, 0x0000001d, 0x00000001, 0x4213c171, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase1080Globals[] = {0, 0xc117aa19, 13, 0x40062dcb, 16, 0x3f9e345a, 18, 0xc11271a7, 19, 0x403ee262, 21, 0x40c2e5c0, 29, 0xbffc7752, 44, 0x4089f669, 50, 0x40ed6761, 52, 0xc11a1890, 64, 0xc0ffb6c1, 69, 0xc0c2af81, 76, 0xc03ec368, 78, 0x41034108};
inline constexpr uint32_t kCase1080Stack[] = {0x7fc00000, 0x3f0708c1, 0xbf006561};
inline constexpr uint32_t kCase1080GlobalsAfter[] = {7, 0x3f602f82, 8, 0x7fc00000};
inline constexpr uint32_t kCase1081Words[] = {0x00000024, 0x004d0005, 0x00000020, 0x00000001, 0x41808de9, 0x00240006, 0x00000020, 0x00000003, 0x0000001c, 0x00000022, 0x00000008, 0x00090005, 0x00160005, 0x00000024, 0x00000001, 0xc0200000, 0x0000001e, 0x0000001a, 0x00000022, 0x00070023, 0x00000003, 0x00000001, 0xc1b9a7f1, 0x00000008, 0x00000008, 0x00000001, 0x40e4a2b9, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase1081Globals[] = {1, 0x4117c15a, 3, 0x40d4a4bf, 18, 0xc002c110, 30, 0x41078622, 34, 0xc04e7626, 41, 0x3d954dbb, 43, 0x4083b902, 46, 0xc08381d5, 49, 0x40b18288, 50, 0xc02a377d, 54, 0x3ff70f10, 60, 0x4040a79c, 62, 0xbfcb16f0, 74, 0xc04e8aeb, 75, 0xc0f41d61};
inline constexpr uint32_t kCase1081Stack[] = {0x00000000, 0xc1808de9, 0x00000000, 0x00000000, 0xc1b9a7f1, 0x449e7282};
inline constexpr uint32_t kCase1081GlobalsAfter[] = {36, 0x41808de9};
inline constexpr uint32_t kCase1082Words[] = {0x00000001, 0x4204e3e4, 0x00000001, 0x4229fb60, 0x0000000a, 0x00210023, 0x00000016, 0x00000020, 0x00000009, 0x00180005, 0x0000000d, 0x00000024, 0x00000000};
inline constexpr uint32_t kCase1082Globals[] = {18, 0xbfa3173d, 19, 0xc10e6f8a, 20, 0xc104d925, 21, 0x41032aa2, 25, 0x3f6a57f8, 27, 0x40eadfa3, 28, 0x3ed82515, 30, 0x40eb3463, 34, 0xc0d8e642, 35, 0xc10f59bf, 41, 0x40fa532b, 45, 0xc0e3d2e0, 48, 0xc0fae1d0, 56, 0xc010d1ff, 61, 0x41002363, 67, 0xc086e9b3, 74, 0x40d58a3b, 78, 0xc10cd0d3};
inline constexpr uint32_t kCase1082Stack[] = {0x00000000, 0x00000000};
inline constexpr uint32_t kCase1082GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1083Words[] = {0x00000001, 0xc1064adb, 0x00470023, 0x0000000d, 0x00000025, 0x0000001e, 0x00000001, 0xc1ea9bd4, 0x0000001e, 0x00000001, 0x4242857c, 0x00000001, 0xc05ff75c, 0x00000022, 0x00000016, 0x00000001, 0x41e047b4, 0x00000003, 0x00000017, 0x00000018, 0x00000009, 0x00000007, 0x00000015, 0x00000001, 0xc18d9e0b, 0x0000000c, 0x0000000a, 0x00060006, 0x00000025, 0x0000000b, 0x0000000d, 0x0000000a, 0x004b0005, 0x002f0006, 0x00000025, 0x00000018, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase1083Globals[] = {8, 0x40967757, 14, 0x4075c80a, 28, 0x3fb00f71, 30, 0xc048a440, 34, 0x40e10236, 38, 0xc0937bab, 42, 0xc10a193c, 45, 0x3ec3bf18, 49, 0xc0a556fd, 55, 0xbf8c1223, 56, 0xc0ee17fe, 58, 0x3fba3ec9, 60, 0xbf121cd4, 63, 0xc09bf53e, 69, 0xc0ff930e, 73, 0xc10db615};
inline constexpr uint32_t kCase1083Stack[] = {0xbfc23660, 0xbf576aa4};
inline constexpr uint32_t kCase1083GlobalsAfter[] = {6, 0xc3dd46f2};
inline constexpr uint32_t kCase1084Words[] = {0x00000001, 0x3f800000, 0x00300005, 0x00000001, 0xc198abae, 0x0000000b, 0x00000015, 0x00000024, 0x00000001, 0xbd62fbb1, 0x00000000};
inline constexpr uint32_t kCase1084Globals[] = {5, 0xbfbdede9, 6, 0x41195f2c, 7, 0xc0997cfd, 11, 0xc0bb9f73, 14, 0xc048f74b, 22, 0xc08c1f22, 25, 0xc084b0ff, 31, 0x40873736, 37, 0x40090343, 42, 0xc02a0b55, 47, 0xbf4a18e4, 54, 0xc0da7cdc, 60, 0xc04d824b, 63, 0x40b91497, 64, 0x409e8970, 77, 0x411b26b9, 78, 0x3fd3f7a6};
inline constexpr uint32_t kCase1084Stack[] = {0x3f800000, 0x00000000, 0x41980000, 0x00000000, 0xbd62fbb1};
inline constexpr uint32_t kCase1084GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1085Words[] = {0x003d0023, 0x00000001, 0xc1dd3c86, 0x00000016, 0x00000024, 0x0000001f, 0x0000001e, 0x00000022, 0x00000001, 0x7fc00000, 0x0000000e, 0x00050005, 0x0000001f, 0x00000001, 0xbf800000, 0x00000020, 0x00000022, 0x00000018, 0x0000001f, 0x00000007, 0x00000001, 0x423d4a32, 0x0000000e, 0x003e0023, 0x00000024, 0x00000009, 0x00000010, 0x00000016, 0x0000001d, 0x00250023, 0x00000018, 0x00000003, 0x00000001, 0xc14e1639, 0x0000001e, 0x0000000d, 0x0000001e, 0x00000019, 0x00000017, 0x00000007, 0x00000001, 0x41e2fed2, 0x00000001, 0x7fc00000, 0x00130023, 0x00000000};
inline constexpr uint32_t kCase1085Globals[] = {2, 0xbfe46228, 5, 0x40d1a366, 14, 0xc074eece, 20, 0xc0b00ded, 28, 0x3f9ffaea, 29, 0xc0a455cc, 32, 0x40beda18, 35, 0xbfab5a98, 44, 0xc10b7e01, 45, 0x409dc0cc, 47, 0x409f3c16, 48, 0xbf8a6d78, 50, 0xc0cba6d7, 53, 0x40ac27c6, 56, 0xc0fe5807, 70, 0xc112b1d3, 71, 0xbcf19e1e, 73, 0xc0b14d76, 74, 0xbf48daf5};
inline constexpr uint32_t kCase1085Stack[] = {0x40000000, 0x41e2fed2, 0x7fc00000, 0x00000000};
inline constexpr uint32_t kCase1085GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1086Words[] = {0x00000001, 0x41775387, 0x00000025, 0x00000019, 0x00000001, 0xbe113b00, 0x00000024, 0x0000000e, 0x0000001d, 0x002f0005, 0x00000000};
inline constexpr uint32_t kCase1086Globals[] = {16, 0xc01e9312, 21, 0x40c962c9, 22, 0x41122e4f, 23, 0xc08a3343, 28, 0xc057a9cc, 34, 0x40fb5780, 38, 0x40d64672, 49, 0xc11da161, 51, 0xbe305811, 52, 0x4070bb56, 53, 0xc0c1a215, 58, 0xbf017107, 59, 0x4033c024, 62, 0x4106dc83, 69, 0xc0ddceb0, 73, 0x400a2c5c, 74, 0x40b2635a, 76, 0x400f01a6};
inline constexpr uint32_t kCase1086Stack[] = {0x41775387, 0x3f800000, 0x40000000, 0x00000000};
inline constexpr uint32_t kCase1086GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1087Words[] = {0x00000001, 0x401a9a30, 0x00060005, 0x00000001, 0xc2c80000, 0x0000001a, 0x0000001f, 0x0000000e, 0x00000003, 0x0000000a, 0x0000001e, 0x00000025, 0x0000001b, 0x00000024, 0x00000001, 0xc0a5c8ea, 0x00000008, 0x0000000b, 0x00000022, 0x00000001, 0x80000000, 0x0000001c, 0x0000000e, 0x0000001f, 0x00140005, 0x00000009, 0x0000001a, 0x00000014, 0x00000017, 0x00000019, 0x00000001, 0x423587c2, 0x0000001a, 0x0000001f, 0x0000001c, 0x00000001, 0x41186cb2, 0x00000001, 0x4200be16, 0x0000001e, 0x001d0005, 0x0000001a, 0x003e0005, 0x00000007, 0x00000001, 0x414b8a11, 0x00000014, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase1087Globals[] = {10, 0x4109d498, 13, 0xbcc35f55, 16, 0xc06565fa, 20, 0xc096b08c, 26, 0xc02407c5, 36, 0xbfe35c63, 39, 0x403ed08f, 51, 0xbfe4863f, 55, 0xbf807741, 61, 0xc0fa56bc};
inline constexpr uint32_t kCase1087Stack[] = {0x3e5926b8, 0x7fc00000, 0x7fc00000, 0x3fa43a2a, 0x3f800000};
inline constexpr uint32_t kCase1087GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1088Words[] = {0x002b0005, 0x00310023, 0x00000024, 0x0000000e, 0x004d0023, 0x00000013, 0x001d0005, 0x00000001, 0xc0eef419, 0x00000003, 0x00120006, 0x00030005, 0x00000001, 0xc1dbeb37, 0x00000000};
inline constexpr uint32_t kCase1088Globals[] = {1, 0xbf996e75, 8, 0xc0d4c965, 14, 0xc0de4217, 17, 0xc025c73d, 24, 0xbf6a5d49, 30, 0x3fa115da, 34, 0x4107ce76, 44, 0x4044e497, 55, 0xc112d7cd, 57, 0xbff883e5, 59, 0x409af5a8, 73, 0xc02a2f76, 76, 0xc0fb1485, 77, 0x4083b899};
inline constexpr uint32_t kCase1088Stack[] = {0x00000000, 0x00000000, 0x4ddfaf72, 0x00000000, 0xc0eef419, 0xc0eef419, 0x00000000, 0xc1dbeb37};
inline constexpr uint32_t kCase1088GlobalsAfter[] = {18, 0xc0eef419};
inline constexpr uint32_t kCase1089Words[] = {0x00320023, 0x00000001, 0x423ee4a4, 0x00000001, 0xc194e9e7, 0x00000009, 0x000a0005, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase1089Globals[] = {2, 0xbfd22a7d, 7, 0xbffea57b, 16, 0x410ff9fb, 25, 0xbfc5fa30, 26, 0x40f6b7d6, 33, 0x400d3050, 35, 0x40a8671b, 42, 0xc1022637, 49, 0x40c13ab9, 53, 0xc09fb3ba, 69, 0x40845219, 73, 0xc03a30b6, 75, 0x4117dd9a, 77, 0x3fb0be62, 78, 0x3e739678};
inline constexpr uint32_t kCase1089Stack[] = {0x00000000, 0xc45e1532, 0x3f800000};
inline constexpr uint32_t kCase1089GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1090Words[] = {0x00000025, 0x00000024, 0x00000015, 0x00000008, 0x00000001, 0x42299673, 0x00000025, 0x00000018, 0x0000000d, 0x00000008, 0x00000001, 0xc1037161, 0x00000003, 0x00000016, 0x00000019, 0x0000001f, 0x0000001c, 0x00000001, 0xc2371607, 0x0000000b, 0x00000014, 0x0000001f, 0x0000000f, 0x00000025, 0x0000001f, 0x00000018, 0x00000024, 0x00000024, 0x00000016, 0x00000024, 0x002a0023, 0x0000000a, 0x0000001f, 0x00000019, 0x00180006, 0x00000001, 0x4105157b, 0x00000003, 0x00000010, 0x00000001, 0x00000001, 0x0000000c, 0x00000001, 0x41d2d1c5, 0x00310023, 0x00000000};
inline constexpr uint32_t kCase1090Globals[] = {0, 0x411cd7b7, 1, 0x4056cef1, 3, 0xc08cd5c0, 11, 0x40f261c0, 15, 0xc0ee83d7, 18, 0xc113ab06, 19, 0x40b93947, 20, 0xc062dd50, 21, 0x40f136fe, 26, 0xc0cfca36, 34, 0x410635cb, 46, 0xc0f9362a, 51, 0x408f1553, 54, 0xc019c4c5, 56, 0x4103799f, 59, 0xc05d4f89, 65, 0x40ab10ae, 77, 0xc11aa46d};
inline constexpr uint32_t kCase1090Stack[] = {0x00000000, 0x7fc00000, 0x7fc00000, 0x00000000, 0x00000000, 0x00000000, 0x7fc00000, 0x7fc00000, 0x4105157b, 0x3f800000, 0x7f800000, 0x41d2d1c5, 0x00000000};
inline constexpr uint32_t kCase1090GlobalsAfter[] = {24, 0x7fc00000};
inline constexpr uint32_t kCase1091Words[] = {0x00000024, 0x00000001, 0xc1e2501c, 0x00000016, 0x00000001, 0x4166373b, 0x0000001d, 0x0000000a, 0x0000001c, 0x0000001b, 0x00000022, 0x00000001, 0x3e99999a, 0x00000019, 0x00000020, 0x00000001, 0x416e69f3, 0x0000001b, 0x00390023, 0x00000010, 0x00000024, 0x00000001, 0xbf800000, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase1091Globals[] = {3, 0x3f84909d, 4, 0xc0477dbb, 5, 0xbf73aaba, 12, 0x40159974, 15, 0xc11644cb, 26, 0x411bd4a0, 27, 0xc0925933, 35, 0xc10d2e51, 36, 0x3fac944e, 43, 0x410c9e39, 50, 0x40248cb1, 53, 0xbffd8a13, 58, 0x3ee70a16, 61, 0xbfff2c66, 66, 0x408602f4};
inline constexpr uint32_t kCase1091Stack[] = {0x00000000, 0x3f0c378c, 0x402ce40e, 0x3f800000, 0x80000000};
inline constexpr uint32_t kCase1091GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1092Words[] = {0x00000001, 0x4120f351, 0x00310005, 0x0000001d, 0x00000001, 0xc15daf60, 0x00000001, 0xc2c80000, 0x00000007, 0x00000001, 0x40a928b3, 0x00010005, 0x00000001, 0x42190466, 0x00000025, 0x00000001, 0x41e8bb86, 0x00000017, 0x00000008, 0x00000001, 0xc23a695f, 0x00000019, 0x0000001e, 0x00000001, 0xc22b5d71, 0x00000001, 0xc1dea601, 0x00000019, 0x0000001d, 0x00000010, 0x00000022, 0x0000001f, 0x00000008, 0x0000001e, 0x00000001, 0x42273459, 0x00060006, 0x0000000b, 0x00000009, 0x00250006, 0x00000025, 0x00000007, 0x00110006, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase1092Globals[] = {1, 0xc0a15cfb, 5, 0x410fc243, 8, 0x3f9079b4, 10, 0x40dbec4c, 18, 0x402c9fda, 19, 0xbe345f22, 21, 0x3f233fa5, 23, 0xc087fb8f, 27, 0x410b3728, 28, 0x40a4a5d0, 37, 0x40d80618, 39, 0x40e73276, 41, 0x40bf77cd, 50, 0xc0d2ff30, 52, 0x40244e87, 53, 0x40413c4b, 61, 0xc0eebdc4, 64, 0x4045477d, 67, 0x3fc23a6f, 73, 0xc11102a1, 77, 0xc11eecad};
inline constexpr uint32_t kCase1092Stack[] = {0x4120f351, 0x3f800000, 0xc2e3b5ec, 0x40a928b3, 0xc0a15cfb, 0x7fc00000};
inline constexpr uint32_t kCase1092GlobalsAfter[] = {6, 0x42273459, 17, 0x7fc00000, 37, 0x7fc00000};
inline constexpr uint32_t kCase1093Words[] = {0x00000001, 0x419aa550, 0x00000001, 0xc02472ac, 0x00000016, 0x0000000f, 0x0000000b, 0x002c0005, 0x0000000b, 0x00000014, 0x0000000e, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase1093Globals[] = {12, 0x40dc24eb, 22, 0xc05887d8, 23, 0x40a62b1a, 25, 0x3f21704a, 29, 0x40dfdae0, 34, 0x411439e8, 39, 0x41197120, 45, 0xbf4ac3bc, 46, 0xc090f55f, 53, 0x40a2fc3d, 56, 0xbe962f63, 64, 0x40e62535, 77, 0x40064ac7};
inline constexpr uint32_t kCase1093Stack[] = {0x419aa550, 0x3f800000};
inline constexpr uint32_t kCase1093GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1094Words[] = {0x00000024, 0x00440023, 0x00000001, 0x42f6e979, 0x00150023, 0x00000009, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase1094Globals[] = {4, 0xc0cf6347, 5, 0xc10a76ef, 8, 0xc0f055da, 11, 0x40d7664f, 13, 0xc0ab537a, 25, 0xc0a4e7b4, 33, 0x403c9b2b, 37, 0x411e0bce, 38, 0x406f1237, 57, 0x3fbcae4f, 61, 0x408286b6, 66, 0x40cf6f25, 68, 0x40d21dd6, 69, 0xc088ab85, 73, 0x40f470ea, 77, 0xc10fc941};
inline constexpr uint32_t kCase1094Stack[] = {0x00000000, 0x4e81a43c, 0x3f800000};
inline constexpr uint32_t kCase1094GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1095Words[] = {0x00000001, 0xc22507e6, 0x00000001, 0xc1b2b299, 0x0000000f, 0x0000000b, 0x00000010, 0x0000001f, 0x00000017, 0x00000022, 0x00000001, 0xc08bc2f1, 0x00000001, 0x80000000, 0x0000001d, 0x0000000a, 0x0000001f, 0x0000000a, 0x00000001, 0x421bf532, 0x00000024, 0x00000024, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase1095Globals[] = {1, 0xc017359a, 16, 0xc11e8973, 20, 0xc084ab6b, 34, 0x3e97c485, 36, 0x405d2662, 41, 0xc0cf6002, 42, 0xc11e4c5f, 47, 0x3f537d87, 49, 0x410aae4d, 52, 0xc0c48eed, 53, 0xc0fe36d6, 55, 0x40fdd3a2, 58, 0xc0de3ef8, 61, 0x4097c38d, 62, 0x40f073b1, 69, 0x3fc48af8, 72, 0x41067ddf, 77, 0xc018932a, 78, 0xbf8ac93e};
inline constexpr uint32_t kCase1095Stack[] = {0xbeb7e940, 0x421bf532, 0x7fc00000};
inline constexpr uint32_t kCase1095GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1096Words[] = {0x00000001, 0x4229c04c, 0x000d0023, 0x00000003, 0x00000001, 0xc1065ae8, 0x00000014, 0x0000000e, 0x00000001, 0x3f50558e, 0x00000016, 0x00000024, 0x00000024, 0x00000001, 0xc1d0fa20, 0x00000000};
inline constexpr uint32_t kCase1096Globals[] = {24, 0x3f9d7367, 28, 0x3f967588, 45, 0x40af462b, 50, 0x40449f29, 54, 0x4027b325, 57, 0x3e95edee, 73, 0x40fd32b7, 75, 0xc064cc6d, 76, 0xc011445c, 78, 0x40ddd87c};
inline constexpr uint32_t kCase1096Stack[] = {0x4229c04c, 0x00000000, 0x3f800000, 0x3f800000, 0x00000000, 0x00000000, 0xc1d0fa20};
inline constexpr uint32_t kCase1096GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1097Words[] = {0x00000001, 0xc1f325f8, 0x00000001, 0xc13e2668, 0x00000017, 0x0000001a, 0x00000003, 0x0000000b, 0x00050005, 0x00000001, 0xc1c1a69a, 0x0000000a, 0x0000000d, 0x00000001, 0xc1820ac1, 0x00000001, 0x42476c0f, 0x00000025, 0x0000000d, 0x00000001, 0xcb7fffff, 0x00000024, 0x00000008, 0x00000007, 0x0000000e, 0x00000001, 0x421b9fa7, 0x00000001, 0xc21e1699, 0x00000001, 0x41ff5b7d, 0x00000001, 0x420e3d44, 0x0000000c, 0x00000015, 0x0000001f, 0x00000001, 0xcb7fffff, 0x0000000f, 0x0000001e, 0x0000001b, 0x00000001, 0xc2466da9, 0x0000000a, 0x0000001f, 0x0000000f, 0x00000007, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase1097Globals[] = {13, 0x3fb87214, 15, 0x40ce8e10, 24, 0xc1029fe5, 26, 0x4032a722, 31, 0x40c29dfd, 36, 0x40d5485c, 42, 0x410450eb, 49, 0xc0ad6bc4, 50, 0x40e6e154, 59, 0x40a85f84, 60, 0x40dbad40, 62, 0xbfeb56b8, 64, 0xc0cd1a4a, 65, 0xc10ba0e8, 67, 0x4020e471, 76, 0x4067a51e};
inline constexpr uint32_t kCase1097Stack[] = {0xc1f325f8, 0x3f91465a, 0x3f800000, 0x3f800000, 0x421b9fa7, 0xc21e1699, 0x4f6f26dd};
inline constexpr uint32_t kCase1097GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1098Words[] = {0x00000001, 0x42f6e979, 0x00050023, 0x00000003, 0x00000007, 0x00000007, 0x00000001, 0x41b231d8, 0x00000007, 0x00000001, 0x40936e00, 0x00000014, 0x00000001, 0x40f805f8, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase1098Globals[] = {0, 0xc11a0879, 4, 0xbe1fce49, 5, 0x401406c3, 7, 0x40142fec, 18, 0xc084b9d2, 19, 0x4088dc5a, 24, 0x40e7fc86, 26, 0xc1052a36, 31, 0x40861f62, 37, 0x4094882b, 38, 0xc033e416, 47, 0xc0c74894, 51, 0xbff0f33e, 59, 0xc0735bc1, 61, 0xc0a2c086, 69, 0xc10aa5b1, 79, 0xc0fc7e71};
inline constexpr uint32_t kCase1098Stack[] = {0x4f00280e, 0xc0492ff0};
inline constexpr uint32_t kCase1098GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1099Words[] = {0x00270005, 0x00000001, 0xc122567d, 0x00000001, 0xc130d6b5, 0x00000001, 0x414ca7b5, 0x0000001e, 0x0000001e, 0x0000001c, 0x00230006, 0x00000013, 0x0000000e, 0x00040005, 0x00000025, 0x00000016, 0x0000000b, 0x0000001f, 0x00000001, 0xc17de569, 0x00000009, 0x00000001, 0x41c20577, 0x0000001b, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase1099Globals[] = {0, 0x4059a302, 9, 0xc05aa114, 10, 0xbf87d588, 15, 0x3f52696f, 18, 0x40d2b519, 28, 0xbfc732d1, 31, 0x40202fa8, 44, 0x407782a1, 46, 0x3ffce4dd, 54, 0xc1054aa8, 55, 0x411b2c14, 66, 0x40830120, 78, 0x407ed44b};
inline constexpr uint32_t kCase1099Stack[] = {0x3f800000, 0x00000000, 0x00000000, 0x3ea09363};
inline constexpr uint32_t kCase1099GlobalsAfter[] = {35, 0x41945d3a};
inline constexpr uint32_t kCase1100Words[] = {0x00000024, 0x002d0005, 0x0000000d, 0x002a0005, 0x00000001, 0x4239cdab, 0x0000000d, 0x00000009, 0x00000025, 0x000f0006, 0x003f0023, 0x00000000};
inline constexpr uint32_t kCase1100Globals[] = {6, 0x409bc583, 11, 0x40c7a054, 12, 0x40fc96c4, 19, 0xc07806e9, 21, 0x401395bc, 24, 0x404736a2, 30, 0x3f7ca471, 38, 0xbeb73172, 43, 0xc06bd53d, 44, 0xbebe76e7, 67, 0xbef35197, 76, 0x4107f6ce, 79, 0xbf9316d2};
inline constexpr uint32_t kCase1100Stack[] = {0x00000000, 0x3f800000, 0x00000000};
inline constexpr uint32_t kCase1100GlobalsAfter[] = {15, 0x3f800000};
inline constexpr uint32_t kCase1101Words[] = {0x003b0023, 0x00000025, 0x00000013, 0x00000010, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase1101Globals[] = {1, 0xc049eb41, 16, 0x400a32c6, 23, 0xc0ef3d27, 27, 0xc0e7bede, 29, 0x4100640b, 30, 0x4112a801, 32, 0xc099b721, 34, 0x41131276, 37, 0x40c4f69e, 55, 0x40a5d28a, 57, 0x4095389c, 67, 0x40cd25f7, 68, 0xc0136874, 71, 0x4117dfb0, 77, 0xbf54543f, 79, 0xc034168d};
inline constexpr uint32_t kCase1101Stack[] = {0x00000000, 0x40000000};
inline constexpr uint32_t kCase1101GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1102Words[] = {0x004c0005, 0x00000001, 0x4078bee4, 0x00000009, 0x00000001, 0x4245a3c4, 0x00000008, 0x00000001, 0x420e1426, 0x00000007, 0x00000025, 0x0000001d, 0x00450006, 0x0000001f, 0x00000025, 0x00000007, 0x00000003, 0x003d0023, 0x00480023, 0x0000001b, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase1102Globals[] = {1, 0x3fb35523, 9, 0xc0cd369f, 17, 0xc02b64ce, 18, 0x40ab3e9c, 27, 0xc09ea2f0, 29, 0x4100c58e, 31, 0x40a3749d, 35, 0xc0a76640, 40, 0x411faa19, 44, 0xbfd1d3c0, 45, 0xc10345dc, 51, 0x402493e5, 55, 0xc0bc73c2, 57, 0xc098f191, 60, 0x41101d3b, 69, 0xc0f5aea6, 70, 0xbed4d8d8, 73, 0x3f9cd6f3, 75, 0x410e20ed, 76, 0xc0ff9638};
inline constexpr uint32_t kCase1102Stack[] = {0x41959738, 0xc21f6de3, 0xc21f6de3, 0x00000000, 0x00000000};
inline constexpr uint32_t kCase1102GlobalsAfter[] = {69, 0x40000000};
inline constexpr uint32_t kCase1103Words[] = {0x00000001, 0xc15a5af9, 0x00000001, 0x7f800000, 0x00000001, 0x422c422a, 0x0000000d, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase1103Globals[] = {0, 0xc04487fc, 2, 0xc0ea1520, 6, 0xc00995f9, 10, 0x3ff323cd, 16, 0x3fc43f7c, 21, 0xc057ca74, 24, 0x40e09ddf, 27, 0xc0144409, 33, 0xc1061ea4, 43, 0xbf920ef1, 44, 0xc0344429, 55, 0xc115d976, 58, 0xbdda8b2d, 60, 0xc10a64ba, 63, 0xbfec9977, 69, 0x40554733, 76, 0x41149e58};
inline constexpr uint32_t kCase1103Stack[] = {0xc15a5af9};
inline constexpr uint32_t kCase1103GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1104Words[] = {0x00000025, 0x00000001, 0x41fbfac3, 0x0000000c, 0x00000001, 0xc1e45e00, 0x00000010, 0x00000019, 0x00000009, 0x0000000e, 0x00000001, 0x80000000, 0x0000001f, 0x00000015, 0x00200006, 0x0000000b, 0x00000019, 0x00000014, 0x00000016, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase1104Globals[] = {5, 0x402d8709, 6, 0xc0db4601, 9, 0x4111fc57, 20, 0x402804ec, 22, 0x40bc6280, 29, 0xc11c3954, 37, 0xc044919d, 41, 0x410ce935, 48, 0x4107ee1a, 60, 0xbfe8c04e, 62, 0x41040f88, 69, 0xc067334d};
inline constexpr uint32_t kCase1104Stack[] = {0x3f7ff5b9};
inline constexpr uint32_t kCase1104GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1105Words[] = {0x00000001, 0xc2358f28, 0x00000001, 0x41daf063, 0x002f0006, 0x00000007, 0x00000001, 0xc19ce15a, 0x0000001e, 0x00000001, 0x3ff64b10, 0x00000010, 0x002b0005, 0x00000001, 0xc1423bc1, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase1105Globals[] = {5, 0x3fa30c68, 6, 0x3f4e5348, 14, 0x3f2584e9, 21, 0xc0b694c9, 23, 0xc0c939d4, 25, 0xbe243e98, 26, 0xc0cd744b, 36, 0xc0b58335, 37, 0xc03b1541, 41, 0xc0aa8013, 42, 0xbfa2352b, 46, 0xbfdd0edd, 49, 0xc101e39f, 50, 0xc092f5c2, 65, 0xc09300e4, 68, 0xc107bfc9, 73, 0xbf47fa44};
inline constexpr uint32_t kCase1105Stack[] = {0xc014191b, 0x3f800000, 0x00000000, 0xc1500000};
inline constexpr uint32_t kCase1105GlobalsAfter[] = {47, 0x41daf063};
inline constexpr uint32_t kCase1106Words[] = {0x00000001, 0x42375a7f, 0x00040023, 0x00000022, 0x00000001, 0x403a3f6f, 0x0000000e, 0x00000001, 0x420404f8, 0x00000008, 0x003b0005, 0x00000007, 0x00000001, 0xc237ceaf, 0x00000001, 0x410ee788, 0x001c0006, 0x00000001, 0x41f96d6d, 0x00000003, 0x00000010, 0x00000018, 0x00000001, 0x421d1440, 0x00000008, 0x0000001e, 0x0000001b, 0x000a0023, 0x0000000c, 0x00010006, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase1106Globals[] = {1, 0xbea27d9a, 5, 0x411b0c9a, 8, 0xc00d21ca, 9, 0x4054dc3c, 18, 0x404ad9a7, 22, 0xc0b48f63, 24, 0xc02fb1e2, 26, 0xc00bfb98, 27, 0x40c550d4, 30, 0xc0a032a8, 39, 0x406b49ac, 40, 0x40d74e77, 44, 0xbfed4068, 51, 0x40eabe19, 52, 0x3ec1d8e9, 55, 0x40429d4e, 62, 0xc02a35dc, 71, 0xc0c5dedf, 77, 0x41119c5f, 78, 0x411e3428};
inline constexpr uint32_t kCase1106Stack[] = {0xc20004f8, 0xc237ceaf, 0x410ee788, 0x7fc00000, 0x7fc00000};
inline constexpr uint32_t kCase1106GlobalsAfter[] = {1, 0x7f800000, 28, 0x410ee788};
inline constexpr uint32_t kCase1107Words[] = {0x00000001, 0x421b5cd0, 0x00000001, 0x407daecc, 0x0000001f, 0x0000000b, 0x0000001f, 0x00000001, 0x41ef4a57, 0x0000000e, 0x0000001b, 0x00110006, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase1107Globals[] = {5, 0x4019d530, 14, 0x40a83e98, 23, 0x40f3dd2e, 28, 0x409b9a7b, 30, 0x4050e01b, 38, 0x40dd16be, 44, 0x40fe4f1a, 46, 0x409e1f09, 49, 0x408731a0, 56, 0x3fe96e40, 64, 0x40db728c, 69, 0x4117bf39, 72, 0x4087762f, 74, 0x410a49ae, 75, 0x40b27387};
inline constexpr uint32_t kCase1107Stack[] = {0x41cff9e5, 0x00000000, 0x3f800000};
inline constexpr uint32_t kCase1107GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1108Words[] = {0x00000001, 0xc227989b, 0x001f0023, 0x00000001, 0xc1e6d02f, 0x00200006, 0x00460006, 0x0000000f, 0x00210023, 0x00000020, 0x00000001, 0xc1deec76, 0x0000001f, 0x00000018, 0x0000000f, 0x00000018, 0x00000006, 0x00000014, 0x00000001, 0xc19e9e90, 0x0000001f, 0x00000007, 0x0000001f, 0x0000000c, 0x00000007, 0x0000001f, 0x0000000e, 0x00000024, 0x00230006, 0x00000015, 0x00000000};
inline constexpr uint32_t kCase1108Globals[] = {4, 0xc0861a45, 14, 0xbf9b30fe, 18, 0xbfe800b1, 23, 0x4104cc67, 24, 0xc05bf440, 25, 0x410de7f0, 28, 0x401f6c13, 29, 0xbf6549a1, 33, 0xc0ad9b41, 46, 0x3fd2c363, 47, 0x40f52b66, 48, 0x4051d447, 49, 0xc0e75479, 52, 0x40b3f918, 53, 0x3ff7e938, 57, 0xbe5ecd25, 58, 0x3f38319c, 59, 0x409d1b8a, 61, 0x40141bab, 64, 0xc0687d28, 78, 0xc006d45c};
inline constexpr uint32_t kCase1108Stack[] = {0xc227989b, 0x00000000, 0x3f800000, 0x00000000};
inline constexpr uint32_t kCase1108GlobalsAfter[] = {32, 0xc1e6d02f, 70, 0xc1e6d02f};
inline constexpr uint32_t kCase1109Words[] = {0x00000025, 0x00000001, 0x423619d1, 0x00200006, 0x00000018, 0x00000001, 0x40965af6, 0x0000000b, 0x00000001, 0xc197df52, 0x00000001, 0x3feed433, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase1109Globals[] = {3, 0xc08aa518, 7, 0x3eb9c6f9, 8, 0x409f60d5, 13, 0x3fb076d7, 15, 0x407cf608, 18, 0xc0c1b28f, 19, 0x411d8021, 21, 0x3ff5d67e, 23, 0xc0c24929, 27, 0x41193971, 39, 0x3f0969a7, 41, 0xc0b0b7b2, 52, 0x4102677d, 54, 0x3fb3cd4b, 61, 0x4118d211, 62, 0x410bd3dc, 63, 0x40629d22};
inline constexpr uint32_t kCase1109Stack[] = {0x3f800000, 0x3f7fe687, 0xc0965af6, 0x3f800000};
inline constexpr uint32_t kCase1109GlobalsAfter[] = {32, 0x423619d1};
inline constexpr uint32_t kCase1110Words[] = {0x00000001, 0x41b9cb35, 0x00250005, 0x004c0023, 0x00000008, 0x00000015, 0x0000000c, 0x00000001, 0x41ca42f5, 0x002a0005, 0x0000001c, 0x00000025, 0x0000001c, 0x001b0006, 0x00000001, 0x4182eb3d, 0x00000000};
inline constexpr uint32_t kCase1110Globals[] = {7, 0x40cf4f82, 19, 0x409260cc, 24, 0xc10ac402, 31, 0x41103691, 34, 0x4091ac97, 37, 0x3f62ba90, 39, 0xc1118cc8, 43, 0xc0dd8b07, 61, 0xc03a7437, 64, 0xc118009d};
inline constexpr uint32_t kCase1110Stack[] = {0x41b9cb35, 0x7f800000, 0x41ca42f5, 0x3f800000, 0x402df854, 0x4182eb3d};
inline constexpr uint32_t kCase1110GlobalsAfter[] = {27, 0x402df854};
inline constexpr uint32_t kCase1111Words[] = {0x00000001, 0xc133fa10, 0x00000025, 0x00000015, 0x0000001b, 0x00480006, 0x00000007, 0x00000001, 0xbff8b4c8, 0x002b0005, 0x0000001c, 0x00320023, 0x00000007, 0x0000001c, 0x0000001f, 0x0000000f, 0x0000001c, 0x00000008, 0x0000000f, 0x00000010, 0x0000000a, 0x00000001, 0xc192ee42, 0x00000007, 0x00000024, 0x00000001, 0x414cb599, 0x0000001d, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase1111Globals[] = {5, 0xc0ad754f, 7, 0x411dde9e, 23, 0x3e930615, 29, 0x406180c4, 32, 0xc06dea14, 47, 0x4041f47e, 53, 0xc08cb24d, 54, 0x40d04175, 56, 0x40b0c4f2, 58, 0xc0efec31, 64, 0xbe917c2c, 65, 0xc09a52ea, 67, 0x3fbe68a4};
inline constexpr uint32_t kCase1111Stack[] = {0xc1eceb4a, 0x00000000, 0xbf64ef1f};
inline constexpr uint32_t kCase1111GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1112Words[] = {0x00000001, 0x41eb428b, 0x00000001, 0xc1ef687d, 0x00000014, 0x00000001, 0xc23235a6, 0x00000001, 0xc0ed288a, 0x002c0006, 0x00000014, 0x0000001e, 0x0000000e, 0x0000000e, 0x00000024, 0x00460005, 0x00000001, 0xc2130e37, 0x0000000c, 0x00310006, 0x00000022, 0x0000001a, 0x0000000d, 0x00000020, 0x00000016, 0x00000010, 0x0000000c, 0x004e0006, 0x00000010, 0x00000014, 0x0000000f, 0x00000016, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase1112Globals[] = {0, 0x40e65933, 7, 0xbe875880, 13, 0xc01917a7, 15, 0x4053f9ad, 16, 0x40a9a1c3, 19, 0x403e586e, 25, 0xc05c5d29, 30, 0xbfde9c14, 34, 0x40ee5d75, 37, 0xbfcec7ef, 56, 0x40d887df, 58, 0x41094890, 76, 0x411a6de5};
inline constexpr uint32_t kCase1112Stack[] = {0x3f800000};
inline constexpr uint32_t kCase1112GlobalsAfter[] = {44, 0xc0ed288a, 49, 0xbcded3d0, 78, 0x3f800000};
inline constexpr uint32_t kCase1113Words[] = {0x00000001, 0x422be06e, 0x00000001, 0x7fc00000, 0x000d0006, 0x00000001, 0xc22a6b32, 0x00000017, 0x00400006, 0x00000017, 0x00000024, 0x00000001, 0xbf800000, 0x00490006, 0x00000025, 0x00000001, 0xc213924b, 0x00000001, 0x80000000, 0x001d0006, 0x0000001f, 0x00000008, 0x0000000a, 0x00000007, 0x00000001, 0xc18146e7, 0x0000000e, 0x00000007, 0x00000007, 0x0000001c, 0x00000025, 0x00000008, 0x00000003, 0x00000001, 0x4176d8ab, 0x0000001d, 0x00000018, 0x0000000b, 0x0000001f, 0x00440005, 0x00000008, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase1113Globals[] = {1, 0x40f5d4fa, 3, 0xbf62bbcd, 6, 0x4039a41e, 8, 0xc05e4c3b, 29, 0xbf8ee7a6, 33, 0x410b4056, 34, 0x404cc532, 35, 0xc119fbeb, 44, 0x4083775a, 45, 0x3e66f095, 46, 0xc05d184d, 66, 0xc0c52ef7, 71, 0xc0ca9096, 72, 0x3efc6624};
inline constexpr uint32_t kCase1113Stack[] = {0x422be06e, 0x7fc00000, 0x40c82536, 0xbe9b6b50};
inline constexpr uint32_t kCase1113GlobalsAfter[] = {13, 0x7fc00000, 29, 0x80000000, 64, 0x3e449721, 73, 0xbf800000};
inline constexpr uint32_t kCase1114Words[] = {0x00000001, 0xbf800000, 0x00000001, 0xc1e75197, 0x0000000b, 0x0000001b, 0x00000001, 0x4080b70b, 0x0000001e, 0x0000000d, 0x00000001, 0xc1fd8a6c, 0x00000001, 0x7f7fffff, 0x0000000a, 0x0000000e, 0x00000024, 0x0000000a, 0x00000025, 0x003f0005, 0x00160005, 0x00000001, 0xc2475cfa, 0x00000015, 0x00000001, 0x42041bc5, 0x00000024, 0x0000000e, 0x00000001, 0x41d712da, 0x0000000e, 0x00130006, 0x0000001d, 0x00000025, 0x00000024, 0x0000001b, 0x00000019, 0x0000001f, 0x00000001, 0x41b341a3, 0x0000000f, 0x00000007, 0x0000001e, 0x00000001, 0x80000000, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase1114Globals[] = {0, 0x3e04978c, 2, 0x3f8b8093, 9, 0xc0e164a6, 10, 0xc0fd578b, 15, 0x3fd5b353, 16, 0x40b562f3, 18, 0xc11381a5, 21, 0x3febbdf6, 40, 0x40c2877b, 45, 0xc1025cad, 59, 0xc0d9f748, 60, 0x41082083, 65, 0xbfabb3c8, 68, 0xc037269b, 70, 0x41124011, 77, 0xc06c4c46};
inline constexpr uint32_t kCase1114Stack[] = {0x7f800000, 0x3f800000, 0x00000000, 0x00000000, 0xc2480000, 0x40000000, 0x7fc00000, 0x3f800000};
inline constexpr uint32_t kCase1114GlobalsAfter[] = {19, 0x3f800000};
inline constexpr uint32_t kCase1115Words[] = {0x00180005, 0x00000001, 0xc103d2fb, 0x00320005, 0x00000020, 0x0000000d, 0x00000025, 0x002b0005, 0x0000001d, 0x00300005, 0x00000001, 0x419b5258, 0x00060023, 0x0000000a, 0x00000001, 0x40b55d22, 0x0000001e, 0x00000001, 0x41b764c3, 0x0000000b, 0x00000013, 0x0000001d, 0x00000025, 0x00000001, 0xc22392fd, 0x00000007, 0x00000025, 0x00000009, 0x00400006, 0x00000001, 0xc21df44d, 0x00220006, 0x0000000c, 0x00000008, 0x00090006, 0x00000007, 0x00000022, 0x0000000b, 0x00470005, 0x00000015, 0x0000000b, 0x0000001e, 0x00000001, 0xc14707bd, 0x0000001f, 0x00000024, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase1115Globals[] = {2, 0x40bbc7fe, 6, 0xc0b98029, 13, 0xbfdeff15, 18, 0xc0ded363, 21, 0xbfa4e201, 25, 0x411c943d, 27, 0x40a397d1, 31, 0x411f7ed7, 40, 0xc1140244, 57, 0xc103d958, 64, 0x40e6caee, 70, 0xc026d322, 79, 0xc0c37d42};
inline constexpr uint32_t kCase1115Stack[] = {0x00000000, 0x00000000, 0x3f800000, 0x3f800000, 0x00000000, 0x40476da5, 0x3ecbb386};
inline constexpr uint32_t kCase1115GlobalsAfter[] = {9, 0xc21f790f, 34, 0xc21df44d, 64, 0xc21f92fd};
inline constexpr uint32_t kCase1116Words[] = {0x00000025, 0x00000024, 0x0000001c, 0x00000008, 0x00000001, 0x3f35e849, 0x00000001, 0x4206af7b, 0x00000001, 0xc2235592, 0x00000020, 0x00000010, 0x00000024, 0x0000000f, 0x00000001, 0xc2154276, 0x00240023, 0x00000001, 0x3e99999a, 0x0000000d, 0x00000003, 0x0000000b, 0x0000000d, 0x00000017, 0x00000001, 0xc1782788, 0x00000000};
inline constexpr uint32_t kCase1116Globals[] = {11, 0xc009f838, 13, 0xbfdcdf18, 18, 0x40f0499e, 22, 0x40526a57, 25, 0xc1120d4f, 28, 0xc0ee8a75, 37, 0xc05d2bf9, 39, 0x3ffa19e2, 41, 0x3fac4df9, 46, 0xc09dc183, 50, 0xc017d389, 52, 0x409f2080, 58, 0xbfff5c23, 59, 0x40275206, 61, 0xc0a92eb3, 67, 0x3f9e07b0, 69, 0xbdaf544e};
inline constexpr uint32_t kCase1116Stack[] = {0x00000000, 0x3f35e849, 0x4206af7b, 0x00000000, 0x3f800000, 0xc2154276, 0x3f800000, 0xc1782788};
inline constexpr uint32_t kCase1116GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1117Words[] = {0x00000001, 0x41f5ea90, 0x00000001, 0xc0b13225, 0x00000018, 0x00000013, 0x00000001, 0xc17f26d8, 0x00000001, 0xb989e13f, 0x0000000e, 0x00000001, 0xc1e3274c, 0x00000000};
inline constexpr uint32_t kCase1117Globals[] = {1, 0xbf8b650c, 2, 0x4008e1d1, 9, 0xc10f3373, 11, 0x408b5c80, 15, 0xc10667e1, 16, 0xc111d573, 22, 0x40da92c9, 26, 0xbf6a3dbc, 36, 0x410cb3ec, 55, 0xc059f85d, 56, 0x4095e677, 58, 0x4027929c, 75, 0x3ff720fb};
inline constexpr uint32_t kCase1117Stack[] = {0x41f5ea90, 0x3e96935a, 0x3f800000, 0xc1e3274c};
inline constexpr uint32_t kCase1117GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1118Words[] = {0x00000024, 0x00110005, 0x00000001, 0x422c80f8, 0x00000025, 0x0000001e, 0x000c0006, 0x003d0006, 0x00000024, 0x00000003, 0x00000008, 0x00000017, 0x0000001f, 0x00000008, 0x0000001f, 0x00000017, 0x00000003, 0x0000000c, 0x00000003, 0x0000000a, 0x00000001, 0xc1a34ec6, 0x00370005, 0x00000001, 0x3faa2f07, 0x0000001b, 0x00000019, 0x002b0006, 0x0000000e, 0x00000003, 0x00000000};
inline constexpr uint32_t kCase1118Globals[] = {4, 0xbfda9086, 5, 0xbfef764c, 6, 0xc06762b9, 11, 0x40c6e549, 12, 0xc077af1a, 18, 0xc0d2409c, 19, 0xbf440de7, 26, 0x411acd1b, 41, 0xc0bb82d3, 48, 0x40f431e9, 50, 0xbeedf1f5, 53, 0x409124cb, 54, 0x40dc9fbb, 56, 0x4049c537, 62, 0xbfc854ce, 68, 0xbff8a5c0, 69, 0xc013da47, 71, 0xc0c50008, 72, 0xc0bb9a9a, 75, 0xc10119c7};
inline constexpr uint32_t kCase1118Stack[] = {0x00000000, 0x00000000, 0x3f800000, 0x3f800000, 0xc1a34ec6, 0x3f800000, 0x3f800000};
inline constexpr uint32_t kCase1118GlobalsAfter[] = {12, 0x3cbdebd5, 43, 0x3f08a155, 61, 0x3cbdebd5};
inline constexpr uint32_t kCase1119Words[] = {0x003b0023, 0x00000001, 0xc1b2c823, 0x0000001f, 0x0000001e, 0x00480005, 0x0000001f, 0x00000001, 0xc073de1a, 0x00000009, 0x00000001, 0xc1dd8ce4, 0x00000001, 0x41ef090d, 0x00000025, 0x0000000e, 0x000a0023, 0x0000000b, 0x00000009, 0x00000007, 0x00000015, 0x004e0023, 0x00000019, 0x0000001e, 0x0000001b, 0x00000018, 0x00090005, 0x00000001, 0x419a8ab0, 0x0000001a, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase1119Globals[] = {0, 0xc041d459, 1, 0xc0acf147, 3, 0xc08e8099, 6, 0xbfe7dcaa, 7, 0xc0ea07df, 10, 0x411b1107, 14, 0x3ed9b7fb, 15, 0xbfaede6b, 20, 0x408d49ba, 22, 0x406b817f, 25, 0xc077c6af, 29, 0x3f93763c, 30, 0x40e2cc94, 35, 0x4116116e, 37, 0x411f8d57, 41, 0x41086b4c, 46, 0x3de7f242, 51, 0xbfa7f76a, 58, 0x40b7dd93, 59, 0x40d31fb0, 60, 0xbfb2c112, 63, 0x3e9a7418, 68, 0x410164b5, 73, 0x40b2b18f, 76, 0xc0d6d0f9, 77, 0xc04bea5d, 78, 0xc1042a9a};
inline constexpr uint32_t kCase1119Stack[] = {0x40323680, 0x00000000, 0x7fc00000, 0xbe68fb59};
inline constexpr uint32_t kCase1119GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1120Words[] = {0x00000001, 0x4096ec30, 0x00000001, 0x4127f3f2, 0x00000010, 0x0000000e, 0x00000001, 0x42214ca7, 0x00000010, 0x00000010, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase1120Globals[] = {1, 0xc0213222, 12, 0x4107c271, 16, 0xc0eac707, 18, 0xc0a18d36, 25, 0x40588b83, 28, 0xc0b64b2a, 33, 0x410c4777, 42, 0x3e340c19, 46, 0x40b73b5e, 51, 0xc0df753b, 52, 0x40aa7b48, 53, 0xc0bfc060, 61, 0x3f53a935, 66, 0xc108fd6f, 69, 0xc10649f0, 73, 0xc0467438, 74, 0x406afacd, 79, 0x410a6f6b};
inline constexpr uint32_t kCase1120Stack[] = {0x3f490fdb};
inline constexpr uint32_t kCase1120GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1121Words[] = {0x00000025, 0x00000001, 0xc20936d2, 0x00000001, 0xc17bb993, 0x0000000b, 0x00000013, 0x00000001, 0xc20bfa6b, 0x0000001e, 0x0000000e, 0x00000001, 0x4207f991, 0x00000001, 0x41c3e47d, 0x0000000a, 0x0000001c, 0x00440006, 0x00000018, 0x00000024, 0x0000000e, 0x00000001, 0x41d53876, 0x00000022, 0x00000025, 0x00000024, 0x0000000d, 0x0000001f, 0x0000000e, 0x0000000c, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase1121Globals[] = {0, 0xc0ca87e0, 17, 0x3f0540d2, 19, 0x40a37bab, 23, 0x4079d61c, 25, 0xc105f116, 27, 0x41032087, 29, 0x40b3f132, 31, 0xc10fd427, 32, 0xbfd90fd1, 33, 0x3f69dcf7, 39, 0x405c5390, 40, 0x4013cd09, 48, 0x41106458, 52, 0x4083370c, 54, 0xc0bfabc9, 56, 0xc0baee88, 76, 0xc01649f8, 77, 0xc0f76fb4, 79, 0x40a6e7a1};
inline constexpr uint32_t kCase1121Stack[] = {0x3f800000, 0x3f800000, 0x3f800000};
inline constexpr uint32_t kCase1121GlobalsAfter[] = {68, 0x40804078};
inline constexpr uint32_t kCase1122Words[] = {0x00000001, 0x423aa8ea, 0x00000024, 0x0000001e, 0x00000001, 0x4137c773, 0x0000000f, 0x00000008, 0x00000001, 0xc2c80000, 0x00220023, 0x00000001, 0xc10c6930, 0x004e0023, 0x0000001e, 0x0000000a, 0x00120006, 0x00000008, 0x00000016, 0x0000000d, 0x001e0023, 0x00060005, 0x00000016, 0x00000019, 0x00000009, 0x00000007, 0x00000001, 0xc1e21916, 0x00000000};
inline constexpr uint32_t kCase1122Globals[] = {2, 0xc1019404, 14, 0xc0a84fb0, 15, 0xc0f9e30c, 16, 0xbf96b637, 17, 0x4052fa4a, 18, 0x3e33737f, 22, 0x3f17679b, 23, 0xc0db73aa, 29, 0xc0e163d4, 30, 0xc10b51ec, 46, 0x411db190, 49, 0x41178740, 52, 0xc0759f11, 61, 0x4039ec19, 72, 0xc0662590, 73, 0x4114bbf6};
inline constexpr uint32_t kCase1122Stack[] = {0x00000000, 0xc1e21916};
inline constexpr uint32_t kCase1122GlobalsAfter[] = {18, 0x0};
inline constexpr uint32_t kCase1123Words[] = {0x00000025, 0x00240023, 0x00000024, 0x000e0005, 0x00000009, 0x0000001e, 0x00000009, 0x00330005, 0x004e0006, 0x00000016, 0x0000000a, 0x004e0023, 0x00000016, 0x0000001c, 0x00000013, 0x0000001e, 0x00000023, 0x00000001, 0xc21d0219, 0x0000000d, 0x0000001f, 0x00000017, 0x00000008, 0x000f0005, 0x00000009, 0x00000001, 0xc2c80000, 0x0000000a, 0x002e0005, 0x0000001c, 0x004b0005, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase1123Globals[] = {0, 0x40af6d75, 3, 0xc0cd1eda, 28, 0x408d4ba8, 38, 0xc0d3c278, 40, 0xc0c065dc, 50, 0xc11773f8, 55, 0xc0aaefad, 59, 0x40b8a0b4, 60, 0xc0e8ede2, 61, 0x408c1894, 65, 0x4017741e, 67, 0xc11b72fe, 74, 0xc1061252};
inline constexpr uint32_t kCase1123Stack[] = {0x7fc00000, 0x3f800000};
inline constexpr uint32_t kCase1123GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1124Words[] = {0x00000001, 0x41c5edec, 0x00000001, 0xc13b0df1, 0x00000008, 0x00000001, 0xc207eb22, 0x00000000};
inline constexpr uint32_t kCase1124Globals[] = {0, 0xc11813f0, 8, 0x40d31667, 12, 0xc08fd6b6, 27, 0x40f0d0f4, 31, 0xc11f6e8a, 35, 0xc01a7140, 41, 0x40846f7c, 42, 0xbec43b91, 54, 0xc0dbea0b, 56, 0x3ef43ab0, 61, 0x4000e827, 62, 0xc0efb36c, 69, 0xbd9cb19e, 75, 0x40d353c3};
inline constexpr uint32_t kCase1124Stack[] = {0x4211ba72, 0xc207eb22};
inline constexpr uint32_t kCase1124GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1125Words[] = {0x00000001, 0x3f800000, 0x00000001, 0xc059b161, 0x002e0005, 0x00200006, 0x00000001, 0xc0200000, 0x00000003, 0x0000001f, 0x00000014, 0x0000000d, 0x00000017, 0x00070005, 0x00000020, 0x00000024, 0x00000024, 0x00000025, 0x00000016, 0x0000001f, 0x000e0023, 0x00000019, 0x00000001, 0xc1a702cb, 0x00000010, 0x00000022, 0x00000022, 0x00000000};
inline constexpr uint32_t kCase1125Globals[] = {2, 0xc10f1348, 15, 0xbfd2d08d, 19, 0x40f9355d, 30, 0x41191f6b, 44, 0xc040cdb5, 45, 0xc044a35e, 47, 0x3ff97c7d, 52, 0x409b25dd, 53, 0x3fd26b1e, 55, 0x407dd0c6, 56, 0xc090b09e, 70, 0xc0b6092d, 74, 0x3e13b540};
inline constexpr uint32_t kCase1125Stack[] = {0x3f800000, 0xc059b161, 0x00000000, 0x3f0a5140, 0x00000000, 0x00000000, 0x00000000, 0x00000000};
inline constexpr uint32_t kCase1125GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1126Words[] = {0x00000001, 0x420d6a40, 0x00000001, 0xc1bc197f, 0x00000001, 0xc1b63c51, 0x00000016, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase1126Globals[] = {0, 0xc0e01313, 8, 0x410adf9b, 10, 0x4097346f, 15, 0xc0e5355d, 20, 0xc0b21017, 23, 0x410646bf, 31, 0x3fd3bd0e, 50, 0x408be7ab, 54, 0xc050019d, 63, 0xc0a66ebd, 64, 0xc0fa2407};
inline constexpr uint32_t kCase1126Stack[] = {0x420d6a40, 0xc1bc197f, 0x7fc00000};
inline constexpr uint32_t kCase1126GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1127Words[] = {0x00000001, 0xc105f89f, 0x002d0005, 0x000a0006, 0x00470006, 0x0000001a, 0x00000007, 0x00000001, 0xc1ed6592, 0x00040006, 0x00000001, 0xc241a148, 0x00000007, 0x00000019, 0x0000000f, 0x0000000c, 0x00000018, 0x00000016, 0x00000001, 0x4159ae6e, 0x00000000};
inline constexpr uint32_t kCase1127Globals[] = {2, 0xbf15db40, 3, 0xbfab28ca, 10, 0xc0f5a0b7, 15, 0x40e65781, 24, 0xbe1f89de, 25, 0x40834cac, 36, 0xbfa3be26, 39, 0x4115c81f, 42, 0xbf8805e3, 44, 0x4056475c, 52, 0x3fff4eb2, 58, 0xbdebf721, 67, 0x40e755d0, 73, 0x40a5bb1f, 76, 0x40301b36, 79, 0xc0e5d11f};
inline constexpr uint32_t kCase1127Stack[] = {0x7f800000, 0x7fc00000, 0x4159ae6e};
inline constexpr uint32_t kCase1127GlobalsAfter[] = {4, 0xc1ed6592, 10, 0x0};
inline constexpr uint32_t kCase1128Words[] = {0x00000025, 0x00000001, 0xbf838f6a, 0x003c0006, 0x003d0023, 0x0000000a, 0x00000001, 0x417b5756, 0x00000007, 0x00000003, 0x0000000a, 0x00000013, 0x00000018, 0x0000001c, 0x00000010, 0x00000001, 0xc211ee1f, 0x0000001a, 0x00000025, 0x0000001f, 0x0000000b, 0x00000003, 0x00000022, 0x0000000e, 0x00000008, 0x00000007, 0x00000001, 0x4218e3cf, 0x0000001b, 0x00470005, 0x0000000a, 0x00000001, 0x7f7fffff, 0x00000001, 0xc23e4950, 0x0000001f, 0x00000001, 0xc0b64e34, 0x0000001c, 0x0000001c, 0x0000001e, 0x00000018, 0x00000013, 0x00000000};
inline constexpr uint32_t kCase1128Globals[] = {3, 0xc0de7aad, 4, 0xc06d9a77, 9, 0xbf9c852e, 11, 0xc0a9b00d, 15, 0x411af504, 23, 0x40c92fed, 25, 0xc0abfe4c, 27, 0xc10c7c88, 40, 0xc08bde0e, 51, 0x3fde7dff, 52, 0x40dda0c8, 59, 0xc008c1ea, 62, 0xbfa0ce95, 70, 0x41083b69, 72, 0xc107f5b8, 75, 0x40d39397};
inline constexpr uint32_t kCase1128Stack[] = {0x3f800000, 0x7f800000, 0xff66c47e, 0x00173977};
inline constexpr uint32_t kCase1128GlobalsAfter[] = {60, 0xbf838f6a};
inline constexpr uint32_t kCase1129Words[] = {0x00000001, 0x423f8709, 0x00200023, 0x0000000d, 0x00000001, 0xc1dd673c, 0x00000018, 0x00000022, 0x00000001, 0xc0200000, 0x00000001, 0x42378a19, 0x00000001, 0xc23e7784, 0x0000000a, 0x0000000a, 0x00000009, 0x00000001, 0x42114d9a, 0x0000000a, 0x00000024, 0x00060005, 0x00000003, 0x0000001b, 0x00000016, 0x0000001c, 0x00000001, 0xc0833397, 0x00190006, 0x0000000f, 0x00000014, 0x0000000f, 0x0000000d, 0x0000000b, 0x0000000d, 0x0000000e, 0x0000001a, 0x00000001, 0x421f469f, 0x0000000d, 0x0000001f, 0x0000000a, 0x00000001, 0xc20ab5c7, 0x00000001, 0xc0200000, 0x0000001a, 0x00000017, 0x00000001, 0x3e99999a, 0x00000000};
inline constexpr uint32_t kCase1129Globals[] = {4, 0x40d16b1f, 5, 0x40fbc52c, 11, 0xc039bb5d, 12, 0xc0bd16e0, 16, 0xc0eb6aaf, 27, 0xbfb2cbca, 29, 0x40d9e01f, 37, 0xbee78d6a, 40, 0xbf2168de, 45, 0xc08fdde9, 49, 0x4119be52, 57, 0x408ceb5a, 59, 0xc10e7df0, 65, 0x411b4a57, 71, 0x40ed7f3c, 79, 0xc002d2d5};
inline constexpr uint32_t kCase1129Stack[] = {0x7fc00000, 0xc20ab5c7, 0x7fc00000, 0x3e99999a};
inline constexpr uint32_t kCase1129GlobalsAfter[] = {25, 0xc0833397};
inline constexpr uint32_t kCase1130Words[] = {0x00000001, 0xc1cd6e81, 0x00370023, 0x00000001, 0xc0af6bd1, 0x0000000e, 0x0000001f, 0x00000001, 0xc0200000, 0x0000000b, 0x00000001, 0xc179426e, 0x00000001, 0x413311b1, 0x00000007, 0x00000001, 0x42237dc5, 0x00000019, 0x00000001, 0x420f4e50, 0x0000001d, 0x0000000f, 0x0000001f, 0x00000001, 0xc1b4b503, 0x0000000d, 0x00000001, 0x402f684f, 0x00000001, 0x42f6e979, 0x00000019, 0x00000007, 0x00000017, 0x0000001b, 0x00000020, 0x0000000d, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase1130Globals[] = {16, 0x407dcd60, 19, 0xc1193d3c, 21, 0xc0cd71c8, 26, 0xc0820e5b, 27, 0x40a59c1e, 28, 0xc104dba0, 31, 0x404d6159, 34, 0xc04871a9, 37, 0xc0dbccb0, 44, 0xc0e2cee9, 46, 0x407d5a94, 48, 0x40b4f360, 50, 0xbfb2fec5, 55, 0xc0d311db, 70, 0xc0df873b, 72, 0xbfe7194e, 73, 0xc055aeb7, 76, 0xc0f9c1c1};
inline constexpr uint32_t kCase1130Stack[] = {0xc15dfd8b, 0xc1acdd3e, 0x40200000, 0xc08c617a, 0x40cc8cc3, 0x3f800000, 0x3f800000};
inline constexpr uint32_t kCase1130GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1131Words[] = {0x00000001, 0x421af1dc, 0x00000024, 0x0000001e, 0x00000001, 0xc19819fc, 0x00070006, 0x00410023, 0x0000000c, 0x00000024, 0x00000000};
inline constexpr uint32_t kCase1131Globals[] = {2, 0xc0c7598b, 3, 0x4041b9e8, 6, 0xc086bfa2, 10, 0x4095fc24, 13, 0x40fc1a15, 16, 0x4018f209, 19, 0x40ce1f32, 21, 0xbff4baa1, 23, 0x4101ae1f, 31, 0xc0e9d383, 37, 0xc0f68a67, 43, 0x3f4ea215, 45, 0x409a49e9, 54, 0xc01b59ef, 57, 0x41127834, 60, 0xbf97694e, 62, 0xc114aded, 64, 0xbe6103ba, 65, 0xbfb15d08, 76, 0x41195637};
inline constexpr uint32_t kCase1131Stack[] = {0x00000000, 0xc19819fc, 0xb07ec6f5, 0x00000000};
inline constexpr uint32_t kCase1131GlobalsAfter[] = {7, 0xc19819fc};
inline constexpr uint32_t kCase1132Words[] = {0x00000001, 0x4218d404, 0x001d0023, 0x0000000e, 0x00000001, 0x422e151b, 0x00000024, 0x00000025, 0x00000001, 0xc2323f98, 0x0000000e, 0x00000001, 0x423f52ff, 0x0000000c, 0x0000001a, 0x001d0006, 0x00000014, 0x00000008, 0x0000001b, 0x00050023, 0x0000000f, 0x0000000d, 0x00000024, 0x00000001, 0x3ede7399, 0x00000010, 0x00000024, 0x00000018, 0x00000013, 0x00000007, 0x0000000d, 0x00000008, 0x00000014, 0x00000014, 0x00000010, 0x0000000b, 0x00000013, 0x0000001f, 0x00000015, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase1132Globals[] = {3, 0x409d6056, 6, 0xc0c6d86d, 10, 0x3fed2f14, 11, 0x404ec0e0, 13, 0x3ffaf442, 14, 0x41107c5a, 18, 0x411672e8, 21, 0x3fcb486f, 27, 0x410a757d, 33, 0xc0ee2273, 35, 0xbfcea18a, 38, 0xc058aeaf, 45, 0xc01d35f0, 50, 0xc10feaf1, 51, 0xc04891d3, 60, 0x3fb55df3};
inline constexpr uint32_t kCase1132Stack[] = {0x3f800000, 0x422e151b, 0x00000000, 0x7f800000};
inline constexpr uint32_t kCase1132GlobalsAfter[] = {29, 0x40dd4fde};
inline constexpr uint32_t kCase1133Words[] = {0x00000024, 0x00010005, 0x0000001e, 0x000a0005, 0x0000001d, 0x00000001, 0xc21fa464, 0x00000001, 0x41e866e2, 0x00000010, 0x00000009, 0x00000009, 0x00000008, 0x00080005, 0x0000001f, 0x0000000a, 0x00000001, 0xc0200000, 0x0000001d, 0x00000017, 0x00000001, 0x41098ea1, 0x00000019, 0x0000000c, 0x0000000c, 0x001d0006, 0x0000000c, 0x00000015, 0x0000000b, 0x0000000e, 0x0000001d, 0x00000013, 0x00000000};
inline constexpr uint32_t kCase1133Globals[] = {0, 0xbf9f310b, 7, 0x40faa63c, 16, 0x40d36d49, 18, 0xc0e38a4b, 25, 0xc05bb835, 27, 0xc10fa1f2, 30, 0x3f8f7a0b, 31, 0xbfb8950f, 33, 0xc117f120, 35, 0x411e1c0e, 38, 0xc0156f6b, 39, 0x3f9b5297, 41, 0x4003fad9, 48, 0x405d1557, 51, 0xc0055f63, 56, 0xbf068f2f, 58, 0xbff0e7c6, 60, 0x40b53d4a, 61, 0xbfa12561};
inline constexpr uint32_t kCase1133Stack[] = {0xff800000, 0x3f5de6be};
inline constexpr uint32_t kCase1133GlobalsAfter[] = {29, 0x403ba7d6};
inline constexpr uint32_t kCase1134Words[] = {0x00000025, 0x00000001, 0xc200b470, 0x00000025, 0x00000025, 0x0000001f, 0x0000001e, 0x0000000a, 0x0000000f, 0x004a0005, 0x0000000f, 0x0000000b, 0x0000000f, 0x0000001f, 0x00000024, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase1134Globals[] = {6, 0x3ff26486, 7, 0xbf4c5bb8, 10, 0xc0c6e93f, 16, 0x41145d40, 17, 0x3f8e232c, 20, 0xc11fa6d1, 24, 0xbd703c02, 25, 0xbffe920f, 31, 0xc09ba0e1, 32, 0xc08f2d24, 35, 0x4073e9b3, 44, 0x4046b3a7, 49, 0xc0338463, 55, 0x3ed8fa64, 57, 0x407d9270, 69, 0x3f144b08, 74, 0xc06b3945, 75, 0x410ada63};
inline constexpr uint32_t kCase1134Stack[] = {0x3f800000, 0x00000000, 0x00000000, 0x00000000, 0x3f800000};
inline constexpr uint32_t kCase1134GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1135Words[] = {0x00000024, 0x00000025, 0x0000000a, 0x00000001, 0x4122d4b5, 0x00350006, 0x00000020, 0x0000001e, 0x00000001, 0x4229e30e, 0x00000013, 0x00000009, 0x00000001, 0x4152f871, 0x00000001, 0x00000001, 0x00000013, 0x00000001, 0x00000000, 0x0000000e, 0x00000001, 0xc16d34b1, 0x0000001f, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase1135Globals[] = {6, 0xc0dfb5c3, 23, 0xc1055f36, 30, 0x40e0710c, 39, 0x40748d3a, 58, 0xc0455ba8, 61, 0xc0f7d89a, 65, 0xc0e3938a, 67, 0x4011541e, 69, 0x40d15796, 70, 0x40eb634f, 71, 0xc0e9c690, 75, 0xc0025531};
inline constexpr uint32_t kCase1135Stack[] = {0x42505d7a, 0x4152f871, 0xbf2298e7, 0x00000000};
inline constexpr uint32_t kCase1135GlobalsAfter[] = {53, 0x4122d4b5};
inline constexpr uint32_t kCase1136Words[] = {0x00270023, 0x000f0023, 0x00000014, 0x00000001, 0x3f946d40, 0x00000000};
inline constexpr uint32_t kCase1136Globals[] = {0, 0x40f2d085, 1, 0x40d67d7a, 4, 0xc04869fa, 5, 0x40b615fa, 12, 0x400928e1, 15, 0xc02c2bd8, 18, 0xc068d117, 22, 0xc10dccef, 27, 0xc0a7354b, 32, 0x4004b5ec, 35, 0xc046f186, 36, 0x411f9aa2, 39, 0xc0a524ff, 44, 0xc0417ea0, 46, 0xc0d9fc04, 52, 0xc01cbd7b, 61, 0x40c3d76e, 64, 0xc0bf9595, 66, 0x4087ed7e, 67, 0x4109e47d, 70, 0x411fad6a, 75, 0x3f5d3910};
inline constexpr uint32_t kCase1136Stack[] = {0xce7d6b6c, 0x4e7f4f51, 0x3f946d40};
inline constexpr uint32_t kCase1136GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1137Words[] = {0x00180023, 0x00000001, 0xc19cd336, 0x0000000e, 0x00000001, 0xc231c4ec, 0x00000001, 0xbf800000, 0x00460006, 0x00000001, 0x41f3626f, 0x0000001f, 0x00000003, 0x00000000};
inline constexpr uint32_t kCase1137Globals[] = {3, 0x3fefe768, 4, 0x40cccc42, 5, 0x40812d04, 8, 0xc0fb6b67, 9, 0x409821ce, 12, 0x40575c8f, 18, 0x4111bbee, 20, 0x3fd37202, 23, 0xbfe17998, 34, 0x4100a748, 36, 0x400d7d1e, 43, 0xbed7b1c6, 47, 0xc0f6b543, 55, 0xc0766792, 71, 0x404ec770, 75, 0xbf84ead9};
inline constexpr uint32_t kCase1137Stack[] = {0x3f800000, 0xc231c4ec, 0xbf0bd9ec, 0x3f566c5d, 0x3f566c5d};
inline constexpr uint32_t kCase1137GlobalsAfter[] = {70, 0xbf800000};
inline constexpr uint32_t kCase1138Words[] = {0x00000024, 0x00000001, 0x3f94cb7a, 0x00000024, 0x00000025, 0x00000001, 0xc021d3e2, 0x0000001b, 0x0000000c, 0x00000010, 0x00000001, 0xc1a272f0, 0x0000001a, 0x00000001, 0xc23a5ec1, 0x0000001e, 0x001a0006, 0x0000000a, 0x0000001e, 0x00000001, 0x4185e1fc, 0x0000000d, 0x00000003, 0x0000000c, 0x0000001e, 0x00000015, 0x0000000d, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase1138Globals[] = {7, 0x406dd5da, 10, 0xc0e8102b, 13, 0x40591aec, 15, 0x40fd1518, 24, 0xc113ca50, 31, 0xc0da5346, 34, 0xbf786d0b, 36, 0xc022fa36, 39, 0xc08ce4ca, 41, 0x3ff913b9, 50, 0xbf6aa8ca, 54, 0xc08673bd, 65, 0x409a7b84, 66, 0x40790556, 67, 0xc0443471, 70, 0x3fabb7fb, 74, 0x40c84c03, 76, 0x40e2230e, 78, 0xc0b1eeed};
inline constexpr uint32_t kCase1138Stack[] = {0x00000000, 0x00000000};
inline constexpr uint32_t kCase1138GlobalsAfter[] = {26, 0x7fc00000};
inline constexpr uint32_t kCase1139Words[] = {0x00400005, 0x00000001, 0xc239ab4d, 0x0000001e, 0x00000001, 0xc1d87ed2, 0x00000001, 0x41ae238e, 0x0000000f, 0x00000001, 0x42056716, 0x00000001, 0x421626a8, 0x00000024, 0x00000000};
inline constexpr uint32_t kCase1139Globals[] = {10, 0xc0a1ce09, 11, 0xc0c36273, 12, 0xc0eea16b, 15, 0x40de33d6, 16, 0x4003ebb9, 18, 0x41184ea5, 28, 0x4015a9ea, 29, 0x4039e68b, 41, 0xc06091d6, 47, 0x40c6ab6c, 50, 0x4110fe42, 62, 0xc04d93dc, 68, 0x40e681cf, 70, 0x40634e91, 72, 0xc119be4f, 74, 0x40c73d6d, 76, 0xc03e1210, 78, 0xc117ffe6, 79, 0x4104f7f3};
inline constexpr uint32_t kCase1139Stack[] = {0xbfc90fdb, 0xc1d87ed2, 0x00000000, 0x42056716, 0x421626a8, 0x00000000};
inline constexpr uint32_t kCase1139GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1140Words[] = {0x00000001, 0xc241e8c1, 0x00000001, 0x3fc00000, 0x0000001f, 0x0000000e, 0x00050023, 0x0000000c, 0x0000000c, 0x0000000a, 0x00000025, 0x00000003, 0x0000001a, 0x0000001e, 0x00000008, 0x00000001, 0xc17daf4e, 0x00000013, 0x00000001, 0x00000000, 0x00000001, 0xc1922399, 0x00000019, 0x00000008, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase1140Globals[] = {5, 0xc022d84e, 12, 0x41187150, 13, 0x3e2f5d12, 15, 0x40985a2c, 17, 0xc0d9b2cf, 21, 0x4090057d, 22, 0x40c9f6ef, 29, 0xbf2bd05d, 33, 0x40567d68, 38, 0x41198fe9, 44, 0x40aec077, 49, 0xc0abc127, 53, 0x40725e8d, 57, 0xc0bb839b, 59, 0xbfa28bda, 60, 0xc0d0cb08, 61, 0xbfedf6d9, 68, 0x40fd4fdc, 76, 0xc10fc16c};
inline constexpr uint32_t kCase1140Stack[] = {0xbf490fdb, 0x7fc00000, 0x7fc00000};
inline constexpr uint32_t kCase1140GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1141Words[] = {0x00000025, 0x00000001, 0xbf2bde43, 0x002f0006, 0x00000025, 0x00000001, 0xc1db213d, 0x00190006, 0x0000000d, 0x0000001d, 0x00000018, 0x00000001, 0x420cd3ac, 0x001e0023, 0x00000024, 0x00000020, 0x0000000f, 0x003d0006, 0x0000000d, 0x00000015, 0x00140023, 0x0000001f, 0x0000000d, 0x00000001, 0x3e99999a, 0x0000001a, 0x0000000e, 0x00000001, 0x3fa074c8, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase1141Globals[] = {3, 0x40cfd52a, 4, 0xc0b1a456, 7, 0xc07bfbb2, 16, 0x40054de1, 23, 0x40b1a92c, 28, 0x40ccb75f, 31, 0xbecceffb, 36, 0xc09e9aba, 54, 0xc0bde3e6, 56, 0x3f9c5853, 57, 0x4107b6c1, 58, 0x4101de86, 61, 0x3f598ce9, 64, 0x409fb604, 65, 0xbe05bb45, 74, 0x406fd8af, 79, 0x403f6e53};
inline constexpr uint32_t kCase1141Stack[] = {0x3f800000, 0xbf2bde43, 0x3f68c7b7, 0x420cd3ac, 0x40103a64};
inline constexpr uint32_t kCase1141GlobalsAfter[] = {25, 0xc1db213d, 47, 0xbf2bde43, 61, 0x3f800000};
inline constexpr uint32_t kCase1142Words[] = {0x00000001, 0xc1f204d3, 0x00000001, 0xcb7fffff, 0x0000001d, 0x0000001a, 0x00000013, 0x00000017, 0x004a0005, 0x00050005, 0x00280006, 0x00000001, 0xc1f32245, 0x00000018, 0x00000022, 0x0000000f, 0x00240006, 0x00000019, 0x00250006, 0x00000003, 0x00000019, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase1142Globals[] = {11, 0x410a9468, 14, 0x3f6e5035, 21, 0xc0a176e0, 22, 0xbe2ffc20, 24, 0xc112a499, 32, 0xc026fca2, 37, 0xc10ddce6, 38, 0x3fccef7a, 46, 0xc03498d7, 48, 0xc0da63d5, 58, 0x410570d4, 66, 0x41118f84, 67, 0xc091ecb1, 72, 0xc1159100, 77, 0xc11906b8, 78, 0x3f9002bf, 79, 0x40c190b2};
inline constexpr uint32_t kCase1142Stack[] = {0xc1f204d3, 0x7fc00000, 0x00000000, 0x3f800000, 0x40000000};
inline constexpr uint32_t kCase1142GlobalsAfter[] = {36, 0x3f800000, 37, 0x3f800000};
inline constexpr uint32_t kCase1143Words[] = {0x00000024, 0x00000024, 0x00000001, 0x4115eef4, 0x00000001, 0xc0c4e243, 0x00000001, 0x4123a53d, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase1143Globals[] = {2, 0x40f175da, 3, 0x40e14815, 7, 0x405d6c23, 11, 0xc0eb72ad, 12, 0x3eeb1830, 24, 0x40b04fdb, 27, 0x3ff14631, 29, 0xc0a062cb, 30, 0x3fc8cc02, 32, 0xbffda4e6, 33, 0x406fe995, 35, 0xc00066f4, 42, 0x4068b15a, 46, 0xc1020119, 47, 0x4066a151, 50, 0x3f4c6a45, 62, 0x4119950b, 64, 0x4012e583, 68, 0x3ebbeac5, 71, 0xc032cdb2, 72, 0x40b33010, 77, 0xc072daf2};
inline constexpr uint32_t kCase1143Stack[] = {0x00000000, 0x00000000, 0x4115eef4, 0xc1830b2f};
inline constexpr uint32_t kCase1143GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1144Words[] = {0x00290005, 0x00000001, 0x41abc55e, 0x003c0005, 0x0000000c, 0x0000000d, 0x00000008, 0x00000024, 0x0000001d, 0x00000009, 0x00070005, 0x0000000b, 0x00000022, 0x00480005, 0x0000000e, 0x00000001, 0x00000001, 0x00000007, 0x00000001, 0xc23fb906, 0x00000015, 0x0000001e, 0x003f0005, 0x0000001d, 0x001b0023, 0x00000000};
inline constexpr uint32_t kCase1144Globals[] = {1, 0x3ee2b9d2, 3, 0x4093487f, 7, 0x4025578a, 10, 0xc04396f9, 18, 0xc0cdffb9, 33, 0xc10d1d34, 36, 0xbdf13944, 42, 0xbfca93f6, 43, 0x4082c7d5, 44, 0x40e80921, 53, 0x411603a9, 56, 0xc10cfe2d, 60, 0xc0e11135, 64, 0x40f1e464, 71, 0xc109a3f6, 75, 0x40cdce47};
inline constexpr uint32_t kCase1144Stack[] = {0xbfc66549, 0x3f800000, 0x00000000};
inline constexpr uint32_t kCase1144GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1145Words[] = {0x00000001, 0xc1269650, 0x00370005, 0x00000008, 0x00000001, 0x4093e71e, 0x00000017, 0x00000001, 0x41e05c01, 0x0000001c, 0x00000018, 0x0000000d, 0x0000001d, 0x00260006, 0x00000025, 0x00000024, 0x0000000e, 0x0000001f, 0x00000025, 0x00000001, 0xc17fea2c, 0x00000024, 0x00000024, 0x00000000};
inline constexpr uint32_t kCase1145Globals[] = {6, 0xbed823e6, 7, 0xc063f06d, 18, 0x3fd629a5, 31, 0x4115528d, 42, 0x3f88a508, 47, 0xc103fdee, 51, 0x40a73bab, 53, 0x41001b44, 54, 0x41132b59, 55, 0xc09c10e4, 60, 0x40a73c7e, 61, 0x3f4ca3db, 66, 0x3f576610, 69, 0x400d709b, 71, 0x40eb696c, 76, 0xbfdb0e89};
inline constexpr uint32_t kCase1145Stack[] = {0xc0b11bbc, 0x3f8a5141, 0x3fd76a77, 0x3f800000, 0xc17fea2c, 0x00000000, 0x00000000};
inline constexpr uint32_t kCase1145GlobalsAfter[] = {38, 0x40000000};
inline constexpr uint32_t kCase1146Words[] = {0x00000001, 0xc0b16950, 0x00000001, 0xc1716b4d, 0x0000001c, 0x0000001b, 0x0000000a, 0x003d0023, 0x00000001, 0x3f800000, 0x00000009, 0x0000001c, 0x00000015, 0x00000001, 0x421e3583, 0x00000000};
inline constexpr uint32_t kCase1146Globals[] = {1, 0x41054581, 3, 0xbf87ec1d, 5, 0xc1126389, 7, 0x4083817d, 8, 0xbff23ed5, 9, 0x3f3be152, 12, 0xbfc85eab, 15, 0xc0358669, 21, 0x40c1c342, 28, 0x40cf28ba, 34, 0x4082a77a, 35, 0x3da7cac8, 41, 0xbf288979, 42, 0x40b8015b, 44, 0xbdeda129, 47, 0xc02fdcd1, 48, 0x410fd16b, 50, 0x408eb5da, 52, 0xc11fe22a, 58, 0xc11240b0, 60, 0x4118b583, 61, 0x4070c33b};
inline constexpr uint32_t kCase1146Stack[] = {0x3ebc205b, 0x7f800000, 0x421e3583};
inline constexpr uint32_t kCase1146GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1147Words[] = {0x00000001, 0xc1efe94a, 0x00000001, 0x41da9193, 0x00000007, 0x00000001, 0x41826166, 0x0000001d, 0x0000000b, 0x00000018, 0x0000001e, 0x00000001, 0x4189c69e, 0x0000001f, 0x00000022, 0x001d0005, 0x00000014, 0x0000001f, 0x00000001, 0xc2c80000, 0x0000000c, 0x00000003, 0x0000001e, 0x00000001, 0xcb7fffff, 0x00000017, 0x00000001, 0x420b785e, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase1147Globals[] = {2, 0xc0ed674d, 3, 0x3cdb8a17, 17, 0xc10dbc60, 19, 0xc107f35d, 24, 0x40b11648, 31, 0x40f980c2, 34, 0x40421f16, 40, 0x407a50b0, 41, 0xbfe66829, 45, 0x41131cc7, 46, 0x410ffa70, 57, 0xbfcc287b, 58, 0xc00e6a23, 62, 0x4040e2e7, 65, 0x411d1d98, 66, 0x408c09d5, 69, 0x3f97f86d, 71, 0xbf305431};
inline constexpr uint32_t kCase1147Stack[] = {0xbe2c265b, 0x00000000, 0xc016cbe4, 0x3fca3a4d};
inline constexpr uint32_t kCase1147GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1148Words[] = {0x00000024, 0x00000025, 0x003b0006, 0x00000009, 0x00000024, 0x00000001, 0x412fc8d7, 0x00000020, 0x0000000e, 0x00000001, 0x421a62ef, 0x00000020, 0x0000001f, 0x0000000b, 0x0000000e, 0x0000001f, 0x00000008, 0x00000001, 0xc1d8e561, 0x00000001, 0xc0854e0e, 0x00000019, 0x0000001e, 0x0000001c, 0x0000001f, 0x0000001e, 0x00170023, 0x00000010, 0x0000000e, 0x00000001, 0x7fc00000, 0x004f0023, 0x00110005, 0x0000001f, 0x00040005, 0x00000001, 0xbf800000, 0x0000001e, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase1148Globals[] = {5, 0x40a9b09e, 8, 0xc0548983, 12, 0x40caa111, 16, 0x40bc96f9, 19, 0xc109d25a, 30, 0x411382cc, 31, 0x4043633e, 42, 0xbe8b7f4b, 47, 0x401dbf35, 51, 0x40290812, 54, 0xbf81fff5, 55, 0x4087b7a1, 58, 0xc0c23a10, 60, 0xbe3f5e19, 61, 0xc11c1863, 69, 0x3eb182a0, 70, 0xbf089919};
inline constexpr uint32_t kCase1148Stack[] = {0x3f800000, 0x7fc00000, 0x00000000, 0xbfc90fdb};
inline constexpr uint32_t kCase1148GlobalsAfter[] = {59, 0x3f800000};
inline constexpr uint32_t kCase1149Words[] = {0x00000001, 0xc120b53a, 0x00000001, 0xc1a9a3d7, 0x000b0005, 0x0000001f, 0x0000001e, 0x00000010, 0x00000001, 0xc1ea739f, 0x00000001, 0x00000000, 0x0000000e, 0x0000000a, 0x00000001, 0x422625cd, 0x0000000a, 0x00000014, 0x0000001b, 0x00000001, 0x42307d58, 0x00000014, 0x00000001, 0xc1cb858e, 0x00000001, 0xc1b2ddb3, 0x0000001f, 0x0000000d, 0x0000000d, 0x00000009, 0x0000000a, 0x00000001, 0x41a36e3d, 0x0000000d, 0x00000001, 0x7f7fffff, 0x00000001, 0x413dbf18, 0x00000008, 0x00390006, 0x00120006, 0x00000009, 0x00120005, 0x00280006, 0x0000000b, 0x0000000d, 0x00000001, 0x41654811, 0x00000001, 0x40cf34ca, 0x00000000};
inline constexpr uint32_t kCase1149Globals[] = {3, 0x40b44262, 6, 0x3f2f63bb, 12, 0xc0d85ac6, 22, 0xc0519e93, 24, 0x40e2eb11, 25, 0xc09aabb3, 29, 0x4076883a, 35, 0xc0a0a9c6, 38, 0x41124d43, 47, 0xc1096276, 55, 0x410c07e4, 57, 0xc0ee2ddb, 59, 0x40ef6cf0, 69, 0x40a493e8, 71, 0xbf979586, 73, 0xc085abd3};
inline constexpr uint32_t kCase1149Stack[] = {0x3f800000, 0x41654811, 0x40cf34ca};
inline constexpr uint32_t kCase1149GlobalsAfter[] = {18, 0x7f7fffff, 40, 0x7f7fffff, 57, 0x7f7fffff};
inline constexpr uint32_t kCase1150Words[] = {0x00480005, 0x00000024, 0x0000000e, 0x00000001, 0x4228ee5f, 0x00000022, 0x00000001, 0xc134d5b3, 0x0000001c, 0x0000001e, 0x00000025, 0x0000001f, 0x00000001, 0x4203eb60, 0x00440023, 0x00000001, 0x412ed773, 0x0000001c, 0x002c0006, 0x00000008, 0x00000001, 0xc20e2754, 0x0000000d, 0x00000024, 0x00000000};
inline constexpr uint32_t kCase1150Globals[] = {6, 0xc0c15e1a, 9, 0x4031a8b6, 13, 0xc0dfa9cd, 15, 0xc0921d81, 16, 0xc0a72297, 20, 0xc00530de, 33, 0xc11d4777, 34, 0xbf9e65a2, 35, 0x40d6e9ae, 36, 0xc1017cd2, 44, 0x4102dbba, 49, 0xc1152e4d, 52, 0x411d1deb, 58, 0xc0128c39, 62, 0x411025f3, 64, 0xc1170f50, 67, 0x410c958a, 73, 0x40f1115c, 74, 0x40681394};
inline constexpr uint32_t kCase1150Stack[] = {0x3f5944ba, 0x3fa92fef, 0x4203eb60, 0x3f800000, 0x00000000};
inline constexpr uint32_t kCase1150GlobalsAfter[] = {44, 0x47598c74};
inline constexpr uint32_t kCase1151Words[] = {0x00000001, 0x422a6fe4, 0x00000025, 0x00000001, 0x41c79013, 0x0000001c, 0x00000022, 0x00000024, 0x00000020, 0x0000001f, 0x0000000d, 0x00000025, 0x0000001b, 0x00000015, 0x0000000d, 0x00000001, 0x40b069a2, 0x00000015, 0x00000001, 0x00000000, 0x00000001, 0x423d3b0a, 0x00000001, 0xc0e30193, 0x00000007, 0x00000003, 0x0000000d, 0x0000000e, 0x00000001, 0x41928f10, 0x00000001, 0x41846b68, 0x0000000d, 0x00000020, 0x00360023, 0x0000000d, 0x00000025, 0x0000000f, 0x00000000};
inline constexpr uint32_t kCase1151Globals[] = {3, 0x40a3f4a5, 8, 0x40844ebc, 13, 0x410822e3, 20, 0x40e568db, 22, 0x3ffd4af1, 25, 0xc1089640, 29, 0x408a1a82, 31, 0x40d27462, 32, 0xc064eb4e, 38, 0xc0eb5c33, 51, 0xc04817ba, 63, 0x40078a3a, 70, 0xc0641108, 73, 0x40db8ffa, 74, 0xc11f0c79};
inline constexpr uint32_t kCase1151Stack[] = {0x422a6fe4, 0x00000000, 0x40a00000, 0x3f800000, 0x00000000, 0x00000000};
inline constexpr uint32_t kCase1151GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1152Words[] = {0x00000001, 0x4236befe, 0x00000001, 0xc1f3b66d, 0x0000000e, 0x00000001, 0xc1306034, 0x00000025, 0x00000007, 0x00000001, 0xc15347c4, 0x0000000c, 0x00000008, 0x0000000f, 0x00000003, 0x00000001, 0x41e57c80, 0x00000001, 0x41e3ceba, 0x00000009, 0x00000007, 0x00000008, 0x0000001f, 0x0000001d, 0x00000017, 0x00000001, 0x4221b111, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase1152Globals[] = {5, 0x40a96141, 11, 0xc0dfb4b6, 12, 0xc06ec56a, 16, 0xc0e636de, 26, 0x4041d91d, 53, 0x405a4183, 57, 0x40a9c197, 64, 0xc0d939fa, 70, 0xbff37ffa, 71, 0x40558f66, 73, 0xc0bdfce1, 78, 0x3f0934e3, 79, 0x403e869c};
inline constexpr uint32_t kCase1152Stack[] = {0x3f7fc17c, 0xbf03d9c7, 0x3e6a2152};
inline constexpr uint32_t kCase1152GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1153Words[] = {0x00000001, 0x4089899b, 0x00000001, 0x419c666a, 0x00330006, 0x00000017, 0x0000000c, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase1153Globals[] = {0, 0xc0e99783, 2, 0x3fd0478c, 3, 0xc10be6fb, 4, 0x410af77a, 7, 0xc10c4081, 8, 0x410f766d, 10, 0x3ed8174f, 15, 0x40c3b6d6, 34, 0xc0da8b15, 47, 0xc038bece, 55, 0x4045adb8, 60, 0x3ece5930, 64, 0xc09035b4, 70, 0x3fa269ca, 71, 0x40518247, 74, 0x40148a66};
inline constexpr uint32_t kCase1153Stack[] = {0x4089899b, 0x3fa76b1c};
inline constexpr uint32_t kCase1153GlobalsAfter[] = {51, 0x419c666a};
inline constexpr uint32_t kCase1154Words[] = {0x00000001, 0x420d219e, 0x00000001, 0x4239580b, 0x00000001, 0xc1981080, 0x0000000a, 0x00000017, 0x0000001c, 0x00410005, 0x00000001, 0xc1f479a2, 0x0000001a, 0x00000001, 0xc2460de7, 0x00000001, 0xc220b836, 0x000a0005, 0x00000001, 0x420f744d, 0x00000000};
inline constexpr uint32_t kCase1154Globals[] = {3, 0x40ae7c90, 13, 0xc0f3e4a9, 14, 0x3fc9bee4, 23, 0x4116f370, 26, 0x3f8978be, 27, 0x40bddf0a, 38, 0xc0973c8d, 48, 0x3e8c9abf, 51, 0xbfd07a2a, 65, 0x40734c9d, 68, 0x40f98ad4, 74, 0x40601b5b};
inline constexpr uint32_t kCase1154Stack[] = {0x420d219e, 0x3eeee34f, 0x40734c9d, 0x7fc00000, 0xc2460de7, 0xc220b836, 0x00000000, 0x420f744d};
inline constexpr uint32_t kCase1154GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1155Words[] = {0x00000001, 0x42132cbb, 0x00000025, 0x00000013, 0x0000001f, 0x00000024, 0x00000001, 0xc21f8312, 0x00000007, 0x000a0023, 0x0000000f, 0x0000001f, 0x0000001b, 0x0000001f, 0x00000022, 0x001f0006, 0x00080005, 0x00000009, 0x0000001f, 0x00000001, 0x41514e89, 0x0000000e, 0x00000014, 0x00000001, 0x413564d9, 0x0000000c, 0x00000001, 0x00000001, 0x0000000f, 0x0000001f, 0x000f0023, 0x00000025, 0x0000000e, 0x0000001e, 0x004d0005, 0x00000019, 0x0000000d, 0x00000014, 0x0000001e, 0x00000017, 0x00000025, 0x00000017, 0x00000025, 0x00000009, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase1155Globals[] = {3, 0x3e959b8d, 8, 0xc1092690, 10, 0xbf39af3f, 16, 0xbd603d74, 20, 0x4098ecb3, 24, 0xc0a3a3ca, 25, 0xbf64b1a8, 27, 0x411aac80, 46, 0x3f3497db, 51, 0xbfc7c477, 61, 0x40d60e19, 64, 0x4088e477, 73, 0x40597b3b, 74, 0xbf7e1427};
inline constexpr uint32_t kCase1155Stack[] = {0x420590ea, 0x7fc00000, 0x3f800000, 0x3f800000, 0x3f0a5140};
inline constexpr uint32_t kCase1155GlobalsAfter[] = {31, 0x7fc00000};
inline constexpr uint32_t kCase1156Words[] = {0x00000001, 0x42f6e979, 0x00130023, 0x00000001, 0x4225f4fe, 0x00000024, 0x0000001c, 0x00000001, 0x7f7fffff, 0x00000001, 0xc16fcb07, 0x00000006, 0x00000010, 0x00000001, 0x42183ba4, 0x0000000e, 0x0000000d, 0x00000024, 0x00000001, 0x7f800000, 0x00000018, 0x00000014, 0x0000000e, 0x0000001b, 0x00000001, 0x420d5dca, 0x00000024, 0x0000001f, 0x00000024, 0x0000001a, 0x00000017, 0x0000000e, 0x00000015, 0x0000001f, 0x00000001, 0xc18e44ee, 0x00000001, 0x3f800000, 0x0000001c, 0x0000001d, 0x00000007, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase1156Globals[] = {1, 0x4119a78e, 3, 0x40ce9d54, 5, 0xc0b955d7, 7, 0x40e6ca2f, 11, 0xc11b7786, 31, 0x40d5dbcf, 36, 0x40b4aacc, 43, 0xc104b6b6, 51, 0xc045565b, 53, 0x403d620b, 54, 0xc11c84b4, 67, 0x3f79f9b3, 71, 0xc0ec3e10};
inline constexpr uint32_t kCase1156Stack[] = {0x42f6e979, 0x00000000, 0x4225f4fe, 0x3f800000, 0x3f800000, 0x00000000, 0x4198bcb9, 0x41eddf91, 0x3e52a7a0};
inline constexpr uint32_t kCase1156GlobalsAfter[] = {0, 0xc16fcb07};
inline constexpr uint32_t kCase1157Words[] = {0x00000001, 0x422ec291, 0x00000024, 0x00000014, 0x00000007, 0x00000001, 0x40275518, 0x0000000d, 0x00000001, 0x4224e5c8, 0x00000009, 0x00000001, 0xc1a6f0ec, 0x00000016, 0x00000009, 0x00000001, 0xc103a053, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase1157Globals[] = {5, 0xc11bbf09, 7, 0xc0658e8a, 22, 0xc0251c4a, 24, 0x411189d9, 25, 0xbfcedd53, 26, 0x3f8d8235, 27, 0x4077efcd, 33, 0x3f8c87a9, 37, 0x4095f3cd, 48, 0x3ec242f0, 55, 0x40da5ecd, 64, 0xc0c3c780};
inline constexpr uint32_t kCase1157Stack[] = {0xc44e1f3a, 0xc103a053, 0x3f800000};
inline constexpr uint32_t kCase1157GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1158Words[] = {0x001b0005, 0x00000001, 0xc06a3633, 0x0000000b, 0x00000008, 0x003f0005, 0x00000024, 0x00000001, 0x421185d8, 0x00000008, 0x002e0023, 0x00000001, 0xc21f67db, 0x00000001, 0xc1efe838, 0x0000000a, 0x0000001f, 0x0000000d, 0x0000000d, 0x00000022, 0x0000000b, 0x00000001, 0xc216eee1, 0x003e0005, 0x00000001, 0xc07a19a4, 0x0000001f, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase1158Globals[] = {2, 0x411d5588, 3, 0x3ecb35e9, 5, 0xc1034fd1, 8, 0xc1003b1a, 19, 0xc0abdf35, 20, 0x40c5cf72, 22, 0x411d3a41, 26, 0xc062dd07, 27, 0xc0814915, 33, 0x3d636325, 38, 0xbd7cf722, 40, 0x40a3f9c2, 49, 0x40254868, 56, 0x40adce34, 78, 0xc0e5325f};
inline constexpr uint32_t kCase1158Stack[] = {0xc0f6642e, 0x00000000, 0xc216eee1, 0x3f800000};
inline constexpr uint32_t kCase1158GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1159Words[] = {0x00000001, 0x41840ac1, 0x00000025, 0x00000001, 0x40f766b4, 0x00000010, 0x001b0005, 0x00000014, 0x00000007, 0x00000010, 0x00000014, 0x0000001a, 0x00000001, 0xc075dfb9, 0x00000010, 0x0000001d, 0x0000000e, 0x00000001, 0xc22838a2, 0x00370006, 0x00000017, 0x00000007, 0x00000001, 0xc1883963, 0x00000007, 0x00000001, 0x41b5f2bd, 0x000a0006, 0x00000007, 0x00000001, 0x40eebc4e, 0x00000007, 0x0000000d, 0x00000001, 0xc2005eca, 0x00000017, 0x0000000c, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase1159Globals[] = {18, 0xbff2e4f2, 21, 0xc11c6374, 30, 0x409820d3, 31, 0xc058ad06, 33, 0x3e908739, 36, 0x40ead50d, 39, 0x4116cca9, 41, 0xc1131924, 42, 0x40fd0ace, 46, 0x406bd01f, 63, 0x40807cb6, 64, 0xbf80e2f3, 65, 0xc0e54f0b, 66, 0x4106552f, 73, 0x40f38446, 76, 0x40b8292a};
inline constexpr uint32_t kCase1159Stack[] = {0x41840ac1, 0x3f800000, 0x3e9188a9};
inline constexpr uint32_t kCase1159GlobalsAfter[] = {10, 0x41b5f2bd, 55, 0xc22838a2};
inline constexpr uint32_t kCase1160Words[] = {0x00000025, 0x00000001, 0xc2c80000, 0x00000009, 0x00000001, 0x400f303e, 0x0000001b, 0x00000001, 0xc2279a55, 0x00000003, 0x00000001, 0xc149eb9a, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase1160Globals[] = {5, 0xc045505a, 14, 0x3e99f89d, 15, 0x3e90a6a1, 19, 0xbf7c8e36, 39, 0x411d5e45, 40, 0x4006a775, 44, 0xc10be363, 55, 0x40c57696, 59, 0x40a768f6, 71, 0x40836121, 73, 0x40e5b317};
inline constexpr uint32_t kCase1160Stack[] = {0xc2c80000, 0x3f4e26bb, 0xc2279a55, 0xc2279a55, 0xc149eb9a, 0x3f800000};
inline constexpr uint32_t kCase1160GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1161Words[] = {0x00000001, 0x422e2776, 0x00090023, 0x00000016, 0x00000001, 0x00000000, 0x00000025, 0x0000001d, 0x0000001c, 0x00000017, 0x00000015, 0x00000007, 0x00000001, 0xc204ae4e, 0x00000022, 0x00000009, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase1161Globals[] = {0, 0x4093bac6, 6, 0xbf58d71e, 11, 0x4114d02b, 12, 0x40d73a34, 13, 0x40ed509f, 21, 0x40282ba8, 27, 0x40be497f, 31, 0x3cb803be, 33, 0x409c2e46, 37, 0x40211e19, 39, 0xc06076e3, 45, 0xbfd97df1, 50, 0x3ebc3ec5, 58, 0xc00b85fc, 59, 0x41018e65, 72, 0xc1058e7d, 73, 0xbf892984, 76, 0x40b30311, 79, 0xc056a432};
inline constexpr uint32_t kCase1161Stack[] = {0x00000000};
inline constexpr uint32_t kCase1161GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1162Words[] = {0x00060005, 0x00000001, 0xc0973e67, 0x00000010, 0x00000001, 0x42136f13, 0x0000001f, 0x0000001e, 0x00000001, 0x4220c083, 0x00130006, 0x0000001f, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase1162Globals[] = {0, 0xc025ecce, 4, 0xc03d49de, 14, 0x40764c19, 17, 0xc119ee60, 20, 0xc0e46cc3, 24, 0xc02f2e99, 26, 0x40dca644, 30, 0x3f789ad2, 36, 0x410d9b61, 41, 0x41132190, 42, 0xbfc2e642, 47, 0x40a6069b, 50, 0xc100d383, 56, 0xc0edb0b8, 59, 0xc0802195, 73, 0xc0b83b5d};
inline constexpr uint32_t kCase1162Stack[] = {0x00000000, 0x00000000, 0x80000000};
inline constexpr uint32_t kCase1162GlobalsAfter[] = {19, 0x4220c083};
inline constexpr uint32_t kCase1163Words[] = {0x00000001, 0x40a66617, 0x003a0005, 0x0000000d, 0x00240023, 0x00000001, 0x41e876eb, 0x00000025, 0x00000024, 0x0000000d, 0x0000001f, 0x0000000a, 0x00000022, 0x00000001, 0x41cd7f01, 0x00000001, 0x41da2997, 0x00000001, 0xc0dd0a1c, 0x00460006, 0x00000014, 0x0000000d, 0x0000001f, 0x0000000b, 0x0000000a, 0x00000007, 0x00000008, 0x00310023, 0x0000001c, 0x00000008, 0x00000001, 0xc24302c5, 0x00450005, 0x0000000e, 0x00000001, 0xc1bfe28b, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase1163Globals[] = {2, 0xc1101d2c, 4, 0x411781b1, 8, 0xc0d0f099, 11, 0x3e6865b5, 16, 0xc0c4570e, 21, 0xc1146a49, 25, 0x40c7d8aa, 26, 0x40e7fcb8, 36, 0xc0b1585c, 40, 0xc0e28d92, 41, 0xc0951f41, 42, 0xc05dd6e0, 45, 0x405f9fc6, 52, 0xbfe96c41, 59, 0x405cb49b, 65, 0x3fa5073e, 66, 0xc100ee46, 67, 0xbfe8e8a5, 68, 0xbf32af76, 69, 0x3f07d2c9, 75, 0x41175215};
inline constexpr uint32_t kCase1163Stack[] = {0x4e7d3a9f, 0x3f800000, 0x33814852};
inline constexpr uint32_t kCase1163GlobalsAfter[] = {70, 0xc0dd0a1c};
inline constexpr uint32_t kCase1164Words[] = {0x00000001, 0x4b000001, 0x00000001, 0xc243f3bd, 0x00000025, 0x00000008, 0x00000001, 0x41a12520, 0x00280023, 0x00000001, 0xc21150c5, 0x00000015, 0x00430023, 0x00000001, 0x41972087, 0x001d0006, 0x00000019, 0x0000000e, 0x00290006, 0x0000000a, 0x0000000e, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase1164Globals[] = {0, 0x41088608, 1, 0xbf20f755, 2, 0x40c9d53e, 3, 0xc0b79a04, 21, 0x409243f6, 27, 0x3f72e36a, 28, 0xc0b42d85, 34, 0xc0a65505, 35, 0xc04658c0, 37, 0x411249a2, 40, 0xc11a7564, 43, 0x40e07697, 46, 0x3ff2af42, 59, 0xc093aa52, 60, 0x40ab1c68, 61, 0xc0dbd634, 70, 0x41164ede};
inline constexpr uint32_t kCase1164Stack[] = {0x4b000001, 0xc247f3bd, 0x41a12520, 0x3f800000};
inline constexpr uint32_t kCase1164GlobalsAfter[] = {29, 0x41972087, 41, 0x3f800000};
inline constexpr uint32_t kCase1165Words[] = {0x002a0005, 0x00000001, 0x4b000001, 0x0000001e, 0x00000024, 0x0000000b, 0x0000000a, 0x00000001, 0x41961c33, 0x00000020, 0x00000000};
inline constexpr uint32_t kCase1165Globals[] = {8, 0x4113f77f, 11, 0xc09ab627, 14, 0x4051b1e4, 26, 0xc1077146, 43, 0x41131434, 44, 0xc0d251ea, 59, 0x41105f1d, 65, 0x40a9f878, 70, 0xc0bd8982, 71, 0xc00ec0d3, 73, 0x41003f42, 77, 0xc0e1a75f};
inline constexpr uint32_t kCase1165Stack[] = {0x7f800000, 0x41961c33};
inline constexpr uint32_t kCase1165GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1166Words[] = {0x00000024, 0x00350023, 0x0000000a, 0x00000025, 0x00000008, 0x00000025, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase1166Globals[] = {1, 0x403911d9, 2, 0x3f3f21b5, 12, 0x3fc7bcdd, 24, 0x40ce358c, 25, 0xc06f20ff, 27, 0xc103e25c, 32, 0xc0d1e280, 34, 0x40cbc9bf, 41, 0x40d237e0, 44, 0xc0b4f7b5, 46, 0xc082928c, 47, 0xc0912605, 56, 0xc06eca2a, 58, 0xbdf1e11c, 59, 0x41110e91, 65, 0x40d1f82a, 78, 0x40d60745};
inline constexpr uint32_t kCase1166Stack[] = {0x7fc00000, 0x3f800000};
inline constexpr uint32_t kCase1166GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1167Words[] = {0x002e0023, 0x00000001, 0x4227035f, 0x00000014, 0x00170006, 0x002c0006, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase1167Globals[] = {3, 0x400c74d4, 10, 0x3fe9dafc, 13, 0xbffa776d, 14, 0x4048fa35, 18, 0x4119026c, 19, 0x403dcbca, 36, 0x40922509, 40, 0x40388792, 52, 0x4089900b, 56, 0xc0dcc4fe, 63, 0xbfd02119, 75, 0x40f5cac1, 77, 0x404bbf38, 78, 0xc0bed034};
inline constexpr uint32_t kCase1167Stack[] = {0x00000000, 0x5d96e18a};
inline constexpr uint32_t kCase1167GlobalsAfter[] = {23, 0x4227035f, 44, 0x4227035f};
inline constexpr uint32_t kCase1168Words[] = {0x00000001, 0x41ad9ee9, 0x00000001, 0x41b6e8a3, 0x00000009, 0x00310005, 0x0000001b, 0x0000000a, 0x00000001, 0xc18e1e2d, 0x00120005, 0x00000014, 0x0000000a, 0x00000019, 0x0000000a, 0x00140005, 0x00000007, 0x00000001, 0x41e1747a, 0x00000008, 0x00290005, 0x00000001, 0xc180620b, 0x00000016, 0x00260005, 0x00450006, 0x00000003, 0x0000000c, 0x0000000d, 0x0000001a, 0x00000019, 0x0000001f, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase1168Globals[] = {10, 0xc084420a, 13, 0x404a154e, 19, 0xc048f70b, 24, 0x4115f8d3, 27, 0x40065cdb, 33, 0x3e6d83d8, 35, 0x4116de8a, 43, 0x40d3b828, 46, 0x4064bd39, 50, 0xc11be89b, 54, 0x4102c71a, 56, 0xc0ef29a9, 59, 0x406c9b33, 60, 0xc045c469, 70, 0x40844fd3, 73, 0x40ffb01f, 76, 0xbfe3c93d};
inline constexpr uint32_t kCase1168Stack[] = {0x7fc00000, 0x00000000, 0x7fc00000};
inline constexpr uint32_t kCase1168GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1169Words[] = {0x00000024, 0x00000001, 0x423c9d1c, 0x0000001b, 0x0000001f, 0x00000019, 0x00000001, 0x42f6e979, 0x00130006, 0x0000001d, 0x00000022, 0x0000000e, 0x004b0005, 0x0000000c, 0x0000001b, 0x00000001, 0xc21bf14f, 0x00000013, 0x00000025, 0x00000008, 0x0000000e, 0x00000024, 0x00000024, 0x00000000};
inline constexpr uint32_t kCase1169Globals[] = {1, 0xc0c6d274, 7, 0x40f52e31, 14, 0xbe975d82, 20, 0x3fa39c0f, 28, 0x3fed7fdb, 30, 0xc10958e6, 32, 0xc02b5d12, 33, 0x40db642c, 40, 0xbfbc0fb3, 48, 0xc11d1be4, 49, 0x40f26be3, 59, 0x40e88c6f, 61, 0x40dc3d6f, 63, 0xbf92ee01, 65, 0x3f945a19, 68, 0x40393dad, 71, 0xc0f97321, 73, 0x41001431};
inline constexpr uint32_t kCase1169Stack[] = {0x3f800000, 0x3f800000, 0x00000000, 0x00000000};
inline constexpr uint32_t kCase1169GlobalsAfter[] = {19, 0x42f6e979};
inline constexpr uint32_t kCase1170Words[] = {0x00000001, 0xc1da6762, 0x00000005, 0x00000018, 0x0000001c, 0x00000001, 0xc202d68d, 0x00000009, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase1170Globals[] = {3, 0x411f55e2, 16, 0xc1110ea4, 17, 0x3ffd317d, 20, 0xc1088003, 21, 0x405b4b32, 39, 0x4105c4c3, 47, 0xbdd26f09, 62, 0x411a61bd, 70, 0xbed60d6a, 74, 0xbe0e39fb, 77, 0xbdae8820, 78, 0x403a1e72};
inline constexpr uint32_t kCase1170Stack[] = {0xc1da6762, 0x00000000};
inline constexpr uint32_t kCase1170GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1171Words[] = {0x00130023, 0x00000001, 0xc1f83622, 0x0000000e, 0x00000001, 0x4241ae4f, 0x00000024, 0x00000014, 0x0000001a, 0x0000001e, 0x0000000d, 0x00000001, 0xc1dd51ea, 0x00000019, 0x00000007, 0x00000001, 0x41d160f7, 0x0000001e, 0x00000001, 0xc221f836, 0x0000000e, 0x003c0005, 0x0000000f, 0x00000007, 0x00000001, 0xc1ec272f, 0x00000000};
inline constexpr uint32_t kCase1171Globals[] = {2, 0xbfecd6f9, 3, 0xc11d1ebb, 9, 0x4004690e, 18, 0xc0d3fac8, 30, 0xc0a86f05, 34, 0xbfed406e, 35, 0x40e58ef5, 38, 0x40b16449, 39, 0x409fe203, 43, 0x407b25e7, 49, 0x4119d0e7, 54, 0xc07aee78, 58, 0x40cf45d6, 59, 0xbc9507cb, 61, 0x3fb0a40a, 63, 0xbfd614d5, 69, 0xc03aaa5c, 73, 0xc060dbcc, 79, 0xc05f4e7f};
inline constexpr uint32_t kCase1171Stack[] = {0x40000000, 0xc1ec272f};
inline constexpr uint32_t kCase1171GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1172Words[] = {0x00000001, 0xc2c80000, 0x002e0005, 0x00000022, 0x00000001, 0xc2046d47, 0x00190005, 0x00190006, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase1172Globals[] = {2, 0x40ef9762, 5, 0xc1053eb5, 8, 0xbfb877b9, 14, 0xc028ee61, 15, 0x408397b3, 28, 0xc0a57a1b, 29, 0xc0ebd952, 34, 0x40d6dfad, 35, 0xc0185a62, 38, 0xbfdc5f7f, 48, 0xc115dd12, 55, 0x40efb9fa, 63, 0x3dc8cc66, 69, 0xc0e81ff0, 70, 0xc0e1d2f9};
inline constexpr uint32_t kCase1172Stack[] = {0xc2c80000, 0xc2046d47, 0x00000000};
inline constexpr uint32_t kCase1172GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1173Words[] = {0x00000001, 0xc1ebe831, 0x00140023, 0x00000007, 0x00000001, 0x4199a030, 0x00000001, 0xbf607e23, 0x00000003, 0x0000001d, 0x00000009, 0x00000001, 0xc163479e, 0x0000001e, 0x004a0006, 0x00000008, 0x0000000a, 0x00000025, 0x0000001d, 0x0000000a, 0x00000024, 0x00000020, 0x00000009, 0x00000025, 0x00000020, 0x00000001, 0x42464510, 0x0000001e, 0x0000001a, 0x0000001f, 0x0000000b, 0x00000007, 0x00000025, 0x0000000e, 0x00000001, 0xff800000, 0x00000019, 0x0000000a, 0x00000024, 0x0000000a, 0x00000001, 0xc205fc98, 0x00000025, 0x00000001, 0xc207d7d6, 0x00000018, 0x0000001e, 0x001f0023, 0x00000000};
inline constexpr uint32_t kCase1173Globals[] = {1, 0x3f4e072d, 4, 0x410d4791, 6, 0x40a7ede1, 13, 0x410735bc, 14, 0x40e1b5c1, 17, 0x4072bd3c, 19, 0xc10f1c1b, 22, 0x40938547, 26, 0xbf61e813, 28, 0x409a4af1, 30, 0x4025e26c, 45, 0x40cc4884, 52, 0xc0b70010, 53, 0x40403e1d, 57, 0xc0e5921b, 58, 0xbf5744ab, 73, 0xbce7c78f};
inline constexpr uint32_t kCase1173Stack[] = {0x7fc00000, 0xc205fc98, 0xbf031097, 0x00000000};
inline constexpr uint32_t kCase1173GlobalsAfter[] = {74, 0xbfcd5cf5};
inline constexpr uint32_t kCase1174Words[] = {0x00000001, 0x4132c21a, 0x00000024, 0x00000001, 0x41b58fa0, 0x0000001b, 0x00320005, 0x00000016, 0x00000020, 0x00480023, 0x0000000d, 0x00000014, 0x0000000d, 0x00000001, 0xc209fbf7, 0x0000000a, 0x00420023, 0x0000001d, 0x00000015, 0x0000000a, 0x00000024, 0x00110006, 0x00000001, 0x42087a76, 0x00000025, 0x0000001c, 0x0000001c, 0x00350023, 0x00000020, 0x00000001, 0x00000001, 0x0000001c, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase1174Globals[] = {1, 0x411707a4, 7, 0x3ff36167, 13, 0x410d2153, 16, 0xc0ac8410, 21, 0x3f979130, 23, 0xc0d79791, 24, 0xc050e567, 27, 0x407b66c6, 29, 0x4118bf5c, 33, 0x3f2a2698, 34, 0x404955da, 44, 0x41157671, 48, 0xbfde2d73, 53, 0xc05aa163, 54, 0x403f42b0, 57, 0x3eba2e8d, 58, 0xbf06bb7e, 65, 0xc10f907c, 74, 0xc0dced41, 79, 0x3f953978};
inline constexpr uint32_t kCase1174Stack[] = {0x4132c21a, 0x00000000, 0x80000000, 0x00000000, 0x42087a76, 0x417277da, 0xce7e957a, 0x3f800000};
inline constexpr uint32_t kCase1174GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1175Words[] = {0x00000001, 0x418dfb31, 0x00000024, 0x00000010, 0x00000001, 0xff800000, 0x00000001, 0x41b3c629, 0x00000022, 0x00000001, 0x3f188702, 0x00000022, 0x00000001, 0x41bda68f, 0x00000001, 0xc11fefa4, 0x00000001, 0x7fc00000, 0x00000014, 0x0000001b, 0x00170006, 0x0000000a, 0x00000001, 0x41ce155d, 0x00000024, 0x00000001, 0x40a3f077, 0x00000001, 0xc1e2d662, 0x0000001e, 0x00000019, 0x0000000e, 0x0000001e, 0x00000001, 0xc11e5679, 0x0000000d, 0x0000001b, 0x00000010, 0x00000009, 0x0000000c, 0x00000016, 0x00000007, 0x0000000c, 0x00000017, 0x00000001, 0x41e05165, 0x0000001c, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase1175Globals[] = {3, 0xbe544711, 6, 0xc11a1547, 8, 0x40af3ff5, 10, 0x40b0d109, 12, 0x40a24522, 14, 0xbf6cf041, 16, 0xc0a76bc8, 17, 0xc0edb481, 20, 0xbfb205c4, 23, 0xc112841b, 29, 0x3ffe0377, 32, 0xc1025ba5, 36, 0xc02e0892, 56, 0x40ff9753, 57, 0x40cb7a89, 59, 0xc08baf98, 62, 0xc06e4411, 73, 0xbec2278a};
inline constexpr uint32_t kCase1175Stack[] = {0x418dfb31, 0x3f800000, 0xff800000, 0x7fc00000, 0x41e05165};
inline constexpr uint32_t kCase1175GlobalsAfter[] = {23, 0x7fc00000};
inline constexpr uint32_t kCase1176Words[] = {0x00000001, 0x40e2ab73, 0x00000001, 0xc240cc76, 0x0000000d, 0x00000025, 0x00000001, 0x42f6e979, 0x00000018, 0x00190023, 0x0000000e, 0x0000001b, 0x00000009, 0x00000007, 0x00000001, 0xc0ddcdee, 0x00000001, 0xc1faf524, 0x00000010, 0x00000001, 0x40c9712b, 0x00330006, 0x0000000c, 0x00000014, 0x0000001f, 0x00170006, 0x0000001b, 0x00000001, 0x41b66059, 0x00000016, 0x0000000d, 0x00000000};
inline constexpr uint32_t kCase1176Globals[] = {5, 0xc0c898a3, 16, 0x40f7c4cf, 28, 0x402099fb, 33, 0xc02c31dc, 37, 0xc04565c9, 38, 0xc0a2a4a1, 40, 0xc0164cbc, 58, 0x40d8d280, 61, 0xc0d02cd3, 64, 0x3f50d972, 66, 0x40889752, 68, 0x40555338, 76, 0x408133f4, 77, 0x4058a096};
inline constexpr uint32_t kCase1176Stack[] = {0x3f800000, 0xc0ddcdee, 0x00000000, 0x3f800000};
inline constexpr uint32_t kCase1176GlobalsAfter[] = {51, 0x40c9712b};
inline constexpr uint32_t kCase1177Words[] = {0x00000001, 0x420f8936, 0x00000001, 0x423bdc0c, 0x00000003, 0x00000008, 0x004b0006, 0x00000000};
inline constexpr uint32_t kCase1177Globals[] = {0, 0x40ad0b01, 7, 0xc0368446, 13, 0x40ebe4a8, 14, 0xc089b13d, 31, 0xc0de8072, 32, 0x3ec54530, 41, 0x3f3b314f, 61, 0xc0ef43e1, 67, 0x4052fd52, 77, 0xc1032ac9};
inline constexpr uint32_t kCase1177Stack[] = {0x420f8936, 0x00000000};
inline constexpr uint32_t kCase1177GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1178Words[] = {0x00000025, 0x00040023, 0x00000013, 0x0000001f, 0x00000020, 0x00000025, 0x00000001, 0x417e8df7, 0x0000000a, 0x0000001f, 0x004e0005, 0x0000001c, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase1178Globals[] = {1, 0x40f9123c, 5, 0x3fe49d7a, 8, 0x40ea9a18, 9, 0x3f8d631a, 11, 0x40bfc7e9, 22, 0xbf87e020, 27, 0xc10c84de, 29, 0x3f9189bf, 32, 0xc04618c9, 42, 0xc0c0a284, 59, 0x40fd38d3, 64, 0x4071b295, 75, 0x3fb164b2};
inline constexpr uint32_t kCase1178Stack[] = {0x3f7ff5b9, 0x80000000, 0x80000000, 0x3f800000};
inline constexpr uint32_t kCase1178GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1179Words[] = {0x00000024, 0x00000024, 0x0000001e, 0x00000001, 0xc1afd6fb, 0x00000007, 0x00000024, 0x00000010, 0x0000000d, 0x00000024, 0x00000001, 0xc1e93feb, 0x00000017, 0x00000007, 0x0000001c, 0x00000001, 0xc20e28a4, 0x00000001, 0x41aeefb2, 0x00000018, 0x0000001f, 0x00000001, 0x4206b168, 0x0000000e, 0x00000001, 0xc1f3a763, 0x0000001d, 0x00360006, 0x003f0006, 0x0000000f, 0x00000025, 0x00000001, 0xc129ba2e, 0x0000000e, 0x00000001, 0x42036f0d, 0x0000001f, 0x00000001, 0xc18d957b, 0x00000001, 0x4b000001, 0x00000001, 0xff800000, 0x00000001, 0x420a0f3f, 0x00000001, 0xc24055ed, 0x00000000};
inline constexpr uint32_t kCase1179Globals[] = {9, 0x40f8618c, 11, 0xc0877c4e, 12, 0x3f6415aa, 16, 0xc0f116f0, 18, 0x41032223, 31, 0xc114afd1, 33, 0x40844ffb, 34, 0x4105f952, 42, 0xbfaa46b3, 48, 0x40d79ad8, 55, 0x3fcb2f72, 58, 0x40a8e9d9, 71, 0xc000a312, 74, 0xc111f459, 76, 0x4112cb91};
inline constexpr uint32_t kCase1179Stack[] = {0x3f800000, 0x3f079169, 0xc20d0f6b, 0x3f800000, 0x00000000, 0x3e02feae, 0x3f7de0c2, 0xc18d957b, 0x4b000001, 0xff800000, 0x420a0f3f, 0xc24055ed};
inline constexpr uint32_t kCase1179GlobalsAfter[] = {54, 0x303a87ce, 63, 0x303a87ce};
inline constexpr uint32_t kCase1180Words[] = {0x00000001, 0xc22742c4, 0x00000001, 0xc1ef1bf4, 0x00000001, 0x00000001, 0x00000008, 0x0000001b, 0x0000000e, 0x00000025, 0x0000000a, 0x00000001, 0xc0200000, 0x00000007, 0x00060023, 0x0000001d, 0x00000019, 0x0000001e, 0x004e0005, 0x0000001d, 0x00000001, 0x41c19219, 0x0000000c, 0x00000001, 0x41e70ac6, 0x00000014, 0x0000001f, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase1180Globals[] = {0, 0xc070a981, 1, 0xc0993fed, 12, 0xc083b027, 33, 0x4081ec14, 41, 0xc101d022, 42, 0xc0a4177a, 46, 0x3fe1ad6e, 58, 0xc096aa7a, 62, 0xbf0c359b, 70, 0xc00c7a2c, 73, 0xc03fe74f, 75, 0xc0d6a1be, 76, 0x4086ec7b};
inline constexpr uint32_t kCase1180Stack[] = {0x40236e05, 0x3f800000, 0xbd0b252a, 0x7fc00000};
inline constexpr uint32_t kCase1180GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1181Words[] = {0x00000001, 0xc02b7460, 0x00000001, 0xbe7acfe3, 0x000f0006, 0x0000000e, 0x00000024, 0x0000000d, 0x00000024, 0x00040005, 0x00000001, 0xbfcb4c24, 0x0000001c, 0x00120006, 0x00000015, 0x004b0005, 0x00000013, 0x00000001, 0x40e7b0e0, 0x0000001e, 0x0000001e, 0x0000001d, 0x0000001f, 0x00000020, 0x00000015, 0x00000019, 0x00000009, 0x00010006, 0x00420006, 0x00000003, 0x00000001, 0xc1a01457, 0x00000013, 0x00000001, 0x7fc00000, 0x00000000};
inline constexpr uint32_t kCase1181Globals[] = {0, 0x40dd9b48, 5, 0xc05c4f8a, 7, 0xc100ca4a, 25, 0x40fa0512, 30, 0xc10fdca3, 38, 0x3fe5bd63, 39, 0x3f0558d7, 47, 0xc11a2d72, 50, 0xbf774f14, 69, 0xbfab7aec, 76, 0x40d1a6e5, 79, 0xc0054bef};
inline constexpr uint32_t kCase1181Stack[] = {0x00000000, 0x00000000, 0x80000000, 0x80000000, 0xc146ac7a, 0x7fc00000};
inline constexpr uint32_t kCase1181GlobalsAfter[] = {1, 0x80000000, 15, 0xbe7acfe3, 18, 0x3e512eea, 66, 0x80000000};
inline constexpr uint32_t kCase1182Words[] = {0x00000001, 0x417f8483, 0x00000001, 0xc2363439, 0x00000019, 0x00370023, 0x00000008, 0x0000001f, 0x0000000e, 0x00000024, 0x0000000e, 0x00000001, 0x418ba6e9, 0x00000001, 0x3f1b2503, 0x00000024, 0x00000001, 0x4198e89b, 0x00060006, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase1182Globals[] = {3, 0x40779131, 11, 0x410a20ef, 12, 0x410db191, 14, 0x3f4f358a, 18, 0x40c261e6, 21, 0x411e4e2a, 23, 0x4114da4b, 24, 0x40739936, 28, 0xc0be5d22, 32, 0xc0df7b2d, 35, 0xc03b365c, 38, 0xc0b43ee2, 39, 0x3e8a5499, 40, 0x40d4a5a4, 44, 0x40944366, 62, 0x411cfd29, 65, 0x409d050a, 68, 0xc08b0649, 77, 0xc105ba4e, 78, 0xc05ab4b1};
inline constexpr uint32_t kCase1182Stack[] = {0x3f800000, 0x418ba6e9, 0x3f1b2503, 0x4198e89b};
inline constexpr uint32_t kCase1182GlobalsAfter[] = {6, 0x4198e89b};
inline constexpr uint32_t kCase1183Words[] = {0x00000001, 0xcb7fffff, 0x00000025, 0x0000000c, 0x00260006, 0x00140006, 0x0000001a, 0x00000001, 0xcb7fffff, 0x0000001f, 0x00000001, 0x7f7fffff, 0x00000003, 0x00000001, 0x420d01fa, 0x0000000b, 0x00000009, 0x0000000f, 0x00000003, 0x0000001d, 0x0000001e, 0x0000000c, 0x00000001, 0x4000a90c, 0x003a0006, 0x000f0023, 0x0000000a, 0x00000001, 0xc1b077ef, 0x00000016, 0x00000007, 0x00310005, 0x00000024, 0x00000013, 0x00000022, 0x00000000};
inline constexpr uint32_t kCase1183Globals[] = {0, 0x4083381c, 10, 0xc1065bb1, 14, 0xc0c9d225, 18, 0xc0e07218, 21, 0x40ed157f, 24, 0x3fb3bba8, 27, 0xc0b3bdb4, 41, 0xc0f1c8eb, 43, 0x408e3c5b, 46, 0xc0a529c5, 51, 0xbfd031c3, 53, 0xbf2d2664, 59, 0xc0f4537d, 61, 0xc05414f3, 65, 0xc099f07a, 69, 0xc0098d9e, 73, 0x41092cc5};
inline constexpr uint32_t kCase1183Stack[] = {0xcb7fffff, 0xbf7ff5b9, 0x80000000, 0x7f7fffff, 0x3f22f983, 0x7f800000, 0x00000000};
inline constexpr uint32_t kCase1183GlobalsAfter[] = {20, 0x3f800000, 38, 0x3f800000, 58, 0x4000a90c};
inline constexpr uint32_t kCase1184Words[] = {0x00000001, 0x41b6879d, 0x00000025, 0x00000001, 0x41066636, 0x00120006, 0x00000025, 0x0000001f, 0x00000022, 0x000f0005, 0x00000001, 0xc1a1345b, 0x0000000d, 0x00140006, 0x00000025, 0x00000018, 0x00000001, 0xc1a6b9bc, 0x00000001, 0xc2099656, 0x00000025, 0x0000001b, 0x0000000e, 0x00000001, 0xc2458196, 0x0000001b, 0x00000019, 0x00380005, 0x00000003, 0x0000001c, 0x00000007, 0x00000022, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase1184Globals[] = {9, 0x411a8417, 14, 0xbfc153f8, 20, 0x40297199, 26, 0x409b3ab2, 40, 0x410e747a, 43, 0xc02fbd68, 44, 0x40b0151d, 53, 0x40fb7d48, 57, 0xbf9f0455, 68, 0xc0c3d01f, 75, 0x40f40c85};
inline constexpr uint32_t kCase1184Stack[] = {0x41b6879d, 0x3f800000, 0x40913b83, 0x00000000, 0x3f576aa4, 0xc1a6b9bc, 0x7fc00000};
inline constexpr uint32_t kCase1184GlobalsAfter[] = {18, 0x41066636, 20, 0x0};
inline constexpr uint32_t kCase1185Words[] = {0x00000001, 0x3f326489, 0x00000001, 0xc043e69d, 0x0000000c, 0x00070023, 0x0000001f, 0x00000020, 0x00000025, 0x00000025, 0x00000009, 0x00000010, 0x0000001d, 0x0000001a, 0x0000001c, 0x00000001, 0x41d7223f, 0x0000000a, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase1185Globals[] = {2, 0xbf7b7824, 31, 0xc0830995, 38, 0xbfa4f3a4, 42, 0xc0342d50, 45, 0x40a632a4, 62, 0x406438cb, 63, 0x40c212df, 72, 0x40d8e561, 76, 0xc0b32ad0, 77, 0x40324874};
inline constexpr uint32_t kCase1185Stack[] = {0x3f326489, 0xbea73df9, 0x3f800000};
inline constexpr uint32_t kCase1185GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1186Words[] = {0x00000001, 0x41bbebdb, 0x00000001, 0xc19598a9, 0x004d0005, 0x00000025, 0x0000000c, 0x0000001a, 0x0000000a, 0x0000000a, 0x00000022, 0x00000001, 0x41153c30, 0x0000000e, 0x00000001, 0xc233e38a, 0x00340006, 0x00000001, 0x41b85524, 0x0000001d, 0x00000001, 0xc0921ade, 0x0000001f, 0x0000000d, 0x00000013, 0x00000001, 0xc1cb0f48, 0x0000001a, 0x00000010, 0x00000009, 0x00000001, 0xc16db567, 0x00000001, 0xc2440555, 0x00000003, 0x00000022, 0x00000000};
inline constexpr uint32_t kCase1186Globals[] = {0, 0xc108a465, 1, 0x4110b701, 3, 0x40c6fabd, 22, 0x40669959, 24, 0xc01d3345, 26, 0x3f28f1ff, 32, 0x40871f20, 36, 0xc036bc60, 47, 0x407c687f, 49, 0xbe673361, 53, 0x3d996ca4, 56, 0xbf5b0016, 61, 0xc0ede10d, 64, 0x40ac575d, 65, 0xc1078a42, 69, 0x409397bb, 75, 0x40fa59e6};
inline constexpr uint32_t kCase1186Stack[] = {0x3f800000, 0xc233e38a, 0x3edde6be, 0xc16db567, 0xc2440555};
inline constexpr uint32_t kCase1186GlobalsAfter[] = {52, 0xc233e38a};
inline constexpr uint32_t kCase1187Words[] = {0x000d0005, 0x00240005, 0x00000010, 0x00000019, 0x00000001, 0x41bef1f9, 0x00000001, 0xc1bffa80, 0x0000001e, 0x00000008, 0x00000001, 0xc1a2b78a, 0x00000000};
inline constexpr uint32_t kCase1187Globals[] = {3, 0x40761921, 21, 0xc049097d, 32, 0x410d4d3b, 41, 0x4055ce35, 45, 0x3f90c5cd, 49, 0xc0a36c42, 59, 0x40ffc314, 75, 0x402c13f0};
inline constexpr uint32_t kCase1187Stack[] = {0x00000000, 0x3fe4e05a, 0xc1a2b78a};
inline constexpr uint32_t kCase1187GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1188Words[] = {0x00000001, 0x7f800000, 0x00000001, 0xc0d741f8, 0x00000025, 0x00000025, 0x00000019, 0x00000001, 0x7fc00000, 0x00140005, 0x0000000c, 0x00000009, 0x00000001, 0x420568bc, 0x00000001, 0xc1656e22, 0x000d0023, 0x0000001b, 0x00000013, 0x0000001d, 0x0000001c, 0x00000009, 0x0000001f, 0x00000003, 0x00000008, 0x00000014, 0x00000017, 0x0000001a, 0x0000001e, 0x00000001, 0x41c447d4, 0x00000001, 0x41f8e056, 0x00000016, 0x0000001b, 0x00000024, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase1188Globals[] = {0, 0xbeb48851, 1, 0x3ffaa05f, 3, 0x3e784b04, 8, 0x40adb140, 30, 0x4102c1cb, 40, 0x408f8e83, 49, 0xc08fa0a9, 58, 0x3ff5261b, 63, 0xc0932fa2, 65, 0xc0a2904d, 71, 0xc0c1877c, 79, 0xc11ad7c4};
inline constexpr uint32_t kCase1188Stack[] = {0x7f800000, 0xc0d741f8, 0x3f800000, 0x3f800000, 0x7fc00000, 0x403f93ea, 0x41c447d4, 0x00000000};
inline constexpr uint32_t kCase1188GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1189Words[] = {0x00000024, 0x00000001, 0x4b000001, 0x00000001, 0xc20724f1, 0x00000017, 0x00000010, 0x00000025, 0x0000001f, 0x00000001, 0xc23ac46c, 0x00000008, 0x0000000a, 0x0000001d, 0x000c0023, 0x0000000d, 0x0000001c, 0x0000001e, 0x0000000b, 0x0000001c, 0x00000022, 0x00000001, 0xc1a40c8c, 0x00000001, 0x41ce88cb, 0x00000001, 0x4192afaa, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase1189Globals[] = {0, 0xc07187f1, 1, 0xbf5fc435, 2, 0xc0eb3529, 10, 0x4106dea2, 19, 0x3ff1f06c, 22, 0x410aa325, 27, 0x3fd3a142, 38, 0x40eb2fea, 45, 0x4022cc55, 46, 0x4092bb71, 50, 0xc062925f, 56, 0x3fbef7c5, 58, 0xc11cc862, 59, 0x40b31a1c, 67, 0xbfcd0307, 73, 0x402fe660, 74, 0xc0931fc3};
inline constexpr uint32_t kCase1189Stack[] = {0x00000000, 0xc1a40c8c, 0x42309c3a};
inline constexpr uint32_t kCase1189GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1190Words[] = {0x002c0005, 0x00000001, 0xc2449b08, 0x001b0023, 0x00000003, 0x00000001, 0x7fc00000, 0x0000001c, 0x003e0006, 0x0000001b, 0x0000001d, 0x0000000d, 0x00140006, 0x00000025, 0x0000001a, 0x0000001d, 0x00000001, 0x3f800000, 0x0000001e, 0x00000009, 0x00000020, 0x00000022, 0x00000001, 0x4208a1d8, 0x00000013, 0x00000025, 0x00000025, 0x0000000f, 0x00000009, 0x00000001, 0xc1f5a441, 0x00000000};
inline constexpr uint32_t kCase1190Globals[] = {7, 0x40ee2018, 8, 0xc0cda570, 13, 0xc117c37f, 32, 0xc01ad69b, 43, 0xc101a331, 46, 0x40b36c74, 50, 0x409e98f6, 51, 0xbfccd430, 52, 0x3fe67436, 65, 0xc111f891, 67, 0x4018580f, 68, 0x3eafcad9};
inline constexpr uint32_t kCase1190Stack[] = {0x00000000, 0xc2449b08, 0x00000000, 0x41ba6f9c, 0x00000000, 0xc1f5a441};
inline constexpr uint32_t kCase1190GlobalsAfter[] = {62, 0x7fc00000};
inline constexpr uint32_t kCase1191Words[] = {0x00000025, 0x00000025, 0x00000025, 0x0000000d, 0x0000001b, 0x0000001f, 0x00000009, 0x00000001, 0xc20b1ca9, 0x00000001, 0xc09ebe69, 0x00000017, 0x00000001, 0x41be8760, 0x00000022, 0x00020006, 0x00000001, 0x41850aac, 0x00100006, 0x0000000e, 0x0000000d, 0x00000001, 0xc1efe503, 0x00000000};
inline constexpr uint32_t kCase1191Globals[] = {7, 0x3f0231c9, 16, 0x3fea429b, 20, 0xc022f342, 30, 0x40984435, 46, 0x40fe3dee, 47, 0x40eaaa4b, 54, 0xc0557970, 57, 0x40eec60e, 62, 0x40aee535, 69, 0x40da8dc2, 72, 0x40f58c3e, 75, 0xc06b2677};
inline constexpr uint32_t kCase1191Stack[] = {0x80000000, 0x3f800000, 0xc1efe503};
inline constexpr uint32_t kCase1191GlobalsAfter[] = {2, 0x3e7bb56a, 16, 0x41850aac};
inline constexpr uint32_t kCase1192Words[] = {0x00000001, 0x41a18d1f, 0x00180005, 0x00090006, 0x00000001, 0xc1486234, 0x00000010, 0x00000001, 0x41f000df, 0x00000014, 0x00000003, 0x00000007, 0x0000001f, 0x00000024, 0x00000007, 0x00000019, 0x00370006, 0x0000001e, 0x00000017, 0x00000001, 0xc17509bc, 0x0000001a, 0x00000001, 0xc1d0baee, 0x0000001a, 0x00080023, 0x00000001, 0xc0e71da1, 0x0000000c, 0x00000008, 0x0000001c, 0x0000001f, 0x00000001, 0x422f59c9, 0x00000008, 0x00120005, 0x00000024, 0x00000017, 0x00000018, 0x00000008, 0x00000001, 0x80000000, 0x00000000};
inline constexpr uint32_t kCase1192Globals[] = {2, 0x3ff615ce, 9, 0xc0c4230b, 13, 0xc10dfc3e, 15, 0x411087f0, 23, 0x410f6b08, 26, 0x40f14424, 28, 0xc0e2cfce, 35, 0xc10c19b5, 42, 0xbf9a0f32, 43, 0xbfd7de88, 50, 0x40b9056d, 51, 0xbf911567, 57, 0x411633a1, 61, 0x41102ee2, 79, 0x40c7ea4f};
inline constexpr uint32_t kCase1192Stack[] = {0x41a18d1f, 0x00000000, 0xbf800000, 0x7fc00000, 0x7fc00000, 0x7fc00000, 0xbf576aa4, 0x80000000};
inline constexpr uint32_t kCase1192GlobalsAfter[] = {9, 0x0};
inline constexpr uint32_t kCase1193Words[] = {0x00000001, 0x4b000001, 0x00000001, 0xc122a83b, 0x00000001, 0x420eeb5b, 0x00240006, 0x0000001c, 0x0000000c, 0x00230005, 0x00000001, 0x41d31c3b, 0x00140006, 0x00000014, 0x0000001a, 0x0000000d, 0x00000016, 0x0000001c, 0x002e0005, 0x00000001, 0xc1d28061, 0x00000013, 0x00000015, 0x00000008, 0x00000020, 0x0000001f, 0x004c0005, 0x00000022, 0x00000000};
inline constexpr uint32_t kCase1193Globals[] = {0, 0x402b57d8, 3, 0xc0680117, 10, 0x4115f3d3, 12, 0xc0bb29f8, 14, 0x3fd0776e, 16, 0x40eb1af5, 18, 0xbf95a1c9, 21, 0x40a85f78, 24, 0x3f27cc77, 26, 0xc1070f00, 29, 0x40c08498, 36, 0xbf468307, 41, 0xc0eb086d, 42, 0xc10a3315, 44, 0xc1025ca9, 46, 0x408b9d24, 51, 0xc07adfd4, 55, 0xbf82bfd3, 58, 0xc0617de7, 74, 0x4092f91b};
inline constexpr uint32_t kCase1193Stack[] = {0x4b000001, 0xc122a83b, 0x25af2f70, 0xbf4b0665, 0xbf1bf030};
inline constexpr uint32_t kCase1193GlobalsAfter[] = {20, 0x41d31c3b, 36, 0x420eeb5b};
inline constexpr uint32_t kCase1194Words[] = {0x00000024, 0x00360023, 0x0000001d, 0x00000009, 0x00430023, 0x0000001a, 0x00000017, 0x0000001b, 0x00000001, 0x42190ad0, 0x0000000a, 0x0000001e, 0x00000024, 0x00000025, 0x00000010, 0x000e0005, 0x0000001a, 0x00000008, 0x00000001, 0x421d3a75, 0x00000001, 0x41132c47, 0x00000015, 0x0000001d, 0x00000014, 0x0000000e, 0x00000001, 0xc21aa1fa, 0x0000000a, 0x00000013, 0x00000009, 0x0000000a, 0x0000001d, 0x00000019, 0x0000001f, 0x00000025, 0x001f0006, 0x0000000a, 0x00000009, 0x00000001, 0xc2451d70, 0x0000000d, 0x00000001, 0xc17ce667, 0x00000000};
inline constexpr uint32_t kCase1194Globals[] = {26, 0xc1089b15, 27, 0xc05f3e13, 33, 0x40e6d8dc, 34, 0xc0ce6aac, 40, 0x40cc83a9, 47, 0xc108359b, 57, 0x3f9f5064, 68, 0x410206d9, 69, 0x40526043, 70, 0x3fefd9e0, 76, 0x40fe5cfb};
inline constexpr uint32_t kCase1194Stack[] = {0x3f800000, 0xc17ce667};
inline constexpr uint32_t kCase1194GlobalsAfter[] = {31, 0x3f800000};
inline constexpr uint32_t kCase1195Words[] = {0x00000001, 0xc05ebef1, 0x00000001, 0x409b9f26, 0x00000020, 0x0000001f, 0x00000007, 0x00000025, 0x0000000d, 0x00000001, 0xff800000, 0x00000001, 0x3e99999a, 0x00000024, 0x00000001, 0x42f6e979, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase1195Globals[] = {4, 0x41158c65, 13, 0xc109ac6f, 17, 0x411f1d3a, 19, 0xc0c10c67, 22, 0xc04a9955, 23, 0x3e06ca22, 26, 0x409f56ad, 31, 0xc10ad674, 36, 0x40b962b3, 41, 0x40b90fbd, 45, 0xc108b0f6, 50, 0x40a675b0, 54, 0x411e3685, 73, 0x40c613b4, 75, 0x3fc43d29};
inline constexpr uint32_t kCase1195Stack[] = {0x3f800000, 0xff800000, 0x3e99999a, 0x80000000, 0x80000000};
inline constexpr uint32_t kCase1195GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1196Words[] = {0x00000001, 0x4242ef41, 0x004e0023, 0x0000001e, 0x00000025, 0x00000008, 0x00480005, 0x00240005, 0x0000000a, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase1196Globals[] = {10, 0xc098c8f9, 13, 0x40b0e338, 22, 0xc11e64c3, 26, 0xc09cae9a, 27, 0xc0e2327e, 32, 0x3dabd703, 34, 0x3fe8fc82, 45, 0xc0e1ff2f, 59, 0xc0d8388b, 71, 0xbf388c1b};
inline constexpr uint32_t kCase1196Stack[] = {0x7fc00000};
inline constexpr uint32_t kCase1196GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1197Words[] = {0x00000025, 0x001d0005, 0x00000008, 0x00000001, 0x418d83f9, 0x00000008, 0x00000001, 0xc1b37ed7, 0x00000010, 0x00000024, 0x00000001, 0xc1ba9c78, 0x00000000};
inline constexpr uint32_t kCase1197Globals[] = {3, 0x3fa6d20e, 10, 0x3f242171, 12, 0xc0294a83, 17, 0x404f5ef9, 18, 0x40f35994, 23, 0x40b94a8f, 27, 0xbf983d0a, 32, 0xc06a50c0, 34, 0xc118be3c, 40, 0xbfd50db3, 43, 0x3e85c671, 44, 0x41131537, 57, 0x4072ad42, 63, 0xc10568a1, 66, 0x4038dd4f, 67, 0x411824f9, 68, 0xc00bc3dc, 75, 0xc036a2d5, 76, 0x41067e1c, 79, 0x406b0b8c};
inline constexpr uint32_t kCase1197Stack[] = {0xc18583f9, 0x00000000, 0x00000000, 0xc1ba9c78};
inline constexpr uint32_t kCase1197GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1198Words[] = {0x00000001, 0xff800000, 0x00000025, 0x0000000a, 0x00000001, 0xc23c0b20, 0x00000001, 0x4209fabd, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase1198Globals[] = {2, 0xc0e6055b, 7, 0x410c03bc, 10, 0xc0af209d, 13, 0xbe6a1468, 16, 0x3e065a3a, 36, 0xc04b5020, 40, 0x40a89b6c, 47, 0xc025793b, 49, 0x40532145, 54, 0xbe0a1624, 55, 0xbff3dfc8, 61, 0x40fb647c, 62, 0xc0e424e0, 66, 0x40af45e0, 67, 0x3d350f5c, 73, 0x40b467d3, 76, 0xbf24819c};
inline constexpr uint32_t kCase1198Stack[] = {0xff800000, 0x3f800000};
inline constexpr uint32_t kCase1198GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1199Words[] = {0x00000024, 0x00000001, 0xff800000, 0x00320006, 0x00000009, 0x00000001, 0xc1621c18, 0x00000024, 0x002a0023, 0x0000000d, 0x0000001f, 0x00000001, 0x3f800000, 0x00000001, 0x4b000001, 0x0000000a, 0x004e0005, 0x00000000};
inline constexpr uint32_t kCase1199Globals[] = {3, 0x411d5272, 8, 0xc0fce517, 11, 0xc0b46ddf, 15, 0x4101a37a, 21, 0xc0ceb704, 25, 0x3fc056d6, 27, 0xc084e1ba, 34, 0x41046120, 35, 0xc0d0b7fe, 46, 0xc08f71c5, 54, 0xc09b182d, 58, 0x400c9dbd, 59, 0x40b884fa, 74, 0x40eeaff9, 76, 0xc10f3a44};
inline constexpr uint32_t kCase1199Stack[] = {0xffc00000, 0xc1621304, 0x00000000, 0x33fffffe, 0x00000000};
inline constexpr uint32_t kCase1199GlobalsAfter[] = {50, 0xff800000};
inline constexpr uint32_t kCase1200Words[] = {0x00230005, 0x00000001, 0x4207ca4a, 0x00000015, 0x00000025, 0x0000000e, 0x0000000e, 0x00000001, 0xc21b1431, 0x0000001d, 0x00000024, 0x0000001f, 0x00420006, 0x00000001, 0xc13fbacc, 0x00000001, 0x419bcc65, 0x00000020, 0x004f0023, 0x00000008, 0x000f0006, 0x0000000c, 0x00000009, 0x0000001e, 0x00000007, 0x00000001, 0x4231e8ae, 0x0000000b, 0x00000008, 0x0000000d, 0x00000025, 0x00000024, 0x00000000};
inline constexpr uint32_t kCase1200Globals[] = {1, 0xc119d7ff, 10, 0x40f77a83, 18, 0xc0a10118, 19, 0x40b6b1a8, 25, 0x4115cd5f, 26, 0xc0b0d29d, 33, 0xc107b69f, 35, 0x40810683, 47, 0xc1049c5c, 48, 0xc0f34675, 66, 0x410ab029, 78, 0xc084f978, 79, 0x40cb4d22};
inline constexpr uint32_t kCase1200Stack[] = {0x3f800000, 0x3f800000, 0x00000000};
inline constexpr uint32_t kCase1200GlobalsAfter[] = {15, 0xce81969a, 66, 0x80000000};
inline constexpr uint32_t kCase1201Words[] = {0x00000024, 0x00000001, 0xcb7fffff, 0x00000001, 0x40b62070, 0x0000000d, 0x0000000d, 0x00000001, 0xc099b674, 0x00000001, 0x4b000001, 0x00000000};
inline constexpr uint32_t kCase1201Globals[] = {2, 0xc0392191, 4, 0x40f43bb8, 8, 0x3f851b4f, 19, 0x40b3500f, 39, 0x3fe642ca, 48, 0xc02de568, 58, 0x3fb52cc2, 59, 0xc11f5f17, 62, 0xc0943bd6, 69, 0xbee4edfb, 70, 0x40ee0d78, 72, 0x40bb288f, 75, 0xbef22800};
inline constexpr uint32_t kCase1201Stack[] = {0x00000000, 0xc099b674, 0x4b000001};
inline constexpr uint32_t kCase1201GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1202Words[] = {0x00000001, 0x4174981a, 0x00000001, 0x42072e80, 0x0000001c, 0x0000001e, 0x00460005, 0x00000008, 0x004c0005, 0x0000000d, 0x00000001, 0x4229b3c8, 0x00000000};
inline constexpr uint32_t kCase1202Globals[] = {4, 0xc0df8a36, 11, 0xc044d45c, 15, 0xbfa6ddba, 17, 0xbef3e554, 18, 0x40bd1429, 22, 0x41012931, 27, 0x410168b1, 32, 0x40a0da26, 33, 0xc11cfae7, 37, 0xc0c06134, 39, 0x3ff81e8c, 41, 0x411742d8, 44, 0x40fa2408, 53, 0xc060ba88, 68, 0x3fc4cadb, 70, 0x411a6fd6, 72, 0x4016b686, 78, 0x40932797};
inline constexpr uint32_t kCase1202Stack[] = {0x00000000, 0x4229b3c8};
inline constexpr uint32_t kCase1202GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1203Words[] = {0x00000001, 0x4b000001, 0x00000001, 0xc233dfa8, 0x00300005, 0x00000001, 0x4246cc3d, 0x00000014, 0x00000016, 0x00170023, 0x00000001, 0xbf800000, 0x00210023, 0x00000001, 0x4154d919, 0x00000001, 0x7f7fffff, 0x00000025, 0x00000016, 0x004c0006, 0x00000001, 0xc0af9294, 0x0000001a, 0x00000024, 0x0000001e, 0x00000018, 0x00000001, 0xc1d54c48, 0x0000000a, 0x0000001b, 0x00000001, 0xc1326a1a, 0x00120023, 0x00000009, 0x0000000c, 0x00000001, 0xc106d9bd, 0x000c0005, 0x00000001, 0x4186b57d, 0x00260006, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase1203Globals[] = {5, 0xc0d568c5, 8, 0xc0373aac, 19, 0x4065d867, 25, 0xbea523c4, 27, 0x40cf85a5, 31, 0xbfeaaf4e, 34, 0x407a87dc, 46, 0xc05c870e, 48, 0xc0c339db, 56, 0xc07e79ee, 72, 0xc0c4733f, 77, 0x403dc26f, 78, 0x41186588};
inline constexpr uint32_t kCase1203Stack[] = {0x4b000001, 0xc233dfa8, 0xc0c339db, 0x42480000, 0x00000000, 0xbf800000, 0x00000000, 0x4154d919, 0x7f7fffff, 0x3f800000, 0x7fc00000, 0xff800000, 0xc106d9bd, 0x00000000, 0x41880000};
inline constexpr uint32_t kCase1203GlobalsAfter[] = {38, 0x4186b57d, 76, 0x3f800000};
inline constexpr uint32_t kCase1204Words[] = {0x00000001, 0x422de4ee, 0x00000001, 0xc212785f, 0x00000016, 0x00000013, 0x0000001f, 0x00000009, 0x00180023, 0x00000008, 0x00000001, 0xbd9c4f6a, 0x00000009, 0x00180005, 0x00000013, 0x0000000e, 0x00000001, 0x41443582, 0x0000000e, 0x00000024, 0x0000000a, 0x00000001, 0xc1fc00b7, 0x0000001d, 0x00000007, 0x00000001, 0x413dc221, 0x00000001, 0xc0ab7c50, 0x00000001, 0xc1df77e5, 0x00000014, 0x00000020, 0x00000024, 0x00000001, 0x42114fb9, 0x00000009, 0x00000019, 0x00000009, 0x0000001f, 0x0000000b, 0x00000022, 0x0000000d, 0x00000024, 0x004b0023, 0x00000019, 0x00000020, 0x003f0005, 0x00000000};
inline constexpr uint32_t kCase1204Globals[] = {3, 0x40a42d52, 5, 0xc105e11a, 9, 0xc0b4a4f8, 16, 0x4085424d, 18, 0x40abcb86, 20, 0x40eb435f, 26, 0xc0b10efb, 27, 0x3f90e4c6, 31, 0xc08632c3, 36, 0xc0c13016, 39, 0xc0739449, 40, 0x409223ef, 47, 0xbf950f05, 60, 0xbf9b5f8b, 73, 0x400e205f, 78, 0x40443b57};
inline constexpr uint32_t kCase1204Stack[] = {0x7f800000, 0x3f800000, 0x00000000, 0x00000000, 0x00000000};
inline constexpr uint32_t kCase1204GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1205Words[] = {0x00000001, 0xc23861b3, 0x00000001, 0xc0200000, 0x00000001, 0xc1c20f52, 0x0000000a, 0x00000017, 0x00000015, 0x00000001, 0x41bcba54, 0x00290005, 0x00000017, 0x00000025, 0x0000001e, 0x00000001, 0x80000000, 0x0000000c, 0x004c0005, 0x0000000d, 0x00000007, 0x0000000d, 0x00000001, 0xc2261273, 0x00420006, 0x00260006, 0x00000001, 0x00000001, 0x00000016, 0x0000000f, 0x00000024, 0x00000010, 0x001e0023, 0x00000001, 0x42f6e979, 0x00000022, 0x003d0023, 0x00000016, 0x0000000b, 0x00000014, 0x0000001e, 0x0000000b, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase1205Globals[] = {0, 0xc0583481, 3, 0xc0d7d791, 7, 0xbfe0a381, 8, 0x410de03a, 10, 0xc0de4b1e, 15, 0xc019a2fd, 17, 0x40d16a77, 20, 0xc0501c68, 22, 0xc0153308, 23, 0x411a4e6d, 24, 0x3fc034ef, 26, 0x40e19ad7, 29, 0x3fea325d, 43, 0x40355535, 44, 0xbf9991be, 50, 0x410732e6, 65, 0x40be294c, 72, 0x40f5d5df, 78, 0x3c501e6b};
inline constexpr uint32_t kCase1205Stack[] = {0xc23861b3, 0x00000000, 0x3f800000, 0xc2261273, 0x00000000, 0x3f800000, 0x3f800000};
inline constexpr uint32_t kCase1205GlobalsAfter[] = {38, 0xc2261273, 66, 0xc2261273};
inline constexpr uint32_t kCase1206Words[] = {0x00000001, 0xc221810e, 0x00440023, 0x0000001a, 0x0000001f, 0x0000000f, 0x00420005, 0x00000020, 0x0000001f, 0x0000001d, 0x0000000c, 0x00000014, 0x00000001, 0x41960a60, 0x00000016, 0x0000000d, 0x00000020, 0x0000001f, 0x0000001b, 0x0000000d, 0x0000000b, 0x0000000e, 0x00000001, 0xc1f79c47, 0x00000007, 0x00000001, 0xc0c1cae8, 0x0000000a, 0x00000001, 0xc1bdec20, 0x00000003, 0x00000024, 0x00000007, 0x0000001f, 0x00000009, 0x00000025, 0x00000001, 0x3fc00000, 0x0000000c, 0x00000001, 0xc1828843, 0x00000024, 0x0000000b, 0x0000000a, 0x00140006, 0x00000000};
inline constexpr uint32_t kCase1206Globals[] = {2, 0x409b1418, 11, 0xc11f67df, 13, 0x40a17cb8, 15, 0x3fdf614e, 20, 0xbff7e73f, 28, 0xc058c089, 31, 0x40ce1ec8, 41, 0x40f4b406, 44, 0xc11b56a3, 48, 0x3fae749e, 52, 0xc0f6490c, 55, 0xc0e39a8c, 57, 0x40e64a67, 59, 0x4076468b, 63, 0xc0232c78, 68, 0xc0b230bf, 76, 0x401fae45, 77, 0x402e931e};
inline constexpr uint32_t kCase1206Stack[] = {0x409e4340, 0x42c4ca06, 0x3f800000, 0x3f2aaaab, 0xff800000};
inline constexpr uint32_t kCase1206GlobalsAfter[] = {20, 0xff800000};
inline constexpr uint32_t kCase1207Words[] = {0x00000025, 0x00000024, 0x0000001e, 0x00000001, 0x4095ed6b, 0x00000018, 0x00000013, 0x0000001d, 0x0000001f, 0x00000013, 0x0000000a, 0x00000001, 0x4154c8df, 0x00000010, 0x00000025, 0x00000008, 0x00000008, 0x00000001, 0x42f6e979, 0x0000001d, 0x00000022, 0x00000001, 0xc2252180, 0x00000008, 0x00000001, 0x42121795, 0x00000001, 0x420cf990, 0x00440006, 0x00000000};
inline constexpr uint32_t kCase1207Globals[] = {2, 0x409d880c, 3, 0x40eee3dd, 10, 0xc09718cb, 20, 0x40afb5f5, 25, 0x3f89c00d, 26, 0x3fc78823, 31, 0xc0c87422, 32, 0x3f84ab98, 34, 0x3ec58ac5, 40, 0x3e584cf7, 44, 0x411fbe23, 47, 0xc11e1d92, 48, 0x40a621bd, 58, 0xc08f1f0d, 65, 0x400ce471, 69, 0x4113bd2e, 77, 0xc0aebae5};
inline constexpr uint32_t kCase1207Stack[] = {0x7fc00000, 0x42121795, 0x420cf990};
inline constexpr uint32_t kCase1207GlobalsAfter[] = {68, 0x420cf990};
inline constexpr uint32_t kCase1208Words[] = {0x00000001, 0x41683c09, 0x00000001, 0x412e02d5, 0x00000009, 0x000e0005, 0x0000000e, 0x00000001, 0x7f7fffff, 0x0000001f, 0x00000001, 0x42223994, 0x00000022, 0x004a0006, 0x00000003, 0x00000018, 0x00000001, 0xc2447128, 0x0000001f, 0x0000000e, 0x00000020, 0x00000022, 0x0000000a, 0x00300005, 0x00000016, 0x00000008, 0x00000001, 0xc1eebbd5, 0x0000000d, 0x00000001, 0xc170a6bf, 0x00000020, 0x0000001e, 0x00000001, 0x422b0c1b, 0x00000003, 0x0000001f, 0x00420006, 0x00000003, 0x00000000};
inline constexpr uint32_t kCase1208Globals[] = {0, 0x40dde8f4, 1, 0xc0f3a95a, 19, 0x3fa6a418, 28, 0x40a65693, 29, 0xc1028a6c, 34, 0x3f01228d, 39, 0xc0aa4102, 58, 0xc116e42c, 66, 0xc0b8117e, 69, 0xc0e178c5, 72, 0x410394d6, 74, 0xc08e05ea};
inline constexpr uint32_t kCase1208Stack[] = {0xbfc0906f, 0x416ad002, 0xc220a7d6, 0xc220a7d6};
inline constexpr uint32_t kCase1208GlobalsAfter[] = {66, 0xc220a7d6, 74, 0x3f7ff5b9};
inline constexpr uint32_t kCase1209Words[] = {0x00000001, 0xc237ee37, 0x00000001, 0xc1ce0221, 0x00080006, 0x00000025, 0x003c0005, 0x00000016, 0x00000001, 0xc0af25e1, 0x0000000f, 0x00000001, 0x41f65b8a, 0x0000000a, 0x0000001b, 0x00000001, 0xc1a53501, 0x0000001f, 0x00000014, 0x00000001, 0xff800000, 0x00000016, 0x00000001, 0xc20a9f06, 0x00000025, 0x0000001c, 0x00000022, 0x00000001, 0x41a11402, 0x00000025, 0x00000003, 0x00000000};
inline constexpr uint32_t kCase1209Globals[] = {2, 0x40182588, 6, 0xc0b11baf, 28, 0x411d460a, 42, 0x4117bc35, 47, 0x405b68b2, 50, 0x409b0725, 55, 0xc114829f, 72, 0xc0c5b7c7};
inline constexpr uint32_t kCase1209Stack[] = {0xc237ee37, 0xc1ce0221, 0x3f800000, 0x00000000, 0x7f800000, 0x7f800000, 0xff800000, 0xc20a9f06, 0x41a11402, 0x3f800000, 0x3f800000};
inline constexpr uint32_t kCase1209GlobalsAfter[] = {8, 0xc1ce0221};
inline constexpr uint32_t kCase1210Words[] = {0x00000001, 0x411531ef, 0x00140005, 0x00000001, 0x41f20ee3, 0x0000000a, 0x00000015, 0x00000025, 0x004e0005, 0x0000001e, 0x00000001, 0xc2c80000, 0x0000000a, 0x0000000f, 0x00000025, 0x0000001c, 0x00000001, 0xc1d560ba, 0x00000001, 0x423e0d08, 0x0000001f, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase1210Globals[] = {1, 0x405a2fcf, 6, 0xc102a6f5, 8, 0xc003adbf, 11, 0xbfd3c557, 26, 0xc0efb9af, 35, 0x408dd2a1, 48, 0xbfc26f8c, 50, 0x3ff6b966, 53, 0x3b781230, 55, 0x40e039d6, 71, 0xc10de6ea, 74, 0x403b0053};
inline constexpr uint32_t kCase1210Stack[] = {0x411531ef, 0x00000000, 0x00000000, 0x402df854, 0x401c366b};
inline constexpr uint32_t kCase1210GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1211Words[] = {0x00320005, 0x000a0023, 0x0000001c, 0x00000015, 0x0000001f, 0x00000019, 0x0000000e, 0x00000001, 0xc0e8973c, 0x00000008, 0x004a0005, 0x00000007, 0x00000001, 0x4122904f, 0x00000001, 0x4233b363, 0x0000001f, 0x0000000b, 0x0000000f, 0x0000001c, 0x00000009, 0x003f0005, 0x0000000e, 0x00000008, 0x00000001, 0xbf800000, 0x0000001c, 0x001d0006, 0x00340006, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase1211Globals[] = {5, 0x402125d2, 7, 0x40318b40, 11, 0xc05a44c6, 16, 0xc107e222, 17, 0x40c47880, 18, 0xc037b5c8, 19, 0x410e6eb1, 20, 0xc08e7a9c, 22, 0x411edd66, 23, 0x40148fb9, 25, 0x406b2925, 28, 0xc11e5dfb, 30, 0x4061ed46, 35, 0xc08e62f2, 37, 0x40e78c80, 42, 0x40e0c89e, 47, 0x40a66b6f, 53, 0xc117a9bc, 74, 0x40b4478b, 77, 0x40e25642, 78, 0xbf5c7d89};
inline constexpr uint32_t kCase1211Stack[] = {0x413e6f64, 0x3ebc5ab2, 0x3f800000};
inline constexpr uint32_t kCase1211GlobalsAfter[] = {29, 0x3ebc5ab2, 52, 0x3ebc5ab2};
inline constexpr uint32_t kCase1212Words[] = {0x00000001, 0x422d33e0, 0x002e0023, 0x00000010, 0x0000001f, 0x003a0005, 0x00000020, 0x00000008, 0x0000001a, 0x00000025, 0x0000000e, 0x00000010, 0x00150006, 0x00000001, 0xc2001804, 0x00000000};
inline constexpr uint32_t kCase1212Globals[] = {5, 0xc033e3eb, 12, 0x40922a0a, 24, 0x3fa5bd1e, 30, 0x408e3841, 35, 0xc11b6e4d, 40, 0xc108a4ac, 45, 0xbf8152e1, 48, 0xc0f84109, 49, 0x40e73ab1, 52, 0x40e1a33b, 71, 0xc02b549d, 75, 0x3ff1eff6};
inline constexpr uint32_t kCase1212Stack[] = {0x41bb29e0, 0x3f800000, 0xc2001804};
inline constexpr uint32_t kCase1212GlobalsAfter[] = {21, 0x3f800000};
inline constexpr uint32_t kCase1213Words[] = {0x00000024, 0x00000025, 0x00000019, 0x00000007, 0x00000024, 0x0000000b, 0x00000008, 0x00000001, 0x413a2bdc, 0x00000018, 0x00000001, 0xc0e799d0, 0x00000008, 0x00000001, 0xc1e99ad9, 0x00000019, 0x00000013, 0x00000024, 0x00000024, 0x00000010, 0x00000008, 0x00000001, 0x41b6a95d, 0x00000001, 0xc23da9f1, 0x0000001a, 0x00000001, 0x418e6b11, 0x00000020, 0x00000003, 0x00000009, 0x00000020, 0x0000000c, 0x003c0006, 0x00000000};
inline constexpr uint32_t kCase1213Globals[] = {4, 0xc083f53e, 14, 0x40f96d40, 15, 0xbfdbf159, 16, 0xc11e75b5, 26, 0x4023c3aa, 31, 0xbeccf1c8, 38, 0xc0b4bf3b, 46, 0x4011b5d6, 47, 0x402831df, 62, 0x3f5ad4f9, 70, 0x40da612c};
inline constexpr uint32_t kCase1213Stack[] = {0x3f800000, 0x40cdefb3, 0x7fc00000, 0xbf800000, 0x41b6a95d, 0x7fc00000, 0x3b4eca25};
inline constexpr uint32_t kCase1213GlobalsAfter[] = {60, 0x3b4eca25};
inline constexpr uint32_t kCase1214Words[] = {0x00000001, 0xc0978ba5, 0x00000001, 0xc202577f, 0x00000001, 0xc206c9ee, 0x0000001b, 0x00020005, 0x00290023, 0x0000000c, 0x00000017, 0x00000001, 0xc0625676, 0x00000000};
inline constexpr uint32_t kCase1214Globals[] = {4, 0x40806963, 11, 0x40b74d4a, 15, 0xc0804854, 29, 0xc02a2c37, 35, 0x4119c39b, 36, 0x40919b5f, 39, 0x411d1638, 41, 0xc11a864f, 46, 0x3fa9ece8, 49, 0xbfe0d192, 50, 0xc032cc2f, 54, 0xbf9c2fda, 55, 0xc001051a, 60, 0x408323ba, 64, 0xc0ddbffc};
inline constexpr uint32_t kCase1214Stack[] = {0xc0978ba5, 0xc202577f, 0x7fc00000, 0x00000000, 0x3f800000, 0xc0625676};
inline constexpr uint32_t kCase1214GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1215Words[] = {0x004d0005, 0x00000024, 0x001c0006, 0x00000007, 0x00250023, 0x00370006, 0x0000000e, 0x00000025, 0x00000001, 0x42244010, 0x00000016, 0x003d0006, 0x00200023, 0x002e0005, 0x00000001, 0x4144a607, 0x00000001, 0xc23add8e, 0x0000000b, 0x00000017, 0x0000000d, 0x0000000a, 0x0000000b, 0x00000009, 0x00000001, 0x42362423, 0x00000000};
inline constexpr uint32_t kCase1215Globals[] = {6, 0xc00b9087, 20, 0xbe689cf8, 31, 0xc1053036, 33, 0xbf43cbea, 40, 0xbf79d2ba, 45, 0xc0cebf68, 59, 0x409c34e7, 63, 0x411500a1, 71, 0xbf3d20fc, 72, 0x4112259d, 79, 0xbfef18b1};
inline constexpr uint32_t kCase1215Stack[] = {0x00000000, 0x3f800000, 0x42280000, 0x00000000, 0x42362423};
inline constexpr uint32_t kCase1215GlobalsAfter[] = {61, 0x42280000};
inline constexpr uint32_t kCase1216Words[] = {0x00090005, 0x00000024, 0x00000022, 0x00390005, 0x0000000e, 0x00000025, 0x00430005, 0x00000013, 0x0000001f, 0x0000000f, 0x00000015, 0x00470006, 0x00000007, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase1216Globals[] = {9, 0xc0e875ef, 12, 0xc11680ca, 18, 0x411c1fea, 23, 0x41008640, 27, 0xc0d00879, 29, 0xbe83860c, 30, 0xc10f050b, 34, 0x40f908a2, 37, 0xc08ea317, 41, 0xc0897ac4, 42, 0x40ae2c07, 50, 0x409deaeb, 56, 0x4069f19f, 62, 0xbfeb5974, 64, 0xbe59bce5, 73, 0x40feb6fc};
inline constexpr uint32_t kCase1216Stack[] = {0x3f800000, 0xb924734d};
inline constexpr uint32_t kCase1216GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1217Words[] = {0x00000001, 0x42f6e979, 0x00000001, 0x41ea7aaa, 0x0000000f, 0x000f0005, 0x00000025, 0x00000014, 0x00000009, 0x00000001, 0x423a327e, 0x0000000f, 0x00000007, 0x0000000a, 0x00000024, 0x00000015, 0x0000001f, 0x00000003, 0x00000008, 0x00000001, 0x40a42385, 0x00000003, 0x0000000b, 0x00000001, 0xc19e52f5, 0x004d0005, 0x00000001, 0xc1ee4da5, 0x00000020, 0x00000018, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase1217Globals[] = {2, 0xc0ba469e, 7, 0xc0d26311, 12, 0xc0116938, 15, 0x4079b07f, 16, 0xbe5ff76b, 17, 0xbf48a2b8, 19, 0xc11cb1d5, 26, 0x3eebc640, 27, 0xc0db2033, 35, 0x40ed180e, 39, 0xc1106305, 42, 0x3e7e7edb, 55, 0xc11431e6, 56, 0x411a5c46, 58, 0xc1160043, 60, 0x410a7e6d, 63, 0x410558dd, 64, 0x3fd17e96, 65, 0x40c58fb9, 66, 0xc0a4ea6b, 67, 0xc056d9d0, 68, 0xbfece5e4, 72, 0x3dc0039f};
inline constexpr uint32_t kCase1217Stack[] = {0x42f6e979, 0x00000000, 0x00000000, 0x40a42385, 0xc0a42385, 0xc19e52f5, 0x00000000, 0x3fffb5b4};
inline constexpr uint32_t kCase1217GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1218Words[] = {0x00000025, 0x00000001, 0x41414d43, 0x00000025, 0x0000001c, 0x00000007, 0x00000019, 0x00000020, 0x00000000};
inline constexpr uint32_t kCase1218Globals[] = {3, 0xc0d0cd7f, 4, 0xc01a2a10, 6, 0x411f9f24, 10, 0xc0775c0d, 15, 0xc040b7c9, 16, 0xc025446c, 47, 0xc10af886, 55, 0x4052e5be, 56, 0x404905d8, 59, 0xc10f9a17, 61, 0x411c9ab9, 67, 0x41030482, 75, 0xc11ca6ef, 76, 0xc1099ba2};
inline constexpr uint32_t kCase1218Stack[] = {0x3f800000, 0x407635c0};
inline constexpr uint32_t kCase1218GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1219Words[] = {0x00000024, 0x00090023, 0x0000001f, 0x00000010, 0x00150006, 0x0000000d, 0x00370023, 0x0000001d, 0x00000001, 0xc2251b56, 0x00000013, 0x00000001, 0x41d13f51, 0x0000001a, 0x00000001, 0xbf3a32a3, 0x00000018, 0x00000024, 0x00000001, 0x41bb9cb5, 0x0000001e, 0x0000000c, 0x0000000d, 0x0000000a, 0x00000001, 0x419edf7c, 0x0000000c, 0x00000001, 0xc1e6873b, 0x00000024, 0x00000017, 0x00000008, 0x00000001, 0x4184d046, 0x0000001a, 0x00000001, 0x4160d294, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase1219Globals[] = {8, 0xc0c290e3, 19, 0xc0caddfc, 20, 0xc012f999, 22, 0xc093802c, 23, 0xbf814f41, 25, 0xc10cbfc4, 29, 0xc0ee9a01, 38, 0x410a2762, 39, 0xc04f0f99, 40, 0x409a4b52, 41, 0xc11a201b, 42, 0xc0a9563a, 53, 0x4013c07f, 58, 0xc106ec5f, 59, 0x40eef0fc, 64, 0xc102150f, 71, 0x3fa7e439, 74, 0xbfce6995, 76, 0xc097c5b9};
inline constexpr uint32_t kCase1219Stack[] = {0x00000000, 0x3f800000, 0xc18f1d6a, 0x3e483935, 0x3d4e40b8, 0xc1ee873b, 0xc15ce54e};
inline constexpr uint32_t kCase1219GlobalsAfter[] = {21, 0x3f800000};
inline constexpr uint32_t kCase1220Words[] = {0x00000025, 0x00000025, 0x004e0023, 0x00130005, 0x0000000e, 0x00000003, 0x0000001f, 0x00000013, 0x00000015, 0x00000001, 0x3fc00000, 0x00000016, 0x00000008, 0x00000022, 0x00000001, 0x4241c6e0, 0x00000001, 0xc19ebecb, 0x00000007, 0x00000001, 0xc0fc5189, 0x00000001, 0xc1426057, 0x00000001, 0x42456fc4, 0x00000009, 0x00000001, 0x423d847f, 0x00180005, 0x0000001d, 0x003d0005, 0x0000001b, 0x0000001f, 0x00000020, 0x00000009, 0x00000009, 0x00000014, 0x0000000d, 0x0000000c, 0x00000009, 0x00000017, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase1220Globals[] = {8, 0x40d1e441, 11, 0xc0eddd7e, 13, 0xc003fe4d, 20, 0x40b9b0d7, 48, 0xc0d9cd95, 49, 0x3fdde6ba, 51, 0xc117da1d, 58, 0xc0e84aa4, 61, 0x410d191f, 65, 0xc0adfb9c, 67, 0xbff8dcd4, 74, 0xc088bb9e};
inline constexpr uint32_t kCase1220Stack[] = {0x3f800000, 0x3f800000, 0x00000000, 0x41e4cef5, 0x3cfdad53};
inline constexpr uint32_t kCase1220GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1221Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0xc0befced, 0x0000000a, 0x00000001, 0x420daf97, 0x00000022, 0x00310005, 0x00000001, 0x4230b876, 0x00000015, 0x00000003, 0x00000013, 0x00000009, 0x00200006, 0x00000010, 0x00000009, 0x0000001d, 0x00000020, 0x00000001, 0x41074381, 0x00140023, 0x003e0005, 0x0000001a, 0x003f0005, 0x00000001, 0x80000000, 0x00000009, 0x00000014, 0x0000000a, 0x0000001b, 0x00000009, 0x00000001, 0xc1bc0d1d, 0x0000000a, 0x00000013, 0x0000001e, 0x002a0005, 0x0000000a, 0x00000010, 0x0000000a, 0x00000015, 0x0000001e, 0x000e0023, 0x0000001e, 0x00000001, 0x420a36a2, 0x00000000};
inline constexpr uint32_t kCase1221Globals[] = {0, 0xc078c551, 2, 0xbfce30d3, 6, 0xc0eb74b6, 16, 0xc06e1534, 20, 0xc0e1d89f, 25, 0xc03848de, 33, 0xc0a7fd0c, 40, 0xc0b5a4f8, 49, 0x40a475fe, 51, 0xc09bc98d, 55, 0xc032314b, 58, 0xc0b31a83, 59, 0xc1146eb6, 60, 0x407a9524, 65, 0xc10df634, 75, 0xc1146908};
inline constexpr uint32_t kCase1221Stack[] = {0x00000000, 0x420a36a2};
inline constexpr uint32_t kCase1221GlobalsAfter[] = {32, 0x4451c420};
inline constexpr uint32_t kCase1222Words[] = {0x00150023, 0x00000001, 0xc22fde7e, 0x0000001e, 0x00000001, 0x3f800000, 0x00470005, 0x0000000d, 0x0000000d, 0x00000001, 0xc21c5e31, 0x00000007, 0x00000001, 0xc1e8264c, 0x0000000c, 0x00000009, 0x00000025, 0x0000001f, 0x0000001d, 0x00150005, 0x00000003, 0x0000001e, 0x0000001f, 0x0000001e, 0x00000009, 0x00000024, 0x0000000a, 0x00000001, 0xc2269d32, 0x00000001, 0x00000000, 0x00000000};
inline constexpr uint32_t kCase1222Globals[] = {9, 0x40da6ace, 13, 0x3d56c0a3, 24, 0xbddfdc8f, 29, 0xc0faa134, 36, 0xc0d7ac91, 38, 0x3ed41d25, 40, 0xc0feb667, 46, 0x40d35e12, 53, 0xc0866370, 58, 0x403303ff, 60, 0xc0873cae, 78, 0x4095a416, 79, 0x40316b6c};
inline constexpr uint32_t kCase1222Stack[] = {0x7fc00000, 0xc2269d32, 0x00000000};
inline constexpr uint32_t kCase1222GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1223Words[] = {0x00000001, 0xc2047118, 0x00000025, 0x00000013, 0x0000001e, 0x00000001, 0x7f800000, 0x00000008, 0x00000024, 0x0000000a, 0x00000024, 0x0000000b, 0x00230023, 0x00000024, 0x0000001f, 0x0000000c, 0x0000000f, 0x0000001c, 0x0000000a, 0x00000001, 0xc1e6b9a4, 0x003b0005, 0x00000010, 0x00000010, 0x00000010, 0x00000001, 0xbf800000, 0x0000001c, 0x00000016, 0x00000010, 0x0000000f, 0x00000025, 0x00000001, 0xc1adbba8, 0x00000014, 0x00000025, 0x00000019, 0x00040006, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase1223Globals[] = {1, 0xbff396ff, 3, 0xc097d70f, 8, 0xc0e696ea, 28, 0xbf4e1b40, 61, 0xc0e048ac, 64, 0x40f1fa09, 65, 0xc0797074, 70, 0x40072133, 75, 0x3f91d0ef, 77, 0xc0abfad6};
inline constexpr uint32_t kCase1223Stack[] = {0xff800000, 0x00000000, 0x00000000, 0xc1e6b9a4, 0x3f800000, 0x00000000, 0x3f800000, 0x3f800000};
inline constexpr uint32_t kCase1223GlobalsAfter[] = {4, 0x3f800000};
inline constexpr uint32_t kCase1224Words[] = {0x00000001, 0x422475d3, 0x00000024, 0x0000000e, 0x00130005, 0x00000013, 0x00000001, 0x424244dd, 0x00000007, 0x0000000a, 0x00000025, 0x00000016, 0x0000000a, 0x00000001, 0xc0200000, 0x0000000a, 0x00000001, 0x41729e3d, 0x0000001d, 0x00000020, 0x00000016, 0x001e0006, 0x00000001, 0x4b000001, 0x0000000a, 0x00000009, 0x00000001, 0xc23098af, 0x00000025, 0x0000000c, 0x003f0005, 0x0000000c, 0x00000014, 0x00000009, 0x00000022, 0x00000009, 0x00000001, 0x420f2e0b, 0x00000000};
inline constexpr uint32_t kCase1224Globals[] = {1, 0xc0528a29, 2, 0xc006cb13, 4, 0x3f8d1f44, 5, 0x40e050df, 13, 0x3f034d9b, 24, 0xbfb3bc1c, 27, 0xc1091180, 30, 0xbfb973fb, 47, 0x410ad2e1, 50, 0x40920666, 55, 0x4081bcd0, 66, 0xc092f717, 67, 0x40c59c2d, 75, 0x40ed916a, 78, 0xc0cadb37};
inline constexpr uint32_t kCase1224Stack[] = {0x3ad08814, 0x420f2e0b};
inline constexpr uint32_t kCase1224GlobalsAfter[] = {30, 0x470f6000};
inline constexpr uint32_t kCase1225Words[] = {0x00000001, 0xc2285ec9, 0x00050023, 0x001f0006, 0x00000009, 0x00000025, 0x00000007, 0x00000001, 0xbee84c98, 0x0000000a, 0x00000024, 0x0000001e, 0x00000001, 0x422e7e75, 0x0000001d, 0x00000001, 0xc20430e3, 0x0000001f, 0x00000009, 0x0000000e, 0x00000001, 0x42051ac6, 0x0000001d, 0x0000000f, 0x00030005, 0x0000001e, 0x00000007, 0x00000001, 0x7fc00000, 0x0000001f, 0x0000000a, 0x00000001, 0xc179bfea, 0x00160006, 0x004f0006, 0x0000000c, 0x00000001, 0x3ecec930, 0x00000001, 0x41a5e9d0, 0x00000001, 0xc23567a8, 0x00000001, 0x421c772a, 0x00000016, 0x00320006, 0x00000000};
inline constexpr uint32_t kCase1225Globals[] = {8, 0x4099c074, 9, 0xc00c5f4d, 10, 0x4117474e, 22, 0x40cfb134, 25, 0xc0f5431f, 36, 0xc0f304af, 37, 0x40a69a33, 39, 0xc0ae13fb, 41, 0xc0ea6083, 51, 0x40ab4ed9, 60, 0xc117e34e, 68, 0xc10fbf6f, 73, 0xc0fed705};
inline constexpr uint32_t kCase1225Stack[] = {0x7fc00000, 0xbd833411, 0x3ecec930, 0x41a5e9d0, 0xc23567a8, 0x42200000};
inline constexpr uint32_t kCase1225GlobalsAfter[] = {22, 0xc179bfea, 50, 0x42200000, 79, 0xc179bfea};
inline constexpr uint32_t kCase1226Words[] = {0x00000001, 0x413f0aba, 0x00000001, 0x3db4e596, 0x00000024, 0x00000020, 0x00000001, 0x41f2712d, 0x00000007, 0x00000014, 0x0000001e, 0x0000001f, 0x00000013, 0x004c0006, 0x00000000};
inline constexpr uint32_t kCase1226Globals[] = {3, 0x3fd9d8af, 9, 0xbf601b41, 16, 0xc0320428, 22, 0x3fc9f76e, 39, 0x3ff7a28a, 40, 0xbf84fe66, 42, 0xc101e94a, 62, 0x40e61f2b, 69, 0xc11edad3, 70, 0xc04826f0, 79, 0xc0f345f9};
inline constexpr uint32_t kCase1226Stack[] = {0x3d0e8c48, 0x4099b6e2};
inline constexpr uint32_t kCase1226GlobalsAfter[] = {76, 0x4099b6e2};
inline constexpr uint32_t kCase1227Words[] = {0x00000001, 0xc1eee6a9, 0x00000001, 0xc216ae2e, 0x002d0023, 0x0000000a, 0x00220023, 0x00000003, 0x000a0023, 0x00000025, 0x00000015, 0x00000001, 0x41be002b, 0x00000018, 0x00000001, 0x421b65df, 0x0000000b, 0x00000020, 0x00000016, 0x00000018, 0x00000019, 0x0000000b, 0x0000000a, 0x00000001, 0x42234727, 0x00000018, 0x00000008, 0x0000000b, 0x00000010, 0x00000010, 0x0000001f, 0x00340006, 0x00000017, 0x00000009, 0x002d0023, 0x002f0023, 0x00000016, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase1227Globals[] = {3, 0xc1135751, 6, 0xc0f466e0, 8, 0xc0d8f6bf, 11, 0x407c0942, 13, 0x3ebbfede, 19, 0x40d39454, 24, 0xc118f919, 27, 0xc0875486, 37, 0xc0c9aabc, 38, 0xc041d92e, 40, 0xc0f7ae21, 47, 0x40b02651, 52, 0xbff2407f, 65, 0x40041db1, 71, 0x3f09753a, 76, 0xc0dd0ab0};
inline constexpr uint32_t kCase1227Stack[] = {0xc1eee6a9, 0xff800000, 0x00000000, 0x00000000, 0x00000000, 0x3eb8573e, 0x00000000, 0x7f800000};
inline constexpr uint32_t kCase1227GlobalsAfter[] = {52, 0x3f576a77};
inline constexpr uint32_t kCase1228Words[] = {0x00000001, 0xc196e485, 0x00000001, 0x41419f6b, 0x00000001, 0x7f800000, 0x00000001, 0x3f8885dc, 0x00000016, 0x00000009, 0x00000001, 0x41106682, 0x00000001, 0xc13d240f, 0x0000001b, 0x00000014, 0x002c0023, 0x00000000};
inline constexpr uint32_t kCase1228Globals[] = {9, 0xc0920905, 10, 0x3fabcbaf, 11, 0xbfb32561, 21, 0x3f03e9a2, 22, 0xbfb1d241, 27, 0x3f9b2da4, 34, 0xc0995f71, 39, 0xc01d07b0, 47, 0xc0bfeeab, 49, 0x40db9cc0, 62, 0x40f5740f, 63, 0x411962eb, 65, 0xc10954f2, 68, 0xc0887fbe, 73, 0x40b90f02, 74, 0x40cb26cf, 76, 0xc11b9597};
inline constexpr uint32_t kCase1228Stack[] = {0xc196e485, 0x41419f6b, 0x7f800000, 0x41106682, 0x7fc00000, 0x00000000};
inline constexpr uint32_t kCase1228GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1229Words[] = {0x00000001, 0xc22e33c9, 0x00000001, 0x4b000001, 0x00000014, 0x00000001, 0x3e99999a, 0x00000009, 0x0000000b, 0x00000020, 0x00000001, 0xc1f3579b, 0x00000019, 0x00000024, 0x00000016, 0x0000000c, 0x00000025, 0x0000000d, 0x00000014, 0x00000008, 0x0000000b, 0x00000014, 0x00000025, 0x00000001, 0xc2245754, 0x0000000f, 0x00000001, 0xc067c2d0, 0x0000000d, 0x0000000d, 0x00000003, 0x00300005, 0x00000001, 0x41a0738a, 0x0000000d, 0x00000001, 0xff800000, 0x0000000e, 0x0000000f, 0x0000001f, 0x00000001, 0xc235ddc1, 0x00000000};
inline constexpr uint32_t kCase1229Globals[] = {1, 0x40574f2c, 2, 0xc0f060db, 11, 0xbfbe1fa8, 20, 0x40bb5ebd, 25, 0x40be7471, 35, 0x40801c7a, 39, 0x40d239ed, 41, 0x3ff61139, 49, 0xbff75604, 52, 0x3ebccef9, 53, 0xc0659c3f, 66, 0xc0ffee92, 71, 0x411eddc6, 72, 0xbf160a8a, 75, 0xc080fdf5, 79, 0x3e83c29d};
inline constexpr uint32_t kCase1229Stack[] = {0xc22e33c9, 0xca19999b, 0x7fc00000, 0x00000000, 0x00000000, 0x80000000, 0xc235ddc1};
inline constexpr uint32_t kCase1229GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1230Words[] = {0x00000001, 0xcb7fffff, 0x00000001, 0x7fc00000, 0x00000013, 0x00000001, 0x41e6201f, 0x0000000d, 0x00030006, 0x00290006, 0x0000001b, 0x0000000e, 0x00000001, 0x40b6489c, 0x00000017, 0x00000007, 0x00000001, 0x41c4542d, 0x00000001, 0x419fa092, 0x0000001e, 0x00000008, 0x00000001, 0x421163e3, 0x00360005, 0x002c0023, 0x0000001c, 0x00180006, 0x00000007, 0x0000000e, 0x00000019, 0x00340006, 0x0000000c, 0x00000003, 0x00000008, 0x0000001a, 0x00000001, 0x421b4609, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase1230Globals[] = {0, 0x40e7e9a2, 4, 0xc0080ce5, 6, 0x400f8441, 9, 0x40acafc4, 11, 0x40832092, 12, 0xc1078b60, 14, 0xc11f0c22, 17, 0xc0a8c16a, 22, 0xc012d1d5, 25, 0x405ea99c, 28, 0xc0cddd74, 29, 0x4087d206, 32, 0xc0db43d0, 38, 0x40c86c2f, 42, 0xc1146c5a, 55, 0x40957f1f, 76, 0x41187a5d, 79, 0xc0d52e37};
inline constexpr uint32_t kCase1230Stack[] = {0x3f9334db, 0x7f800000, 0x421b4609, 0x3f800000};
inline constexpr uint32_t kCase1230GlobalsAfter[] = {3, 0x3f800000, 24, 0x3f800000, 41, 0x3f800000, 52, 0x3f800000};
inline constexpr uint32_t kCase1231Words[] = {0x003a0005, 0x00000024, 0x0000000a, 0x00000001, 0x410a531b, 0x0000001b, 0x00000003, 0x0000000b, 0x00000001, 0xc2111afe, 0x00040005, 0x0000000f, 0x00000014, 0x00000008, 0x00370006, 0x00000015, 0x00000018, 0x00000015, 0x00000001, 0x415c437c, 0x00000016, 0x00010006, 0x00000008, 0x0000000b, 0x002f0023, 0x00000024, 0x0000000c, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase1231Globals[] = {0, 0xc0c5b56b, 4, 0xc0fd0308, 19, 0x4109cf21, 20, 0x408d4ef5, 35, 0xc095630e, 38, 0xc0deb4b8, 49, 0x40f02e61, 53, 0x3fb1f9ba, 58, 0x407bf6f5, 60, 0xc0f5f53d, 72, 0xc113fcb6, 75, 0x4053dae5};
inline constexpr uint32_t kCase1231Stack[] = {0x7f800000, 0x400a0c87, 0xc00a0c87, 0x41600000, 0x3f800000};
inline constexpr uint32_t kCase1231GlobalsAfter[] = {1, 0x41600000, 55, 0xc2111afe};
inline constexpr uint32_t kCase1232Words[] = {0x00000001, 0xc213e9dd, 0x00000001, 0x417b202c, 0x0000001a, 0x00000024, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase1232Globals[] = {6, 0x40e5c305, 14, 0xc0e72232, 22, 0x40734c12, 30, 0xc0d7494e, 32, 0x41044845, 33, 0x40c5b129, 50, 0x40d35bc8, 62, 0xc11d4ef0, 69, 0xc1108d77, 72, 0x3f60e7a6, 77, 0xc11618ff};
inline constexpr uint32_t kCase1232Stack[] = {0xc213e9dd, 0x00000000};
inline constexpr uint32_t kCase1232GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1233Words[] = {0x00330005, 0x00000001, 0x4236326a, 0x00000008, 0x00000001, 0x3f800000, 0x00000024, 0x00000025, 0x00390023, 0x00000025, 0x00000008, 0x0000000e, 0x00000001, 0xc1af6569, 0x00000008, 0x00000008, 0x0000001c, 0x00000001, 0xc233af75, 0x00000000};
inline constexpr uint32_t kCase1233Globals[] = {1, 0x41042c1e, 3, 0xc0d0eba5, 4, 0xbf7a14f0, 6, 0xc1146237, 7, 0xc0dc4c83, 12, 0xc118c4e6, 22, 0xc0ea6146, 32, 0x3f9bfd19, 36, 0x40c944a6, 41, 0x40c7956f, 44, 0xc09b84d9, 48, 0xc111356b, 54, 0xc0ffa006, 63, 0xc01aa941, 68, 0x410ff011, 76, 0x40c8115e, 78, 0xc09b1363};
inline constexpr uint32_t kCase1233Stack[] = {0xc236326a, 0x3f800000, 0x2ef35aa9, 0xc233af75};
inline constexpr uint32_t kCase1233GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1234Words[] = {0x00240023, 0x00000024, 0x00000007, 0x00000025, 0x00000001, 0x423dea38, 0x0000000a, 0x00000001, 0xc22661b2, 0x00110006, 0x00000009, 0x00000007, 0x00400005, 0x00000019, 0x00000007, 0x00000024, 0x00390006, 0x00020005, 0x001f0023, 0x00340006, 0x0000000c, 0x00000010, 0x00000001, 0x412490f4, 0x00200023, 0x00000020, 0x00000010, 0x00000001, 0x421e5a1c, 0x0000001f, 0x0000001b, 0x0000001e, 0x00000001, 0xff800000, 0x00000001, 0xc2051d14, 0x00000000};
inline constexpr uint32_t kCase1234Globals[] = {11, 0x40e02477, 15, 0x408e54ff, 20, 0x411e8c62, 21, 0x3f1e4bbe, 28, 0xbefe2e61, 29, 0xc09e7280, 39, 0x4045d9dd, 44, 0x41093f29, 53, 0xbf427e93, 58, 0xc1105bb8, 62, 0xbfa5f065, 76, 0x408871e1};
inline constexpr uint32_t kCase1234Stack[] = {0xbf60471c, 0x00000000, 0x00000000, 0x3f800000, 0x412490f4, 0xc03e9e85, 0xff800000, 0xc2051d14};
inline constexpr uint32_t kCase1234GlobalsAfter[] = {17, 0xc22661b2};
inline constexpr uint32_t kCase1235Words[] = {0x00000024, 0x00000001, 0x41ad4319, 0x00000018, 0x00000001, 0xc21afd12, 0x00000001, 0x41d4260c, 0x00000001, 0x41e405ad, 0x00000010, 0x00000014, 0x00000017, 0x00400006, 0x0000001f, 0x00000025, 0x00000019, 0x00000018, 0x00000001, 0xc23e934e, 0x00000016, 0x00000008, 0x00380006, 0x00000001, 0xc1975f8e, 0x00000000};
inline constexpr uint32_t kCase1235Globals[] = {3, 0xc10e4723, 7, 0xc0a56020, 15, 0xc071ac47, 16, 0xc0766217, 24, 0xc1112781, 25, 0xc016729a, 35, 0xbf9b658f, 44, 0x41042e24, 46, 0xc00504a8, 47, 0xc0be5ed6, 54, 0x40fa4ae7, 55, 0x40a5e8a0, 58, 0xc0a6d5ac, 60, 0xc06b0dfd, 70, 0xbf91d691, 71, 0xbf8941b5, 73, 0x3e11e6b1};
inline constexpr uint32_t kCase1235Stack[] = {0x00000000, 0x3ea78c98, 0xc21afd12, 0x41b5ed91, 0x415a41a9, 0x423f5dab, 0xc1975f8e};
inline constexpr uint32_t kCase1235GlobalsAfter[] = {56, 0x423f5dab, 64, 0x3f0a5140};
inline constexpr uint32_t kCase1236Words[] = {0x00000024, 0x00000024, 0x0000000d, 0x004b0005, 0x0000001f, 0x00000024, 0x0000001f, 0x00000001, 0xc0200000, 0x00000001, 0x00000001, 0x00000009, 0x00000001, 0xc1d59f72, 0x00000020, 0x00260023, 0x00000017, 0x0000001d, 0x00000009, 0x00000025, 0x00000025, 0x00000001, 0x4175207e, 0x00000001, 0x41b54736, 0x00000020, 0x0000001b, 0x0000001d, 0x00000001, 0x4208e8e5, 0x0000001a, 0x0000001f, 0x00000007, 0x00050005, 0x0000001f, 0x0000001f, 0x00000020, 0x00000001, 0xc1c4e3e5, 0x00380023, 0x0000001a, 0x0000000a, 0x00000016, 0x00000000};
inline constexpr uint32_t kCase1236Globals[] = {0, 0xc0dbe447, 3, 0x41150eb6, 11, 0xc03b7b08, 21, 0x40cd5ee3, 31, 0xc09eded4, 36, 0xc0b29c5c, 40, 0xc0405999, 48, 0xc0ce9132, 51, 0x40bea4e3, 60, 0x40b57af7, 62, 0xc0f16b22};
inline constexpr uint32_t kCase1236Stack[] = {0x00000000, 0x80000000, 0x00000000, 0x80000002, 0xc2559f72, 0x3f800000, 0x3f800000, 0x4175207e, 0x4120be53, 0x80000000, 0x00000000};
inline constexpr uint32_t kCase1236GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1237Words[] = {0x00000001, 0x4224ef12, 0x00000024, 0x00000001, 0x42292815, 0x00000007, 0x0000001d, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase1237Globals[] = {1, 0xbf480546, 4, 0xc0e90469, 8, 0x3faf1222, 9, 0x4094fd0c, 15, 0xbfb51c7c, 19, 0xc11f95f8, 29, 0x402c119b, 37, 0x409f2efe, 46, 0x40ffb79b, 51, 0xc0b60e73, 60, 0x40f1ad63, 67, 0xc03447b5, 69, 0x40578a8b, 75, 0x410bbd04};
inline constexpr uint32_t kCase1237Stack[] = {0x2d06fae4};
inline constexpr uint32_t kCase1237GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1238Words[] = {0x00000024, 0x00000001, 0x41e7253a, 0x00000019, 0x0000001d, 0x0000000f, 0x0000001e, 0x00000024, 0x0000000e, 0x00000001, 0x403c8944, 0x00000015, 0x00000008, 0x004a0005, 0x00000018, 0x00000019, 0x00000017, 0x0000001f, 0x00000001, 0x420c38cd, 0x00000001, 0x41d8a51e, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase1238Globals[] = {6, 0x40aaa777, 12, 0x404b3922, 21, 0x40711603, 22, 0xc01154ad, 23, 0x3ddc0166, 24, 0x3f6bb81f, 34, 0x4040574e, 35, 0xc09c5881, 46, 0xc0a3707e, 52, 0xc0f22636, 53, 0x4117c4fa, 75, 0xc10aaaff, 79, 0x4101da0b};
inline constexpr uint32_t kCase1238Stack[] = {0xbf8a5141, 0xbfd76a77, 0x420c38cd, 0x40a68663};
inline constexpr uint32_t kCase1238GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1239Words[] = {0x00050023, 0x00400023, 0x0000000e, 0x00000001, 0xc210717d, 0x0000000d, 0x00000001, 0x41d0a93a, 0x00000024, 0x00000010, 0x00000007, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase1239Globals[] = {11, 0xc092e9d9, 21, 0xc0d72b43, 30, 0x40918391, 32, 0x40df7fcf, 35, 0x40cf4677, 48, 0xc03dcde9, 55, 0xc11d8ab7, 56, 0x3af597c8, 65, 0x41097c5a, 70, 0xc10c0f3f, 77, 0x409b8418};
inline constexpr uint32_t kCase1239Stack[] = {0x80000000, 0x00000000};
inline constexpr uint32_t kCase1239GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1240Words[] = {0x00000001, 0xc2112037, 0x00300005, 0x0000001f, 0x00000010, 0x00000008, 0x00150023, 0x0000000d, 0x00490023, 0x00000020, 0x0000001a, 0x0000000f, 0x0000000a, 0x00000001, 0x41cf8664, 0x00000001, 0xc0115563, 0x00000017, 0x0000000c, 0x0000000e, 0x0000000a, 0x00000001, 0xc1d40b61, 0x0000000d, 0x00000025, 0x003f0006, 0x0000001e, 0x00000001, 0xc1754b88, 0x00000016, 0x00000007, 0x00320023, 0x0000001f, 0x0000001a, 0x00000000};
inline constexpr uint32_t kCase1240Globals[] = {3, 0x40c88063, 22, 0xc059b55b, 31, 0xbf60d95b, 32, 0x411269a9, 33, 0xc0e08454, 34, 0x40db7e86, 35, 0xbfcdebf3, 41, 0xc07490ea, 42, 0xc10336e7, 43, 0xc1037f52, 45, 0xbee0ccdc, 53, 0xc074f508, 55, 0x3de13212, 59, 0x411580df, 64, 0xbebd305d, 67, 0x401f8a2f, 75, 0xc0bf6737};
inline constexpr uint32_t kCase1240Stack[] = {0xc16365e1, 0x7f800000};
inline constexpr uint32_t kCase1240GlobalsAfter[] = {63, 0x3f800000};
inline constexpr uint32_t kCase1241Words[] = {0x00000001, 0xc2145356, 0x00000001, 0xc206963b, 0x00000007, 0x00000025, 0x0000001a, 0x00270006, 0x00000001, 0xc223cfa7, 0x0000000a, 0x00000018, 0x00000003, 0x0000000d, 0x00440006, 0x0000000d, 0x00000024, 0x00000001, 0x4200a93e, 0x00000001, 0x3e99999a, 0x0000001b, 0x00000016, 0x00000003, 0x0000000c, 0x00000015, 0x00000009, 0x0000001f, 0x00000001, 0xbfe5d634, 0x00000016, 0x00180005, 0x00000001, 0x40efe926, 0x0000001d, 0x00000003, 0x00000024, 0x00000001, 0xc0bdd9e9, 0x00000001, 0xc221cb38, 0x00090005, 0x00000017, 0x00000025, 0x0000001a, 0x00020005, 0x00000000};
inline constexpr uint32_t kCase1241Globals[] = {2, 0x41188573, 7, 0xc074be7f, 8, 0xc0b7d18b, 15, 0x3dc1b13b, 20, 0x40d20370, 24, 0x411acb3f, 26, 0x4080c1f5, 50, 0x3f5c6fe8, 54, 0xbfab8013, 57, 0xc10597b4, 67, 0x40a56957, 68, 0xc0d34d80, 70, 0x411c3eae, 79, 0x3ee8c922};
inline constexpr uint32_t kCase1241Stack[] = {0x3f800000, 0x00000000, 0x418b0823, 0x41d8874a, 0xbf800000, 0x411acb3f, 0x4334ab72, 0x4334ab72, 0x00000000, 0xc0bdd9e9, 0xc221cb38, 0x3f800000, 0x3f800000, 0x41188573};
inline constexpr uint32_t kCase1241GlobalsAfter[] = {39, 0x3f800000, 68, 0x3f800000};
inline constexpr uint32_t kCase1242Words[] = {0x00000024, 0x001b0005, 0x001b0006, 0x0000000e, 0x00000001, 0x41c20013, 0x00290005, 0x00000009, 0x002b0023, 0x0000001d, 0x00220023, 0x00000000};
inline constexpr uint32_t kCase1242Globals[] = {0, 0x3f87c7cf, 12, 0x4022af51, 15, 0xc0c89460, 17, 0x4108b783, 28, 0x40dbe78e, 32, 0x410da7df, 33, 0x3fe53dd4, 35, 0x40e5e157, 37, 0x3f95bb13, 40, 0xc0e27ba4, 42, 0xc05f8f08, 48, 0xc0167d6b, 51, 0xbdbfd88c, 67, 0x4107d9ca, 68, 0xc080c116, 69, 0xbf0f7d55, 75, 0x3f8439fb};
inline constexpr uint32_t kCase1242Stack[] = {0x00000000, 0x00000000, 0x3f800000, 0x00000000};
inline constexpr uint32_t kCase1242GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1243Words[] = {0x003c0005, 0x00000001, 0x422abfd1, 0x00000001, 0xc21ce49a, 0x00000001, 0xff800000, 0x00000009, 0x00000007, 0x00000016, 0x00000022, 0x00000001, 0x4207de0f, 0x0000001f, 0x00000017, 0x00000013, 0x00040006, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase1243Globals[] = {5, 0x40e3b4e2, 6, 0x40aa79cd, 9, 0x4048a4ff, 12, 0xc10d7193, 13, 0x40bbce94, 18, 0x4013ec4d, 20, 0x406dbb34, 24, 0xc1130aea, 34, 0xc0c6681d, 38, 0xc09ae9e4, 41, 0xbfecdbf3, 44, 0x3f89bc0d, 48, 0x3e789046, 75, 0xc0bd7e1d, 76, 0x404df2ae};
inline constexpr uint32_t kCase1243Stack[] = {0x80000000};
inline constexpr uint32_t kCase1243GlobalsAfter[] = {4, 0x3edde6be};
inline constexpr uint32_t kCase1244Words[] = {0x004c0005, 0x00000025, 0x00000018, 0x00000001, 0xc121f92d, 0x0000000c, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase1244Globals[] = {2, 0x405a4213, 3, 0x40cf964b, 9, 0x406d9b40, 12, 0x404f409a, 21, 0x40ba989d, 25, 0x3fcf68de, 27, 0xbfc51e8f, 28, 0xc0fa6feb, 40, 0x411e98f2, 41, 0xc09505b3, 45, 0x400ec041, 49, 0x401f8842, 50, 0x4010c117, 55, 0x4039bfa3, 62, 0x405113df, 65, 0xbf25d248, 75, 0x40410943, 77, 0x40f0592e};
inline constexpr uint32_t kCase1244Stack[] = {0x00000000, 0x3f576aa4, 0x00000000};
inline constexpr uint32_t kCase1244GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1245Words[] = {0x00000001, 0xc2c80000, 0x00000024, 0x00000013, 0x00000001, 0xc208a39a, 0x00000025, 0x00000001, 0xc1ce68cc, 0x0000001e, 0x0000001b, 0x00000001, 0xc2101695, 0x0000001f, 0x0000001f, 0x00000001, 0x41e8aa0d, 0x00000001, 0xc1f7cb2d, 0x0000001b, 0x0000000a, 0x0000001c, 0x00000000};
inline constexpr uint32_t kCase1245Globals[] = {8, 0xc0ca3047, 10, 0x3f93173b, 28, 0x3e876c2f, 34, 0x410bd90f, 41, 0x3ec26f2a, 52, 0xc11bd342, 57, 0x41079bae, 58, 0xc10eb78c, 64, 0x3eb9182a, 70, 0x3d48b9a7, 78, 0x41068d63};
inline constexpr uint32_t kCase1245Stack[] = {0xc2c80000, 0x00000000, 0xc208a39a, 0x7fc00000, 0x7fc00000, 0x7fc00000};
inline constexpr uint32_t kCase1245GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1246Words[] = {0x00000001, 0xc0200000, 0x00000001, 0x417e35c4, 0x0000001f, 0x000c0006, 0x00000000};
inline constexpr uint32_t kCase1246Globals[] = {0, 0x40e960c9, 4, 0x3ffdb993, 8, 0xc0d01599, 11, 0xc0b9c380, 16, 0x411a9634, 17, 0xc0c168eb, 20, 0x40fbb023, 30, 0xc0b28eab, 34, 0xbfb673e2, 50, 0x40c63755, 55, 0x401d4b78, 57, 0xc0e3ab21, 60, 0x40a1d971, 65, 0x404ca067, 67, 0xc0926135, 73, 0xc10b48c9, 76, 0xc11a805f, 77, 0x403570d4};
inline constexpr uint32_t kCase1246Stack[] = {0x401d66e4, 0x3ee55c98};
inline constexpr uint32_t kCase1246GlobalsAfter[] = {12, 0x3ee55c98};
inline constexpr uint32_t kCase1247Words[] = {0x00060023, 0x00310005, 0x00000001, 0x41a87a1d, 0x00000001, 0xc183766f, 0x0000000a, 0x0000000a, 0x00000001, 0x42009515, 0x00000019, 0x0000001c, 0x0000001b, 0x0000001e, 0x00000017, 0x0000001c, 0x00000008, 0x00000001, 0xc243731a, 0x00000001, 0x41d26265, 0x0000001f, 0x00000008, 0x0000001f, 0x0000000d, 0x00000001, 0xff800000, 0x00000013, 0x0000000f, 0x00000001, 0x00000001, 0x00000025, 0x00000001, 0x41e5214a, 0x00000009, 0x00000015, 0x00000001, 0xc0ba0aa3, 0x00260023, 0x00000001, 0x7f800000, 0x00000014, 0x0000001a, 0x000c0023, 0x0000001b, 0x0000000d, 0x0000000e, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase1247Globals[] = {1, 0x40c9f029, 2, 0xbfeefe7a, 3, 0xbef33159, 16, 0x3f837b69, 24, 0xbf798d0c, 25, 0x405f29ca, 34, 0xc0c36905, 35, 0x3f488667, 37, 0x4093fff2, 42, 0xbfde573e, 46, 0x4039af74, 47, 0xc01878bf, 56, 0x41199822, 57, 0xc1044703, 58, 0xc1193492, 65, 0xc097da7b, 69, 0xbf4b71d0, 74, 0xc04b15b6, 76, 0xc0e6b68d};
inline constexpr uint32_t kCase1247Stack[] = {0x3f800000, 0x00000000, 0x00000001, 0x41e00000, 0xc0ba0aa3, 0x00000000};
inline constexpr uint32_t kCase1247GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1248Words[] = {0x00000001, 0x3f2e1f5b, 0x00000001, 0x7fc00000, 0x00000009, 0x00070023, 0x00000014, 0x00000015, 0x002f0023, 0x0000001e, 0x00000019, 0x0000000c, 0x00200005, 0x0000000f, 0x00000025, 0x0000000c, 0x00000001, 0x40bb7efd, 0x00000014, 0x0000001f, 0x00000014, 0x0000000e, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase1248Globals[] = {4, 0x4117d256, 6, 0xc0d954a7, 7, 0xc116354e, 15, 0x3ffdf0a8, 24, 0xc0f78f72, 30, 0xc03610fc, 32, 0x4091a7e8, 36, 0x4020f9ce, 39, 0x410a347a, 47, 0x400f4b85, 48, 0xc0e6db00, 57, 0xc0236e8c, 59, 0x40b2508a, 67, 0x3db12993, 68, 0xc02dbd14, 71, 0xc0c3895b, 76, 0x4084e07d};
inline constexpr uint32_t kCase1248Stack[] = {0x7fc00000, 0x3f8f9c02, 0xbf800000};
inline constexpr uint32_t kCase1248GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1249Words[] = {0x00000001, 0x41fd6b74, 0x00000001, 0xc210d6e0, 0x0000000a, 0x00000001, 0x4236f4e3, 0x00000019, 0x00000010, 0x001b0006, 0x00000009, 0x00000024, 0x0000000d, 0x00000001, 0xc20e23ea, 0x00000007, 0x00000001, 0x41d2b11c, 0x00000010, 0x0000000c, 0x00280023, 0x0000000b, 0x0000000d, 0x00000001, 0x00000000, 0x001e0005, 0x00000001, 0xc19196d2, 0x00000001, 0x4238111d, 0x00000001, 0x41937e91, 0x00000000};
inline constexpr uint32_t kCase1249Globals[] = {2, 0x4081957a, 7, 0xc09d37bf, 9, 0xc0a61ce6, 20, 0x4060f714, 27, 0xc04f1cdd, 30, 0xc02a067f, 31, 0xc0c98370, 38, 0x411533e5, 48, 0x3fd44546, 49, 0xc0b22c8f, 52, 0x402eeebf, 59, 0xc0f96e33, 66, 0x40c3409f, 68, 0x40857cf3, 69, 0x40aa78c7};
inline constexpr uint32_t kCase1249Stack[] = {0xc20e23ea, 0x00000000, 0x00000000, 0xc02a067f, 0xc19196d2, 0x4238111d, 0x41937e91};
inline constexpr uint32_t kCase1249GlobalsAfter[] = {27, 0x3f800000};
inline constexpr uint32_t kCase1250Words[] = {0x00000001, 0xbf800000, 0x00220005, 0x0000000b, 0x00110005, 0x0000001b, 0x0000000f, 0x00000001, 0x422a30e3, 0x00000001, 0x41143cae, 0x000c0023, 0x00000024, 0x00000001, 0x41a8ff3d, 0x00000003, 0x00000001, 0xc1f33fec, 0x0000001f, 0x0000000e, 0x00000000};
inline constexpr uint32_t kCase1250Globals[] = {1, 0x3faf9ccc, 9, 0x4036fce9, 18, 0xc116e186, 19, 0x3fe2ea12, 20, 0x3ffded70, 26, 0x3f8435bc, 29, 0x3f4a1068, 30, 0xc0b6481d, 31, 0xc0dd178f, 32, 0x4095a75c, 36, 0x40ca139a, 47, 0xc0bb27fe, 52, 0xc0ffb1c3, 54, 0xbe828488, 63, 0xc0016f10, 64, 0xc0d7068e, 77, 0x40953f41, 79, 0xbf9cd114};
inline constexpr uint32_t kCase1250Stack[] = {0xbf800000, 0x00000000, 0x00000000, 0x422a30e3, 0x41143cae, 0x00000000, 0x00000000, 0x41a8ff3d, 0x3f800000};
inline constexpr uint32_t kCase1250GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1251Words[] = {0x00000025, 0x003f0005, 0x00000019, 0x00000022, 0x00000001, 0xbd1cf0c4, 0x00000025, 0x00000007, 0x00000001, 0xc1afea0e, 0x004f0005, 0x0000001f, 0x0000000f, 0x00000009, 0x0000000e, 0x00000001, 0xc09934ab, 0x0000001b, 0x0000001f, 0x00000014, 0x00000000};
inline constexpr uint32_t kCase1251Globals[] = {1, 0x410a604b, 9, 0x40f8e128, 10, 0x3eae7303, 14, 0x41100518, 16, 0xc0dcfd44, 18, 0x410a3112, 19, 0x4026c363, 24, 0x411944c4, 31, 0xc0b9a8dc, 38, 0x40f6abf1, 39, 0xc11c7a79, 44, 0x405b6230, 45, 0x40802638, 46, 0x40086cd6, 49, 0x3f9bb83a, 62, 0xc073552b, 74, 0x40ede156, 78, 0xc0bf2847, 79, 0xc06f5865};
inline constexpr uint32_t kCase1251Stack[] = {0x3f800000, 0x7fc00000, 0x7fc00000};
inline constexpr uint32_t kCase1251GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1252Words[] = {0x00000025, 0x00050023, 0x0000000e, 0x00000001, 0x3f32a2b6, 0x00000001, 0x42011fc4, 0x0000000d, 0x0000000e, 0x003b0023, 0x00000007, 0x00000001, 0x40bc6ee6, 0x00000018, 0x0000001f, 0x0000000c, 0x0000001a, 0x0000000e, 0x00000001, 0x423dd357, 0x0000000a, 0x00000001, 0x41c17172, 0x0000000b, 0x00000001, 0x41a0c2a0, 0x0000001e, 0x00000007, 0x000b0023, 0x0000001e, 0x002e0005, 0x00000019, 0x00000001, 0xff800000, 0x0000000e, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase1252Globals[] = {5, 0xc0bcacbc, 11, 0x40c59ac7, 12, 0xc108bf1f, 18, 0xbfae1fa0, 19, 0x40dc9989, 25, 0xc08909e0, 26, 0xc107c12a, 31, 0x40a617d7, 36, 0xc0095a98, 38, 0xc0fbd2ca, 43, 0xc0c33947, 47, 0xbd8dfbb5, 55, 0xc1025d80, 56, 0x40ea2c0e, 57, 0xc1110104, 59, 0xc0f1a67c, 68, 0x41094c7a};
inline constexpr uint32_t kCase1252Stack[] = {0x3fc90fdb, 0x00000000};
inline constexpr uint32_t kCase1252GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1253Words[] = {0x00000001, 0xc0fa03c7, 0x00000001, 0x4215630f, 0x00000013, 0x0000000f, 0x00000019, 0x00000009, 0x00000024, 0x001f0006, 0x0000000b, 0x0000000c, 0x00000008, 0x00080023, 0x0000001e, 0x00000024, 0x00000019, 0x002d0006, 0x00000022, 0x00000001, 0x418aadc1, 0x0000001e, 0x00000001, 0xc125fa90, 0x0000001c, 0x00460005, 0x00000008, 0x00000001, 0x416074fc, 0x00000008, 0x00000008, 0x00000001, 0xc1b6457c, 0x002a0023, 0x00000001, 0x421286fd, 0x0000001b, 0x00000007, 0x0000000b, 0x00000007, 0x002b0023, 0x00000000};
inline constexpr uint32_t kCase1253Globals[] = {4, 0x4093ef19, 6, 0xc10fd5bd, 7, 0xc006f9be, 18, 0x40183310, 19, 0x407994c5, 23, 0xc0b096c5, 27, 0x3fd9ddcb, 30, 0x3db659f2, 36, 0xbfe1038f, 46, 0x3e3f3787, 47, 0xc11b0b10, 50, 0x40da222d, 55, 0x410e9e15, 67, 0x3fcc0053, 69, 0x3f90acd2};
inline constexpr uint32_t kCase1253Stack[] = {0x4176b87d, 0xc1d3142a, 0x00000000};
inline constexpr uint32_t kCase1253GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1254Words[] = {0x00000001, 0x41042cf3, 0x00000001, 0x42206120, 0x0000001d, 0x00000001, 0xc1c7302f, 0x00000001, 0xc183feef, 0x00000007, 0x00000009, 0x00000009, 0x00000001, 0x416cbf5a, 0x00000020, 0x00350006, 0x0000000e, 0x00000024, 0x00000001, 0x40edefd3, 0x0000001a, 0x0000001f, 0x00000001, 0xbe96c3f9, 0x00000016, 0x0000001b, 0x00000001, 0x420a6a6d, 0x0000000f, 0x00000008, 0x00000000};
inline constexpr uint32_t kCase1254Globals[] = {2, 0xc0b1e4de, 13, 0x41027d8a, 15, 0xc0f2d568, 21, 0x4088660a, 28, 0xc0ae1f71, 33, 0x403d5742, 42, 0xc02df989, 47, 0xbf102ee8, 56, 0xbff258ea, 58, 0xc0ae3ee9, 62, 0xbfbe27ad, 73, 0x3f58fa55, 75, 0x40ca8ba0};
inline constexpr uint32_t kCase1254Stack[] = {0x3f800000, 0x00000000, 0x00000000, 0xff800000};
inline constexpr uint32_t kCase1254GlobalsAfter[] = {53, 0x416cbf5a};
inline constexpr uint32_t kCase1255Words[] = {0x00000025, 0x00000001, 0xc0200000, 0x00000010, 0x00000015, 0x00020005, 0x003a0005, 0x00000001, 0xbf800000, 0x00000000};
inline constexpr uint32_t kCase1255Globals[] = {0, 0x408d1135, 4, 0xc0e7c626, 5, 0xc10314a1, 8, 0x40ce1237, 17, 0x401aef4d, 22, 0xc0c4bbf4, 24, 0xbeffffdc, 25, 0x3e2a6287, 26, 0x4055ae14, 33, 0x40403c01, 42, 0xc07601fe, 51, 0xc03e5baa, 58, 0x409752b8, 67, 0x40d2f895, 69, 0xc05b4c01, 73, 0x407dbcec, 74, 0xc0b6360c, 79, 0x40d7e895};
inline constexpr uint32_t kCase1255Stack[] = {0x3f800000, 0x00000000, 0x00000000, 0x409752b8, 0xbf800000};
inline constexpr uint32_t kCase1255GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1256Words[] = {0x00000001, 0xc19691ce, 0x00000001, 0x40b8cbd0, 0x00000018, 0x0000001f, 0x0000000c, 0x00000018, 0x0000000e, 0x00000001, 0xc1af2d36, 0x00000001, 0xc2c80000, 0x00000019, 0x0000001f, 0x00000000};
inline constexpr uint32_t kCase1256Globals[] = {1, 0xc09ba640, 2, 0xc08329d2, 7, 0xc04ecdd8, 8, 0x403f6d90, 11, 0x411c0c95, 25, 0xbf851918, 30, 0x40f4dfc7, 35, 0xbfc760fd, 39, 0x40b79638, 41, 0x40507a35, 48, 0xc0a49902, 67, 0xc11c1a7e, 68, 0xc119b35f, 73, 0xc0ce9951, 75, 0x410518c5, 79, 0xc0fe56b1};
inline constexpr uint32_t kCase1256Stack[] = {0x3f800000, 0x7fc00000, 0x7fc00000};
inline constexpr uint32_t kCase1256GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1257Words[] = {0x00000001, 0xc2c80000, 0x00030023, 0x0000001b, 0x00000022, 0x00000001, 0x40eae85e, 0x0000000f, 0x00000017, 0x00250023, 0x00000001, 0xc2365a5b, 0x00000001, 0xc1a9992b, 0x00000001, 0x42272058, 0x00000001, 0x42346a24, 0x0000000b, 0x00000022, 0x000f0023, 0x0000001e, 0x00000024, 0x0000000e, 0x0000001e, 0x0000000a, 0x00000015, 0x0000001a, 0x0000000a, 0x0000000b, 0x00000003, 0x00000018, 0x0000001c, 0x00000003, 0x002f0006, 0x0000001f, 0x00000001, 0x4198e0fa, 0x00000013, 0x00000000};
inline constexpr uint32_t kCase1257Globals[] = {1, 0xc0df3cd5, 3, 0x409d10e9, 22, 0x3f84b714, 32, 0xc1032324, 36, 0xc109a047, 39, 0xbfccf8f7, 48, 0x402eae71, 49, 0x40810a03, 63, 0x410c1e09, 67, 0x3e529d00, 70, 0x405e694c, 72, 0x3fa3979c, 76, 0xc0025453};
inline constexpr uint32_t kCase1257Stack[] = {0xc2c80000, 0x3f800000, 0x7fc00000, 0x7fc00000, 0x7fc00000, 0x41048403};
inline constexpr uint32_t kCase1257GlobalsAfter[] = {47, 0x7fc00000};
inline constexpr uint32_t kCase1258Words[] = {0x00000024, 0x00370005, 0x00000014, 0x00000001, 0x41fb7948, 0x00000018, 0x00000001, 0xc0200000, 0x0000001f, 0x0000000d, 0x00000009, 0x00000019, 0x00000017, 0x00000019, 0x00000019, 0x0000000e, 0x00000001, 0xc1f9fa40, 0x0000001f, 0x0000000a, 0x00000001, 0x40340821, 0x0000001c, 0x00000001, 0xc139d317, 0x00000009, 0x00000001, 0xc1c3ae86, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase1258Globals[] = {1, 0x40ac795c, 2, 0x3edf39d2, 8, 0x410e9b2f, 9, 0x40a24c6c, 14, 0x40da271e, 18, 0xc0cdd68c, 25, 0xc0756343, 30, 0x41194595, 32, 0xc070de33, 54, 0xbe900cb7, 57, 0x41153cfa, 58, 0xc1187f79, 59, 0xc11a5e7a, 61, 0x3f414052, 62, 0xc08c162d, 70, 0xbf2d6545, 72, 0xbffeeb33, 74, 0x40e3817d, 77, 0x40e54887, 79, 0x40d516c9};
inline constexpr uint32_t kCase1258Stack[] = {0x40bbd522, 0xc3417caf, 0xc1c3ae86, 0x3f800000};
inline constexpr uint32_t kCase1258GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1259Words[] = {0x00000001, 0xc22d165e, 0x00000001, 0xcb7fffff, 0x00240023, 0x0000001d, 0x00330006, 0x00000001, 0x41d1e369, 0x0000001f, 0x00000001, 0x4204f99a, 0x0000001f, 0x00000009, 0x00000009, 0x00000024, 0x00390023, 0x0000000f, 0x00000017, 0x0000001f, 0x00000025, 0x0000000a, 0x0000000f, 0x003f0006, 0x00000018, 0x00000001, 0xbeca1cb3, 0x00000009, 0x00000009, 0x0000000d, 0x00000001, 0x3fc00000, 0x00000025, 0x00000000};
inline constexpr uint32_t kCase1259Globals[] = {0, 0x3f117158, 1, 0x40fd7bff, 9, 0x40d6ddfd, 10, 0xc0a7f04f, 11, 0x40cd1bff, 14, 0xc0896b13, 15, 0xbcd24cbe, 16, 0xc080fb34, 20, 0x4119cf04, 25, 0x40ae59cd, 35, 0x41134840, 37, 0xc1055d7c, 40, 0x40f966f7, 43, 0xc0d0b854, 46, 0xbf146097, 47, 0xc09c6d22, 50, 0x40def512, 56, 0xc0833975, 60, 0xbf18d2b7, 61, 0x40de8f72, 64, 0x4054bc44, 76, 0xbf6b0a5f};
inline constexpr uint32_t kCase1259Stack[] = {0xc22d165e, 0xcb7fffff, 0x3f800000, 0x3fc00000, 0x3f800000};
inline constexpr uint32_t kCase1259GlobalsAfter[] = {51, 0x3f800000, 63, 0x3f800000};
inline constexpr uint32_t kCase1260Words[] = {0x00000025, 0x00000025, 0x00000025, 0x0000001d, 0x00000001, 0x40b62b03, 0x00000000};
inline constexpr uint32_t kCase1260Globals[] = {0, 0x4101835a, 10, 0x40086a95, 11, 0xc0b2ef14, 14, 0x411b17a6, 19, 0xbf8550e4, 27, 0x41139922, 35, 0xc095eb48, 37, 0x40d06c8f, 38, 0x4055d5c6, 39, 0xbe1863ef, 41, 0x401ea245, 68, 0x40398f0e, 69, 0x403102cb, 74, 0xbfdb3d00, 76, 0x407f39a9, 79, 0xc001d0d6};
inline constexpr uint32_t kCase1260Stack[] = {0x3f800000, 0x3f800000, 0x40000000, 0x40b62b03};
inline constexpr uint32_t kCase1260GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1261Words[] = {0x00230023, 0x00000025, 0x00000008, 0x00000024, 0x0000000c, 0x00000010, 0x0000001e, 0x00000000};
inline constexpr uint32_t kCase1261Globals[] = {17, 0x40a38c45, 20, 0x40ee761c, 22, 0xc1113841, 28, 0xc0896065, 31, 0xc04b4ffe, 34, 0xc0f86892, 37, 0xbfd991a7, 39, 0x410eaf66, 50, 0xc0099f89, 52, 0x40ef3bbd, 53, 0x41029961, 56, 0x410d3a81, 61, 0x40afbc66, 62, 0x3ffd1a4d, 63, 0xc0e85fad, 64, 0xbf4083d8, 67, 0x411f626f, 71, 0x4071946f, 79, 0xc0aecf90};
inline constexpr uint32_t kCase1261Stack[] = {0x4016cbe4};
inline constexpr uint32_t kCase1261GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1262Words[] = {0x00000025, 0x00000001, 0xc20bb79d, 0x00000003, 0x00000010, 0x00000009, 0x00000016, 0x00000009, 0x00000001, 0xc13c0f42, 0x00000010, 0x0000000e, 0x00000025, 0x0000000d, 0x00000001, 0x7fc00000, 0x00000018, 0x0000000d, 0x00000001, 0x419cc00f, 0x00000013, 0x00000001, 0x418ba845, 0x0000000f, 0x00000016, 0x00000008, 0x00000001, 0xc05bf98f, 0x00000008, 0x00000009, 0x00010005, 0x00000017, 0x00320023, 0x0000001f, 0x00000008, 0x0000001d, 0x00000001, 0x41516237, 0x00000001, 0x422c7689, 0x004d0006, 0x00000010, 0x0000001e, 0x0000000f, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase1262Globals[] = {0, 0x410b331d, 2, 0xc0a1090a, 9, 0x3f7e41d4, 10, 0xc0472581, 16, 0x409459f2, 30, 0xc10b24e0, 33, 0xc0b3e416, 39, 0x408b9a1e, 48, 0xc0bbfe23, 49, 0x40fe7730, 51, 0x3f46d8d0, 54, 0xc057e21e, 57, 0xc0fa454b, 66, 0x4071dc86, 77, 0xc112ea6b, 79, 0xbf983f8a};
inline constexpr uint32_t kCase1262Stack[] = {0x00000000, 0x3ffff8e0, 0x3f800000};
inline constexpr uint32_t kCase1262GlobalsAfter[] = {77, 0x422c7689};
inline constexpr uint32_t kCase1263Words[] = {0x00000024, 0x00000001, 0xc0d4ff12, 0x0000000c, 0x00000025, 0x00000024, 0x00000007, 0x00000015, 0x002f0006, 0x00000013, 0x0000000a, 0x0000001e, 0x00000025, 0x0000000c, 0x0000000a, 0x00000001, 0x42f6e979, 0x0000000d, 0x00000001, 0x41b6ab68, 0x00000018, 0x00000001, 0xc10fa6d5, 0x0000001c, 0x0000000b, 0x00000007, 0x0000001f, 0x00000001, 0xc1d0f049, 0x0000000c, 0x00000000};
inline constexpr uint32_t kCase1263Globals[] = {5, 0xc0c635cc, 12, 0xc09dd4d1, 15, 0x40870628, 20, 0x40c28cd0, 23, 0x40fd71da, 25, 0xc057aeb8, 26, 0x40b7391f, 30, 0x3f41b6d3, 35, 0x40caf3aa, 47, 0x411ae65a, 49, 0xc06f41ec, 51, 0xc10e64c6, 65, 0x40bc657d, 69, 0xc11c929f, 78, 0xc1076525};
inline constexpr uint32_t kCase1263Stack[] = {0x3f3bed7f, 0xbf2dd622, 0xbd1cd4ac};
inline constexpr uint32_t kCase1263GlobalsAfter[] = {47, 0x3f800000};
inline constexpr uint32_t kCase1264Words[] = {0x00000001, 0xc18b3e5d, 0x00000001, 0xc23ca990, 0x0000001a, 0x00000001, 0xc1ac9e2c, 0x0000001e, 0x00000001, 0xc1033e3a, 0x00000009, 0x0000001f, 0x00000001, 0x41cfa313, 0x0000001c, 0x004a0023, 0x00000001, 0x422d2d74, 0x0000000e, 0x00000008, 0x0000001e, 0x00340006, 0x00000017, 0x00490006, 0x0000001d, 0x0000001b, 0x00000000};
inline constexpr uint32_t kCase1264Globals[] = {4, 0x40480bb7, 13, 0x40f4714c, 20, 0xbfeecc02, 21, 0x3ed29cbe, 26, 0xc094e282, 33, 0xc0628352, 40, 0x40dd5b02, 50, 0x40aa4e86, 53, 0xc09d9071, 54, 0x404e93d7, 59, 0xbfebf3dd, 68, 0xc0a1b3d5, 70, 0xc030118c, 71, 0xc08c8fdd};
inline constexpr uint32_t kCase1264Stack[] = {0x7fc00000, 0x7fc00000};
inline constexpr uint32_t kCase1264GlobalsAfter[] = {52, 0x7fc00000, 73, 0x7fc00000};
inline constexpr uint32_t kCase1265Words[] = {0x00160023, 0x00490005, 0x00000025, 0x00430005, 0x0000001f, 0x0000001c, 0x00000013, 0x0000001d, 0x001c0023, 0x00000000};
inline constexpr uint32_t kCase1265Globals[] = {1, 0x40a96789, 3, 0xc0bb6c75, 15, 0xbfc0be6c, 21, 0xc0d593d3, 35, 0xc10f744c, 39, 0x4052693c, 49, 0x40e6fcd8, 52, 0xc05ce451, 53, 0xc11bd710, 55, 0x3d1a75d3, 56, 0xc0916b53, 58, 0xbeda7e28, 62, 0xc0f28d46, 63, 0x4036e0c5, 66, 0x407599b6, 69, 0x40a7da91};
inline constexpr uint32_t kCase1265Stack[] = {0x00000000, 0x00000000, 0x3f7ff5b9, 0x3facda58, 0x00000000};
inline constexpr uint32_t kCase1265GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1266Words[] = {0x00000001, 0xc1fb858b, 0x00000001, 0x4206bed5, 0x00000001, 0x3f9a2bb9, 0x0000000f, 0x00390006, 0x00000013, 0x00000014, 0x00000024, 0x0000001f, 0x00000008, 0x0000000b, 0x0000001b, 0x0000000d, 0x00000001, 0xc247352b, 0x00000013, 0x00000009, 0x0000000d, 0x00000001, 0x4202e5a2, 0x00000001, 0x3f800000, 0x0000000d, 0x00000019, 0x00000001, 0x40d33f70, 0x00000014, 0x0000000b, 0x00000001, 0x41265a13, 0x00000019, 0x00100006, 0x00000016, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase1266Globals[] = {4, 0x4037c344, 7, 0xbfc04b06, 10, 0xc11159c5, 12, 0xc0924e74, 17, 0x40c8df08, 21, 0x40f5b036, 24, 0x3f0dca05, 37, 0xbf95c139, 38, 0x40d553dd, 39, 0xc09a1ed9, 41, 0xc0d9a612, 47, 0xbfd7b6c7, 58, 0x411c0a4c, 61, 0x40c4058c, 64, 0x3ef144ed, 72, 0xc08a45d8};
inline constexpr uint32_t kCase1266Stack[] = {0x3f800000, 0x3f800000, 0xbfd33f70};
inline constexpr uint32_t kCase1266GlobalsAfter[] = {16, 0x404e5d2b};
inline constexpr uint32_t kCase1267Words[] = {0x00000001, 0x410b875c, 0x00000001, 0x4221ed9b, 0x00000014, 0x000c0006, 0x00000001, 0x3fc00000, 0x00000025, 0x00000020, 0x00000001, 0xc2c80000, 0x00000016, 0x00000001, 0xc1d0408d, 0x0000001a, 0x00000001, 0xbf800000, 0x001e0006, 0x00000001, 0x41ebcf4d, 0x0000001a, 0x0000000d, 0x00000001, 0xc1f07351, 0x00000001, 0xc18c2a3b, 0x003c0006, 0x00000001, 0x3fc00000, 0x00000009, 0x00000001, 0x41f79141, 0x00150006, 0x00000008, 0x0000000f, 0x00000008, 0x00000015, 0x0000001f, 0x00000001, 0x00000000, 0x00000003, 0x00090023, 0x00000019, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase1267Globals[] = {2, 0xc07631ff, 4, 0x410c49f0, 8, 0xc01f2df3, 10, 0x411633ea, 14, 0xbfe1ae6e, 20, 0xc06229e7, 29, 0xc0c80536, 48, 0x40ffa026, 56, 0xc09677fd, 57, 0xc10117e9, 70, 0xc04ee546, 73, 0xbfd123b7, 79, 0x3cabce10};
inline constexpr uint32_t kCase1267Stack[] = {0x410b875c, 0x4221ed9b, 0x3fc00000, 0x3f800000, 0xc2c80000, 0x7fc00000, 0x3f6a2be1, 0x3ecede24, 0x00000000, 0x00000000, 0x00000000};
inline constexpr uint32_t kCase1267GlobalsAfter[] = {12, 0x4221ed9b, 21, 0x41f79141, 30, 0xbf800000, 60, 0xc18c2a3b};
inline constexpr uint32_t kCase1268Words[] = {0x00000025, 0x00000001, 0x7f7fffff, 0x0000001f, 0x00000009, 0x00000025, 0x00000001, 0xc1a34dad, 0x00000017, 0x0000000e, 0x00000001, 0xc11f7ccf, 0x00000017, 0x00000018, 0x00000009, 0x004d0023, 0x0000000e, 0x0000001f, 0x00000010, 0x00000009, 0x00000001, 0x40da658d, 0x0000000f, 0x0000001e, 0x001c0005, 0x00000013, 0x0000001e, 0x00000025, 0x00000015, 0x0000001d, 0x00000003, 0x0000001a, 0x00000001, 0xc0200000, 0x00000013, 0x004e0006, 0x00000007, 0x00000025, 0x00000001, 0xc0200000, 0x00000024, 0x00440006, 0x0000000a, 0x001a0006, 0x00000000};
inline constexpr uint32_t kCase1268Globals[] = {1, 0xc11b9a8f, 4, 0xbe9fdbb7, 8, 0x4082e5a7, 9, 0xbfcf863d, 13, 0xc046ea20, 16, 0x3fca82e9, 20, 0xc083d68c, 22, 0x40059dde, 23, 0x403679ae, 32, 0x3e3a532c, 34, 0xbf8f2988, 39, 0xc0ffc344, 40, 0x3f515ae6, 46, 0xc1080ca4, 47, 0xc06997c3, 52, 0x4106da5a, 55, 0xc10cdcf3, 57, 0xbfe4ac02, 58, 0xc0dd6aea, 60, 0x40114f87, 63, 0xc11b28b9, 64, 0x3f911278, 71, 0xc100b957, 78, 0x4116f194};
inline constexpr uint32_t kCase1268Stack[] = {0x00000000, 0x40000000, 0xbd9b1050, 0x3f800000, 0xff800000};
inline constexpr uint32_t kCase1268GlobalsAfter[] = {26, 0xff800000, 78, 0xbf4866fd};
inline constexpr uint32_t kCase1269Words[] = {0x00000001, 0xc15f90e1, 0x00000001, 0x41cea880, 0x00000020, 0x00000016, 0x00000001, 0x4111ac7b, 0x00000015, 0x00000001, 0xc2258bc6, 0x0000001f, 0x00000022, 0x00000014, 0x00000025, 0x00000024, 0x00000001, 0x7f800000, 0x00000008, 0x00000001, 0x41d3d781, 0x00000025, 0x00160005, 0x001e0006, 0x0000000e, 0x0000001b, 0x00000001, 0xc1a4adcc, 0x00000025, 0x0000000f, 0x0000001c, 0x00000007, 0x00000022, 0x0000001b, 0x0000000f, 0x00000001, 0x7fc00000, 0x0000001e, 0x00000001, 0x41aa078b, 0x00000016, 0x00000018, 0x001e0023, 0x004e0006, 0x00000000};
inline constexpr uint32_t kCase1269Globals[] = {7, 0xbff11851, 16, 0xc0175b5f, 28, 0x4078d97d, 30, 0xc0970c61, 35, 0xc0910e43, 43, 0x41104604, 45, 0xc0c2749e, 51, 0x3fece1b9, 55, 0x40f357f3, 59, 0x3fa38858, 68, 0x41081a32, 79, 0xc0eab95f};
inline constexpr uint32_t kCase1269Stack[] = {0xc15f90e1, 0x41d00000, 0x40f6284d, 0x3f800000, 0xff800000, 0x41d3d781, 0x7fc00000, 0xbc110515, 0x00000000};
inline constexpr uint32_t kCase1269GlobalsAfter[] = {30, 0x0};
inline constexpr uint32_t kCase1270Words[] = {0x00000001, 0xc23acb0e, 0x00000025, 0x00000020, 0x001c0006, 0x00000001, 0x413bb671, 0x00000009, 0x00420023, 0x00000020, 0x0000001b, 0x00000007, 0x00000007, 0x00000024, 0x00010005, 0x00000016, 0x00000017, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase1270Globals[] = {0, 0xc0b12582, 3, 0xbf9e6a23, 5, 0xbf0ee381, 6, 0xc103c00b, 7, 0xc017fd03, 8, 0x40658ad3, 10, 0x4113773f, 12, 0xbef0af8a, 18, 0xc0b7c358, 19, 0x411f5453, 22, 0xc01410b7, 23, 0x4118ab33, 24, 0xc1176d81, 25, 0x3fd93dbb, 29, 0x40ffc6e1, 36, 0x41020e50, 43, 0xbfb1eb3a, 44, 0xc0c71f24, 48, 0x40fd71b5, 49, 0xc0164533, 51, 0xc0eff21a, 52, 0xc02dd427, 57, 0x40a6e233, 61, 0x3da805ba, 74, 0x40a2918f, 75, 0x3e06c2c6, 76, 0xc0cd2cb7, 79, 0x3f9ef0df};
inline constexpr uint32_t kCase1270Stack[] = {0xff800000, 0x00000000};
inline constexpr uint32_t kCase1270GlobalsAfter[] = {28, 0x3f800000};
inline constexpr uint32_t kCase1271Words[] = {0x00000001, 0x423b9121, 0x00000001, 0xc12b9ef3, 0x00000001, 0x40e5f817, 0x00000009, 0x00000020, 0x00000001, 0x3fa17567, 0x00000001, 0xc1167543, 0x0000001d, 0x00000013, 0x0000000d, 0x00000022, 0x00000000};
inline constexpr uint32_t kCase1271Globals[] = {2, 0x407774ce, 6, 0xc0a544dc, 7, 0xc0ed8083, 9, 0x403bf43b, 10, 0xc0013aa3, 12, 0x40f91354, 21, 0x41115964, 23, 0xc0e31979, 29, 0x406a5a62, 30, 0x4114257e, 37, 0x400d765e, 39, 0x40e3e6ef, 47, 0x4016974c, 48, 0xc0a250ea, 58, 0x3e34b543, 61, 0x40a781c0, 62, 0xc0f7af9f, 66, 0xc1098bcc, 68, 0x403c5cb1, 71, 0x3ff6545c, 76, 0x40abd733, 77, 0x40f3f73c};
inline constexpr uint32_t kCase1271Stack[] = {0x423b9121, 0xc29a2b81};
inline constexpr uint32_t kCase1271GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1272Words[] = {0x00000025, 0x00080023, 0x00000001, 0x3e99999a, 0x00000007, 0x00000024, 0x0000001f, 0x00000015, 0x00000020, 0x00000001, 0x419a3de8, 0x00020005, 0x00000008, 0x00000019, 0x00000007, 0x00000016, 0x0000000c, 0x00000008, 0x00000025, 0x00000013, 0x0000000a, 0x00000015, 0x00000020, 0x00000020, 0x00000003, 0x00030006, 0x00000007, 0x0000001f, 0x0000001b, 0x00000001, 0xc21bdab6, 0x00000000};
inline constexpr uint32_t kCase1272Globals[] = {1, 0x4039ff5f, 2, 0xc03a027d, 16, 0xc0eca131, 31, 0x40a7a182, 38, 0x41026f5c, 39, 0xc01b58eb, 49, 0xbf91f85b, 58, 0xc0e1f2bb, 59, 0x40de630e, 65, 0xc10f6b34, 69, 0xc06d1f19, 73, 0xc0d17368, 75, 0xc11ef668, 78, 0x400ffc5c};
inline constexpr uint32_t kCase1272Stack[] = {0x3f7ff5b9, 0xff800000, 0xc21bdab6};
inline constexpr uint32_t kCase1272GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1273Words[] = {0x00000024, 0x00000025, 0x00000015, 0x00250005, 0x0000001f, 0x00000024, 0x00000001, 0xc21d4ae6, 0x00000000};
inline constexpr uint32_t kCase1273Globals[] = {3, 0xc11a184b, 4, 0x402666ca, 9, 0x4051e250, 17, 0xc11f1e2a, 24, 0xc11c3acc, 25, 0x3f5fa7e1, 30, 0xc03b3a9f, 42, 0x3f91e91f, 43, 0x40b4c9fe, 47, 0x4110f421, 61, 0x3f2a44e8, 77, 0x40ecf42e};
inline constexpr uint32_t kCase1273Stack[] = {0x00000000, 0x3f7ff5b9, 0x80000000, 0x00000000, 0xc21d4ae6};
inline constexpr uint32_t kCase1273GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1274Words[] = {0x00000024, 0x00000025, 0x0000001c, 0x0000000d, 0x001e0005, 0x00400023, 0x00000001, 0xc1cb6269, 0x0000000c, 0x00000024, 0x0000000b, 0x0000001d, 0x00000008, 0x0000001e, 0x0000001b, 0x00000009, 0x0000001f, 0x0000001f, 0x0000000a, 0x001c0023, 0x00410006, 0x00000025, 0x00000025, 0x0000000a, 0x0000001d, 0x0000000a, 0x0000000e, 0x00000001, 0x41b8cea2, 0x003a0006, 0x00000001, 0xbf62f0a3, 0x00000001, 0xc0825ed8, 0x00000018, 0x00370006, 0x00040023, 0x00000001, 0x41a37600, 0x00000003, 0x0000001d, 0x00000000};
inline constexpr uint32_t kCase1274Globals[] = {0, 0x40bacbf8, 2, 0xc004a47d, 5, 0xbfc48f9e, 12, 0x410a48f5, 18, 0x3fd71d74, 37, 0x3f9f6fe5, 47, 0xc1089cb7, 49, 0xc0b828b6, 53, 0x41002ce2, 55, 0x3f18367e, 71, 0x40b5b6e5, 72, 0xc0db099c, 73, 0x4117c98f, 78, 0xc0a58667, 79, 0x3f089c01};
inline constexpr uint32_t kCase1274Stack[] = {0x3f800000, 0x41b8cea2, 0xbf62f0a3, 0x3f4d9829, 0x00000000, 0x41a37600, 0x49acc252};
inline constexpr uint32_t kCase1274GlobalsAfter[] = {55, 0x3f4d9829, 58, 0x41b8cea2};
inline constexpr uint32_t kCase1275Words[] = {0x00000001, 0x3f800000, 0x00000001, 0xc245b82a, 0x00000008, 0x00070023, 0x003d0006, 0x00000003, 0x00000018, 0x00000001, 0xc2c80000, 0x00000019, 0x00000001, 0x40f379ea, 0x00000013, 0x00000009, 0x0000000d, 0x0000001a, 0x0000000a, 0x00000017, 0x00210006, 0x00000001, 0xc1792e51, 0x00000019, 0x00000017, 0x00000024, 0x00000001, 0xc219a6ad, 0x00000001, 0x41b56fd6, 0x00000001, 0xc21debce, 0x00000017, 0x0000000a, 0x00300005, 0x00080005, 0x00000001, 0xc21ef3f7, 0x00000000};
inline constexpr uint32_t kCase1275Globals[] = {0, 0xbfa8c5fb, 2, 0x409ed691, 4, 0x40ba08d9, 5, 0x3f134450, 10, 0xc0dcd4be, 14, 0xbf513b70, 20, 0x3e5b5a94, 26, 0x411b4183, 30, 0xc0c6fc5e, 44, 0xc08f6458, 48, 0xbf68b6b4, 55, 0x3ebe5a02, 57, 0xc0e41ff6, 62, 0x3e616a89, 64, 0xc053176c, 68, 0x40184706, 71, 0x4096dd28, 74, 0x3ffefc1f, 75, 0xc055ed4f, 78, 0xc0843366};
inline constexpr uint32_t kCase1275Stack[] = {0x4249b82a, 0x3f800000, 0x7fc00000, 0x00000000, 0xc219a6ad, 0xc2d93713, 0xbf68b6b4, 0x00000000, 0xc21ef3f7};
inline constexpr uint32_t kCase1275GlobalsAfter[] = {33, 0x3f800000};
inline constexpr uint32_t kCase1276Words[] = {0x00000001, 0x3fc00000, 0x00380005, 0x00000007, 0x00000001, 0xc2c80000, 0x00000020, 0x00000001, 0xbf800000, 0x0000000e, 0x0000001e, 0x00000025, 0x0000001b, 0x00000008, 0x00000001, 0xc247470a, 0x00000000};
inline constexpr uint32_t kCase1276Globals[] = {3, 0xc08327cc, 14, 0x40c032f3, 15, 0x406c2401, 49, 0x40cecc87, 52, 0x41115d17, 54, 0xbf07fc25, 55, 0xbe792b90, 71, 0x3f378b0f, 76, 0x40ca22b8, 78, 0xc0dd26c0, 79, 0xc0a6bd82};
inline constexpr uint32_t kCase1276Stack[] = {0x3f168757, 0xc247470a};
inline constexpr uint32_t kCase1276GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1277Words[] = {0x00000024, 0x001e0023, 0x00000001, 0xc212535d, 0x00000025, 0x000e0023, 0x00000001, 0x41a6fe94, 0x0000000a, 0x00000015, 0x00000019, 0x0000001a, 0x00000001, 0xc1ec4285, 0x00000007, 0x00000025, 0x0000001c, 0x000a0023, 0x0000000a, 0x00020006, 0x00000014, 0x00000001, 0xc0200000, 0x0000001f, 0x00000016, 0x0000000f, 0x00370023, 0x0000000e, 0x00000001, 0xc22163f5, 0x0000000d, 0x0000001a, 0x0000000e, 0x0000001a, 0x00000013, 0x00000019, 0x0000000d, 0x0000000a, 0x0000001c, 0x00270005, 0x00000016, 0x00000013, 0x00000000};
inline constexpr uint32_t kCase1277Globals[] = {1, 0xc11967d3, 5, 0x4108a8d0, 7, 0x40c476e3, 12, 0xc0fbefdc, 13, 0xc110a554, 27, 0x3fd27fec, 29, 0x40c8d442, 36, 0xc0823013, 37, 0xc0331680, 38, 0xc0a2aaed, 41, 0xc08e64ef, 50, 0xc102bfd3, 51, 0x3edab708, 59, 0x41114601, 65, 0x40cffe4b, 72, 0x3fb871a3, 73, 0xc087f84e, 76, 0xc090a7f7, 77, 0x4092fa5f, 78, 0x40853939};
inline constexpr uint32_t kCase1277Stack[] = {0x00000000, 0x00000000, 0xc212535d, 0x402df854, 0x00000000};
inline constexpr uint32_t kCase1277GlobalsAfter[] = {2, 0x7f800000};
inline constexpr uint32_t kCase1278Words[] = {0x00000001, 0xc212bc99, 0x00000024, 0x0000000e, 0x001c0023, 0x00000024, 0x0000000a, 0x0000000a, 0x00000024, 0x00000025, 0x00000016, 0x00000007, 0x00210006, 0x00000001, 0xc21647d5, 0x00000020, 0x0000000c, 0x00000001, 0xc145f151, 0x00000010, 0x00000014, 0x00000009, 0x00000017, 0x00000007, 0x00220023, 0x00000016, 0x00000007, 0x00000000};
inline constexpr uint32_t kCase1278Globals[] = {2, 0xc104cc2d, 15, 0x40689816, 20, 0xc10f98e9, 24, 0xbf109f90, 29, 0x409b72dd, 36, 0x3faa4e2a, 43, 0xbeac7759, 50, 0xc026a836, 53, 0xc0b8b71c, 54, 0xc1120c62, 56, 0xc0815116, 64, 0x40ae6974, 65, 0x410b0380, 72, 0x3f5940dc, 73, 0xc053256a, 74, 0x3f8ecf22};
inline constexpr uint32_t kCase1278Stack[] = {0x7fc00000, 0x40000000};
inline constexpr uint32_t kCase1278GlobalsAfter[] = {33, 0x3f800000};
inline constexpr uint32_t kCase1279Words[] = {0x00000001, 0xc2189c70, 0x004c0005, 0x001c0023, 0x00000018, 0x00000010, 0x0000000e, 0x001c0006, 0x00000009, 0x00000025, 0x00000009, 0x00000001, 0x41a551c8, 0x00000001, 0xc16e88b0, 0x0000001f, 0x0000001f, 0x00280006, 0x000e0023, 0x00000017, 0x00310006, 0x00000010, 0x00000001, 0xc2447153, 0x00000014, 0x00000008, 0x0000000e, 0x00000001, 0x7f800000, 0x00000001, 0xc08d76b0, 0x00000016, 0x00000008, 0x00000001, 0x80000000, 0x0000001d, 0x00190023, 0x00000007, 0x00000018, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase1279Globals[] = {6, 0x40816690, 7, 0xbeae768f, 8, 0x3f68c60c, 9, 0xc0068cb9, 15, 0xc102a59f, 36, 0xc0f447ac, 37, 0xc0a48cf2, 39, 0xc0fb6553, 43, 0xbfa198c4, 46, 0x4030f922, 53, 0xc11a0f36, 54, 0xbfca9d0b, 58, 0xc07112d3, 62, 0x40d62dbd, 72, 0x409c63ea};
inline constexpr uint32_t kCase1279Stack[] = {0xc2189c70, 0x41111a51, 0x3f800000, 0x7f800000};
inline constexpr uint32_t kCase1279GlobalsAfter[] = {28, 0x3f800000, 40, 0x4133099f, 49, 0x3f800000};
inline constexpr uint32_t kCase1280Words[] = {0x00000024, 0x00000024, 0x00020006, 0x00000009, 0x00000001, 0xc1e5a14f, 0x00000009, 0x00000025, 0x00000001, 0x40ecfee8, 0x0000000a, 0x00000025, 0x0000001e, 0x00000010, 0x0000001f, 0x00000018, 0x00000008, 0x00000001, 0x4024648e, 0x0000001b, 0x0000000a, 0x00000001, 0x41993ba0, 0x00000018, 0x0000001f, 0x00070005, 0x00000007, 0x00000015, 0x0000001e, 0x00000001, 0x4195bc7b, 0x00000007, 0x00000001, 0x41f56bf6, 0x0000001d, 0x00000024, 0x00000019, 0x00000009, 0x00000017, 0x00000000};
inline constexpr uint32_t kCase1280Globals[] = {1, 0xc0ecdb42, 7, 0xc0cf74ae, 8, 0x4119ad9c, 11, 0x411b6e16, 18, 0x40df9283, 29, 0xbfb0ab74, 30, 0x41148cf4, 33, 0xc0089ff3, 34, 0x40801004, 42, 0x411e2f00, 46, 0x40fe1c25, 54, 0xc0ea9d9f, 55, 0xc061cd04, 70, 0xc119bc15, 72, 0xc0716bd5, 74, 0x40df43b2, 75, 0x41033aaa, 78, 0xc0aea2c4};
inline constexpr uint32_t kCase1280Stack[] = {0x41892b7d, 0x3f800000};
inline constexpr uint32_t kCase1280GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1281Words[] = {0x00000001, 0xc175629c, 0x004c0023, 0x0000000a, 0x00000001, 0xc1c72677, 0x003d0006, 0x001c0005, 0x0000000d, 0x0000000c, 0x00000007, 0x00000001, 0x4230c9a4, 0x00000025, 0x0000000a, 0x00000009, 0x00000001, 0xc0e550a9, 0x00000013, 0x003c0005, 0x00000017, 0x0000000a, 0x0000000e, 0x00320023, 0x00000001, 0x7fc00000, 0x00000001, 0x42355d81, 0x0000001d, 0x0000000f, 0x00370005, 0x00000025, 0x00000001, 0x00000001, 0x00000001, 0xc18aaf0c, 0x00000003, 0x00000025, 0x00000001, 0xc18a8cf0, 0x00000001, 0xc1e68ea1, 0x0000001d, 0x00000010, 0x0000001b, 0x000c0005, 0x00000000};
inline constexpr uint32_t kCase1281Globals[] = {2, 0x40f7439e, 8, 0x406a91a5, 14, 0xc077517b, 15, 0xc0e9f79e, 17, 0x410faedb, 23, 0x40689d3d, 40, 0x3f2d436e, 53, 0x4109d996, 60, 0x409e764b, 68, 0x40cb87dc, 76, 0x40fe3785};
inline constexpr uint32_t kCase1281Stack[] = {0x3f800000, 0x00000000, 0x7fc00000, 0x00000000, 0x00000000, 0x3f800000, 0x00000001, 0xc18aaf0c, 0xc18aaf0c, 0x3f800000, 0xc18a8cf0, 0x00000000, 0x00000000};
inline constexpr uint32_t kCase1281GlobalsAfter[] = {61, 0xc1c72677};
inline constexpr uint32_t kCase1282Words[] = {0x00000024, 0x00000024, 0x003a0006, 0x00000008, 0x00000001, 0x41a8131d, 0x00000001, 0xc24002fc, 0x0000000e, 0x00000001, 0x3ff54d5a, 0x00000003, 0x00170023, 0x0000001f, 0x00000007, 0x00000001, 0x4138bbff, 0x0000001c, 0x00000016, 0x002a0006, 0x00000025, 0x00000017, 0x00000025, 0x0000000d, 0x0000000e, 0x0000001a, 0x00270005, 0x0000001f, 0x0000001e, 0x00000008, 0x00290006, 0x0000001e, 0x00340005, 0x00000020, 0x00000024, 0x00000020, 0x00000000};
inline constexpr uint32_t kCase1282Globals[] = {2, 0xbe3da1d4, 15, 0xc0c96d8f, 18, 0x40ad78d8, 31, 0x3e665cec, 32, 0x40d934ec, 34, 0x3f606ea6, 35, 0xc0ecd489, 36, 0x40652766, 41, 0xc0d34c7b, 45, 0x40fb2bae, 46, 0xc067cd3f, 47, 0xc115f96e, 48, 0xc0860ea6, 50, 0x411e08b5, 52, 0xc0e3575d, 55, 0xc0c45679, 63, 0xc106f207, 66, 0xbf968bbb, 71, 0x407e6b3f, 79, 0xc0c2728b};
inline constexpr uint32_t kCase1282Stack[] = {0x00000000, 0x3f800000, 0x3f490ab7, 0xc0e3575d, 0x00000000};
inline constexpr uint32_t kCase1282GlobalsAfter[] = {41, 0x3ff54381, 42, 0x47c9dc80};
inline constexpr uint32_t kCase1283Words[] = {0x00000024, 0x00000001, 0x41adbc83, 0x00000007, 0x00000001, 0xc1498e17, 0x00000001, 0x3e99999a, 0x00000010, 0x00000001, 0xc1297b29, 0x0000000b, 0x00000014, 0x00000001, 0x42f6e979, 0x0000001b, 0x00450023, 0x0000000c, 0x00060023, 0x0000001a, 0x00000001, 0xc23877df, 0x00000015, 0x00000010, 0x00000022, 0x00230023, 0x00000000};
inline constexpr uint32_t kCase1283Globals[] = {0, 0xc0cde2a9, 4, 0x40bb0a4a, 17, 0xc0897f82, 19, 0x411d6510, 27, 0x40b06ae2, 31, 0xc0be07c1, 33, 0x3e30e16c, 39, 0x4115f4f4, 42, 0x40385bae, 44, 0x4005c713, 45, 0xc0fe04ad, 47, 0x4036c769, 54, 0x40270758, 61, 0x3f23460a, 62, 0x3f0613cb, 70, 0xc10536df};
inline constexpr uint32_t kCase1283Stack[] = {0x41adbc83, 0xc1498e17, 0x3f800000, 0x41297b29, 0x409a1bba, 0x7f800000, 0x7f800000, 0x00000000};
inline constexpr uint32_t kCase1283GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1284Words[] = {0x00000001, 0xc196942f, 0x002b0023, 0x003e0005, 0x0000000e, 0x00000007, 0x00000001, 0x4226b681, 0x004c0005, 0x00000001, 0x7f800000, 0x0000000e, 0x00000003, 0x00000001, 0x3fbb384e, 0x00000007, 0x0000001f, 0x00000008, 0x00000014, 0x0000001f, 0x00000001, 0x424358ea, 0x00000019, 0x00000000};
inline constexpr uint32_t kCase1284Globals[] = {2, 0x40937eac, 6, 0xc08b3dc2, 15, 0xc0f66f27, 27, 0xc03114c9, 29, 0x40a57080, 31, 0x4017bb25, 35, 0x40594976, 48, 0x3f5cf734, 53, 0xc107d7ff, 54, 0xc0341980, 59, 0x4096eaca, 66, 0xc04f7476, 68, 0xc11f190f, 75, 0xbe9ef1b4, 77, 0xc0d8aeed};
inline constexpr uint32_t kCase1284Stack[] = {0xc196942f, 0x40da8676, 0x4224733f, 0x40dfa071};
inline constexpr uint32_t kCase1284GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1285Words[] = {0x00000001, 0x3f1571ef, 0x00000001, 0x3e99999a, 0x0000000f, 0x00000009, 0x00000001, 0xff800000, 0x0000001f, 0x00000001, 0xbf800000, 0x0000001e, 0x00000008, 0x00000001, 0xc10b7df9, 0x0000000c, 0x0000000b, 0x0000001c, 0x00000001, 0x42017ee0, 0x00000014, 0x00000001, 0xc1ecb37e, 0x00000015, 0x0000001e, 0x00270005, 0x00060006, 0x00000014, 0x0000000c, 0x00000001, 0x414fb624, 0x0000000d, 0x0000000a, 0x0000001f, 0x0000000e, 0x00000001, 0xc2038561, 0x0000000c, 0x0000000e, 0x00000003, 0x00000020, 0x00000009, 0x00000003, 0x00000008, 0x00000007, 0x00000001, 0x410abd2a, 0x00000000};
inline constexpr uint32_t kCase1285Globals[] = {19, 0xc00bd55a, 20, 0xc0971fd4, 24, 0xc08d0b05, 28, 0xc103dd68, 30, 0xc09d5d75, 31, 0xbf1fb72c, 34, 0xc0152fad, 35, 0x40e86029, 57, 0x41017118, 62, 0xc1171b7a, 68, 0xc08f7268, 73, 0x3fad2224, 78, 0x408c6872, 79, 0x408f1f67};
inline constexpr uint32_t kCase1285Stack[] = {0x7fc00000, 0x410abd2a};
inline constexpr uint32_t kCase1285GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1286Words[] = {0x00000025, 0x00000001, 0xc0200000, 0x00000003, 0x00000019, 0x00000001, 0xc222aa11, 0x004f0006, 0x0000000e, 0x00000008, 0x0000001f, 0x00000007, 0x00170005, 0x0000001a, 0x00000014, 0x00000001, 0x41ad6b28, 0x0000000f, 0x0000001e, 0x0000001b, 0x0000001a, 0x0000000a, 0x00000001, 0xc23e51d7, 0x00000001, 0xc1ed7b98, 0x00000001, 0x00000001, 0x00000020, 0x00000008, 0x00000001, 0xbf2b67d9, 0x00000009, 0x00000001, 0xc1534097, 0x00000001, 0x3e99999a, 0x00000015, 0x0000000a, 0x0000001c, 0x0000001a, 0x00000001, 0xc132d17b, 0x00260023, 0x00000009, 0x00000010, 0x00000000};
inline constexpr uint32_t kCase1286Globals[] = {4, 0xc0d34f56, 8, 0x3c857d7d, 11, 0x4010ee5b, 13, 0xc04cc30c, 19, 0xbff29e84, 20, 0xbfeb3dbf, 26, 0xc0994fed, 29, 0xbe17e8ca, 36, 0x3f62c369, 37, 0x3daa30e2, 43, 0xc0c6b1a7, 44, 0xc10e3acb, 48, 0xbf570745, 54, 0x40a7a3bd, 58, 0xc11587b0, 63, 0xc0b7972b, 64, 0xbfd5a65b, 66, 0xc03ecb8e, 73, 0xc0051d5c, 75, 0xc0d79883, 77, 0xc0fcc4d2};
inline constexpr uint32_t kCase1286Stack[] = {0x7fc00000, 0xc23e51d7, 0x419f01e5, 0x7f800000, 0x3f800000};
inline constexpr uint32_t kCase1286GlobalsAfter[] = {79, 0xc222aa11};
inline constexpr uint32_t kCase1287Words[] = {0x00000001, 0xc237e73a, 0x00000001, 0xc0200000, 0x00000007, 0x00000001, 0x4111670f, 0x00000001, 0x41fab671, 0x00000001, 0xc2c80000, 0x00000013, 0x0000000a, 0x0000001b, 0x00000017, 0x00000014, 0x0000000d, 0x00000020, 0x0000001d, 0x00000025, 0x00000001, 0x41ebf171, 0x00000001, 0xc2c80000, 0x0000000c, 0x00000001, 0xc135f2f0, 0x00000024, 0x00320005, 0x0000000d, 0x0000000b, 0x0000001d, 0x0000001a, 0x0000001e, 0x00250006, 0x00000001, 0xff800000, 0x00000009, 0x00330006, 0x00000003, 0x00000014, 0x00060023, 0x0000000b, 0x00000000};
inline constexpr uint32_t kCase1287Globals[] = {11, 0x40716b83, 18, 0x410c9d09, 22, 0x3fb18f59, 24, 0x40a3d484, 29, 0xc0fe22d8, 30, 0x40b07887, 32, 0x40d9dcba, 40, 0xc04c6e9e, 48, 0xc033c140, 58, 0xc05045e0, 60, 0xc0bbbca0, 62, 0xc0f4402a, 64, 0xbfc91bc9, 67, 0x410e594e, 70, 0x40b38a43, 72, 0xc086254c};
inline constexpr uint32_t kCase1287Stack[] = {0xc241e73a, 0x40000000, 0x3f800000, 0x41ebf171, 0xbc23d70a, 0xff800000, 0x7f800000, 0x00000000};
inline constexpr uint32_t kCase1287GlobalsAfter[] = {37, 0x404372cc, 51, 0xff800000};
inline constexpr uint32_t kCase1288Words[] = {0x00000001, 0xc18cfc78, 0x00000025, 0x00000007, 0x00000001, 0x80000000, 0x0000001b, 0x0000001f, 0x00000001, 0xc1181b85, 0x00000001, 0xc1d14ab7, 0x00000001, 0x42308ffd, 0x0000000c, 0x00250023, 0x00000018, 0x0000001f, 0x0000000e, 0x0000001a, 0x00000001, 0xc2288445, 0x00000001, 0xc18a7627, 0x00000020, 0x0000000b, 0x003d0005, 0x00000000};
inline constexpr uint32_t kCase1288Globals[] = {10, 0xc096d26f, 12, 0x411c1797, 16, 0x411e6a93, 22, 0x3f17e54b, 26, 0xc0bef09d, 28, 0xc11fc440, 33, 0xbfde5a51, 36, 0xc0e7271e, 47, 0x40080026, 50, 0x3fc97d63, 51, 0x40ba972f, 63, 0x4068e87b, 65, 0x40b9378b, 74, 0x402c1e22};
inline constexpr uint32_t kCase1288Stack[] = {0x7fc00000, 0x7fc00000, 0xc1181b85, 0xc1d14ab7, 0x3f800000, 0xc2288445, 0x418a7627, 0x00000000};
inline constexpr uint32_t kCase1288GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1289Words[] = {0x00000001, 0xc16c26b8, 0x00000001, 0xc1eb6e78, 0x00000009, 0x00000001, 0x42039664, 0x00000017, 0x00000013, 0x0000000a, 0x00000000};
inline constexpr uint32_t kCase1289Globals[] = {2, 0x3fada573, 9, 0x3dd34d32, 13, 0xc06386d6, 15, 0x4104add6, 26, 0xbf8693fe, 27, 0xc11155aa, 30, 0xc1171fd2, 37, 0x4007f2c9, 47, 0xbf556205, 53, 0x40a8fc6d, 71, 0xc08862f2};
inline constexpr uint32_t kCase1289Stack[] = {0x462e813f};
inline constexpr uint32_t kCase1289GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1290Words[] = {0x00000001, 0xc23eae6f, 0x00000025, 0x00000008, 0x00380023, 0x0000000a, 0x00000001, 0x403b65c2, 0x0000001b, 0x00000001, 0xc152a971, 0x00000010, 0x00000001, 0x4217e5bb, 0x0000000c, 0x00000009, 0x00000001, 0x3fc00000, 0x00000016, 0x00000024, 0x00000009, 0x00000000};
inline constexpr uint32_t kCase1290Globals[] = {3, 0xc0d983bf, 4, 0xc1128b50, 7, 0x3fef1a46, 33, 0x40540c8a, 37, 0x411ce73e, 38, 0x40b3fe59, 42, 0xc0c4dd12, 43, 0x4083785e, 45, 0xc098cbc2, 51, 0xbff449ee, 57, 0x40e83900, 58, 0x3fd03f0e, 62, 0xc1180071, 64, 0x409524d0, 65, 0x40f4af28};
inline constexpr uint32_t kCase1290Stack[] = {0xff800000, 0x3f898444, 0x00000000, 0x00000000};
inline constexpr uint32_t kCase1290GlobalsAfter[] = {0, 0};
inline constexpr uint32_t kCase1291Words[] = {0x00000001, 0x3e99999a, 0x00000001, 0xc21dad41, 0x00000020, 0x00000019, 0x00000001, 0xc19e53ad, 0x0000001a, 0x00000018, 0x0000001f, 0x0000001f, 0x00000017, 0x0000000a, 0x00000020, 0x00000001, 0xc1d20aa4, 0x00000019, 0x00000001, 0xc1ced19b, 0x00000003, 0x0000001e, 0x0000001e, 0x0000001f, 0x0000001e, 0x00000010, 0x0000001e, 0x00000001, 0x41b97a9c, 0x00000017, 0x00000001, 0xff800000, 0x00000017, 0x0000000a, 0x00000001, 0x4241bc03, 0x00000008, 0x0000001f, 0x0000001f, 0x00000013, 0x00270023, 0x00000009, 0x00470023, 0x0000001f, 0x00000001, 0x423fdbd4, 0x00000013, 0x00000020, 0x00000000};
inline constexpr uint32_t kCase1291Globals[] = {6, 0x410ab89f, 13, 0xbfad5e15, 28, 0xc05bd243, 35, 0xc1001aeb, 43, 0xbebc2161, 51, 0x40bc0ed6, 57, 0xc09488b3, 61, 0x4025802c, 65, 0x40768ce5, 67, 0xc0003dd4, 76, 0xc0a1af32, 78, 0xc11685ab};
inline constexpr uint32_t kCase1291Stack[] = {0x7fc00000, 0x7fc00000, 0x7fc00000, 0x41b4cf95};
inline constexpr uint32_t kCase1291GlobalsAfter[] = {0, 0};

inline constexpr ExpressionCase kExpressionCases[] = {
    {"add_00000000_00000000", kCase0Words, 6, 0x00000000, kCase0Globals, 0, 1, kCase0Stack, 0x00000000, true, kCase0GlobalsAfter, 0},
    {"add_00000000_3fc00000", kCase1Words, 6, 0x00000000, kCase1Globals, 0, 1, kCase1Stack, 0x00000000, true, kCase1GlobalsAfter, 0},
    {"add_00000000_7fc00000", kCase2Words, 6, 0x00000000, kCase2Globals, 0, 1, kCase2Stack, 0x00000000, true, kCase2GlobalsAfter, 0},
    {"add_00000000_cb7fffff", kCase3Words, 6, 0x00000000, kCase3Globals, 0, 1, kCase3Stack, 0x00000000, true, kCase3GlobalsAfter, 0},
    {"add_80000000_bf800000", kCase4Words, 6, 0x00000000, kCase4Globals, 0, 1, kCase4Stack, 0x00000000, true, kCase4GlobalsAfter, 0},
    {"add_80000000_ff800000", kCase5Words, 6, 0x00000000, kCase5Globals, 0, 1, kCase5Stack, 0x00000000, true, kCase5GlobalsAfter, 0},
    {"add_80000000_4b000001", kCase6Words, 6, 0x00000000, kCase6Globals, 0, 1, kCase6Stack, 0x00000000, true, kCase6GlobalsAfter, 0},
    {"add_80000000_c2c80000", kCase7Words, 6, 0x00000000, kCase7Globals, 0, 1, kCase7Stack, 0x00000000, true, kCase7GlobalsAfter, 0},
    {"add_3f800000_3f800000", kCase8Words, 6, 0x00000000, kCase8Globals, 0, 1, kCase8Stack, 0x00000000, true, kCase8GlobalsAfter, 0},
    {"add_3f800000_7f800000", kCase9Words, 6, 0x00000000, kCase9Globals, 0, 1, kCase9Stack, 0x00000000, true, kCase9GlobalsAfter, 0},
    {"add_3f800000_7f7fffff", kCase10Words, 6, 0x00000000, kCase10Globals, 0, 1, kCase10Stack, 0x00000000, true, kCase10GlobalsAfter, 0},
    {"add_3f800000_42f6e979", kCase11Words, 6, 0x00000000, kCase11Globals, 0, 1, kCase11Stack, 0x00000000, true, kCase11GlobalsAfter, 0},
    {"add_bf800000_80000000", kCase12Words, 6, 0x00000000, kCase12Globals, 0, 1, kCase12Stack, 0x00000000, true, kCase12GlobalsAfter, 0},
    {"add_bf800000_c0200000", kCase13Words, 6, 0x00000000, kCase13Globals, 0, 1, kCase13Stack, 0x00000000, true, kCase13GlobalsAfter, 0},
    {"add_bf800000_00000001", kCase14Words, 6, 0x00000000, kCase14Globals, 0, 1, kCase14Stack, 0x00000000, true, kCase14GlobalsAfter, 0},
    {"add_bf800000_3e99999a", kCase15Words, 6, 0x00000000, kCase15Globals, 0, 1, kCase15Stack, 0x00000000, true, kCase15GlobalsAfter, 0},
    {"add_3fc00000_00000000", kCase16Words, 6, 0x00000000, kCase16Globals, 0, 1, kCase16Stack, 0x00000000, true, kCase16GlobalsAfter, 0},
    {"add_3fc00000_3fc00000", kCase17Words, 6, 0x00000000, kCase17Globals, 0, 1, kCase17Stack, 0x00000000, true, kCase17GlobalsAfter, 0},
    {"add_3fc00000_7fc00000", kCase18Words, 6, 0x00000000, kCase18Globals, 0, 1, kCase18Stack, 0x00000000, true, kCase18GlobalsAfter, 0},
    {"add_3fc00000_cb7fffff", kCase19Words, 6, 0x00000000, kCase19Globals, 0, 1, kCase19Stack, 0x00000000, true, kCase19GlobalsAfter, 0},
    {"add_c0200000_bf800000", kCase20Words, 6, 0x00000000, kCase20Globals, 0, 1, kCase20Stack, 0x00000000, true, kCase20GlobalsAfter, 0},
    {"add_c0200000_ff800000", kCase21Words, 6, 0x00000000, kCase21Globals, 0, 1, kCase21Stack, 0x00000000, true, kCase21GlobalsAfter, 0},
    {"add_c0200000_4b000001", kCase22Words, 6, 0x00000000, kCase22Globals, 0, 1, kCase22Stack, 0x00000000, true, kCase22GlobalsAfter, 0},
    {"add_c0200000_c2c80000", kCase23Words, 6, 0x00000000, kCase23Globals, 0, 1, kCase23Stack, 0x00000000, true, kCase23GlobalsAfter, 0},
    {"add_7f800000_3f800000", kCase24Words, 6, 0x00000000, kCase24Globals, 0, 1, kCase24Stack, 0x00000000, true, kCase24GlobalsAfter, 0},
    {"add_7f800000_7f800000", kCase25Words, 6, 0x00000000, kCase25Globals, 0, 1, kCase25Stack, 0x00000000, true, kCase25GlobalsAfter, 0},
    {"add_7f800000_7f7fffff", kCase26Words, 6, 0x00000000, kCase26Globals, 0, 1, kCase26Stack, 0x00000000, true, kCase26GlobalsAfter, 0},
    {"add_7f800000_42f6e979", kCase27Words, 6, 0x00000000, kCase27Globals, 0, 1, kCase27Stack, 0x00000000, true, kCase27GlobalsAfter, 0},
    {"add_ff800000_80000000", kCase28Words, 6, 0x00000000, kCase28Globals, 0, 1, kCase28Stack, 0x00000000, true, kCase28GlobalsAfter, 0},
    {"add_ff800000_c0200000", kCase29Words, 6, 0x00000000, kCase29Globals, 0, 1, kCase29Stack, 0x00000000, true, kCase29GlobalsAfter, 0},
    {"add_ff800000_00000001", kCase30Words, 6, 0x00000000, kCase30Globals, 0, 1, kCase30Stack, 0x00000000, true, kCase30GlobalsAfter, 0},
    {"add_ff800000_3e99999a", kCase31Words, 6, 0x00000000, kCase31Globals, 0, 1, kCase31Stack, 0x00000000, true, kCase31GlobalsAfter, 0},
    {"add_7fc00000_00000000", kCase32Words, 6, 0x00000000, kCase32Globals, 0, 1, kCase32Stack, 0x00000000, true, kCase32GlobalsAfter, 0},
    {"add_7fc00000_3fc00000", kCase33Words, 6, 0x00000000, kCase33Globals, 0, 1, kCase33Stack, 0x00000000, true, kCase33GlobalsAfter, 0},
    {"add_7fc00000_7fc00000", kCase34Words, 6, 0x00000000, kCase34Globals, 0, 1, kCase34Stack, 0x00000000, true, kCase34GlobalsAfter, 0},
    {"add_7fc00000_cb7fffff", kCase35Words, 6, 0x00000000, kCase35Globals, 0, 1, kCase35Stack, 0x00000000, true, kCase35GlobalsAfter, 0},
    {"add_00000001_bf800000", kCase36Words, 6, 0x00000000, kCase36Globals, 0, 1, kCase36Stack, 0x00000000, true, kCase36GlobalsAfter, 0},
    {"add_00000001_ff800000", kCase37Words, 6, 0x00000000, kCase37Globals, 0, 1, kCase37Stack, 0x00000000, true, kCase37GlobalsAfter, 0},
    {"add_00000001_4b000001", kCase38Words, 6, 0x00000000, kCase38Globals, 0, 1, kCase38Stack, 0x00000000, true, kCase38GlobalsAfter, 0},
    {"add_00000001_c2c80000", kCase39Words, 6, 0x00000000, kCase39Globals, 0, 1, kCase39Stack, 0x00000000, true, kCase39GlobalsAfter, 0},
    {"add_7f7fffff_3f800000", kCase40Words, 6, 0x00000000, kCase40Globals, 0, 1, kCase40Stack, 0x00000000, true, kCase40GlobalsAfter, 0},
    {"add_7f7fffff_7f800000", kCase41Words, 6, 0x00000000, kCase41Globals, 0, 1, kCase41Stack, 0x00000000, true, kCase41GlobalsAfter, 0},
    {"add_7f7fffff_7f7fffff", kCase42Words, 6, 0x00000000, kCase42Globals, 0, 1, kCase42Stack, 0x00000000, true, kCase42GlobalsAfter, 0},
    {"add_7f7fffff_42f6e979", kCase43Words, 6, 0x00000000, kCase43Globals, 0, 1, kCase43Stack, 0x00000000, true, kCase43GlobalsAfter, 0},
    {"add_4b000001_80000000", kCase44Words, 6, 0x00000000, kCase44Globals, 0, 1, kCase44Stack, 0x00000000, true, kCase44GlobalsAfter, 0},
    {"add_4b000001_c0200000", kCase45Words, 6, 0x00000000, kCase45Globals, 0, 1, kCase45Stack, 0x00000000, true, kCase45GlobalsAfter, 0},
    {"add_4b000001_00000001", kCase46Words, 6, 0x00000000, kCase46Globals, 0, 1, kCase46Stack, 0x00000000, true, kCase46GlobalsAfter, 0},
    {"add_4b000001_3e99999a", kCase47Words, 6, 0x00000000, kCase47Globals, 0, 1, kCase47Stack, 0x00000000, true, kCase47GlobalsAfter, 0},
    {"add_cb7fffff_00000000", kCase48Words, 6, 0x00000000, kCase48Globals, 0, 1, kCase48Stack, 0x00000000, true, kCase48GlobalsAfter, 0},
    {"add_cb7fffff_3fc00000", kCase49Words, 6, 0x00000000, kCase49Globals, 0, 1, kCase49Stack, 0x00000000, true, kCase49GlobalsAfter, 0},
    {"add_cb7fffff_7fc00000", kCase50Words, 6, 0x00000000, kCase50Globals, 0, 1, kCase50Stack, 0x00000000, true, kCase50GlobalsAfter, 0},
    {"add_cb7fffff_cb7fffff", kCase51Words, 6, 0x00000000, kCase51Globals, 0, 1, kCase51Stack, 0x00000000, true, kCase51GlobalsAfter, 0},
    {"add_3e99999a_bf800000", kCase52Words, 6, 0x00000000, kCase52Globals, 0, 1, kCase52Stack, 0x00000000, true, kCase52GlobalsAfter, 0},
    {"add_3e99999a_ff800000", kCase53Words, 6, 0x00000000, kCase53Globals, 0, 1, kCase53Stack, 0x00000000, true, kCase53GlobalsAfter, 0},
    {"add_3e99999a_4b000001", kCase54Words, 6, 0x00000000, kCase54Globals, 0, 1, kCase54Stack, 0x00000000, true, kCase54GlobalsAfter, 0},
    {"add_3e99999a_c2c80000", kCase55Words, 6, 0x00000000, kCase55Globals, 0, 1, kCase55Stack, 0x00000000, true, kCase55GlobalsAfter, 0},
    {"add_42f6e979_3f800000", kCase56Words, 6, 0x00000000, kCase56Globals, 0, 1, kCase56Stack, 0x00000000, true, kCase56GlobalsAfter, 0},
    {"add_42f6e979_7f800000", kCase57Words, 6, 0x00000000, kCase57Globals, 0, 1, kCase57Stack, 0x00000000, true, kCase57GlobalsAfter, 0},
    {"add_42f6e979_7f7fffff", kCase58Words, 6, 0x00000000, kCase58Globals, 0, 1, kCase58Stack, 0x00000000, true, kCase58GlobalsAfter, 0},
    {"add_42f6e979_42f6e979", kCase59Words, 6, 0x00000000, kCase59Globals, 0, 1, kCase59Stack, 0x00000000, true, kCase59GlobalsAfter, 0},
    {"add_c2c80000_80000000", kCase60Words, 6, 0x00000000, kCase60Globals, 0, 1, kCase60Stack, 0x00000000, true, kCase60GlobalsAfter, 0},
    {"add_c2c80000_c0200000", kCase61Words, 6, 0x00000000, kCase61Globals, 0, 1, kCase61Stack, 0x00000000, true, kCase61GlobalsAfter, 0},
    {"add_c2c80000_00000001", kCase62Words, 6, 0x00000000, kCase62Globals, 0, 1, kCase62Stack, 0x00000000, true, kCase62GlobalsAfter, 0},
    {"add_c2c80000_3e99999a", kCase63Words, 6, 0x00000000, kCase63Globals, 0, 1, kCase63Stack, 0x00000000, true, kCase63GlobalsAfter, 0},
    {"subtract_00000000_00000000", kCase64Words, 6, 0x00000000, kCase64Globals, 0, 1, kCase64Stack, 0x00000000, true, kCase64GlobalsAfter, 0},
    {"subtract_00000000_3fc00000", kCase65Words, 6, 0x00000000, kCase65Globals, 0, 1, kCase65Stack, 0x00000000, true, kCase65GlobalsAfter, 0},
    {"subtract_00000000_7fc00000", kCase66Words, 6, 0x00000000, kCase66Globals, 0, 1, kCase66Stack, 0x00000000, true, kCase66GlobalsAfter, 0},
    {"subtract_00000000_cb7fffff", kCase67Words, 6, 0x00000000, kCase67Globals, 0, 1, kCase67Stack, 0x00000000, true, kCase67GlobalsAfter, 0},
    {"subtract_80000000_bf800000", kCase68Words, 6, 0x00000000, kCase68Globals, 0, 1, kCase68Stack, 0x00000000, true, kCase68GlobalsAfter, 0},
    {"subtract_80000000_ff800000", kCase69Words, 6, 0x00000000, kCase69Globals, 0, 1, kCase69Stack, 0x00000000, true, kCase69GlobalsAfter, 0},
    {"subtract_80000000_4b000001", kCase70Words, 6, 0x00000000, kCase70Globals, 0, 1, kCase70Stack, 0x00000000, true, kCase70GlobalsAfter, 0},
    {"subtract_80000000_c2c80000", kCase71Words, 6, 0x00000000, kCase71Globals, 0, 1, kCase71Stack, 0x00000000, true, kCase71GlobalsAfter, 0},
    {"subtract_3f800000_3f800000", kCase72Words, 6, 0x00000000, kCase72Globals, 0, 1, kCase72Stack, 0x00000000, true, kCase72GlobalsAfter, 0},
    {"subtract_3f800000_7f800000", kCase73Words, 6, 0x00000000, kCase73Globals, 0, 1, kCase73Stack, 0x00000000, true, kCase73GlobalsAfter, 0},
    {"subtract_3f800000_7f7fffff", kCase74Words, 6, 0x00000000, kCase74Globals, 0, 1, kCase74Stack, 0x00000000, true, kCase74GlobalsAfter, 0},
    {"subtract_3f800000_42f6e979", kCase75Words, 6, 0x00000000, kCase75Globals, 0, 1, kCase75Stack, 0x00000000, true, kCase75GlobalsAfter, 0},
    {"subtract_bf800000_80000000", kCase76Words, 6, 0x00000000, kCase76Globals, 0, 1, kCase76Stack, 0x00000000, true, kCase76GlobalsAfter, 0},
    {"subtract_bf800000_c0200000", kCase77Words, 6, 0x00000000, kCase77Globals, 0, 1, kCase77Stack, 0x00000000, true, kCase77GlobalsAfter, 0},
    {"subtract_bf800000_00000001", kCase78Words, 6, 0x00000000, kCase78Globals, 0, 1, kCase78Stack, 0x00000000, true, kCase78GlobalsAfter, 0},
    {"subtract_bf800000_3e99999a", kCase79Words, 6, 0x00000000, kCase79Globals, 0, 1, kCase79Stack, 0x00000000, true, kCase79GlobalsAfter, 0},
    {"subtract_3fc00000_00000000", kCase80Words, 6, 0x00000000, kCase80Globals, 0, 1, kCase80Stack, 0x00000000, true, kCase80GlobalsAfter, 0},
    {"subtract_3fc00000_3fc00000", kCase81Words, 6, 0x00000000, kCase81Globals, 0, 1, kCase81Stack, 0x00000000, true, kCase81GlobalsAfter, 0},
    {"subtract_3fc00000_7fc00000", kCase82Words, 6, 0x00000000, kCase82Globals, 0, 1, kCase82Stack, 0x00000000, true, kCase82GlobalsAfter, 0},
    {"subtract_3fc00000_cb7fffff", kCase83Words, 6, 0x00000000, kCase83Globals, 0, 1, kCase83Stack, 0x00000000, true, kCase83GlobalsAfter, 0},
    {"subtract_c0200000_bf800000", kCase84Words, 6, 0x00000000, kCase84Globals, 0, 1, kCase84Stack, 0x00000000, true, kCase84GlobalsAfter, 0},
    {"subtract_c0200000_ff800000", kCase85Words, 6, 0x00000000, kCase85Globals, 0, 1, kCase85Stack, 0x00000000, true, kCase85GlobalsAfter, 0},
    {"subtract_c0200000_4b000001", kCase86Words, 6, 0x00000000, kCase86Globals, 0, 1, kCase86Stack, 0x00000000, true, kCase86GlobalsAfter, 0},
    {"subtract_c0200000_c2c80000", kCase87Words, 6, 0x00000000, kCase87Globals, 0, 1, kCase87Stack, 0x00000000, true, kCase87GlobalsAfter, 0},
    {"subtract_7f800000_3f800000", kCase88Words, 6, 0x00000000, kCase88Globals, 0, 1, kCase88Stack, 0x00000000, true, kCase88GlobalsAfter, 0},
    {"subtract_7f800000_7f800000", kCase89Words, 6, 0x00000000, kCase89Globals, 0, 1, kCase89Stack, 0x00000000, true, kCase89GlobalsAfter, 0},
    {"subtract_7f800000_7f7fffff", kCase90Words, 6, 0x00000000, kCase90Globals, 0, 1, kCase90Stack, 0x00000000, true, kCase90GlobalsAfter, 0},
    {"subtract_7f800000_42f6e979", kCase91Words, 6, 0x00000000, kCase91Globals, 0, 1, kCase91Stack, 0x00000000, true, kCase91GlobalsAfter, 0},
    {"subtract_ff800000_80000000", kCase92Words, 6, 0x00000000, kCase92Globals, 0, 1, kCase92Stack, 0x00000000, true, kCase92GlobalsAfter, 0},
    {"subtract_ff800000_c0200000", kCase93Words, 6, 0x00000000, kCase93Globals, 0, 1, kCase93Stack, 0x00000000, true, kCase93GlobalsAfter, 0},
    {"subtract_ff800000_00000001", kCase94Words, 6, 0x00000000, kCase94Globals, 0, 1, kCase94Stack, 0x00000000, true, kCase94GlobalsAfter, 0},
    {"subtract_ff800000_3e99999a", kCase95Words, 6, 0x00000000, kCase95Globals, 0, 1, kCase95Stack, 0x00000000, true, kCase95GlobalsAfter, 0},
    {"subtract_7fc00000_00000000", kCase96Words, 6, 0x00000000, kCase96Globals, 0, 1, kCase96Stack, 0x00000000, true, kCase96GlobalsAfter, 0},
    {"subtract_7fc00000_3fc00000", kCase97Words, 6, 0x00000000, kCase97Globals, 0, 1, kCase97Stack, 0x00000000, true, kCase97GlobalsAfter, 0},
    {"subtract_7fc00000_7fc00000", kCase98Words, 6, 0x00000000, kCase98Globals, 0, 1, kCase98Stack, 0x00000000, true, kCase98GlobalsAfter, 0},
    {"subtract_7fc00000_cb7fffff", kCase99Words, 6, 0x00000000, kCase99Globals, 0, 1, kCase99Stack, 0x00000000, true, kCase99GlobalsAfter, 0},
    {"subtract_00000001_bf800000", kCase100Words, 6, 0x00000000, kCase100Globals, 0, 1, kCase100Stack, 0x00000000, true, kCase100GlobalsAfter, 0},
    {"subtract_00000001_ff800000", kCase101Words, 6, 0x00000000, kCase101Globals, 0, 1, kCase101Stack, 0x00000000, true, kCase101GlobalsAfter, 0},
    {"subtract_00000001_4b000001", kCase102Words, 6, 0x00000000, kCase102Globals, 0, 1, kCase102Stack, 0x00000000, true, kCase102GlobalsAfter, 0},
    {"subtract_00000001_c2c80000", kCase103Words, 6, 0x00000000, kCase103Globals, 0, 1, kCase103Stack, 0x00000000, true, kCase103GlobalsAfter, 0},
    {"subtract_7f7fffff_3f800000", kCase104Words, 6, 0x00000000, kCase104Globals, 0, 1, kCase104Stack, 0x00000000, true, kCase104GlobalsAfter, 0},
    {"subtract_7f7fffff_7f800000", kCase105Words, 6, 0x00000000, kCase105Globals, 0, 1, kCase105Stack, 0x00000000, true, kCase105GlobalsAfter, 0},
    {"subtract_7f7fffff_7f7fffff", kCase106Words, 6, 0x00000000, kCase106Globals, 0, 1, kCase106Stack, 0x00000000, true, kCase106GlobalsAfter, 0},
    {"subtract_7f7fffff_42f6e979", kCase107Words, 6, 0x00000000, kCase107Globals, 0, 1, kCase107Stack, 0x00000000, true, kCase107GlobalsAfter, 0},
    {"subtract_4b000001_80000000", kCase108Words, 6, 0x00000000, kCase108Globals, 0, 1, kCase108Stack, 0x00000000, true, kCase108GlobalsAfter, 0},
    {"subtract_4b000001_c0200000", kCase109Words, 6, 0x00000000, kCase109Globals, 0, 1, kCase109Stack, 0x00000000, true, kCase109GlobalsAfter, 0},
    {"subtract_4b000001_00000001", kCase110Words, 6, 0x00000000, kCase110Globals, 0, 1, kCase110Stack, 0x00000000, true, kCase110GlobalsAfter, 0},
    {"subtract_4b000001_3e99999a", kCase111Words, 6, 0x00000000, kCase111Globals, 0, 1, kCase111Stack, 0x00000000, true, kCase111GlobalsAfter, 0},
    {"subtract_cb7fffff_00000000", kCase112Words, 6, 0x00000000, kCase112Globals, 0, 1, kCase112Stack, 0x00000000, true, kCase112GlobalsAfter, 0},
    {"subtract_cb7fffff_3fc00000", kCase113Words, 6, 0x00000000, kCase113Globals, 0, 1, kCase113Stack, 0x00000000, true, kCase113GlobalsAfter, 0},
    {"subtract_cb7fffff_7fc00000", kCase114Words, 6, 0x00000000, kCase114Globals, 0, 1, kCase114Stack, 0x00000000, true, kCase114GlobalsAfter, 0},
    {"subtract_cb7fffff_cb7fffff", kCase115Words, 6, 0x00000000, kCase115Globals, 0, 1, kCase115Stack, 0x00000000, true, kCase115GlobalsAfter, 0},
    {"subtract_3e99999a_bf800000", kCase116Words, 6, 0x00000000, kCase116Globals, 0, 1, kCase116Stack, 0x00000000, true, kCase116GlobalsAfter, 0},
    {"subtract_3e99999a_ff800000", kCase117Words, 6, 0x00000000, kCase117Globals, 0, 1, kCase117Stack, 0x00000000, true, kCase117GlobalsAfter, 0},
    {"subtract_3e99999a_4b000001", kCase118Words, 6, 0x00000000, kCase118Globals, 0, 1, kCase118Stack, 0x00000000, true, kCase118GlobalsAfter, 0},
    {"subtract_3e99999a_c2c80000", kCase119Words, 6, 0x00000000, kCase119Globals, 0, 1, kCase119Stack, 0x00000000, true, kCase119GlobalsAfter, 0},
    {"subtract_42f6e979_3f800000", kCase120Words, 6, 0x00000000, kCase120Globals, 0, 1, kCase120Stack, 0x00000000, true, kCase120GlobalsAfter, 0},
    {"subtract_42f6e979_7f800000", kCase121Words, 6, 0x00000000, kCase121Globals, 0, 1, kCase121Stack, 0x00000000, true, kCase121GlobalsAfter, 0},
    {"subtract_42f6e979_7f7fffff", kCase122Words, 6, 0x00000000, kCase122Globals, 0, 1, kCase122Stack, 0x00000000, true, kCase122GlobalsAfter, 0},
    {"subtract_42f6e979_42f6e979", kCase123Words, 6, 0x00000000, kCase123Globals, 0, 1, kCase123Stack, 0x00000000, true, kCase123GlobalsAfter, 0},
    {"subtract_c2c80000_80000000", kCase124Words, 6, 0x00000000, kCase124Globals, 0, 1, kCase124Stack, 0x00000000, true, kCase124GlobalsAfter, 0},
    {"subtract_c2c80000_c0200000", kCase125Words, 6, 0x00000000, kCase125Globals, 0, 1, kCase125Stack, 0x00000000, true, kCase125GlobalsAfter, 0},
    {"subtract_c2c80000_00000001", kCase126Words, 6, 0x00000000, kCase126Globals, 0, 1, kCase126Stack, 0x00000000, true, kCase126GlobalsAfter, 0},
    {"subtract_c2c80000_3e99999a", kCase127Words, 6, 0x00000000, kCase127Globals, 0, 1, kCase127Stack, 0x00000000, true, kCase127GlobalsAfter, 0},
    {"multiply_00000000_00000000", kCase128Words, 6, 0x00000000, kCase128Globals, 0, 1, kCase128Stack, 0x00000000, true, kCase128GlobalsAfter, 0},
    {"multiply_00000000_3fc00000", kCase129Words, 6, 0x00000000, kCase129Globals, 0, 1, kCase129Stack, 0x00000000, true, kCase129GlobalsAfter, 0},
    {"multiply_00000000_7fc00000", kCase130Words, 6, 0x00000000, kCase130Globals, 0, 1, kCase130Stack, 0x00000000, true, kCase130GlobalsAfter, 0},
    {"multiply_00000000_cb7fffff", kCase131Words, 6, 0x00000000, kCase131Globals, 0, 1, kCase131Stack, 0x00000000, true, kCase131GlobalsAfter, 0},
    {"multiply_80000000_bf800000", kCase132Words, 6, 0x00000000, kCase132Globals, 0, 1, kCase132Stack, 0x00000000, true, kCase132GlobalsAfter, 0},
    {"multiply_80000000_ff800000", kCase133Words, 6, 0x00000000, kCase133Globals, 0, 1, kCase133Stack, 0x00000000, true, kCase133GlobalsAfter, 0},
    {"multiply_80000000_4b000001", kCase134Words, 6, 0x00000000, kCase134Globals, 0, 1, kCase134Stack, 0x00000000, true, kCase134GlobalsAfter, 0},
    {"multiply_80000000_c2c80000", kCase135Words, 6, 0x00000000, kCase135Globals, 0, 1, kCase135Stack, 0x00000000, true, kCase135GlobalsAfter, 0},
    {"multiply_3f800000_3f800000", kCase136Words, 6, 0x00000000, kCase136Globals, 0, 1, kCase136Stack, 0x00000000, true, kCase136GlobalsAfter, 0},
    {"multiply_3f800000_7f800000", kCase137Words, 6, 0x00000000, kCase137Globals, 0, 1, kCase137Stack, 0x00000000, true, kCase137GlobalsAfter, 0},
    {"multiply_3f800000_7f7fffff", kCase138Words, 6, 0x00000000, kCase138Globals, 0, 1, kCase138Stack, 0x00000000, true, kCase138GlobalsAfter, 0},
    {"multiply_3f800000_42f6e979", kCase139Words, 6, 0x00000000, kCase139Globals, 0, 1, kCase139Stack, 0x00000000, true, kCase139GlobalsAfter, 0},
    {"multiply_bf800000_80000000", kCase140Words, 6, 0x00000000, kCase140Globals, 0, 1, kCase140Stack, 0x00000000, true, kCase140GlobalsAfter, 0},
    {"multiply_bf800000_c0200000", kCase141Words, 6, 0x00000000, kCase141Globals, 0, 1, kCase141Stack, 0x00000000, true, kCase141GlobalsAfter, 0},
    {"multiply_bf800000_00000001", kCase142Words, 6, 0x00000000, kCase142Globals, 0, 1, kCase142Stack, 0x00000000, true, kCase142GlobalsAfter, 0},
    {"multiply_bf800000_3e99999a", kCase143Words, 6, 0x00000000, kCase143Globals, 0, 1, kCase143Stack, 0x00000000, true, kCase143GlobalsAfter, 0},
    {"multiply_3fc00000_00000000", kCase144Words, 6, 0x00000000, kCase144Globals, 0, 1, kCase144Stack, 0x00000000, true, kCase144GlobalsAfter, 0},
    {"multiply_3fc00000_3fc00000", kCase145Words, 6, 0x00000000, kCase145Globals, 0, 1, kCase145Stack, 0x00000000, true, kCase145GlobalsAfter, 0},
    {"multiply_3fc00000_7fc00000", kCase146Words, 6, 0x00000000, kCase146Globals, 0, 1, kCase146Stack, 0x00000000, true, kCase146GlobalsAfter, 0},
    {"multiply_3fc00000_cb7fffff", kCase147Words, 6, 0x00000000, kCase147Globals, 0, 1, kCase147Stack, 0x00000000, true, kCase147GlobalsAfter, 0},
    {"multiply_c0200000_bf800000", kCase148Words, 6, 0x00000000, kCase148Globals, 0, 1, kCase148Stack, 0x00000000, true, kCase148GlobalsAfter, 0},
    {"multiply_c0200000_ff800000", kCase149Words, 6, 0x00000000, kCase149Globals, 0, 1, kCase149Stack, 0x00000000, true, kCase149GlobalsAfter, 0},
    {"multiply_c0200000_4b000001", kCase150Words, 6, 0x00000000, kCase150Globals, 0, 1, kCase150Stack, 0x00000000, true, kCase150GlobalsAfter, 0},
    {"multiply_c0200000_c2c80000", kCase151Words, 6, 0x00000000, kCase151Globals, 0, 1, kCase151Stack, 0x00000000, true, kCase151GlobalsAfter, 0},
    {"multiply_7f800000_3f800000", kCase152Words, 6, 0x00000000, kCase152Globals, 0, 1, kCase152Stack, 0x00000000, true, kCase152GlobalsAfter, 0},
    {"multiply_7f800000_7f800000", kCase153Words, 6, 0x00000000, kCase153Globals, 0, 1, kCase153Stack, 0x00000000, true, kCase153GlobalsAfter, 0},
    {"multiply_7f800000_7f7fffff", kCase154Words, 6, 0x00000000, kCase154Globals, 0, 1, kCase154Stack, 0x00000000, true, kCase154GlobalsAfter, 0},
    {"multiply_7f800000_42f6e979", kCase155Words, 6, 0x00000000, kCase155Globals, 0, 1, kCase155Stack, 0x00000000, true, kCase155GlobalsAfter, 0},
    {"multiply_ff800000_80000000", kCase156Words, 6, 0x00000000, kCase156Globals, 0, 1, kCase156Stack, 0x00000000, true, kCase156GlobalsAfter, 0},
    {"multiply_ff800000_c0200000", kCase157Words, 6, 0x00000000, kCase157Globals, 0, 1, kCase157Stack, 0x00000000, true, kCase157GlobalsAfter, 0},
    {"multiply_ff800000_00000001", kCase158Words, 6, 0x00000000, kCase158Globals, 0, 1, kCase158Stack, 0x00000000, true, kCase158GlobalsAfter, 0},
    {"multiply_ff800000_3e99999a", kCase159Words, 6, 0x00000000, kCase159Globals, 0, 1, kCase159Stack, 0x00000000, true, kCase159GlobalsAfter, 0},
    {"multiply_7fc00000_00000000", kCase160Words, 6, 0x00000000, kCase160Globals, 0, 1, kCase160Stack, 0x00000000, true, kCase160GlobalsAfter, 0},
    {"multiply_7fc00000_3fc00000", kCase161Words, 6, 0x00000000, kCase161Globals, 0, 1, kCase161Stack, 0x00000000, true, kCase161GlobalsAfter, 0},
    {"multiply_7fc00000_7fc00000", kCase162Words, 6, 0x00000000, kCase162Globals, 0, 1, kCase162Stack, 0x00000000, true, kCase162GlobalsAfter, 0},
    {"multiply_7fc00000_cb7fffff", kCase163Words, 6, 0x00000000, kCase163Globals, 0, 1, kCase163Stack, 0x00000000, true, kCase163GlobalsAfter, 0},
    {"multiply_00000001_bf800000", kCase164Words, 6, 0x00000000, kCase164Globals, 0, 1, kCase164Stack, 0x00000000, true, kCase164GlobalsAfter, 0},
    {"multiply_00000001_ff800000", kCase165Words, 6, 0x00000000, kCase165Globals, 0, 1, kCase165Stack, 0x00000000, true, kCase165GlobalsAfter, 0},
    {"multiply_00000001_4b000001", kCase166Words, 6, 0x00000000, kCase166Globals, 0, 1, kCase166Stack, 0x00000000, true, kCase166GlobalsAfter, 0},
    {"multiply_00000001_c2c80000", kCase167Words, 6, 0x00000000, kCase167Globals, 0, 1, kCase167Stack, 0x00000000, true, kCase167GlobalsAfter, 0},
    {"multiply_7f7fffff_3f800000", kCase168Words, 6, 0x00000000, kCase168Globals, 0, 1, kCase168Stack, 0x00000000, true, kCase168GlobalsAfter, 0},
    {"multiply_7f7fffff_7f800000", kCase169Words, 6, 0x00000000, kCase169Globals, 0, 1, kCase169Stack, 0x00000000, true, kCase169GlobalsAfter, 0},
    {"multiply_7f7fffff_7f7fffff", kCase170Words, 6, 0x00000000, kCase170Globals, 0, 1, kCase170Stack, 0x00000000, true, kCase170GlobalsAfter, 0},
    {"multiply_7f7fffff_42f6e979", kCase171Words, 6, 0x00000000, kCase171Globals, 0, 1, kCase171Stack, 0x00000000, true, kCase171GlobalsAfter, 0},
    {"multiply_4b000001_80000000", kCase172Words, 6, 0x00000000, kCase172Globals, 0, 1, kCase172Stack, 0x00000000, true, kCase172GlobalsAfter, 0},
    {"multiply_4b000001_c0200000", kCase173Words, 6, 0x00000000, kCase173Globals, 0, 1, kCase173Stack, 0x00000000, true, kCase173GlobalsAfter, 0},
    {"multiply_4b000001_00000001", kCase174Words, 6, 0x00000000, kCase174Globals, 0, 1, kCase174Stack, 0x00000000, true, kCase174GlobalsAfter, 0},
    {"multiply_4b000001_3e99999a", kCase175Words, 6, 0x00000000, kCase175Globals, 0, 1, kCase175Stack, 0x00000000, true, kCase175GlobalsAfter, 0},
    {"multiply_cb7fffff_00000000", kCase176Words, 6, 0x00000000, kCase176Globals, 0, 1, kCase176Stack, 0x00000000, true, kCase176GlobalsAfter, 0},
    {"multiply_cb7fffff_3fc00000", kCase177Words, 6, 0x00000000, kCase177Globals, 0, 1, kCase177Stack, 0x00000000, true, kCase177GlobalsAfter, 0},
    {"multiply_cb7fffff_7fc00000", kCase178Words, 6, 0x00000000, kCase178Globals, 0, 1, kCase178Stack, 0x00000000, true, kCase178GlobalsAfter, 0},
    {"multiply_cb7fffff_cb7fffff", kCase179Words, 6, 0x00000000, kCase179Globals, 0, 1, kCase179Stack, 0x00000000, true, kCase179GlobalsAfter, 0},
    {"multiply_3e99999a_bf800000", kCase180Words, 6, 0x00000000, kCase180Globals, 0, 1, kCase180Stack, 0x00000000, true, kCase180GlobalsAfter, 0},
    {"multiply_3e99999a_ff800000", kCase181Words, 6, 0x00000000, kCase181Globals, 0, 1, kCase181Stack, 0x00000000, true, kCase181GlobalsAfter, 0},
    {"multiply_3e99999a_4b000001", kCase182Words, 6, 0x00000000, kCase182Globals, 0, 1, kCase182Stack, 0x00000000, true, kCase182GlobalsAfter, 0},
    {"multiply_3e99999a_c2c80000", kCase183Words, 6, 0x00000000, kCase183Globals, 0, 1, kCase183Stack, 0x00000000, true, kCase183GlobalsAfter, 0},
    {"multiply_42f6e979_3f800000", kCase184Words, 6, 0x00000000, kCase184Globals, 0, 1, kCase184Stack, 0x00000000, true, kCase184GlobalsAfter, 0},
    {"multiply_42f6e979_7f800000", kCase185Words, 6, 0x00000000, kCase185Globals, 0, 1, kCase185Stack, 0x00000000, true, kCase185GlobalsAfter, 0},
    {"multiply_42f6e979_7f7fffff", kCase186Words, 6, 0x00000000, kCase186Globals, 0, 1, kCase186Stack, 0x00000000, true, kCase186GlobalsAfter, 0},
    {"multiply_42f6e979_42f6e979", kCase187Words, 6, 0x00000000, kCase187Globals, 0, 1, kCase187Stack, 0x00000000, true, kCase187GlobalsAfter, 0},
    {"multiply_c2c80000_80000000", kCase188Words, 6, 0x00000000, kCase188Globals, 0, 1, kCase188Stack, 0x00000000, true, kCase188GlobalsAfter, 0},
    {"multiply_c2c80000_c0200000", kCase189Words, 6, 0x00000000, kCase189Globals, 0, 1, kCase189Stack, 0x00000000, true, kCase189GlobalsAfter, 0},
    {"multiply_c2c80000_00000001", kCase190Words, 6, 0x00000000, kCase190Globals, 0, 1, kCase190Stack, 0x00000000, true, kCase190GlobalsAfter, 0},
    {"multiply_c2c80000_3e99999a", kCase191Words, 6, 0x00000000, kCase191Globals, 0, 1, kCase191Stack, 0x00000000, true, kCase191GlobalsAfter, 0},
    {"divide_00000000_00000000", kCase192Words, 6, 0x00000000, kCase192Globals, 0, 1, kCase192Stack, 0x00000000, true, kCase192GlobalsAfter, 0},
    {"divide_00000000_3fc00000", kCase193Words, 6, 0x00000000, kCase193Globals, 0, 1, kCase193Stack, 0x00000000, true, kCase193GlobalsAfter, 0},
    {"divide_00000000_7fc00000", kCase194Words, 6, 0x00000000, kCase194Globals, 0, 1, kCase194Stack, 0x00000000, true, kCase194GlobalsAfter, 0},
    {"divide_00000000_cb7fffff", kCase195Words, 6, 0x00000000, kCase195Globals, 0, 1, kCase195Stack, 0x00000000, true, kCase195GlobalsAfter, 0},
    {"divide_80000000_bf800000", kCase196Words, 6, 0x00000000, kCase196Globals, 0, 1, kCase196Stack, 0x00000000, true, kCase196GlobalsAfter, 0},
    {"divide_80000000_ff800000", kCase197Words, 6, 0x00000000, kCase197Globals, 0, 1, kCase197Stack, 0x00000000, true, kCase197GlobalsAfter, 0},
    {"divide_80000000_4b000001", kCase198Words, 6, 0x00000000, kCase198Globals, 0, 1, kCase198Stack, 0x00000000, true, kCase198GlobalsAfter, 0},
    {"divide_80000000_c2c80000", kCase199Words, 6, 0x00000000, kCase199Globals, 0, 1, kCase199Stack, 0x00000000, true, kCase199GlobalsAfter, 0},
    {"divide_3f800000_3f800000", kCase200Words, 6, 0x00000000, kCase200Globals, 0, 1, kCase200Stack, 0x00000000, true, kCase200GlobalsAfter, 0},
    {"divide_3f800000_7f800000", kCase201Words, 6, 0x00000000, kCase201Globals, 0, 1, kCase201Stack, 0x00000000, true, kCase201GlobalsAfter, 0},
    {"divide_3f800000_7f7fffff", kCase202Words, 6, 0x00000000, kCase202Globals, 0, 1, kCase202Stack, 0x00000000, true, kCase202GlobalsAfter, 0},
    {"divide_3f800000_42f6e979", kCase203Words, 6, 0x00000000, kCase203Globals, 0, 1, kCase203Stack, 0x00000000, true, kCase203GlobalsAfter, 0},
    {"divide_bf800000_80000000", kCase204Words, 6, 0x00000000, kCase204Globals, 0, 1, kCase204Stack, 0x00000000, true, kCase204GlobalsAfter, 0},
    {"divide_bf800000_c0200000", kCase205Words, 6, 0x00000000, kCase205Globals, 0, 1, kCase205Stack, 0x00000000, true, kCase205GlobalsAfter, 0},
    {"divide_bf800000_00000001", kCase206Words, 6, 0x00000000, kCase206Globals, 0, 1, kCase206Stack, 0x00000000, true, kCase206GlobalsAfter, 0},
    {"divide_bf800000_3e99999a", kCase207Words, 6, 0x00000000, kCase207Globals, 0, 1, kCase207Stack, 0x00000000, true, kCase207GlobalsAfter, 0},
    {"divide_3fc00000_00000000", kCase208Words, 6, 0x00000000, kCase208Globals, 0, 1, kCase208Stack, 0x00000000, true, kCase208GlobalsAfter, 0},
    {"divide_3fc00000_3fc00000", kCase209Words, 6, 0x00000000, kCase209Globals, 0, 1, kCase209Stack, 0x00000000, true, kCase209GlobalsAfter, 0},
    {"divide_3fc00000_7fc00000", kCase210Words, 6, 0x00000000, kCase210Globals, 0, 1, kCase210Stack, 0x00000000, true, kCase210GlobalsAfter, 0},
    {"divide_3fc00000_cb7fffff", kCase211Words, 6, 0x00000000, kCase211Globals, 0, 1, kCase211Stack, 0x00000000, true, kCase211GlobalsAfter, 0},
    {"divide_c0200000_bf800000", kCase212Words, 6, 0x00000000, kCase212Globals, 0, 1, kCase212Stack, 0x00000000, true, kCase212GlobalsAfter, 0},
    {"divide_c0200000_ff800000", kCase213Words, 6, 0x00000000, kCase213Globals, 0, 1, kCase213Stack, 0x00000000, true, kCase213GlobalsAfter, 0},
    {"divide_c0200000_4b000001", kCase214Words, 6, 0x00000000, kCase214Globals, 0, 1, kCase214Stack, 0x00000000, true, kCase214GlobalsAfter, 0},
    {"divide_c0200000_c2c80000", kCase215Words, 6, 0x00000000, kCase215Globals, 0, 1, kCase215Stack, 0x00000000, true, kCase215GlobalsAfter, 0},
    {"divide_7f800000_3f800000", kCase216Words, 6, 0x00000000, kCase216Globals, 0, 1, kCase216Stack, 0x00000000, true, kCase216GlobalsAfter, 0},
    {"divide_7f800000_7f800000", kCase217Words, 6, 0x00000000, kCase217Globals, 0, 1, kCase217Stack, 0x00000000, true, kCase217GlobalsAfter, 0},
    {"divide_7f800000_7f7fffff", kCase218Words, 6, 0x00000000, kCase218Globals, 0, 1, kCase218Stack, 0x00000000, true, kCase218GlobalsAfter, 0},
    {"divide_7f800000_42f6e979", kCase219Words, 6, 0x00000000, kCase219Globals, 0, 1, kCase219Stack, 0x00000000, true, kCase219GlobalsAfter, 0},
    {"divide_ff800000_80000000", kCase220Words, 6, 0x00000000, kCase220Globals, 0, 1, kCase220Stack, 0x00000000, true, kCase220GlobalsAfter, 0},
    {"divide_ff800000_c0200000", kCase221Words, 6, 0x00000000, kCase221Globals, 0, 1, kCase221Stack, 0x00000000, true, kCase221GlobalsAfter, 0},
    {"divide_ff800000_00000001", kCase222Words, 6, 0x00000000, kCase222Globals, 0, 1, kCase222Stack, 0x00000000, true, kCase222GlobalsAfter, 0},
    {"divide_ff800000_3e99999a", kCase223Words, 6, 0x00000000, kCase223Globals, 0, 1, kCase223Stack, 0x00000000, true, kCase223GlobalsAfter, 0},
    {"divide_7fc00000_00000000", kCase224Words, 6, 0x00000000, kCase224Globals, 0, 1, kCase224Stack, 0x00000000, true, kCase224GlobalsAfter, 0},
    {"divide_7fc00000_3fc00000", kCase225Words, 6, 0x00000000, kCase225Globals, 0, 1, kCase225Stack, 0x00000000, true, kCase225GlobalsAfter, 0},
    {"divide_7fc00000_7fc00000", kCase226Words, 6, 0x00000000, kCase226Globals, 0, 1, kCase226Stack, 0x00000000, true, kCase226GlobalsAfter, 0},
    {"divide_7fc00000_cb7fffff", kCase227Words, 6, 0x00000000, kCase227Globals, 0, 1, kCase227Stack, 0x00000000, true, kCase227GlobalsAfter, 0},
    {"divide_00000001_bf800000", kCase228Words, 6, 0x00000000, kCase228Globals, 0, 1, kCase228Stack, 0x00000000, true, kCase228GlobalsAfter, 0},
    {"divide_00000001_ff800000", kCase229Words, 6, 0x00000000, kCase229Globals, 0, 1, kCase229Stack, 0x00000000, true, kCase229GlobalsAfter, 0},
    {"divide_00000001_4b000001", kCase230Words, 6, 0x00000000, kCase230Globals, 0, 1, kCase230Stack, 0x00000000, true, kCase230GlobalsAfter, 0},
    {"divide_00000001_c2c80000", kCase231Words, 6, 0x00000000, kCase231Globals, 0, 1, kCase231Stack, 0x00000000, true, kCase231GlobalsAfter, 0},
    {"divide_7f7fffff_3f800000", kCase232Words, 6, 0x00000000, kCase232Globals, 0, 1, kCase232Stack, 0x00000000, true, kCase232GlobalsAfter, 0},
    {"divide_7f7fffff_7f800000", kCase233Words, 6, 0x00000000, kCase233Globals, 0, 1, kCase233Stack, 0x00000000, true, kCase233GlobalsAfter, 0},
    {"divide_7f7fffff_7f7fffff", kCase234Words, 6, 0x00000000, kCase234Globals, 0, 1, kCase234Stack, 0x00000000, true, kCase234GlobalsAfter, 0},
    {"divide_7f7fffff_42f6e979", kCase235Words, 6, 0x00000000, kCase235Globals, 0, 1, kCase235Stack, 0x00000000, true, kCase235GlobalsAfter, 0},
    {"divide_4b000001_80000000", kCase236Words, 6, 0x00000000, kCase236Globals, 0, 1, kCase236Stack, 0x00000000, true, kCase236GlobalsAfter, 0},
    {"divide_4b000001_c0200000", kCase237Words, 6, 0x00000000, kCase237Globals, 0, 1, kCase237Stack, 0x00000000, true, kCase237GlobalsAfter, 0},
    {"divide_4b000001_00000001", kCase238Words, 6, 0x00000000, kCase238Globals, 0, 1, kCase238Stack, 0x00000000, true, kCase238GlobalsAfter, 0},
    {"divide_4b000001_3e99999a", kCase239Words, 6, 0x00000000, kCase239Globals, 0, 1, kCase239Stack, 0x00000000, true, kCase239GlobalsAfter, 0},
    {"divide_cb7fffff_00000000", kCase240Words, 6, 0x00000000, kCase240Globals, 0, 1, kCase240Stack, 0x00000000, true, kCase240GlobalsAfter, 0},
    {"divide_cb7fffff_3fc00000", kCase241Words, 6, 0x00000000, kCase241Globals, 0, 1, kCase241Stack, 0x00000000, true, kCase241GlobalsAfter, 0},
    {"divide_cb7fffff_7fc00000", kCase242Words, 6, 0x00000000, kCase242Globals, 0, 1, kCase242Stack, 0x00000000, true, kCase242GlobalsAfter, 0},
    {"divide_cb7fffff_cb7fffff", kCase243Words, 6, 0x00000000, kCase243Globals, 0, 1, kCase243Stack, 0x00000000, true, kCase243GlobalsAfter, 0},
    {"divide_3e99999a_bf800000", kCase244Words, 6, 0x00000000, kCase244Globals, 0, 1, kCase244Stack, 0x00000000, true, kCase244GlobalsAfter, 0},
    {"divide_3e99999a_ff800000", kCase245Words, 6, 0x00000000, kCase245Globals, 0, 1, kCase245Stack, 0x00000000, true, kCase245GlobalsAfter, 0},
    {"divide_3e99999a_4b000001", kCase246Words, 6, 0x00000000, kCase246Globals, 0, 1, kCase246Stack, 0x00000000, true, kCase246GlobalsAfter, 0},
    {"divide_3e99999a_c2c80000", kCase247Words, 6, 0x00000000, kCase247Globals, 0, 1, kCase247Stack, 0x00000000, true, kCase247GlobalsAfter, 0},
    {"divide_42f6e979_3f800000", kCase248Words, 6, 0x00000000, kCase248Globals, 0, 1, kCase248Stack, 0x00000000, true, kCase248GlobalsAfter, 0},
    {"divide_42f6e979_7f800000", kCase249Words, 6, 0x00000000, kCase249Globals, 0, 1, kCase249Stack, 0x00000000, true, kCase249GlobalsAfter, 0},
    {"divide_42f6e979_7f7fffff", kCase250Words, 6, 0x00000000, kCase250Globals, 0, 1, kCase250Stack, 0x00000000, true, kCase250GlobalsAfter, 0},
    {"divide_42f6e979_42f6e979", kCase251Words, 6, 0x00000000, kCase251Globals, 0, 1, kCase251Stack, 0x00000000, true, kCase251GlobalsAfter, 0},
    {"divide_c2c80000_80000000", kCase252Words, 6, 0x00000000, kCase252Globals, 0, 1, kCase252Stack, 0x00000000, true, kCase252GlobalsAfter, 0},
    {"divide_c2c80000_c0200000", kCase253Words, 6, 0x00000000, kCase253Globals, 0, 1, kCase253Stack, 0x00000000, true, kCase253GlobalsAfter, 0},
    {"divide_c2c80000_00000001", kCase254Words, 6, 0x00000000, kCase254Globals, 0, 1, kCase254Stack, 0x00000000, true, kCase254GlobalsAfter, 0},
    {"divide_c2c80000_3e99999a", kCase255Words, 6, 0x00000000, kCase255Globals, 0, 1, kCase255Stack, 0x00000000, true, kCase255GlobalsAfter, 0},
    {"and_00000000_00000000", kCase256Words, 6, 0x00000000, kCase256Globals, 0, 1, kCase256Stack, 0x00000000, true, kCase256GlobalsAfter, 0},
    {"and_00000000_3fc00000", kCase257Words, 6, 0x00000000, kCase257Globals, 0, 1, kCase257Stack, 0x00000000, true, kCase257GlobalsAfter, 0},
    {"and_00000000_7fc00000", kCase258Words, 6, 0x00000000, kCase258Globals, 0, 1, kCase258Stack, 0x00000000, true, kCase258GlobalsAfter, 0},
    {"and_00000000_cb7fffff", kCase259Words, 6, 0x00000000, kCase259Globals, 0, 1, kCase259Stack, 0x00000000, true, kCase259GlobalsAfter, 0},
    {"and_80000000_bf800000", kCase260Words, 6, 0x00000000, kCase260Globals, 0, 1, kCase260Stack, 0x00000000, true, kCase260GlobalsAfter, 0},
    {"and_80000000_ff800000", kCase261Words, 6, 0x00000000, kCase261Globals, 0, 1, kCase261Stack, 0x00000000, true, kCase261GlobalsAfter, 0},
    {"and_80000000_4b000001", kCase262Words, 6, 0x00000000, kCase262Globals, 0, 1, kCase262Stack, 0x00000000, true, kCase262GlobalsAfter, 0},
    {"and_80000000_c2c80000", kCase263Words, 6, 0x00000000, kCase263Globals, 0, 1, kCase263Stack, 0x00000000, true, kCase263GlobalsAfter, 0},
    {"and_3f800000_3f800000", kCase264Words, 6, 0x00000000, kCase264Globals, 0, 1, kCase264Stack, 0x00000000, true, kCase264GlobalsAfter, 0},
    {"and_3f800000_7f800000", kCase265Words, 6, 0x00000000, kCase265Globals, 0, 1, kCase265Stack, 0x00000000, true, kCase265GlobalsAfter, 0},
    {"and_3f800000_7f7fffff", kCase266Words, 6, 0x00000000, kCase266Globals, 0, 1, kCase266Stack, 0x00000000, true, kCase266GlobalsAfter, 0},
    {"and_3f800000_42f6e979", kCase267Words, 6, 0x00000000, kCase267Globals, 0, 1, kCase267Stack, 0x00000000, true, kCase267GlobalsAfter, 0},
    {"and_bf800000_80000000", kCase268Words, 6, 0x00000000, kCase268Globals, 0, 1, kCase268Stack, 0x00000000, true, kCase268GlobalsAfter, 0},
    {"and_bf800000_c0200000", kCase269Words, 6, 0x00000000, kCase269Globals, 0, 1, kCase269Stack, 0x00000000, true, kCase269GlobalsAfter, 0},
    {"and_bf800000_00000001", kCase270Words, 6, 0x00000000, kCase270Globals, 0, 1, kCase270Stack, 0x00000000, true, kCase270GlobalsAfter, 0},
    {"and_bf800000_3e99999a", kCase271Words, 6, 0x00000000, kCase271Globals, 0, 1, kCase271Stack, 0x00000000, true, kCase271GlobalsAfter, 0},
    {"and_3fc00000_00000000", kCase272Words, 6, 0x00000000, kCase272Globals, 0, 1, kCase272Stack, 0x00000000, true, kCase272GlobalsAfter, 0},
    {"and_3fc00000_3fc00000", kCase273Words, 6, 0x00000000, kCase273Globals, 0, 1, kCase273Stack, 0x00000000, true, kCase273GlobalsAfter, 0},
    {"and_3fc00000_7fc00000", kCase274Words, 6, 0x00000000, kCase274Globals, 0, 1, kCase274Stack, 0x00000000, true, kCase274GlobalsAfter, 0},
    {"and_3fc00000_cb7fffff", kCase275Words, 6, 0x00000000, kCase275Globals, 0, 1, kCase275Stack, 0x00000000, true, kCase275GlobalsAfter, 0},
    {"and_c0200000_bf800000", kCase276Words, 6, 0x00000000, kCase276Globals, 0, 1, kCase276Stack, 0x00000000, true, kCase276GlobalsAfter, 0},
    {"and_c0200000_ff800000", kCase277Words, 6, 0x00000000, kCase277Globals, 0, 1, kCase277Stack, 0x00000000, true, kCase277GlobalsAfter, 0},
    {"and_c0200000_4b000001", kCase278Words, 6, 0x00000000, kCase278Globals, 0, 1, kCase278Stack, 0x00000000, true, kCase278GlobalsAfter, 0},
    {"and_c0200000_c2c80000", kCase279Words, 6, 0x00000000, kCase279Globals, 0, 1, kCase279Stack, 0x00000000, true, kCase279GlobalsAfter, 0},
    {"and_7f800000_3f800000", kCase280Words, 6, 0x00000000, kCase280Globals, 0, 1, kCase280Stack, 0x00000000, true, kCase280GlobalsAfter, 0},
    {"and_7f800000_7f800000", kCase281Words, 6, 0x00000000, kCase281Globals, 0, 1, kCase281Stack, 0x00000000, true, kCase281GlobalsAfter, 0},
    {"and_7f800000_7f7fffff", kCase282Words, 6, 0x00000000, kCase282Globals, 0, 1, kCase282Stack, 0x00000000, true, kCase282GlobalsAfter, 0},
    {"and_7f800000_42f6e979", kCase283Words, 6, 0x00000000, kCase283Globals, 0, 1, kCase283Stack, 0x00000000, true, kCase283GlobalsAfter, 0},
    {"and_ff800000_80000000", kCase284Words, 6, 0x00000000, kCase284Globals, 0, 1, kCase284Stack, 0x00000000, true, kCase284GlobalsAfter, 0},
    {"and_ff800000_c0200000", kCase285Words, 6, 0x00000000, kCase285Globals, 0, 1, kCase285Stack, 0x00000000, true, kCase285GlobalsAfter, 0},
    {"and_ff800000_00000001", kCase286Words, 6, 0x00000000, kCase286Globals, 0, 1, kCase286Stack, 0x00000000, true, kCase286GlobalsAfter, 0},
    {"and_ff800000_3e99999a", kCase287Words, 6, 0x00000000, kCase287Globals, 0, 1, kCase287Stack, 0x00000000, true, kCase287GlobalsAfter, 0},
    {"and_7fc00000_00000000", kCase288Words, 6, 0x00000000, kCase288Globals, 0, 1, kCase288Stack, 0x00000000, true, kCase288GlobalsAfter, 0},
    {"and_7fc00000_3fc00000", kCase289Words, 6, 0x00000000, kCase289Globals, 0, 1, kCase289Stack, 0x00000000, true, kCase289GlobalsAfter, 0},
    {"and_7fc00000_7fc00000", kCase290Words, 6, 0x00000000, kCase290Globals, 0, 1, kCase290Stack, 0x00000000, true, kCase290GlobalsAfter, 0},
    {"and_7fc00000_cb7fffff", kCase291Words, 6, 0x00000000, kCase291Globals, 0, 1, kCase291Stack, 0x00000000, true, kCase291GlobalsAfter, 0},
    {"and_00000001_bf800000", kCase292Words, 6, 0x00000000, kCase292Globals, 0, 1, kCase292Stack, 0x00000000, true, kCase292GlobalsAfter, 0},
    {"and_00000001_ff800000", kCase293Words, 6, 0x00000000, kCase293Globals, 0, 1, kCase293Stack, 0x00000000, true, kCase293GlobalsAfter, 0},
    {"and_00000001_4b000001", kCase294Words, 6, 0x00000000, kCase294Globals, 0, 1, kCase294Stack, 0x00000000, true, kCase294GlobalsAfter, 0},
    {"and_00000001_c2c80000", kCase295Words, 6, 0x00000000, kCase295Globals, 0, 1, kCase295Stack, 0x00000000, true, kCase295GlobalsAfter, 0},
    {"and_7f7fffff_3f800000", kCase296Words, 6, 0x00000000, kCase296Globals, 0, 1, kCase296Stack, 0x00000000, true, kCase296GlobalsAfter, 0},
    {"and_7f7fffff_7f800000", kCase297Words, 6, 0x00000000, kCase297Globals, 0, 1, kCase297Stack, 0x00000000, true, kCase297GlobalsAfter, 0},
    {"and_7f7fffff_7f7fffff", kCase298Words, 6, 0x00000000, kCase298Globals, 0, 1, kCase298Stack, 0x00000000, true, kCase298GlobalsAfter, 0},
    {"and_7f7fffff_42f6e979", kCase299Words, 6, 0x00000000, kCase299Globals, 0, 1, kCase299Stack, 0x00000000, true, kCase299GlobalsAfter, 0},
    {"and_4b000001_80000000", kCase300Words, 6, 0x00000000, kCase300Globals, 0, 1, kCase300Stack, 0x00000000, true, kCase300GlobalsAfter, 0},
    {"and_4b000001_c0200000", kCase301Words, 6, 0x00000000, kCase301Globals, 0, 1, kCase301Stack, 0x00000000, true, kCase301GlobalsAfter, 0},
    {"and_4b000001_00000001", kCase302Words, 6, 0x00000000, kCase302Globals, 0, 1, kCase302Stack, 0x00000000, true, kCase302GlobalsAfter, 0},
    {"and_4b000001_3e99999a", kCase303Words, 6, 0x00000000, kCase303Globals, 0, 1, kCase303Stack, 0x00000000, true, kCase303GlobalsAfter, 0},
    {"and_cb7fffff_00000000", kCase304Words, 6, 0x00000000, kCase304Globals, 0, 1, kCase304Stack, 0x00000000, true, kCase304GlobalsAfter, 0},
    {"and_cb7fffff_3fc00000", kCase305Words, 6, 0x00000000, kCase305Globals, 0, 1, kCase305Stack, 0x00000000, true, kCase305GlobalsAfter, 0},
    {"and_cb7fffff_7fc00000", kCase306Words, 6, 0x00000000, kCase306Globals, 0, 1, kCase306Stack, 0x00000000, true, kCase306GlobalsAfter, 0},
    {"and_cb7fffff_cb7fffff", kCase307Words, 6, 0x00000000, kCase307Globals, 0, 1, kCase307Stack, 0x00000000, true, kCase307GlobalsAfter, 0},
    {"and_3e99999a_bf800000", kCase308Words, 6, 0x00000000, kCase308Globals, 0, 1, kCase308Stack, 0x00000000, true, kCase308GlobalsAfter, 0},
    {"and_3e99999a_ff800000", kCase309Words, 6, 0x00000000, kCase309Globals, 0, 1, kCase309Stack, 0x00000000, true, kCase309GlobalsAfter, 0},
    {"and_3e99999a_4b000001", kCase310Words, 6, 0x00000000, kCase310Globals, 0, 1, kCase310Stack, 0x00000000, true, kCase310GlobalsAfter, 0},
    {"and_3e99999a_c2c80000", kCase311Words, 6, 0x00000000, kCase311Globals, 0, 1, kCase311Stack, 0x00000000, true, kCase311GlobalsAfter, 0},
    {"and_42f6e979_3f800000", kCase312Words, 6, 0x00000000, kCase312Globals, 0, 1, kCase312Stack, 0x00000000, true, kCase312GlobalsAfter, 0},
    {"and_42f6e979_7f800000", kCase313Words, 6, 0x00000000, kCase313Globals, 0, 1, kCase313Stack, 0x00000000, true, kCase313GlobalsAfter, 0},
    {"and_42f6e979_7f7fffff", kCase314Words, 6, 0x00000000, kCase314Globals, 0, 1, kCase314Stack, 0x00000000, true, kCase314GlobalsAfter, 0},
    {"and_42f6e979_42f6e979", kCase315Words, 6, 0x00000000, kCase315Globals, 0, 1, kCase315Stack, 0x00000000, true, kCase315GlobalsAfter, 0},
    {"and_c2c80000_80000000", kCase316Words, 6, 0x00000000, kCase316Globals, 0, 1, kCase316Stack, 0x00000000, true, kCase316GlobalsAfter, 0},
    {"and_c2c80000_c0200000", kCase317Words, 6, 0x00000000, kCase317Globals, 0, 1, kCase317Stack, 0x00000000, true, kCase317GlobalsAfter, 0},
    {"and_c2c80000_00000001", kCase318Words, 6, 0x00000000, kCase318Globals, 0, 1, kCase318Stack, 0x00000000, true, kCase318GlobalsAfter, 0},
    {"and_c2c80000_3e99999a", kCase319Words, 6, 0x00000000, kCase319Globals, 0, 1, kCase319Stack, 0x00000000, true, kCase319GlobalsAfter, 0},
    {"or_00000000_00000000", kCase320Words, 6, 0x00000000, kCase320Globals, 0, 1, kCase320Stack, 0x00000000, true, kCase320GlobalsAfter, 0},
    {"or_00000000_3fc00000", kCase321Words, 6, 0x00000000, kCase321Globals, 0, 1, kCase321Stack, 0x00000000, true, kCase321GlobalsAfter, 0},
    {"or_00000000_7fc00000", kCase322Words, 6, 0x00000000, kCase322Globals, 0, 1, kCase322Stack, 0x00000000, true, kCase322GlobalsAfter, 0},
    {"or_00000000_cb7fffff", kCase323Words, 6, 0x00000000, kCase323Globals, 0, 1, kCase323Stack, 0x00000000, true, kCase323GlobalsAfter, 0},
    {"or_80000000_bf800000", kCase324Words, 6, 0x00000000, kCase324Globals, 0, 1, kCase324Stack, 0x00000000, true, kCase324GlobalsAfter, 0},
    {"or_80000000_ff800000", kCase325Words, 6, 0x00000000, kCase325Globals, 0, 1, kCase325Stack, 0x00000000, true, kCase325GlobalsAfter, 0},
    {"or_80000000_4b000001", kCase326Words, 6, 0x00000000, kCase326Globals, 0, 1, kCase326Stack, 0x00000000, true, kCase326GlobalsAfter, 0},
    {"or_80000000_c2c80000", kCase327Words, 6, 0x00000000, kCase327Globals, 0, 1, kCase327Stack, 0x00000000, true, kCase327GlobalsAfter, 0},
    {"or_3f800000_3f800000", kCase328Words, 6, 0x00000000, kCase328Globals, 0, 1, kCase328Stack, 0x00000000, true, kCase328GlobalsAfter, 0},
    {"or_3f800000_7f800000", kCase329Words, 6, 0x00000000, kCase329Globals, 0, 1, kCase329Stack, 0x00000000, true, kCase329GlobalsAfter, 0},
    {"or_3f800000_7f7fffff", kCase330Words, 6, 0x00000000, kCase330Globals, 0, 1, kCase330Stack, 0x00000000, true, kCase330GlobalsAfter, 0},
    {"or_3f800000_42f6e979", kCase331Words, 6, 0x00000000, kCase331Globals, 0, 1, kCase331Stack, 0x00000000, true, kCase331GlobalsAfter, 0},
    {"or_bf800000_80000000", kCase332Words, 6, 0x00000000, kCase332Globals, 0, 1, kCase332Stack, 0x00000000, true, kCase332GlobalsAfter, 0},
    {"or_bf800000_c0200000", kCase333Words, 6, 0x00000000, kCase333Globals, 0, 1, kCase333Stack, 0x00000000, true, kCase333GlobalsAfter, 0},
    {"or_bf800000_00000001", kCase334Words, 6, 0x00000000, kCase334Globals, 0, 1, kCase334Stack, 0x00000000, true, kCase334GlobalsAfter, 0},
    {"or_bf800000_3e99999a", kCase335Words, 6, 0x00000000, kCase335Globals, 0, 1, kCase335Stack, 0x00000000, true, kCase335GlobalsAfter, 0},
    {"or_3fc00000_00000000", kCase336Words, 6, 0x00000000, kCase336Globals, 0, 1, kCase336Stack, 0x00000000, true, kCase336GlobalsAfter, 0},
    {"or_3fc00000_3fc00000", kCase337Words, 6, 0x00000000, kCase337Globals, 0, 1, kCase337Stack, 0x00000000, true, kCase337GlobalsAfter, 0},
    {"or_3fc00000_7fc00000", kCase338Words, 6, 0x00000000, kCase338Globals, 0, 1, kCase338Stack, 0x00000000, true, kCase338GlobalsAfter, 0},
    {"or_3fc00000_cb7fffff", kCase339Words, 6, 0x00000000, kCase339Globals, 0, 1, kCase339Stack, 0x00000000, true, kCase339GlobalsAfter, 0},
    {"or_c0200000_bf800000", kCase340Words, 6, 0x00000000, kCase340Globals, 0, 1, kCase340Stack, 0x00000000, true, kCase340GlobalsAfter, 0},
    {"or_c0200000_ff800000", kCase341Words, 6, 0x00000000, kCase341Globals, 0, 1, kCase341Stack, 0x00000000, true, kCase341GlobalsAfter, 0},
    {"or_c0200000_4b000001", kCase342Words, 6, 0x00000000, kCase342Globals, 0, 1, kCase342Stack, 0x00000000, true, kCase342GlobalsAfter, 0},
    {"or_c0200000_c2c80000", kCase343Words, 6, 0x00000000, kCase343Globals, 0, 1, kCase343Stack, 0x00000000, true, kCase343GlobalsAfter, 0},
    {"or_7f800000_3f800000", kCase344Words, 6, 0x00000000, kCase344Globals, 0, 1, kCase344Stack, 0x00000000, true, kCase344GlobalsAfter, 0},
    {"or_7f800000_7f800000", kCase345Words, 6, 0x00000000, kCase345Globals, 0, 1, kCase345Stack, 0x00000000, true, kCase345GlobalsAfter, 0},
    {"or_7f800000_7f7fffff", kCase346Words, 6, 0x00000000, kCase346Globals, 0, 1, kCase346Stack, 0x00000000, true, kCase346GlobalsAfter, 0},
    {"or_7f800000_42f6e979", kCase347Words, 6, 0x00000000, kCase347Globals, 0, 1, kCase347Stack, 0x00000000, true, kCase347GlobalsAfter, 0},
    {"or_ff800000_80000000", kCase348Words, 6, 0x00000000, kCase348Globals, 0, 1, kCase348Stack, 0x00000000, true, kCase348GlobalsAfter, 0},
    {"or_ff800000_c0200000", kCase349Words, 6, 0x00000000, kCase349Globals, 0, 1, kCase349Stack, 0x00000000, true, kCase349GlobalsAfter, 0},
    {"or_ff800000_00000001", kCase350Words, 6, 0x00000000, kCase350Globals, 0, 1, kCase350Stack, 0x00000000, true, kCase350GlobalsAfter, 0},
    {"or_ff800000_3e99999a", kCase351Words, 6, 0x00000000, kCase351Globals, 0, 1, kCase351Stack, 0x00000000, true, kCase351GlobalsAfter, 0},
    {"or_7fc00000_00000000", kCase352Words, 6, 0x00000000, kCase352Globals, 0, 1, kCase352Stack, 0x00000000, true, kCase352GlobalsAfter, 0},
    {"or_7fc00000_3fc00000", kCase353Words, 6, 0x00000000, kCase353Globals, 0, 1, kCase353Stack, 0x00000000, true, kCase353GlobalsAfter, 0},
    {"or_7fc00000_7fc00000", kCase354Words, 6, 0x00000000, kCase354Globals, 0, 1, kCase354Stack, 0x00000000, true, kCase354GlobalsAfter, 0},
    {"or_7fc00000_cb7fffff", kCase355Words, 6, 0x00000000, kCase355Globals, 0, 1, kCase355Stack, 0x00000000, true, kCase355GlobalsAfter, 0},
    {"or_00000001_bf800000", kCase356Words, 6, 0x00000000, kCase356Globals, 0, 1, kCase356Stack, 0x00000000, true, kCase356GlobalsAfter, 0},
    {"or_00000001_ff800000", kCase357Words, 6, 0x00000000, kCase357Globals, 0, 1, kCase357Stack, 0x00000000, true, kCase357GlobalsAfter, 0},
    {"or_00000001_4b000001", kCase358Words, 6, 0x00000000, kCase358Globals, 0, 1, kCase358Stack, 0x00000000, true, kCase358GlobalsAfter, 0},
    {"or_00000001_c2c80000", kCase359Words, 6, 0x00000000, kCase359Globals, 0, 1, kCase359Stack, 0x00000000, true, kCase359GlobalsAfter, 0},
    {"or_7f7fffff_3f800000", kCase360Words, 6, 0x00000000, kCase360Globals, 0, 1, kCase360Stack, 0x00000000, true, kCase360GlobalsAfter, 0},
    {"or_7f7fffff_7f800000", kCase361Words, 6, 0x00000000, kCase361Globals, 0, 1, kCase361Stack, 0x00000000, true, kCase361GlobalsAfter, 0},
    {"or_7f7fffff_7f7fffff", kCase362Words, 6, 0x00000000, kCase362Globals, 0, 1, kCase362Stack, 0x00000000, true, kCase362GlobalsAfter, 0},
    {"or_7f7fffff_42f6e979", kCase363Words, 6, 0x00000000, kCase363Globals, 0, 1, kCase363Stack, 0x00000000, true, kCase363GlobalsAfter, 0},
    {"or_4b000001_80000000", kCase364Words, 6, 0x00000000, kCase364Globals, 0, 1, kCase364Stack, 0x00000000, true, kCase364GlobalsAfter, 0},
    {"or_4b000001_c0200000", kCase365Words, 6, 0x00000000, kCase365Globals, 0, 1, kCase365Stack, 0x00000000, true, kCase365GlobalsAfter, 0},
    {"or_4b000001_00000001", kCase366Words, 6, 0x00000000, kCase366Globals, 0, 1, kCase366Stack, 0x00000000, true, kCase366GlobalsAfter, 0},
    {"or_4b000001_3e99999a", kCase367Words, 6, 0x00000000, kCase367Globals, 0, 1, kCase367Stack, 0x00000000, true, kCase367GlobalsAfter, 0},
    {"or_cb7fffff_00000000", kCase368Words, 6, 0x00000000, kCase368Globals, 0, 1, kCase368Stack, 0x00000000, true, kCase368GlobalsAfter, 0},
    {"or_cb7fffff_3fc00000", kCase369Words, 6, 0x00000000, kCase369Globals, 0, 1, kCase369Stack, 0x00000000, true, kCase369GlobalsAfter, 0},
    {"or_cb7fffff_7fc00000", kCase370Words, 6, 0x00000000, kCase370Globals, 0, 1, kCase370Stack, 0x00000000, true, kCase370GlobalsAfter, 0},
    {"or_cb7fffff_cb7fffff", kCase371Words, 6, 0x00000000, kCase371Globals, 0, 1, kCase371Stack, 0x00000000, true, kCase371GlobalsAfter, 0},
    {"or_3e99999a_bf800000", kCase372Words, 6, 0x00000000, kCase372Globals, 0, 1, kCase372Stack, 0x00000000, true, kCase372GlobalsAfter, 0},
    {"or_3e99999a_ff800000", kCase373Words, 6, 0x00000000, kCase373Globals, 0, 1, kCase373Stack, 0x00000000, true, kCase373GlobalsAfter, 0},
    {"or_3e99999a_4b000001", kCase374Words, 6, 0x00000000, kCase374Globals, 0, 1, kCase374Stack, 0x00000000, true, kCase374GlobalsAfter, 0},
    {"or_3e99999a_c2c80000", kCase375Words, 6, 0x00000000, kCase375Globals, 0, 1, kCase375Stack, 0x00000000, true, kCase375GlobalsAfter, 0},
    {"or_42f6e979_3f800000", kCase376Words, 6, 0x00000000, kCase376Globals, 0, 1, kCase376Stack, 0x00000000, true, kCase376GlobalsAfter, 0},
    {"or_42f6e979_7f800000", kCase377Words, 6, 0x00000000, kCase377Globals, 0, 1, kCase377Stack, 0x00000000, true, kCase377GlobalsAfter, 0},
    {"or_42f6e979_7f7fffff", kCase378Words, 6, 0x00000000, kCase378Globals, 0, 1, kCase378Stack, 0x00000000, true, kCase378GlobalsAfter, 0},
    {"or_42f6e979_42f6e979", kCase379Words, 6, 0x00000000, kCase379Globals, 0, 1, kCase379Stack, 0x00000000, true, kCase379GlobalsAfter, 0},
    {"or_c2c80000_80000000", kCase380Words, 6, 0x00000000, kCase380Globals, 0, 1, kCase380Stack, 0x00000000, true, kCase380GlobalsAfter, 0},
    {"or_c2c80000_c0200000", kCase381Words, 6, 0x00000000, kCase381Globals, 0, 1, kCase381Stack, 0x00000000, true, kCase381GlobalsAfter, 0},
    {"or_c2c80000_00000001", kCase382Words, 6, 0x00000000, kCase382Globals, 0, 1, kCase382Stack, 0x00000000, true, kCase382GlobalsAfter, 0},
    {"or_c2c80000_3e99999a", kCase383Words, 6, 0x00000000, kCase383Globals, 0, 1, kCase383Stack, 0x00000000, true, kCase383GlobalsAfter, 0},
    {"atan2_00000000_00000000", kCase384Words, 6, 0x00000000, kCase384Globals, 0, 1, kCase384Stack, 0x00000000, true, kCase384GlobalsAfter, 0},
    {"atan2_00000000_3fc00000", kCase385Words, 6, 0x00000000, kCase385Globals, 0, 1, kCase385Stack, 0x00000000, true, kCase385GlobalsAfter, 0},
    {"atan2_00000000_7fc00000", kCase386Words, 6, 0x00000000, kCase386Globals, 0, 1, kCase386Stack, 0x00000000, true, kCase386GlobalsAfter, 0},
    {"atan2_00000000_cb7fffff", kCase387Words, 6, 0x00000000, kCase387Globals, 0, 1, kCase387Stack, 0x00000000, true, kCase387GlobalsAfter, 0},
    {"atan2_80000000_bf800000", kCase388Words, 6, 0x00000000, kCase388Globals, 0, 1, kCase388Stack, 0x00000000, true, kCase388GlobalsAfter, 0},
    {"atan2_80000000_ff800000", kCase389Words, 6, 0x00000000, kCase389Globals, 0, 1, kCase389Stack, 0x00000000, true, kCase389GlobalsAfter, 0},
    {"atan2_80000000_4b000001", kCase390Words, 6, 0x00000000, kCase390Globals, 0, 1, kCase390Stack, 0x00000000, true, kCase390GlobalsAfter, 0},
    {"atan2_80000000_c2c80000", kCase391Words, 6, 0x00000000, kCase391Globals, 0, 1, kCase391Stack, 0x00000000, true, kCase391GlobalsAfter, 0},
    {"atan2_3f800000_3f800000", kCase392Words, 6, 0x00000000, kCase392Globals, 0, 1, kCase392Stack, 0x00000000, true, kCase392GlobalsAfter, 0},
    {"atan2_3f800000_7f800000", kCase393Words, 6, 0x00000000, kCase393Globals, 0, 1, kCase393Stack, 0x00000000, true, kCase393GlobalsAfter, 0},
    {"atan2_3f800000_7f7fffff", kCase394Words, 6, 0x00000000, kCase394Globals, 0, 1, kCase394Stack, 0x00000000, true, kCase394GlobalsAfter, 0},
    {"atan2_3f800000_42f6e979", kCase395Words, 6, 0x00000000, kCase395Globals, 0, 1, kCase395Stack, 0x00000000, true, kCase395GlobalsAfter, 0},
    {"atan2_bf800000_80000000", kCase396Words, 6, 0x00000000, kCase396Globals, 0, 1, kCase396Stack, 0x00000000, true, kCase396GlobalsAfter, 0},
    {"atan2_bf800000_c0200000", kCase397Words, 6, 0x00000000, kCase397Globals, 0, 1, kCase397Stack, 0x00000000, true, kCase397GlobalsAfter, 0},
    {"atan2_bf800000_00000001", kCase398Words, 6, 0x00000000, kCase398Globals, 0, 1, kCase398Stack, 0x00000000, true, kCase398GlobalsAfter, 0},
    {"atan2_bf800000_3e99999a", kCase399Words, 6, 0x00000000, kCase399Globals, 0, 1, kCase399Stack, 0x00000000, true, kCase399GlobalsAfter, 0},
    {"atan2_3fc00000_00000000", kCase400Words, 6, 0x00000000, kCase400Globals, 0, 1, kCase400Stack, 0x00000000, true, kCase400GlobalsAfter, 0},
    {"atan2_3fc00000_3fc00000", kCase401Words, 6, 0x00000000, kCase401Globals, 0, 1, kCase401Stack, 0x00000000, true, kCase401GlobalsAfter, 0},
    {"atan2_3fc00000_7fc00000", kCase402Words, 6, 0x00000000, kCase402Globals, 0, 1, kCase402Stack, 0x00000000, true, kCase402GlobalsAfter, 0},
    {"atan2_3fc00000_cb7fffff", kCase403Words, 6, 0x00000000, kCase403Globals, 0, 1, kCase403Stack, 0x00000000, true, kCase403GlobalsAfter, 0},
    {"atan2_c0200000_bf800000", kCase404Words, 6, 0x00000000, kCase404Globals, 0, 1, kCase404Stack, 0x00000000, true, kCase404GlobalsAfter, 0},
    {"atan2_c0200000_ff800000", kCase405Words, 6, 0x00000000, kCase405Globals, 0, 1, kCase405Stack, 0x00000000, true, kCase405GlobalsAfter, 0},
    {"atan2_c0200000_4b000001", kCase406Words, 6, 0x00000000, kCase406Globals, 0, 1, kCase406Stack, 0x00000000, true, kCase406GlobalsAfter, 0},
    {"atan2_c0200000_c2c80000", kCase407Words, 6, 0x00000000, kCase407Globals, 0, 1, kCase407Stack, 0x00000000, true, kCase407GlobalsAfter, 0},
    {"atan2_7f800000_3f800000", kCase408Words, 6, 0x00000000, kCase408Globals, 0, 1, kCase408Stack, 0x00000000, true, kCase408GlobalsAfter, 0},
    {"atan2_7f800000_7f800000", kCase409Words, 6, 0x00000000, kCase409Globals, 0, 1, kCase409Stack, 0x00000000, true, kCase409GlobalsAfter, 0},
    {"atan2_7f800000_7f7fffff", kCase410Words, 6, 0x00000000, kCase410Globals, 0, 1, kCase410Stack, 0x00000000, true, kCase410GlobalsAfter, 0},
    {"atan2_7f800000_42f6e979", kCase411Words, 6, 0x00000000, kCase411Globals, 0, 1, kCase411Stack, 0x00000000, true, kCase411GlobalsAfter, 0},
    {"atan2_ff800000_80000000", kCase412Words, 6, 0x00000000, kCase412Globals, 0, 1, kCase412Stack, 0x00000000, true, kCase412GlobalsAfter, 0},
    {"atan2_ff800000_c0200000", kCase413Words, 6, 0x00000000, kCase413Globals, 0, 1, kCase413Stack, 0x00000000, true, kCase413GlobalsAfter, 0},
    {"atan2_ff800000_00000001", kCase414Words, 6, 0x00000000, kCase414Globals, 0, 1, kCase414Stack, 0x00000000, true, kCase414GlobalsAfter, 0},
    {"atan2_ff800000_3e99999a", kCase415Words, 6, 0x00000000, kCase415Globals, 0, 1, kCase415Stack, 0x00000000, true, kCase415GlobalsAfter, 0},
    {"atan2_7fc00000_00000000", kCase416Words, 6, 0x00000000, kCase416Globals, 0, 1, kCase416Stack, 0x00000000, true, kCase416GlobalsAfter, 0},
    {"atan2_7fc00000_3fc00000", kCase417Words, 6, 0x00000000, kCase417Globals, 0, 1, kCase417Stack, 0x00000000, true, kCase417GlobalsAfter, 0},
    {"atan2_7fc00000_7fc00000", kCase418Words, 6, 0x00000000, kCase418Globals, 0, 1, kCase418Stack, 0x00000000, true, kCase418GlobalsAfter, 0},
    {"atan2_7fc00000_cb7fffff", kCase419Words, 6, 0x00000000, kCase419Globals, 0, 1, kCase419Stack, 0x00000000, true, kCase419GlobalsAfter, 0},
    {"atan2_00000001_bf800000", kCase420Words, 6, 0x00000000, kCase420Globals, 0, 1, kCase420Stack, 0x00000000, true, kCase420GlobalsAfter, 0},
    {"atan2_00000001_ff800000", kCase421Words, 6, 0x00000000, kCase421Globals, 0, 1, kCase421Stack, 0x00000000, true, kCase421GlobalsAfter, 0},
    {"atan2_00000001_4b000001", kCase422Words, 6, 0x00000000, kCase422Globals, 0, 1, kCase422Stack, 0x00000000, true, kCase422GlobalsAfter, 0},
    {"atan2_00000001_c2c80000", kCase423Words, 6, 0x00000000, kCase423Globals, 0, 1, kCase423Stack, 0x00000000, true, kCase423GlobalsAfter, 0},
    {"atan2_7f7fffff_3f800000", kCase424Words, 6, 0x00000000, kCase424Globals, 0, 1, kCase424Stack, 0x00000000, true, kCase424GlobalsAfter, 0},
    {"atan2_7f7fffff_7f800000", kCase425Words, 6, 0x00000000, kCase425Globals, 0, 1, kCase425Stack, 0x00000000, true, kCase425GlobalsAfter, 0},
    {"atan2_7f7fffff_7f7fffff", kCase426Words, 6, 0x00000000, kCase426Globals, 0, 1, kCase426Stack, 0x00000000, true, kCase426GlobalsAfter, 0},
    {"atan2_7f7fffff_42f6e979", kCase427Words, 6, 0x00000000, kCase427Globals, 0, 1, kCase427Stack, 0x00000000, true, kCase427GlobalsAfter, 0},
    {"atan2_4b000001_80000000", kCase428Words, 6, 0x00000000, kCase428Globals, 0, 1, kCase428Stack, 0x00000000, true, kCase428GlobalsAfter, 0},
    {"atan2_4b000001_c0200000", kCase429Words, 6, 0x00000000, kCase429Globals, 0, 1, kCase429Stack, 0x00000000, true, kCase429GlobalsAfter, 0},
    {"atan2_4b000001_00000001", kCase430Words, 6, 0x00000000, kCase430Globals, 0, 1, kCase430Stack, 0x00000000, true, kCase430GlobalsAfter, 0},
    {"atan2_4b000001_3e99999a", kCase431Words, 6, 0x00000000, kCase431Globals, 0, 1, kCase431Stack, 0x00000000, true, kCase431GlobalsAfter, 0},
    {"atan2_cb7fffff_00000000", kCase432Words, 6, 0x00000000, kCase432Globals, 0, 1, kCase432Stack, 0x00000000, true, kCase432GlobalsAfter, 0},
    {"atan2_cb7fffff_3fc00000", kCase433Words, 6, 0x00000000, kCase433Globals, 0, 1, kCase433Stack, 0x00000000, true, kCase433GlobalsAfter, 0},
    {"atan2_cb7fffff_7fc00000", kCase434Words, 6, 0x00000000, kCase434Globals, 0, 1, kCase434Stack, 0x00000000, true, kCase434GlobalsAfter, 0},
    {"atan2_cb7fffff_cb7fffff", kCase435Words, 6, 0x00000000, kCase435Globals, 0, 1, kCase435Stack, 0x00000000, true, kCase435GlobalsAfter, 0},
    {"atan2_3e99999a_bf800000", kCase436Words, 6, 0x00000000, kCase436Globals, 0, 1, kCase436Stack, 0x00000000, true, kCase436GlobalsAfter, 0},
    {"atan2_3e99999a_ff800000", kCase437Words, 6, 0x00000000, kCase437Globals, 0, 1, kCase437Stack, 0x00000000, true, kCase437GlobalsAfter, 0},
    {"atan2_3e99999a_4b000001", kCase438Words, 6, 0x00000000, kCase438Globals, 0, 1, kCase438Stack, 0x00000000, true, kCase438GlobalsAfter, 0},
    {"atan2_3e99999a_c2c80000", kCase439Words, 6, 0x00000000, kCase439Globals, 0, 1, kCase439Stack, 0x00000000, true, kCase439GlobalsAfter, 0},
    {"atan2_42f6e979_3f800000", kCase440Words, 6, 0x00000000, kCase440Globals, 0, 1, kCase440Stack, 0x00000000, true, kCase440GlobalsAfter, 0},
    {"atan2_42f6e979_7f800000", kCase441Words, 6, 0x00000000, kCase441Globals, 0, 1, kCase441Stack, 0x00000000, true, kCase441GlobalsAfter, 0},
    {"atan2_42f6e979_7f7fffff", kCase442Words, 6, 0x00000000, kCase442Globals, 0, 1, kCase442Stack, 0x00000000, true, kCase442GlobalsAfter, 0},
    {"atan2_42f6e979_42f6e979", kCase443Words, 6, 0x00000000, kCase443Globals, 0, 1, kCase443Stack, 0x00000000, true, kCase443GlobalsAfter, 0},
    {"atan2_c2c80000_80000000", kCase444Words, 6, 0x00000000, kCase444Globals, 0, 1, kCase444Stack, 0x00000000, true, kCase444GlobalsAfter, 0},
    {"atan2_c2c80000_c0200000", kCase445Words, 6, 0x00000000, kCase445Globals, 0, 1, kCase445Stack, 0x00000000, true, kCase445GlobalsAfter, 0},
    {"atan2_c2c80000_00000001", kCase446Words, 6, 0x00000000, kCase446Globals, 0, 1, kCase446Stack, 0x00000000, true, kCase446GlobalsAfter, 0},
    {"atan2_c2c80000_3e99999a", kCase447Words, 6, 0x00000000, kCase447Globals, 0, 1, kCase447Stack, 0x00000000, true, kCase447GlobalsAfter, 0},
    {"negate_00000000", kCase448Words, 4, 0x00000000, kCase448Globals, 0, 1, kCase448Stack, 0x00000000, true, kCase448GlobalsAfter, 0},
    {"negate_80000000", kCase449Words, 4, 0x00000000, kCase449Globals, 0, 1, kCase449Stack, 0x00000000, true, kCase449GlobalsAfter, 0},
    {"negate_3f800000", kCase450Words, 4, 0x00000000, kCase450Globals, 0, 1, kCase450Stack, 0x00000000, true, kCase450GlobalsAfter, 0},
    {"negate_bf800000", kCase451Words, 4, 0x00000000, kCase451Globals, 0, 1, kCase451Stack, 0x00000000, true, kCase451GlobalsAfter, 0},
    {"negate_3fc00000", kCase452Words, 4, 0x00000000, kCase452Globals, 0, 1, kCase452Stack, 0x00000000, true, kCase452GlobalsAfter, 0},
    {"negate_c0200000", kCase453Words, 4, 0x00000000, kCase453Globals, 0, 1, kCase453Stack, 0x00000000, true, kCase453GlobalsAfter, 0},
    {"negate_7f800000", kCase454Words, 4, 0x00000000, kCase454Globals, 0, 1, kCase454Stack, 0x00000000, true, kCase454GlobalsAfter, 0},
    {"negate_ff800000", kCase455Words, 4, 0x00000000, kCase455Globals, 0, 1, kCase455Stack, 0x00000000, true, kCase455GlobalsAfter, 0},
    {"negate_7fc00000", kCase456Words, 4, 0x00000000, kCase456Globals, 0, 1, kCase456Stack, 0x00000000, true, kCase456GlobalsAfter, 0},
    {"negate_00000001", kCase457Words, 4, 0x00000000, kCase457Globals, 0, 1, kCase457Stack, 0x00000000, true, kCase457GlobalsAfter, 0},
    {"negate_7f7fffff", kCase458Words, 4, 0x00000000, kCase458Globals, 0, 1, kCase458Stack, 0x00000000, true, kCase458GlobalsAfter, 0},
    {"negate_4b000001", kCase459Words, 4, 0x00000000, kCase459Globals, 0, 1, kCase459Stack, 0x00000000, true, kCase459GlobalsAfter, 0},
    {"negate_cb7fffff", kCase460Words, 4, 0x00000000, kCase460Globals, 0, 1, kCase460Stack, 0x00000000, true, kCase460GlobalsAfter, 0},
    {"negate_3e99999a", kCase461Words, 4, 0x00000000, kCase461Globals, 0, 1, kCase461Stack, 0x00000000, true, kCase461GlobalsAfter, 0},
    {"negate_42f6e979", kCase462Words, 4, 0x00000000, kCase462Globals, 0, 1, kCase462Stack, 0x00000000, true, kCase462GlobalsAfter, 0},
    {"negate_c2c80000", kCase463Words, 4, 0x00000000, kCase463Globals, 0, 1, kCase463Stack, 0x00000000, true, kCase463GlobalsAfter, 0},
    {"negate_bf000000", kCase464Words, 4, 0x00000000, kCase464Globals, 0, 1, kCase464Stack, 0x00000000, true, kCase464GlobalsAfter, 0},
    {"negate_3effffff", kCase465Words, 4, 0x00000000, kCase465Globals, 0, 1, kCase465Stack, 0x00000000, true, kCase465GlobalsAfter, 0},
    {"negate_40200000", kCase466Words, 4, 0x00000000, kCase466Globals, 0, 1, kCase466Stack, 0x00000000, true, kCase466GlobalsAfter, 0},
    {"negate_0da24260", kCase467Words, 4, 0x00000000, kCase467Globals, 0, 1, kCase467Stack, 0x00000000, true, kCase467GlobalsAfter, 0},
    {"negate_42b16666", kCase468Words, 4, 0x00000000, kCase468Globals, 0, 1, kCase468Stack, 0x00000000, true, kCase468GlobalsAfter, 0},
    {"negate_42b20000", kCase469Words, 4, 0x00000000, kCase469Globals, 0, 1, kCase469Stack, 0x00000000, true, kCase469GlobalsAfter, 0},
    {"negate_c2d00000", kCase470Words, 4, 0x00000000, kCase470Globals, 0, 1, kCase470Stack, 0x00000000, true, kCase470GlobalsAfter, 0},
    {"negate_40490fdb", kCase471Words, 4, 0x00000000, kCase471Globals, 0, 1, kCase471Stack, 0x00000000, true, kCase471GlobalsAfter, 0},
    {"negate_501502f9", kCase472Words, 4, 0x00000000, kCase472Globals, 0, 1, kCase472Stack, 0x00000000, true, kCase472GlobalsAfter, 0},
    {"negate_d01502f9", kCase473Words, 4, 0x00000000, kCase473Globals, 0, 1, kCase473Stack, 0x00000000, true, kCase473GlobalsAfter, 0},
    {"negate_47f12065", kCase474Words, 4, 0x00000000, kCase474Globals, 0, 1, kCase474Stack, 0x00000000, true, kCase474GlobalsAfter, 0},
    {"negate_3f490fdb", kCase475Words, 4, 0x00000000, kCase475Globals, 0, 1, kCase475Stack, 0x00000000, true, kCase475GlobalsAfter, 0},
    {"reciprocal_00000000", kCase476Words, 4, 0x00000000, kCase476Globals, 0, 1, kCase476Stack, 0x00000000, true, kCase476GlobalsAfter, 0},
    {"reciprocal_80000000", kCase477Words, 4, 0x00000000, kCase477Globals, 0, 1, kCase477Stack, 0x00000000, true, kCase477GlobalsAfter, 0},
    {"reciprocal_3f800000", kCase478Words, 4, 0x00000000, kCase478Globals, 0, 1, kCase478Stack, 0x00000000, true, kCase478GlobalsAfter, 0},
    {"reciprocal_bf800000", kCase479Words, 4, 0x00000000, kCase479Globals, 0, 1, kCase479Stack, 0x00000000, true, kCase479GlobalsAfter, 0},
    {"reciprocal_3fc00000", kCase480Words, 4, 0x00000000, kCase480Globals, 0, 1, kCase480Stack, 0x00000000, true, kCase480GlobalsAfter, 0},
    {"reciprocal_c0200000", kCase481Words, 4, 0x00000000, kCase481Globals, 0, 1, kCase481Stack, 0x00000000, true, kCase481GlobalsAfter, 0},
    {"reciprocal_7f800000", kCase482Words, 4, 0x00000000, kCase482Globals, 0, 1, kCase482Stack, 0x00000000, true, kCase482GlobalsAfter, 0},
    {"reciprocal_ff800000", kCase483Words, 4, 0x00000000, kCase483Globals, 0, 1, kCase483Stack, 0x00000000, true, kCase483GlobalsAfter, 0},
    {"reciprocal_7fc00000", kCase484Words, 4, 0x00000000, kCase484Globals, 0, 1, kCase484Stack, 0x00000000, true, kCase484GlobalsAfter, 0},
    {"reciprocal_00000001", kCase485Words, 4, 0x00000000, kCase485Globals, 0, 1, kCase485Stack, 0x00000000, true, kCase485GlobalsAfter, 0},
    {"reciprocal_7f7fffff", kCase486Words, 4, 0x00000000, kCase486Globals, 0, 1, kCase486Stack, 0x00000000, true, kCase486GlobalsAfter, 0},
    {"reciprocal_4b000001", kCase487Words, 4, 0x00000000, kCase487Globals, 0, 1, kCase487Stack, 0x00000000, true, kCase487GlobalsAfter, 0},
    {"reciprocal_cb7fffff", kCase488Words, 4, 0x00000000, kCase488Globals, 0, 1, kCase488Stack, 0x00000000, true, kCase488GlobalsAfter, 0},
    {"reciprocal_3e99999a", kCase489Words, 4, 0x00000000, kCase489Globals, 0, 1, kCase489Stack, 0x00000000, true, kCase489GlobalsAfter, 0},
    {"reciprocal_42f6e979", kCase490Words, 4, 0x00000000, kCase490Globals, 0, 1, kCase490Stack, 0x00000000, true, kCase490GlobalsAfter, 0},
    {"reciprocal_c2c80000", kCase491Words, 4, 0x00000000, kCase491Globals, 0, 1, kCase491Stack, 0x00000000, true, kCase491GlobalsAfter, 0},
    {"reciprocal_bf000000", kCase492Words, 4, 0x00000000, kCase492Globals, 0, 1, kCase492Stack, 0x00000000, true, kCase492GlobalsAfter, 0},
    {"reciprocal_3effffff", kCase493Words, 4, 0x00000000, kCase493Globals, 0, 1, kCase493Stack, 0x00000000, true, kCase493GlobalsAfter, 0},
    {"reciprocal_40200000", kCase494Words, 4, 0x00000000, kCase494Globals, 0, 1, kCase494Stack, 0x00000000, true, kCase494GlobalsAfter, 0},
    {"reciprocal_0da24260", kCase495Words, 4, 0x00000000, kCase495Globals, 0, 1, kCase495Stack, 0x00000000, true, kCase495GlobalsAfter, 0},
    {"reciprocal_42b16666", kCase496Words, 4, 0x00000000, kCase496Globals, 0, 1, kCase496Stack, 0x00000000, true, kCase496GlobalsAfter, 0},
    {"reciprocal_42b20000", kCase497Words, 4, 0x00000000, kCase497Globals, 0, 1, kCase497Stack, 0x00000000, true, kCase497GlobalsAfter, 0},
    {"reciprocal_c2d00000", kCase498Words, 4, 0x00000000, kCase498Globals, 0, 1, kCase498Stack, 0x00000000, true, kCase498GlobalsAfter, 0},
    {"reciprocal_40490fdb", kCase499Words, 4, 0x00000000, kCase499Globals, 0, 1, kCase499Stack, 0x00000000, true, kCase499GlobalsAfter, 0},
    {"reciprocal_501502f9", kCase500Words, 4, 0x00000000, kCase500Globals, 0, 1, kCase500Stack, 0x00000000, true, kCase500GlobalsAfter, 0},
    {"reciprocal_d01502f9", kCase501Words, 4, 0x00000000, kCase501Globals, 0, 1, kCase501Stack, 0x00000000, true, kCase501GlobalsAfter, 0},
    {"reciprocal_47f12065", kCase502Words, 4, 0x00000000, kCase502Globals, 0, 1, kCase502Stack, 0x00000000, true, kCase502GlobalsAfter, 0},
    {"reciprocal_3f490fdb", kCase503Words, 4, 0x00000000, kCase503Globals, 0, 1, kCase503Stack, 0x00000000, true, kCase503GlobalsAfter, 0},
    {"not_00000000", kCase504Words, 4, 0x00000000, kCase504Globals, 0, 1, kCase504Stack, 0x00000000, true, kCase504GlobalsAfter, 0},
    {"not_80000000", kCase505Words, 4, 0x00000000, kCase505Globals, 0, 1, kCase505Stack, 0x00000000, true, kCase505GlobalsAfter, 0},
    {"not_3f800000", kCase506Words, 4, 0x00000000, kCase506Globals, 0, 1, kCase506Stack, 0x00000000, true, kCase506GlobalsAfter, 0},
    {"not_bf800000", kCase507Words, 4, 0x00000000, kCase507Globals, 0, 1, kCase507Stack, 0x00000000, true, kCase507GlobalsAfter, 0},
    {"not_3fc00000", kCase508Words, 4, 0x00000000, kCase508Globals, 0, 1, kCase508Stack, 0x00000000, true, kCase508GlobalsAfter, 0},
    {"not_c0200000", kCase509Words, 4, 0x00000000, kCase509Globals, 0, 1, kCase509Stack, 0x00000000, true, kCase509GlobalsAfter, 0},
    {"not_7f800000", kCase510Words, 4, 0x00000000, kCase510Globals, 0, 1, kCase510Stack, 0x00000000, true, kCase510GlobalsAfter, 0},
    {"not_ff800000", kCase511Words, 4, 0x00000000, kCase511Globals, 0, 1, kCase511Stack, 0x00000000, true, kCase511GlobalsAfter, 0},
    {"not_7fc00000", kCase512Words, 4, 0x00000000, kCase512Globals, 0, 1, kCase512Stack, 0x00000000, true, kCase512GlobalsAfter, 0},
    {"not_00000001", kCase513Words, 4, 0x00000000, kCase513Globals, 0, 1, kCase513Stack, 0x00000000, true, kCase513GlobalsAfter, 0},
    {"not_7f7fffff", kCase514Words, 4, 0x00000000, kCase514Globals, 0, 1, kCase514Stack, 0x00000000, true, kCase514GlobalsAfter, 0},
    {"not_4b000001", kCase515Words, 4, 0x00000000, kCase515Globals, 0, 1, kCase515Stack, 0x00000000, true, kCase515GlobalsAfter, 0},
    {"not_cb7fffff", kCase516Words, 4, 0x00000000, kCase516Globals, 0, 1, kCase516Stack, 0x00000000, true, kCase516GlobalsAfter, 0},
    {"not_3e99999a", kCase517Words, 4, 0x00000000, kCase517Globals, 0, 1, kCase517Stack, 0x00000000, true, kCase517GlobalsAfter, 0},
    {"not_42f6e979", kCase518Words, 4, 0x00000000, kCase518Globals, 0, 1, kCase518Stack, 0x00000000, true, kCase518GlobalsAfter, 0},
    {"not_c2c80000", kCase519Words, 4, 0x00000000, kCase519Globals, 0, 1, kCase519Stack, 0x00000000, true, kCase519GlobalsAfter, 0},
    {"not_bf000000", kCase520Words, 4, 0x00000000, kCase520Globals, 0, 1, kCase520Stack, 0x00000000, true, kCase520GlobalsAfter, 0},
    {"not_3effffff", kCase521Words, 4, 0x00000000, kCase521Globals, 0, 1, kCase521Stack, 0x00000000, true, kCase521GlobalsAfter, 0},
    {"not_40200000", kCase522Words, 4, 0x00000000, kCase522Globals, 0, 1, kCase522Stack, 0x00000000, true, kCase522GlobalsAfter, 0},
    {"not_0da24260", kCase523Words, 4, 0x00000000, kCase523Globals, 0, 1, kCase523Stack, 0x00000000, true, kCase523GlobalsAfter, 0},
    {"not_42b16666", kCase524Words, 4, 0x00000000, kCase524Globals, 0, 1, kCase524Stack, 0x00000000, true, kCase524GlobalsAfter, 0},
    {"not_42b20000", kCase525Words, 4, 0x00000000, kCase525Globals, 0, 1, kCase525Stack, 0x00000000, true, kCase525GlobalsAfter, 0},
    {"not_c2d00000", kCase526Words, 4, 0x00000000, kCase526Globals, 0, 1, kCase526Stack, 0x00000000, true, kCase526GlobalsAfter, 0},
    {"not_40490fdb", kCase527Words, 4, 0x00000000, kCase527Globals, 0, 1, kCase527Stack, 0x00000000, true, kCase527GlobalsAfter, 0},
    {"not_501502f9", kCase528Words, 4, 0x00000000, kCase528Globals, 0, 1, kCase528Stack, 0x00000000, true, kCase528GlobalsAfter, 0},
    {"not_d01502f9", kCase529Words, 4, 0x00000000, kCase529Globals, 0, 1, kCase529Stack, 0x00000000, true, kCase529GlobalsAfter, 0},
    {"not_47f12065", kCase530Words, 4, 0x00000000, kCase530Globals, 0, 1, kCase530Stack, 0x00000000, true, kCase530GlobalsAfter, 0},
    {"not_3f490fdb", kCase531Words, 4, 0x00000000, kCase531Globals, 0, 1, kCase531Stack, 0x00000000, true, kCase531GlobalsAfter, 0},
    {"not_negative_00000000", kCase532Words, 4, 0x00000000, kCase532Globals, 0, 1, kCase532Stack, 0x00000000, true, kCase532GlobalsAfter, 0},
    {"not_negative_80000000", kCase533Words, 4, 0x00000000, kCase533Globals, 0, 1, kCase533Stack, 0x00000000, true, kCase533GlobalsAfter, 0},
    {"not_negative_3f800000", kCase534Words, 4, 0x00000000, kCase534Globals, 0, 1, kCase534Stack, 0x00000000, true, kCase534GlobalsAfter, 0},
    {"not_negative_bf800000", kCase535Words, 4, 0x00000000, kCase535Globals, 0, 1, kCase535Stack, 0x00000000, true, kCase535GlobalsAfter, 0},
    {"not_negative_3fc00000", kCase536Words, 4, 0x00000000, kCase536Globals, 0, 1, kCase536Stack, 0x00000000, true, kCase536GlobalsAfter, 0},
    {"not_negative_c0200000", kCase537Words, 4, 0x00000000, kCase537Globals, 0, 1, kCase537Stack, 0x00000000, true, kCase537GlobalsAfter, 0},
    {"not_negative_7f800000", kCase538Words, 4, 0x00000000, kCase538Globals, 0, 1, kCase538Stack, 0x00000000, true, kCase538GlobalsAfter, 0},
    {"not_negative_ff800000", kCase539Words, 4, 0x00000000, kCase539Globals, 0, 1, kCase539Stack, 0x00000000, true, kCase539GlobalsAfter, 0},
    {"not_negative_7fc00000", kCase540Words, 4, 0x00000000, kCase540Globals, 0, 1, kCase540Stack, 0x00000000, true, kCase540GlobalsAfter, 0},
    {"not_negative_00000001", kCase541Words, 4, 0x00000000, kCase541Globals, 0, 1, kCase541Stack, 0x00000000, true, kCase541GlobalsAfter, 0},
    {"not_negative_7f7fffff", kCase542Words, 4, 0x00000000, kCase542Globals, 0, 1, kCase542Stack, 0x00000000, true, kCase542GlobalsAfter, 0},
    {"not_negative_4b000001", kCase543Words, 4, 0x00000000, kCase543Globals, 0, 1, kCase543Stack, 0x00000000, true, kCase543GlobalsAfter, 0},
    {"not_negative_cb7fffff", kCase544Words, 4, 0x00000000, kCase544Globals, 0, 1, kCase544Stack, 0x00000000, true, kCase544GlobalsAfter, 0},
    {"not_negative_3e99999a", kCase545Words, 4, 0x00000000, kCase545Globals, 0, 1, kCase545Stack, 0x00000000, true, kCase545GlobalsAfter, 0},
    {"not_negative_42f6e979", kCase546Words, 4, 0x00000000, kCase546Globals, 0, 1, kCase546Stack, 0x00000000, true, kCase546GlobalsAfter, 0},
    {"not_negative_c2c80000", kCase547Words, 4, 0x00000000, kCase547Globals, 0, 1, kCase547Stack, 0x00000000, true, kCase547GlobalsAfter, 0},
    {"not_negative_bf000000", kCase548Words, 4, 0x00000000, kCase548Globals, 0, 1, kCase548Stack, 0x00000000, true, kCase548GlobalsAfter, 0},
    {"not_negative_3effffff", kCase549Words, 4, 0x00000000, kCase549Globals, 0, 1, kCase549Stack, 0x00000000, true, kCase549GlobalsAfter, 0},
    {"not_negative_40200000", kCase550Words, 4, 0x00000000, kCase550Globals, 0, 1, kCase550Stack, 0x00000000, true, kCase550GlobalsAfter, 0},
    {"not_negative_0da24260", kCase551Words, 4, 0x00000000, kCase551Globals, 0, 1, kCase551Stack, 0x00000000, true, kCase551GlobalsAfter, 0},
    {"not_negative_42b16666", kCase552Words, 4, 0x00000000, kCase552Globals, 0, 1, kCase552Stack, 0x00000000, true, kCase552GlobalsAfter, 0},
    {"not_negative_42b20000", kCase553Words, 4, 0x00000000, kCase553Globals, 0, 1, kCase553Stack, 0x00000000, true, kCase553GlobalsAfter, 0},
    {"not_negative_c2d00000", kCase554Words, 4, 0x00000000, kCase554Globals, 0, 1, kCase554Stack, 0x00000000, true, kCase554GlobalsAfter, 0},
    {"not_negative_40490fdb", kCase555Words, 4, 0x00000000, kCase555Globals, 0, 1, kCase555Stack, 0x00000000, true, kCase555GlobalsAfter, 0},
    {"not_negative_501502f9", kCase556Words, 4, 0x00000000, kCase556Globals, 0, 1, kCase556Stack, 0x00000000, true, kCase556GlobalsAfter, 0},
    {"not_negative_d01502f9", kCase557Words, 4, 0x00000000, kCase557Globals, 0, 1, kCase557Stack, 0x00000000, true, kCase557GlobalsAfter, 0},
    {"not_negative_47f12065", kCase558Words, 4, 0x00000000, kCase558Globals, 0, 1, kCase558Stack, 0x00000000, true, kCase558GlobalsAfter, 0},
    {"not_negative_3f490fdb", kCase559Words, 4, 0x00000000, kCase559Globals, 0, 1, kCase559Stack, 0x00000000, true, kCase559GlobalsAfter, 0},
    {"abs_00000000", kCase560Words, 4, 0x00000000, kCase560Globals, 0, 1, kCase560Stack, 0x00000000, true, kCase560GlobalsAfter, 0},
    {"abs_80000000", kCase561Words, 4, 0x00000000, kCase561Globals, 0, 1, kCase561Stack, 0x00000000, true, kCase561GlobalsAfter, 0},
    {"abs_3f800000", kCase562Words, 4, 0x00000000, kCase562Globals, 0, 1, kCase562Stack, 0x00000000, true, kCase562GlobalsAfter, 0},
    {"abs_bf800000", kCase563Words, 4, 0x00000000, kCase563Globals, 0, 1, kCase563Stack, 0x00000000, true, kCase563GlobalsAfter, 0},
    {"abs_3fc00000", kCase564Words, 4, 0x00000000, kCase564Globals, 0, 1, kCase564Stack, 0x00000000, true, kCase564GlobalsAfter, 0},
    {"abs_c0200000", kCase565Words, 4, 0x00000000, kCase565Globals, 0, 1, kCase565Stack, 0x00000000, true, kCase565GlobalsAfter, 0},
    {"abs_7f800000", kCase566Words, 4, 0x00000000, kCase566Globals, 0, 1, kCase566Stack, 0x00000000, true, kCase566GlobalsAfter, 0},
    {"abs_ff800000", kCase567Words, 4, 0x00000000, kCase567Globals, 0, 1, kCase567Stack, 0x00000000, true, kCase567GlobalsAfter, 0},
    {"abs_7fc00000", kCase568Words, 4, 0x00000000, kCase568Globals, 0, 1, kCase568Stack, 0x00000000, true, kCase568GlobalsAfter, 0},
    {"abs_00000001", kCase569Words, 4, 0x00000000, kCase569Globals, 0, 1, kCase569Stack, 0x00000000, true, kCase569GlobalsAfter, 0},
    {"abs_7f7fffff", kCase570Words, 4, 0x00000000, kCase570Globals, 0, 1, kCase570Stack, 0x00000000, true, kCase570GlobalsAfter, 0},
    {"abs_4b000001", kCase571Words, 4, 0x00000000, kCase571Globals, 0, 1, kCase571Stack, 0x00000000, true, kCase571GlobalsAfter, 0},
    {"abs_cb7fffff", kCase572Words, 4, 0x00000000, kCase572Globals, 0, 1, kCase572Stack, 0x00000000, true, kCase572GlobalsAfter, 0},
    {"abs_3e99999a", kCase573Words, 4, 0x00000000, kCase573Globals, 0, 1, kCase573Stack, 0x00000000, true, kCase573GlobalsAfter, 0},
    {"abs_42f6e979", kCase574Words, 4, 0x00000000, kCase574Globals, 0, 1, kCase574Stack, 0x00000000, true, kCase574GlobalsAfter, 0},
    {"abs_c2c80000", kCase575Words, 4, 0x00000000, kCase575Globals, 0, 1, kCase575Stack, 0x00000000, true, kCase575GlobalsAfter, 0},
    {"abs_bf000000", kCase576Words, 4, 0x00000000, kCase576Globals, 0, 1, kCase576Stack, 0x00000000, true, kCase576GlobalsAfter, 0},
    {"abs_3effffff", kCase577Words, 4, 0x00000000, kCase577Globals, 0, 1, kCase577Stack, 0x00000000, true, kCase577GlobalsAfter, 0},
    {"abs_40200000", kCase578Words, 4, 0x00000000, kCase578Globals, 0, 1, kCase578Stack, 0x00000000, true, kCase578GlobalsAfter, 0},
    {"abs_0da24260", kCase579Words, 4, 0x00000000, kCase579Globals, 0, 1, kCase579Stack, 0x00000000, true, kCase579GlobalsAfter, 0},
    {"abs_42b16666", kCase580Words, 4, 0x00000000, kCase580Globals, 0, 1, kCase580Stack, 0x00000000, true, kCase580GlobalsAfter, 0},
    {"abs_42b20000", kCase581Words, 4, 0x00000000, kCase581Globals, 0, 1, kCase581Stack, 0x00000000, true, kCase581GlobalsAfter, 0},
    {"abs_c2d00000", kCase582Words, 4, 0x00000000, kCase582Globals, 0, 1, kCase582Stack, 0x00000000, true, kCase582GlobalsAfter, 0},
    {"abs_40490fdb", kCase583Words, 4, 0x00000000, kCase583Globals, 0, 1, kCase583Stack, 0x00000000, true, kCase583GlobalsAfter, 0},
    {"abs_501502f9", kCase584Words, 4, 0x00000000, kCase584Globals, 0, 1, kCase584Stack, 0x00000000, true, kCase584GlobalsAfter, 0},
    {"abs_d01502f9", kCase585Words, 4, 0x00000000, kCase585Globals, 0, 1, kCase585Stack, 0x00000000, true, kCase585GlobalsAfter, 0},
    {"abs_47f12065", kCase586Words, 4, 0x00000000, kCase586Globals, 0, 1, kCase586Stack, 0x00000000, true, kCase586GlobalsAfter, 0},
    {"abs_3f490fdb", kCase587Words, 4, 0x00000000, kCase587Globals, 0, 1, kCase587Stack, 0x00000000, true, kCase587GlobalsAfter, 0},
    {"floor_00000000", kCase588Words, 4, 0x00000000, kCase588Globals, 0, 1, kCase588Stack, 0x00000000, true, kCase588GlobalsAfter, 0},
    {"floor_80000000", kCase589Words, 4, 0x00000000, kCase589Globals, 0, 1, kCase589Stack, 0x00000000, true, kCase589GlobalsAfter, 0},
    {"floor_3f800000", kCase590Words, 4, 0x00000000, kCase590Globals, 0, 1, kCase590Stack, 0x00000000, true, kCase590GlobalsAfter, 0},
    {"floor_bf800000", kCase591Words, 4, 0x00000000, kCase591Globals, 0, 1, kCase591Stack, 0x00000000, true, kCase591GlobalsAfter, 0},
    {"floor_3fc00000", kCase592Words, 4, 0x00000000, kCase592Globals, 0, 1, kCase592Stack, 0x00000000, true, kCase592GlobalsAfter, 0},
    {"floor_c0200000", kCase593Words, 4, 0x00000000, kCase593Globals, 0, 1, kCase593Stack, 0x00000000, true, kCase593GlobalsAfter, 0},
    {"floor_7f800000", kCase594Words, 4, 0x00000000, kCase594Globals, 0, 1, kCase594Stack, 0x00000000, true, kCase594GlobalsAfter, 0},
    {"floor_ff800000", kCase595Words, 4, 0x00000000, kCase595Globals, 0, 1, kCase595Stack, 0x00000000, true, kCase595GlobalsAfter, 0},
    {"floor_7fc00000", kCase596Words, 4, 0x00000000, kCase596Globals, 0, 1, kCase596Stack, 0x00000000, true, kCase596GlobalsAfter, 0},
    {"floor_00000001", kCase597Words, 4, 0x00000000, kCase597Globals, 0, 1, kCase597Stack, 0x00000000, true, kCase597GlobalsAfter, 0},
    {"floor_7f7fffff", kCase598Words, 4, 0x00000000, kCase598Globals, 0, 1, kCase598Stack, 0x00000000, true, kCase598GlobalsAfter, 0},
    {"floor_4b000001", kCase599Words, 4, 0x00000000, kCase599Globals, 0, 1, kCase599Stack, 0x00000000, true, kCase599GlobalsAfter, 0},
    {"floor_cb7fffff", kCase600Words, 4, 0x00000000, kCase600Globals, 0, 1, kCase600Stack, 0x00000000, true, kCase600GlobalsAfter, 0},
    {"floor_3e99999a", kCase601Words, 4, 0x00000000, kCase601Globals, 0, 1, kCase601Stack, 0x00000000, true, kCase601GlobalsAfter, 0},
    {"floor_42f6e979", kCase602Words, 4, 0x00000000, kCase602Globals, 0, 1, kCase602Stack, 0x00000000, true, kCase602GlobalsAfter, 0},
    {"floor_c2c80000", kCase603Words, 4, 0x00000000, kCase603Globals, 0, 1, kCase603Stack, 0x00000000, true, kCase603GlobalsAfter, 0},
    {"floor_bf000000", kCase604Words, 4, 0x00000000, kCase604Globals, 0, 1, kCase604Stack, 0x00000000, true, kCase604GlobalsAfter, 0},
    {"floor_3effffff", kCase605Words, 4, 0x00000000, kCase605Globals, 0, 1, kCase605Stack, 0x00000000, true, kCase605GlobalsAfter, 0},
    {"floor_40200000", kCase606Words, 4, 0x00000000, kCase606Globals, 0, 1, kCase606Stack, 0x00000000, true, kCase606GlobalsAfter, 0},
    {"floor_0da24260", kCase607Words, 4, 0x00000000, kCase607Globals, 0, 1, kCase607Stack, 0x00000000, true, kCase607GlobalsAfter, 0},
    {"floor_42b16666", kCase608Words, 4, 0x00000000, kCase608Globals, 0, 1, kCase608Stack, 0x00000000, true, kCase608GlobalsAfter, 0},
    {"floor_42b20000", kCase609Words, 4, 0x00000000, kCase609Globals, 0, 1, kCase609Stack, 0x00000000, true, kCase609GlobalsAfter, 0},
    {"floor_c2d00000", kCase610Words, 4, 0x00000000, kCase610Globals, 0, 1, kCase610Stack, 0x00000000, true, kCase610GlobalsAfter, 0},
    {"floor_40490fdb", kCase611Words, 4, 0x00000000, kCase611Globals, 0, 1, kCase611Stack, 0x00000000, true, kCase611GlobalsAfter, 0},
    {"floor_501502f9", kCase612Words, 4, 0x00000000, kCase612Globals, 0, 1, kCase612Stack, 0x00000000, true, kCase612GlobalsAfter, 0},
    {"floor_d01502f9", kCase613Words, 4, 0x00000000, kCase613Globals, 0, 1, kCase613Stack, 0x00000000, true, kCase613GlobalsAfter, 0},
    {"floor_47f12065", kCase614Words, 4, 0x00000000, kCase614Globals, 0, 1, kCase614Stack, 0x00000000, true, kCase614GlobalsAfter, 0},
    {"floor_3f490fdb", kCase615Words, 4, 0x00000000, kCase615Globals, 0, 1, kCase615Stack, 0x00000000, true, kCase615GlobalsAfter, 0},
    {"ceil_00000000", kCase616Words, 4, 0x00000000, kCase616Globals, 0, 1, kCase616Stack, 0x00000000, true, kCase616GlobalsAfter, 0},
    {"ceil_80000000", kCase617Words, 4, 0x00000000, kCase617Globals, 0, 1, kCase617Stack, 0x00000000, true, kCase617GlobalsAfter, 0},
    {"ceil_3f800000", kCase618Words, 4, 0x00000000, kCase618Globals, 0, 1, kCase618Stack, 0x00000000, true, kCase618GlobalsAfter, 0},
    {"ceil_bf800000", kCase619Words, 4, 0x00000000, kCase619Globals, 0, 1, kCase619Stack, 0x00000000, true, kCase619GlobalsAfter, 0},
    {"ceil_3fc00000", kCase620Words, 4, 0x00000000, kCase620Globals, 0, 1, kCase620Stack, 0x00000000, true, kCase620GlobalsAfter, 0},
    {"ceil_c0200000", kCase621Words, 4, 0x00000000, kCase621Globals, 0, 1, kCase621Stack, 0x00000000, true, kCase621GlobalsAfter, 0},
    {"ceil_7f800000", kCase622Words, 4, 0x00000000, kCase622Globals, 0, 1, kCase622Stack, 0x00000000, true, kCase622GlobalsAfter, 0},
    {"ceil_ff800000", kCase623Words, 4, 0x00000000, kCase623Globals, 0, 1, kCase623Stack, 0x00000000, true, kCase623GlobalsAfter, 0},
    {"ceil_7fc00000", kCase624Words, 4, 0x00000000, kCase624Globals, 0, 1, kCase624Stack, 0x00000000, true, kCase624GlobalsAfter, 0},
    {"ceil_00000001", kCase625Words, 4, 0x00000000, kCase625Globals, 0, 1, kCase625Stack, 0x00000000, true, kCase625GlobalsAfter, 0},
    {"ceil_7f7fffff", kCase626Words, 4, 0x00000000, kCase626Globals, 0, 1, kCase626Stack, 0x00000000, true, kCase626GlobalsAfter, 0},
    {"ceil_4b000001", kCase627Words, 4, 0x00000000, kCase627Globals, 0, 1, kCase627Stack, 0x00000000, true, kCase627GlobalsAfter, 0},
    {"ceil_cb7fffff", kCase628Words, 4, 0x00000000, kCase628Globals, 0, 1, kCase628Stack, 0x00000000, true, kCase628GlobalsAfter, 0},
    {"ceil_3e99999a", kCase629Words, 4, 0x00000000, kCase629Globals, 0, 1, kCase629Stack, 0x00000000, true, kCase629GlobalsAfter, 0},
    {"ceil_42f6e979", kCase630Words, 4, 0x00000000, kCase630Globals, 0, 1, kCase630Stack, 0x00000000, true, kCase630GlobalsAfter, 0},
    {"ceil_c2c80000", kCase631Words, 4, 0x00000000, kCase631Globals, 0, 1, kCase631Stack, 0x00000000, true, kCase631GlobalsAfter, 0},
    {"ceil_bf000000", kCase632Words, 4, 0x00000000, kCase632Globals, 0, 1, kCase632Stack, 0x00000000, true, kCase632GlobalsAfter, 0},
    {"ceil_3effffff", kCase633Words, 4, 0x00000000, kCase633Globals, 0, 1, kCase633Stack, 0x00000000, true, kCase633GlobalsAfter, 0},
    {"ceil_40200000", kCase634Words, 4, 0x00000000, kCase634Globals, 0, 1, kCase634Stack, 0x00000000, true, kCase634GlobalsAfter, 0},
    {"ceil_0da24260", kCase635Words, 4, 0x00000000, kCase635Globals, 0, 1, kCase635Stack, 0x00000000, true, kCase635GlobalsAfter, 0},
    {"ceil_42b16666", kCase636Words, 4, 0x00000000, kCase636Globals, 0, 1, kCase636Stack, 0x00000000, true, kCase636GlobalsAfter, 0},
    {"ceil_42b20000", kCase637Words, 4, 0x00000000, kCase637Globals, 0, 1, kCase637Stack, 0x00000000, true, kCase637GlobalsAfter, 0},
    {"ceil_c2d00000", kCase638Words, 4, 0x00000000, kCase638Globals, 0, 1, kCase638Stack, 0x00000000, true, kCase638GlobalsAfter, 0},
    {"ceil_40490fdb", kCase639Words, 4, 0x00000000, kCase639Globals, 0, 1, kCase639Stack, 0x00000000, true, kCase639GlobalsAfter, 0},
    {"ceil_501502f9", kCase640Words, 4, 0x00000000, kCase640Globals, 0, 1, kCase640Stack, 0x00000000, true, kCase640GlobalsAfter, 0},
    {"ceil_d01502f9", kCase641Words, 4, 0x00000000, kCase641Globals, 0, 1, kCase641Stack, 0x00000000, true, kCase641GlobalsAfter, 0},
    {"ceil_47f12065", kCase642Words, 4, 0x00000000, kCase642Globals, 0, 1, kCase642Stack, 0x00000000, true, kCase642GlobalsAfter, 0},
    {"ceil_3f490fdb", kCase643Words, 4, 0x00000000, kCase643Globals, 0, 1, kCase643Stack, 0x00000000, true, kCase643GlobalsAfter, 0},
    {"cos_00000000", kCase644Words, 4, 0x00000000, kCase644Globals, 0, 1, kCase644Stack, 0x00000000, true, kCase644GlobalsAfter, 0},
    {"cos_80000000", kCase645Words, 4, 0x00000000, kCase645Globals, 0, 1, kCase645Stack, 0x00000000, true, kCase645GlobalsAfter, 0},
    {"cos_3f800000", kCase646Words, 4, 0x00000000, kCase646Globals, 0, 1, kCase646Stack, 0x00000000, true, kCase646GlobalsAfter, 0},
    {"cos_bf800000", kCase647Words, 4, 0x00000000, kCase647Globals, 0, 1, kCase647Stack, 0x00000000, true, kCase647GlobalsAfter, 0},
    {"cos_3fc00000", kCase648Words, 4, 0x00000000, kCase648Globals, 0, 1, kCase648Stack, 0x00000000, true, kCase648GlobalsAfter, 0},
    {"cos_c0200000", kCase649Words, 4, 0x00000000, kCase649Globals, 0, 1, kCase649Stack, 0x00000000, true, kCase649GlobalsAfter, 0},
    {"cos_7f800000", kCase650Words, 4, 0x00000000, kCase650Globals, 0, 1, kCase650Stack, 0x00000000, true, kCase650GlobalsAfter, 0},
    {"cos_ff800000", kCase651Words, 4, 0x00000000, kCase651Globals, 0, 1, kCase651Stack, 0x00000000, true, kCase651GlobalsAfter, 0},
    {"cos_7fc00000", kCase652Words, 4, 0x00000000, kCase652Globals, 0, 1, kCase652Stack, 0x00000000, true, kCase652GlobalsAfter, 0},
    {"cos_00000001", kCase653Words, 4, 0x00000000, kCase653Globals, 0, 1, kCase653Stack, 0x00000000, true, kCase653GlobalsAfter, 0},
    {"cos_7f7fffff", kCase654Words, 4, 0x00000000, kCase654Globals, 0, 1, kCase654Stack, 0x00000000, true, kCase654GlobalsAfter, 0},
    {"cos_4b000001", kCase655Words, 4, 0x00000000, kCase655Globals, 0, 1, kCase655Stack, 0x00000000, true, kCase655GlobalsAfter, 0},
    {"cos_cb7fffff", kCase656Words, 4, 0x00000000, kCase656Globals, 0, 1, kCase656Stack, 0x00000000, true, kCase656GlobalsAfter, 0},
    {"cos_3e99999a", kCase657Words, 4, 0x00000000, kCase657Globals, 0, 1, kCase657Stack, 0x00000000, true, kCase657GlobalsAfter, 0},
    {"cos_42f6e979", kCase658Words, 4, 0x00000000, kCase658Globals, 0, 1, kCase658Stack, 0x00000000, true, kCase658GlobalsAfter, 0},
    {"cos_c2c80000", kCase659Words, 4, 0x00000000, kCase659Globals, 0, 1, kCase659Stack, 0x00000000, true, kCase659GlobalsAfter, 0},
    {"cos_bf000000", kCase660Words, 4, 0x00000000, kCase660Globals, 0, 1, kCase660Stack, 0x00000000, true, kCase660GlobalsAfter, 0},
    {"cos_3effffff", kCase661Words, 4, 0x00000000, kCase661Globals, 0, 1, kCase661Stack, 0x00000000, true, kCase661GlobalsAfter, 0},
    {"cos_40200000", kCase662Words, 4, 0x00000000, kCase662Globals, 0, 1, kCase662Stack, 0x00000000, true, kCase662GlobalsAfter, 0},
    {"cos_0da24260", kCase663Words, 4, 0x00000000, kCase663Globals, 0, 1, kCase663Stack, 0x00000000, true, kCase663GlobalsAfter, 0},
    {"cos_42b16666", kCase664Words, 4, 0x00000000, kCase664Globals, 0, 1, kCase664Stack, 0x00000000, true, kCase664GlobalsAfter, 0},
    {"cos_42b20000", kCase665Words, 4, 0x00000000, kCase665Globals, 0, 1, kCase665Stack, 0x00000000, true, kCase665GlobalsAfter, 0},
    {"cos_c2d00000", kCase666Words, 4, 0x00000000, kCase666Globals, 0, 1, kCase666Stack, 0x00000000, true, kCase666GlobalsAfter, 0},
    {"cos_40490fdb", kCase667Words, 4, 0x00000000, kCase667Globals, 0, 1, kCase667Stack, 0x00000000, true, kCase667GlobalsAfter, 0},
    {"cos_501502f9", kCase668Words, 4, 0x00000000, kCase668Globals, 0, 1, kCase668Stack, 0x00000000, true, kCase668GlobalsAfter, 0},
    {"cos_d01502f9", kCase669Words, 4, 0x00000000, kCase669Globals, 0, 1, kCase669Stack, 0x00000000, true, kCase669GlobalsAfter, 0},
    {"cos_47f12065", kCase670Words, 4, 0x00000000, kCase670Globals, 0, 1, kCase670Stack, 0x00000000, true, kCase670GlobalsAfter, 0},
    {"cos_3f490fdb", kCase671Words, 4, 0x00000000, kCase671Globals, 0, 1, kCase671Stack, 0x00000000, true, kCase671GlobalsAfter, 0},
    {"sin_00000000", kCase672Words, 4, 0x00000000, kCase672Globals, 0, 1, kCase672Stack, 0x00000000, true, kCase672GlobalsAfter, 0},
    {"sin_80000000", kCase673Words, 4, 0x00000000, kCase673Globals, 0, 1, kCase673Stack, 0x00000000, true, kCase673GlobalsAfter, 0},
    {"sin_3f800000", kCase674Words, 4, 0x00000000, kCase674Globals, 0, 1, kCase674Stack, 0x00000000, true, kCase674GlobalsAfter, 0},
    {"sin_bf800000", kCase675Words, 4, 0x00000000, kCase675Globals, 0, 1, kCase675Stack, 0x00000000, true, kCase675GlobalsAfter, 0},
    {"sin_3fc00000", kCase676Words, 4, 0x00000000, kCase676Globals, 0, 1, kCase676Stack, 0x00000000, true, kCase676GlobalsAfter, 0},
    {"sin_c0200000", kCase677Words, 4, 0x00000000, kCase677Globals, 0, 1, kCase677Stack, 0x00000000, true, kCase677GlobalsAfter, 0},
    {"sin_7f800000", kCase678Words, 4, 0x00000000, kCase678Globals, 0, 1, kCase678Stack, 0x00000000, true, kCase678GlobalsAfter, 0},
    {"sin_ff800000", kCase679Words, 4, 0x00000000, kCase679Globals, 0, 1, kCase679Stack, 0x00000000, true, kCase679GlobalsAfter, 0},
    {"sin_7fc00000", kCase680Words, 4, 0x00000000, kCase680Globals, 0, 1, kCase680Stack, 0x00000000, true, kCase680GlobalsAfter, 0},
    {"sin_00000001", kCase681Words, 4, 0x00000000, kCase681Globals, 0, 1, kCase681Stack, 0x00000000, true, kCase681GlobalsAfter, 0},
    {"sin_7f7fffff", kCase682Words, 4, 0x00000000, kCase682Globals, 0, 1, kCase682Stack, 0x00000000, true, kCase682GlobalsAfter, 0},
    {"sin_4b000001", kCase683Words, 4, 0x00000000, kCase683Globals, 0, 1, kCase683Stack, 0x00000000, true, kCase683GlobalsAfter, 0},
    {"sin_cb7fffff", kCase684Words, 4, 0x00000000, kCase684Globals, 0, 1, kCase684Stack, 0x00000000, true, kCase684GlobalsAfter, 0},
    {"sin_3e99999a", kCase685Words, 4, 0x00000000, kCase685Globals, 0, 1, kCase685Stack, 0x00000000, true, kCase685GlobalsAfter, 0},
    {"sin_42f6e979", kCase686Words, 4, 0x00000000, kCase686Globals, 0, 1, kCase686Stack, 0x00000000, true, kCase686GlobalsAfter, 0},
    {"sin_c2c80000", kCase687Words, 4, 0x00000000, kCase687Globals, 0, 1, kCase687Stack, 0x00000000, true, kCase687GlobalsAfter, 0},
    {"sin_bf000000", kCase688Words, 4, 0x00000000, kCase688Globals, 0, 1, kCase688Stack, 0x00000000, true, kCase688GlobalsAfter, 0},
    {"sin_3effffff", kCase689Words, 4, 0x00000000, kCase689Globals, 0, 1, kCase689Stack, 0x00000000, true, kCase689GlobalsAfter, 0},
    {"sin_40200000", kCase690Words, 4, 0x00000000, kCase690Globals, 0, 1, kCase690Stack, 0x00000000, true, kCase690GlobalsAfter, 0},
    {"sin_0da24260", kCase691Words, 4, 0x00000000, kCase691Globals, 0, 1, kCase691Stack, 0x00000000, true, kCase691GlobalsAfter, 0},
    {"sin_42b16666", kCase692Words, 4, 0x00000000, kCase692Globals, 0, 1, kCase692Stack, 0x00000000, true, kCase692GlobalsAfter, 0},
    {"sin_42b20000", kCase693Words, 4, 0x00000000, kCase693Globals, 0, 1, kCase693Stack, 0x00000000, true, kCase693GlobalsAfter, 0},
    {"sin_c2d00000", kCase694Words, 4, 0x00000000, kCase694Globals, 0, 1, kCase694Stack, 0x00000000, true, kCase694GlobalsAfter, 0},
    {"sin_40490fdb", kCase695Words, 4, 0x00000000, kCase695Globals, 0, 1, kCase695Stack, 0x00000000, true, kCase695GlobalsAfter, 0},
    {"sin_501502f9", kCase696Words, 4, 0x00000000, kCase696Globals, 0, 1, kCase696Stack, 0x00000000, true, kCase696GlobalsAfter, 0},
    {"sin_d01502f9", kCase697Words, 4, 0x00000000, kCase697Globals, 0, 1, kCase697Stack, 0x00000000, true, kCase697GlobalsAfter, 0},
    {"sin_47f12065", kCase698Words, 4, 0x00000000, kCase698Globals, 0, 1, kCase698Stack, 0x00000000, true, kCase698GlobalsAfter, 0},
    {"sin_3f490fdb", kCase699Words, 4, 0x00000000, kCase699Globals, 0, 1, kCase699Stack, 0x00000000, true, kCase699GlobalsAfter, 0},
    {"sqrt_00000000", kCase700Words, 4, 0x00000000, kCase700Globals, 0, 1, kCase700Stack, 0x00000000, true, kCase700GlobalsAfter, 0},
    {"sqrt_80000000", kCase701Words, 4, 0x00000000, kCase701Globals, 0, 1, kCase701Stack, 0x00000000, true, kCase701GlobalsAfter, 0},
    {"sqrt_3f800000", kCase702Words, 4, 0x00000000, kCase702Globals, 0, 1, kCase702Stack, 0x00000000, true, kCase702GlobalsAfter, 0},
    {"sqrt_bf800000", kCase703Words, 4, 0x00000000, kCase703Globals, 0, 1, kCase703Stack, 0x00000000, true, kCase703GlobalsAfter, 0},
    {"sqrt_3fc00000", kCase704Words, 4, 0x00000000, kCase704Globals, 0, 1, kCase704Stack, 0x00000000, true, kCase704GlobalsAfter, 0},
    {"sqrt_c0200000", kCase705Words, 4, 0x00000000, kCase705Globals, 0, 1, kCase705Stack, 0x00000000, true, kCase705GlobalsAfter, 0},
    {"sqrt_7f800000", kCase706Words, 4, 0x00000000, kCase706Globals, 0, 1, kCase706Stack, 0x00000000, true, kCase706GlobalsAfter, 0},
    {"sqrt_ff800000", kCase707Words, 4, 0x00000000, kCase707Globals, 0, 1, kCase707Stack, 0x00000000, true, kCase707GlobalsAfter, 0},
    {"sqrt_7fc00000", kCase708Words, 4, 0x00000000, kCase708Globals, 0, 1, kCase708Stack, 0x00000000, true, kCase708GlobalsAfter, 0},
    {"sqrt_00000001", kCase709Words, 4, 0x00000000, kCase709Globals, 0, 1, kCase709Stack, 0x00000000, true, kCase709GlobalsAfter, 0},
    {"sqrt_7f7fffff", kCase710Words, 4, 0x00000000, kCase710Globals, 0, 1, kCase710Stack, 0x00000000, true, kCase710GlobalsAfter, 0},
    {"sqrt_4b000001", kCase711Words, 4, 0x00000000, kCase711Globals, 0, 1, kCase711Stack, 0x00000000, true, kCase711GlobalsAfter, 0},
    {"sqrt_cb7fffff", kCase712Words, 4, 0x00000000, kCase712Globals, 0, 1, kCase712Stack, 0x00000000, true, kCase712GlobalsAfter, 0},
    {"sqrt_3e99999a", kCase713Words, 4, 0x00000000, kCase713Globals, 0, 1, kCase713Stack, 0x00000000, true, kCase713GlobalsAfter, 0},
    {"sqrt_42f6e979", kCase714Words, 4, 0x00000000, kCase714Globals, 0, 1, kCase714Stack, 0x00000000, true, kCase714GlobalsAfter, 0},
    {"sqrt_c2c80000", kCase715Words, 4, 0x00000000, kCase715Globals, 0, 1, kCase715Stack, 0x00000000, true, kCase715GlobalsAfter, 0},
    {"sqrt_bf000000", kCase716Words, 4, 0x00000000, kCase716Globals, 0, 1, kCase716Stack, 0x00000000, true, kCase716GlobalsAfter, 0},
    {"sqrt_3effffff", kCase717Words, 4, 0x00000000, kCase717Globals, 0, 1, kCase717Stack, 0x00000000, true, kCase717GlobalsAfter, 0},
    {"sqrt_40200000", kCase718Words, 4, 0x00000000, kCase718Globals, 0, 1, kCase718Stack, 0x00000000, true, kCase718GlobalsAfter, 0},
    {"sqrt_0da24260", kCase719Words, 4, 0x00000000, kCase719Globals, 0, 1, kCase719Stack, 0x00000000, true, kCase719GlobalsAfter, 0},
    {"sqrt_42b16666", kCase720Words, 4, 0x00000000, kCase720Globals, 0, 1, kCase720Stack, 0x00000000, true, kCase720GlobalsAfter, 0},
    {"sqrt_42b20000", kCase721Words, 4, 0x00000000, kCase721Globals, 0, 1, kCase721Stack, 0x00000000, true, kCase721GlobalsAfter, 0},
    {"sqrt_c2d00000", kCase722Words, 4, 0x00000000, kCase722Globals, 0, 1, kCase722Stack, 0x00000000, true, kCase722GlobalsAfter, 0},
    {"sqrt_40490fdb", kCase723Words, 4, 0x00000000, kCase723Globals, 0, 1, kCase723Stack, 0x00000000, true, kCase723GlobalsAfter, 0},
    {"sqrt_501502f9", kCase724Words, 4, 0x00000000, kCase724Globals, 0, 1, kCase724Stack, 0x00000000, true, kCase724GlobalsAfter, 0},
    {"sqrt_d01502f9", kCase725Words, 4, 0x00000000, kCase725Globals, 0, 1, kCase725Stack, 0x00000000, true, kCase725GlobalsAfter, 0},
    {"sqrt_47f12065", kCase726Words, 4, 0x00000000, kCase726Globals, 0, 1, kCase726Stack, 0x00000000, true, kCase726GlobalsAfter, 0},
    {"sqrt_3f490fdb", kCase727Words, 4, 0x00000000, kCase727Globals, 0, 1, kCase727Stack, 0x00000000, true, kCase727GlobalsAfter, 0},
    {"reciprocal_sqrt_00000000", kCase728Words, 4, 0x00000000, kCase728Globals, 0, 1, kCase728Stack, 0x00000000, true, kCase728GlobalsAfter, 0},
    {"reciprocal_sqrt_80000000", kCase729Words, 4, 0x00000000, kCase729Globals, 0, 1, kCase729Stack, 0x00000000, true, kCase729GlobalsAfter, 0},
    {"reciprocal_sqrt_3f800000", kCase730Words, 4, 0x00000000, kCase730Globals, 0, 1, kCase730Stack, 0x00000000, true, kCase730GlobalsAfter, 0},
    {"reciprocal_sqrt_bf800000", kCase731Words, 4, 0x00000000, kCase731Globals, 0, 1, kCase731Stack, 0x00000000, true, kCase731GlobalsAfter, 0},
    {"reciprocal_sqrt_3fc00000", kCase732Words, 4, 0x00000000, kCase732Globals, 0, 1, kCase732Stack, 0x00000000, true, kCase732GlobalsAfter, 0},
    {"reciprocal_sqrt_c0200000", kCase733Words, 4, 0x00000000, kCase733Globals, 0, 1, kCase733Stack, 0x00000000, true, kCase733GlobalsAfter, 0},
    {"reciprocal_sqrt_7f800000", kCase734Words, 4, 0x00000000, kCase734Globals, 0, 1, kCase734Stack, 0x00000000, true, kCase734GlobalsAfter, 0},
    {"reciprocal_sqrt_ff800000", kCase735Words, 4, 0x00000000, kCase735Globals, 0, 1, kCase735Stack, 0x00000000, true, kCase735GlobalsAfter, 0},
    {"reciprocal_sqrt_7fc00000", kCase736Words, 4, 0x00000000, kCase736Globals, 0, 1, kCase736Stack, 0x00000000, true, kCase736GlobalsAfter, 0},
    {"reciprocal_sqrt_00000001", kCase737Words, 4, 0x00000000, kCase737Globals, 0, 1, kCase737Stack, 0x00000000, true, kCase737GlobalsAfter, 0},
    {"reciprocal_sqrt_7f7fffff", kCase738Words, 4, 0x00000000, kCase738Globals, 0, 1, kCase738Stack, 0x00000000, true, kCase738GlobalsAfter, 0},
    {"reciprocal_sqrt_4b000001", kCase739Words, 4, 0x00000000, kCase739Globals, 0, 1, kCase739Stack, 0x00000000, true, kCase739GlobalsAfter, 0},
    {"reciprocal_sqrt_cb7fffff", kCase740Words, 4, 0x00000000, kCase740Globals, 0, 1, kCase740Stack, 0x00000000, true, kCase740GlobalsAfter, 0},
    {"reciprocal_sqrt_3e99999a", kCase741Words, 4, 0x00000000, kCase741Globals, 0, 1, kCase741Stack, 0x00000000, true, kCase741GlobalsAfter, 0},
    {"reciprocal_sqrt_42f6e979", kCase742Words, 4, 0x00000000, kCase742Globals, 0, 1, kCase742Stack, 0x00000000, true, kCase742GlobalsAfter, 0},
    {"reciprocal_sqrt_c2c80000", kCase743Words, 4, 0x00000000, kCase743Globals, 0, 1, kCase743Stack, 0x00000000, true, kCase743GlobalsAfter, 0},
    {"reciprocal_sqrt_bf000000", kCase744Words, 4, 0x00000000, kCase744Globals, 0, 1, kCase744Stack, 0x00000000, true, kCase744GlobalsAfter, 0},
    {"reciprocal_sqrt_3effffff", kCase745Words, 4, 0x00000000, kCase745Globals, 0, 1, kCase745Stack, 0x00000000, true, kCase745GlobalsAfter, 0},
    {"reciprocal_sqrt_40200000", kCase746Words, 4, 0x00000000, kCase746Globals, 0, 1, kCase746Stack, 0x00000000, true, kCase746GlobalsAfter, 0},
    {"reciprocal_sqrt_0da24260", kCase747Words, 4, 0x00000000, kCase747Globals, 0, 1, kCase747Stack, 0x00000000, true, kCase747GlobalsAfter, 0},
    {"reciprocal_sqrt_42b16666", kCase748Words, 4, 0x00000000, kCase748Globals, 0, 1, kCase748Stack, 0x00000000, true, kCase748GlobalsAfter, 0},
    {"reciprocal_sqrt_42b20000", kCase749Words, 4, 0x00000000, kCase749Globals, 0, 1, kCase749Stack, 0x00000000, true, kCase749GlobalsAfter, 0},
    {"reciprocal_sqrt_c2d00000", kCase750Words, 4, 0x00000000, kCase750Globals, 0, 1, kCase750Stack, 0x00000000, true, kCase750GlobalsAfter, 0},
    {"reciprocal_sqrt_40490fdb", kCase751Words, 4, 0x00000000, kCase751Globals, 0, 1, kCase751Stack, 0x00000000, true, kCase751GlobalsAfter, 0},
    {"reciprocal_sqrt_501502f9", kCase752Words, 4, 0x00000000, kCase752Globals, 0, 1, kCase752Stack, 0x00000000, true, kCase752GlobalsAfter, 0},
    {"reciprocal_sqrt_d01502f9", kCase753Words, 4, 0x00000000, kCase753Globals, 0, 1, kCase753Stack, 0x00000000, true, kCase753GlobalsAfter, 0},
    {"reciprocal_sqrt_47f12065", kCase754Words, 4, 0x00000000, kCase754Globals, 0, 1, kCase754Stack, 0x00000000, true, kCase754GlobalsAfter, 0},
    {"reciprocal_sqrt_3f490fdb", kCase755Words, 4, 0x00000000, kCase755Globals, 0, 1, kCase755Stack, 0x00000000, true, kCase755GlobalsAfter, 0},
    {"log_00000000", kCase756Words, 4, 0x00000000, kCase756Globals, 0, 1, kCase756Stack, 0x00000000, true, kCase756GlobalsAfter, 0},
    {"log_80000000", kCase757Words, 4, 0x00000000, kCase757Globals, 0, 1, kCase757Stack, 0x00000000, true, kCase757GlobalsAfter, 0},
    {"log_3f800000", kCase758Words, 4, 0x00000000, kCase758Globals, 0, 1, kCase758Stack, 0x00000000, true, kCase758GlobalsAfter, 0},
    {"log_bf800000", kCase759Words, 4, 0x00000000, kCase759Globals, 0, 1, kCase759Stack, 0x00000000, true, kCase759GlobalsAfter, 0},
    {"log_3fc00000", kCase760Words, 4, 0x00000000, kCase760Globals, 0, 1, kCase760Stack, 0x00000000, true, kCase760GlobalsAfter, 0},
    {"log_c0200000", kCase761Words, 4, 0x00000000, kCase761Globals, 0, 1, kCase761Stack, 0x00000000, true, kCase761GlobalsAfter, 0},
    {"log_7f800000", kCase762Words, 4, 0x00000000, kCase762Globals, 0, 1, kCase762Stack, 0x00000000, true, kCase762GlobalsAfter, 0},
    {"log_ff800000", kCase763Words, 4, 0x00000000, kCase763Globals, 0, 1, kCase763Stack, 0x00000000, true, kCase763GlobalsAfter, 0},
    {"log_7fc00000", kCase764Words, 4, 0x00000000, kCase764Globals, 0, 1, kCase764Stack, 0x00000000, true, kCase764GlobalsAfter, 0},
    {"log_00000001", kCase765Words, 4, 0x00000000, kCase765Globals, 0, 1, kCase765Stack, 0x00000000, true, kCase765GlobalsAfter, 0},
    {"log_7f7fffff", kCase766Words, 4, 0x00000000, kCase766Globals, 0, 1, kCase766Stack, 0x00000000, true, kCase766GlobalsAfter, 0},
    {"log_4b000001", kCase767Words, 4, 0x00000000, kCase767Globals, 0, 1, kCase767Stack, 0x00000000, true, kCase767GlobalsAfter, 0},
    {"log_cb7fffff", kCase768Words, 4, 0x00000000, kCase768Globals, 0, 1, kCase768Stack, 0x00000000, true, kCase768GlobalsAfter, 0},
    {"log_3e99999a", kCase769Words, 4, 0x00000000, kCase769Globals, 0, 1, kCase769Stack, 0x00000000, true, kCase769GlobalsAfter, 0},
    {"log_42f6e979", kCase770Words, 4, 0x00000000, kCase770Globals, 0, 1, kCase770Stack, 0x00000000, true, kCase770GlobalsAfter, 0},
    {"log_c2c80000", kCase771Words, 4, 0x00000000, kCase771Globals, 0, 1, kCase771Stack, 0x00000000, true, kCase771GlobalsAfter, 0},
    {"log_bf000000", kCase772Words, 4, 0x00000000, kCase772Globals, 0, 1, kCase772Stack, 0x00000000, true, kCase772GlobalsAfter, 0},
    {"log_3effffff", kCase773Words, 4, 0x00000000, kCase773Globals, 0, 1, kCase773Stack, 0x00000000, true, kCase773GlobalsAfter, 0},
    {"log_40200000", kCase774Words, 4, 0x00000000, kCase774Globals, 0, 1, kCase774Stack, 0x00000000, true, kCase774GlobalsAfter, 0},
    {"log_0da24260", kCase775Words, 4, 0x00000000, kCase775Globals, 0, 1, kCase775Stack, 0x00000000, true, kCase775GlobalsAfter, 0},
    {"log_42b16666", kCase776Words, 4, 0x00000000, kCase776Globals, 0, 1, kCase776Stack, 0x00000000, true, kCase776GlobalsAfter, 0},
    {"log_42b20000", kCase777Words, 4, 0x00000000, kCase777Globals, 0, 1, kCase777Stack, 0x00000000, true, kCase777GlobalsAfter, 0},
    {"log_c2d00000", kCase778Words, 4, 0x00000000, kCase778Globals, 0, 1, kCase778Stack, 0x00000000, true, kCase778GlobalsAfter, 0},
    {"log_40490fdb", kCase779Words, 4, 0x00000000, kCase779Globals, 0, 1, kCase779Stack, 0x00000000, true, kCase779GlobalsAfter, 0},
    {"log_501502f9", kCase780Words, 4, 0x00000000, kCase780Globals, 0, 1, kCase780Stack, 0x00000000, true, kCase780GlobalsAfter, 0},
    {"log_d01502f9", kCase781Words, 4, 0x00000000, kCase781Globals, 0, 1, kCase781Stack, 0x00000000, true, kCase781GlobalsAfter, 0},
    {"log_47f12065", kCase782Words, 4, 0x00000000, kCase782Globals, 0, 1, kCase782Stack, 0x00000000, true, kCase782GlobalsAfter, 0},
    {"log_3f490fdb", kCase783Words, 4, 0x00000000, kCase783Globals, 0, 1, kCase783Stack, 0x00000000, true, kCase783GlobalsAfter, 0},
    {"exp_00000000", kCase784Words, 4, 0x00000000, kCase784Globals, 0, 1, kCase784Stack, 0x00000000, true, kCase784GlobalsAfter, 0},
    {"exp_80000000", kCase785Words, 4, 0x00000000, kCase785Globals, 0, 1, kCase785Stack, 0x00000000, true, kCase785GlobalsAfter, 0},
    {"exp_3f800000", kCase786Words, 4, 0x00000000, kCase786Globals, 0, 1, kCase786Stack, 0x00000000, true, kCase786GlobalsAfter, 0},
    {"exp_bf800000", kCase787Words, 4, 0x00000000, kCase787Globals, 0, 1, kCase787Stack, 0x00000000, true, kCase787GlobalsAfter, 0},
    {"exp_3fc00000", kCase788Words, 4, 0x00000000, kCase788Globals, 0, 1, kCase788Stack, 0x00000000, true, kCase788GlobalsAfter, 0},
    {"exp_c0200000", kCase789Words, 4, 0x00000000, kCase789Globals, 0, 1, kCase789Stack, 0x00000000, true, kCase789GlobalsAfter, 0},
    {"exp_7f800000", kCase790Words, 4, 0x00000000, kCase790Globals, 0, 1, kCase790Stack, 0x00000000, true, kCase790GlobalsAfter, 0},
    {"exp_ff800000", kCase791Words, 4, 0x00000000, kCase791Globals, 0, 1, kCase791Stack, 0x00000000, true, kCase791GlobalsAfter, 0},
    {"exp_7fc00000", kCase792Words, 4, 0x00000000, kCase792Globals, 0, 1, kCase792Stack, 0x00000000, true, kCase792GlobalsAfter, 0},
    {"exp_00000001", kCase793Words, 4, 0x00000000, kCase793Globals, 0, 1, kCase793Stack, 0x00000000, true, kCase793GlobalsAfter, 0},
    {"exp_7f7fffff", kCase794Words, 4, 0x00000000, kCase794Globals, 0, 1, kCase794Stack, 0x00000000, true, kCase794GlobalsAfter, 0},
    {"exp_4b000001", kCase795Words, 4, 0x00000000, kCase795Globals, 0, 1, kCase795Stack, 0x00000000, true, kCase795GlobalsAfter, 0},
    {"exp_cb7fffff", kCase796Words, 4, 0x00000000, kCase796Globals, 0, 1, kCase796Stack, 0x00000000, true, kCase796GlobalsAfter, 0},
    {"exp_3e99999a", kCase797Words, 4, 0x00000000, kCase797Globals, 0, 1, kCase797Stack, 0x00000000, true, kCase797GlobalsAfter, 0},
    {"exp_42f6e979", kCase798Words, 4, 0x00000000, kCase798Globals, 0, 1, kCase798Stack, 0x00000000, true, kCase798GlobalsAfter, 0},
    {"exp_c2c80000", kCase799Words, 4, 0x00000000, kCase799Globals, 0, 1, kCase799Stack, 0x00000000, true, kCase799GlobalsAfter, 0},
    {"exp_bf000000", kCase800Words, 4, 0x00000000, kCase800Globals, 0, 1, kCase800Stack, 0x00000000, true, kCase800GlobalsAfter, 0},
    {"exp_3effffff", kCase801Words, 4, 0x00000000, kCase801Globals, 0, 1, kCase801Stack, 0x00000000, true, kCase801GlobalsAfter, 0},
    {"exp_40200000", kCase802Words, 4, 0x00000000, kCase802Globals, 0, 1, kCase802Stack, 0x00000000, true, kCase802GlobalsAfter, 0},
    {"exp_0da24260", kCase803Words, 4, 0x00000000, kCase803Globals, 0, 1, kCase803Stack, 0x00000000, true, kCase803GlobalsAfter, 0},
    {"exp_42b16666", kCase804Words, 4, 0x00000000, kCase804Globals, 0, 1, kCase804Stack, 0x00000000, true, kCase804GlobalsAfter, 0},
    {"exp_42b20000", kCase805Words, 4, 0x00000000, kCase805Globals, 0, 1, kCase805Stack, 0x00000000, true, kCase805GlobalsAfter, 0},
    {"exp_c2d00000", kCase806Words, 4, 0x00000000, kCase806Globals, 0, 1, kCase806Stack, 0x00000000, true, kCase806GlobalsAfter, 0},
    {"exp_40490fdb", kCase807Words, 4, 0x00000000, kCase807Globals, 0, 1, kCase807Stack, 0x00000000, true, kCase807GlobalsAfter, 0},
    {"exp_501502f9", kCase808Words, 4, 0x00000000, kCase808Globals, 0, 1, kCase808Stack, 0x00000000, true, kCase808GlobalsAfter, 0},
    {"exp_d01502f9", kCase809Words, 4, 0x00000000, kCase809Globals, 0, 1, kCase809Stack, 0x00000000, true, kCase809GlobalsAfter, 0},
    {"exp_47f12065", kCase810Words, 4, 0x00000000, kCase810Globals, 0, 1, kCase810Stack, 0x00000000, true, kCase810GlobalsAfter, 0},
    {"exp_3f490fdb", kCase811Words, 4, 0x00000000, kCase811Globals, 0, 1, kCase811Stack, 0x00000000, true, kCase811GlobalsAfter, 0},
    {"exp_scaled_00000000", kCase812Words, 4, 0x00000000, kCase812Globals, 0, 1, kCase812Stack, 0x00000000, true, kCase812GlobalsAfter, 0},
    {"exp_scaled_80000000", kCase813Words, 4, 0x00000000, kCase813Globals, 0, 1, kCase813Stack, 0x00000000, true, kCase813GlobalsAfter, 0},
    {"exp_scaled_3f800000", kCase814Words, 4, 0x00000000, kCase814Globals, 0, 1, kCase814Stack, 0x00000000, true, kCase814GlobalsAfter, 0},
    {"exp_scaled_bf800000", kCase815Words, 4, 0x00000000, kCase815Globals, 0, 1, kCase815Stack, 0x00000000, true, kCase815GlobalsAfter, 0},
    {"exp_scaled_3fc00000", kCase816Words, 4, 0x00000000, kCase816Globals, 0, 1, kCase816Stack, 0x00000000, true, kCase816GlobalsAfter, 0},
    {"exp_scaled_c0200000", kCase817Words, 4, 0x00000000, kCase817Globals, 0, 1, kCase817Stack, 0x00000000, true, kCase817GlobalsAfter, 0},
    {"exp_scaled_7f800000", kCase818Words, 4, 0x00000000, kCase818Globals, 0, 1, kCase818Stack, 0x00000000, true, kCase818GlobalsAfter, 0},
    {"exp_scaled_ff800000", kCase819Words, 4, 0x00000000, kCase819Globals, 0, 1, kCase819Stack, 0x00000000, true, kCase819GlobalsAfter, 0},
    {"exp_scaled_7fc00000", kCase820Words, 4, 0x00000000, kCase820Globals, 0, 1, kCase820Stack, 0x00000000, true, kCase820GlobalsAfter, 0},
    {"exp_scaled_00000001", kCase821Words, 4, 0x00000000, kCase821Globals, 0, 1, kCase821Stack, 0x00000000, true, kCase821GlobalsAfter, 0},
    {"exp_scaled_7f7fffff", kCase822Words, 4, 0x00000000, kCase822Globals, 0, 1, kCase822Stack, 0x00000000, true, kCase822GlobalsAfter, 0},
    {"exp_scaled_4b000001", kCase823Words, 4, 0x00000000, kCase823Globals, 0, 1, kCase823Stack, 0x00000000, true, kCase823GlobalsAfter, 0},
    {"exp_scaled_cb7fffff", kCase824Words, 4, 0x00000000, kCase824Globals, 0, 1, kCase824Stack, 0x00000000, true, kCase824GlobalsAfter, 0},
    {"exp_scaled_3e99999a", kCase825Words, 4, 0x00000000, kCase825Globals, 0, 1, kCase825Stack, 0x00000000, true, kCase825GlobalsAfter, 0},
    {"exp_scaled_42f6e979", kCase826Words, 4, 0x00000000, kCase826Globals, 0, 1, kCase826Stack, 0x00000000, true, kCase826GlobalsAfter, 0},
    {"exp_scaled_c2c80000", kCase827Words, 4, 0x00000000, kCase827Globals, 0, 1, kCase827Stack, 0x00000000, true, kCase827GlobalsAfter, 0},
    {"exp_scaled_bf000000", kCase828Words, 4, 0x00000000, kCase828Globals, 0, 1, kCase828Stack, 0x00000000, true, kCase828GlobalsAfter, 0},
    {"exp_scaled_3effffff", kCase829Words, 4, 0x00000000, kCase829Globals, 0, 1, kCase829Stack, 0x00000000, true, kCase829GlobalsAfter, 0},
    {"exp_scaled_40200000", kCase830Words, 4, 0x00000000, kCase830Globals, 0, 1, kCase830Stack, 0x00000000, true, kCase830GlobalsAfter, 0},
    {"exp_scaled_0da24260", kCase831Words, 4, 0x00000000, kCase831Globals, 0, 1, kCase831Stack, 0x00000000, true, kCase831GlobalsAfter, 0},
    {"exp_scaled_42b16666", kCase832Words, 4, 0x00000000, kCase832Globals, 0, 1, kCase832Stack, 0x00000000, true, kCase832GlobalsAfter, 0},
    {"exp_scaled_42b20000", kCase833Words, 4, 0x00000000, kCase833Globals, 0, 1, kCase833Stack, 0x00000000, true, kCase833GlobalsAfter, 0},
    {"exp_scaled_c2d00000", kCase834Words, 4, 0x00000000, kCase834Globals, 0, 1, kCase834Stack, 0x00000000, true, kCase834GlobalsAfter, 0},
    {"exp_scaled_40490fdb", kCase835Words, 4, 0x00000000, kCase835Globals, 0, 1, kCase835Stack, 0x00000000, true, kCase835GlobalsAfter, 0},
    {"exp_scaled_501502f9", kCase836Words, 4, 0x00000000, kCase836Globals, 0, 1, kCase836Stack, 0x00000000, true, kCase836GlobalsAfter, 0},
    {"exp_scaled_d01502f9", kCase837Words, 4, 0x00000000, kCase837Globals, 0, 1, kCase837Stack, 0x00000000, true, kCase837GlobalsAfter, 0},
    {"exp_scaled_47f12065", kCase838Words, 4, 0x00000000, kCase838Globals, 0, 1, kCase838Stack, 0x00000000, true, kCase838GlobalsAfter, 0},
    {"exp_scaled_3f490fdb", kCase839Words, 4, 0x00000000, kCase839Globals, 0, 1, kCase839Stack, 0x00000000, true, kCase839GlobalsAfter, 0},
    {"jump_if_true_00000000", kCase840Words, 8, 0x00000000, kCase840Globals, 0, 2, kCase840Stack, 0x00000000, true, kCase840GlobalsAfter, 0},
    {"jump_if_true_80000000", kCase841Words, 8, 0x00000000, kCase841Globals, 0, 2, kCase841Stack, 0x00000000, true, kCase841GlobalsAfter, 0},
    {"jump_if_true_7fc00000", kCase842Words, 8, 0x00000000, kCase842Globals, 0, 2, kCase842Stack, 0x00000000, true, kCase842GlobalsAfter, 0},
    {"jump_if_true_00000001", kCase843Words, 8, 0x00000000, kCase843Globals, 0, 2, kCase843Stack, 0x00000000, true, kCase843GlobalsAfter, 0},
    {"ceil_of_minus_half_jumps_as_zero", kCase844Words, 9, 0x00000000, kCase844Globals, 0, 2, kCase844Stack, 0x00000000, true, kCase844GlobalsAfter, 0},
    {"floor_of_minus_zero_jumps_as_zero", kCase845Words, 9, 0x00000000, kCase845Globals, 0, 2, kCase845Stack, 0x00000000, true, kCase845GlobalsAfter, 0},
    {"not_of_ceil_of_minus_half", kCase846Words, 5, 0x00000000, kCase846Globals, 0, 1, kCase846Stack, 0x00000000, true, kCase846GlobalsAfter, 0},
    {"loop_backwards_counts_down", kCase847Words, 24, 0x00000000, kCase847Globals, 0, 6, kCase847Stack, 0x00000000, true, kCase847GlobalsAfter, 1},
    {"jump_forward_skips", kCase848Words, 7, 0x00000000, kCase848Globals, 0, 2, kCase848Stack, 0x00000000, true, kCase848GlobalsAfter, 0},
    {"seed_set_and_load", kCase849Words, 11, 0x00000000, kCase849Globals, 0, 3, kCase849Stack, 0x3e800000, true, kCase849GlobalsAfter, 0},
    {"seed_add_adds_bit_pattern", kCase850Words, 5, 0x00000010, kCase850Globals, 0, 0, kCase850Stack, 0x7f000010, true, kCase850GlobalsAfter, 0},
    {"random_before_load_seed", kCase851Words, 6, 0x00001234, kCase851Globals, 0, 2, kCase851Stack, 0x00001234, true, kCase851GlobalsAfter, 0},
    {"random_from_context_seed", kCase852Words, 9, 0xdeadbeef, kCase852Globals, 0, 3, kCase852Stack, 0xdeadbeef, true, kCase852GlobalsAfter, 0},
    {"store_keeps_operand", kCase853Words, 6, 0x00000000, kCase853Globals, 0, 1, kCase853Stack, 0x00000000, true, kCase853GlobalsAfter, 1},
    {"push_int_variable_signed", kCase854Words, 3, 0x00000000, kCase854Globals, 2, 2, kCase854Stack, 0x00000000, true, kCase854GlobalsAfter, 0},
    {"over_and_duplicate", kCase855Words, 9, 0x00000000, kCase855Globals, 0, 2, kCase855Stack, 0x00000000, true, kCase855GlobalsAfter, 0},
    {"polar_1_0", kCase856Words, 6, 0x00000000, kCase856Globals, 0, 2, kCase856Stack, 0x00000000, true, kCase856GlobalsAfter, 0},
    {"polar_2_0_5", kCase857Words, 6, 0x00000000, kCase857Globals, 0, 2, kCase857Stack, 0x00000000, true, kCase857GlobalsAfter, 0},
    {"polar_1_1_5708", kCase858Words, 6, 0x00000000, kCase858Globals, 0, 2, kCase858Stack, 0x00000000, true, kCase858GlobalsAfter, 0},
    {"polar_3__2", kCase859Words, 6, 0x00000000, kCase859Globals, 0, 2, kCase859Stack, 0x00000000, true, kCase859GlobalsAfter, 0},
    {"polar_0_5_10", kCase860Words, 6, 0x00000000, kCase860Globals, 0, 2, kCase860Stack, 0x00000000, true, kCase860GlobalsAfter, 0},
    {"polar_1_100000", kCase861Words, 6, 0x00000000, kCase861Globals, 0, 2, kCase861Stack, 0x00000000, true, kCase861GlobalsAfter, 0},
    {"polar_1__0", kCase862Words, 6, 0x00000000, kCase862Globals, 0, 2, kCase862Stack, 0x00000000, true, kCase862GlobalsAfter, 0},
    {"polar_nan_angle", kCase863Words, 6, 0x00000000, kCase863Globals, 0, 2, kCase863Stack, 0x00000000, true, kCase863GlobalsAfter, 0},
    {"polar_infinite_angle", kCase864Words, 6, 0x00000000, kCase864Globals, 0, 2, kCase864Stack, 0x00000000, true, kCase864GlobalsAfter, 0},
    {"sample_color_0_25_0_75", kCase865Words, 6, 0x00000000, kCase865Globals, 0, 4, kCase865Stack, 0x00000000, true, kCase865GlobalsAfter, 0},
    {"sample_gray_0_25_0_75", kCase866Words, 6, 0x00000000, kCase866Globals, 0, 1, kCase866Stack, 0x00000000, true, kCase866GlobalsAfter, 0},
    {"sample_color_1_25__0_25", kCase867Words, 6, 0x00000000, kCase867Globals, 0, 4, kCase867Stack, 0x00000000, true, kCase867GlobalsAfter, 0},
    {"sample_gray_1_25__0_25", kCase868Words, 6, 0x00000000, kCase868Globals, 0, 1, kCase868Stack, 0x00000000, true, kCase868GlobalsAfter, 0},
    {"sample_color_0_999_0_999", kCase869Words, 6, 0x00000000, kCase869Globals, 0, 4, kCase869Stack, 0x00000000, true, kCase869GlobalsAfter, 0},
    {"sample_gray_0_999_0_999", kCase870Words, 6, 0x00000000, kCase870Globals, 0, 1, kCase870Stack, 0x00000000, true, kCase870GlobalsAfter, 0},
    {"sample_color__1e_09__1e_09", kCase871Words, 6, 0x00000000, kCase871Globals, 0, 4, kCase871Stack, 0x00000000, true, kCase871GlobalsAfter, 0},
    {"sample_gray__1e_09__1e_09", kCase872Words, 6, 0x00000000, kCase872Globals, 0, 1, kCase872Stack, 0x00000000, true, kCase872GlobalsAfter, 0},
    {"sample_color_0_5_0_03125", kCase873Words, 6, 0x00000000, kCase873Globals, 0, 4, kCase873Stack, 0x00000000, true, kCase873GlobalsAfter, 0},
    {"sample_gray_0_5_0_03125", kCase874Words, 6, 0x00000000, kCase874Globals, 0, 1, kCase874Stack, 0x00000000, true, kCase874GlobalsAfter, 0},
    {"sample_color_nan", kCase875Words, 6, 0x00000000, kCase875Globals, 0, 4, kCase875Stack, 0x00000000, true, kCase875GlobalsAfter, 0},
    {"opcode_40", kCase876Words, 3, 0x00000000, kCase876Globals, 0, -1, kCase876Stack, 0x00000000, true, kCase876GlobalsAfter, 0},
    {"opcode_255", kCase877Words, 1, 0x00000000, kCase877Globals, 0, -1, kCase877Stack, 0x00000000, true, kCase877GlobalsAfter, 0},
    {"pop_empty", kCase878Words, 2, 0x00000000, kCase878Globals, 0, -1, kCase878Stack, 0x00000000, true, kCase878GlobalsAfter, 0},
    {"add_one_entry", kCase879Words, 3, 0x00000000, kCase879Globals, 0, -1, kCase879Stack, 0x00000000, true, kCase879GlobalsAfter, 0},
    {"store_without_entry", kCase880Words, 2, 0x00000000, kCase880Globals, 0, -1, kCase880Stack, 0x00000000, true, kCase880GlobalsAfter, 0},
    {"slot_past_area", kCase881Words, 2, 0x00000000, kCase881Globals, 0, -1, kCase881Stack, 0x00000000, true, kCase881GlobalsAfter, 0},
    {"slot_last_of_area", kCase882Words, 2, 0x00000000, kCase882Globals, 0, 1, kCase882Stack, 0x00000000, true, kCase882GlobalsAfter, 0},
    {"sampler_index_past_table", kCase883Words, 6, 0x00000000, kCase883Globals, 0, -1, kCase883Stack, 0x00000000, true, kCase883GlobalsAfter, 0},
    {"no_end", kCase884Words, 2, 0x00000000, kCase884Globals, 0, -1, kCase884Stack, 0x00000000, true, kCase884GlobalsAfter, 0},
    {"literal_past_end", kCase885Words, 1, 0x00000000, kCase885Globals, 0, -1, kCase885Stack, 0x00000000, true, kCase885GlobalsAfter, 0},
    {"jump_before_blob", kCase886Words, 2, 0x00000000, kCase886Globals, 0, -1, kCase886Stack, 0x00000000, true, kCase886GlobalsAfter, 0},
    {"jump_past_blob", kCase887Words, 3, 0x00000000, kCase887Globals, 0, -1, kCase887Stack, 0x00000000, true, kCase887GlobalsAfter, 0},
    {"endless_backward_jump", kCase888Words, 1, 0x00000000, kCase888Globals, 0, -1, kCase888Stack, 0x00000000, true, kCase888GlobalsAfter, 0},
    {"stack_full", kCase889Words, 1023, 0x00000000, kCase889Globals, 0, 1022, kCase889Stack, 0x00000000, true, kCase889GlobalsAfter, 0},
    {"stack_past_usable", kCase890Words, 1024, 0x00000000, kCase890Globals, 0, -1, kCase890Stack, 0x00000000, true, kCase890GlobalsAfter, 0},
    {"polar_at_the_usable_top", kCase891Words, 1024, 0x00000000, kCase891Globals, 0, 1022, kCase891Stack, 0x00000000, true, kCase891GlobalsAfter, 0},
    {"random_000", kCase892Words, 44, 0x9125ce39, kCase892Globals, 12, 14, kCase892Stack, 0x9125ce39, true, kCase892GlobalsAfter, 1},
    {"random_001", kCase893Words, 8, 0x2e9fccd3, kCase893Globals, 24, 2, kCase893Stack, 0x2e9fccd3, true, kCase893GlobalsAfter, 0},
    {"random_002", kCase894Words, 22, 0x4ba6b403, kCase894Globals, 13, 4, kCase894Stack, 0x4ba6b403, true, kCase894GlobalsAfter, 1},
    {"random_003", kCase895Words, 52, 0xa4671d09, kCase895Globals, 16, 10, kCase895Stack, 0xa4671d09, true, kCase895GlobalsAfter, 4},
    {"random_004", kCase896Words, 12, 0x3d7c6177, kCase896Globals, 14, 2, kCase896Stack, 0x3d7c6177, true, kCase896GlobalsAfter, 0},
    {"random_005", kCase897Words, 13, 0x388e7016, kCase897Globals, 12, 4, kCase897Stack, 0x388e7016, true, kCase897GlobalsAfter, 0},
    {"random_006", kCase898Words, 8, 0x36e24024, kCase898Globals, 18, 2, kCase898Stack, 0x36e24024, true, kCase898GlobalsAfter, 0},
    {"random_007", kCase899Words, 34, 0x38ec9e48, kCase899Globals, 14, 6, kCase899Stack, 0x38ec9e48, true, kCase899GlobalsAfter, 3},
    {"random_008", kCase900Words, 18, 0x1b40b877, kCase900Globals, 15, 4, kCase900Stack, 0x1b40b877, true, kCase900GlobalsAfter, 0},
    {"random_009", kCase901Words, 44, 0xff20d99a, kCase901Globals, 14, 6, kCase901Stack, 0x00000000, false, kCase901GlobalsAfter, 1},
    {"random_010", kCase902Words, 8, 0x9ad0ea36, kCase902Globals, 20, 2, kCase902Stack, 0x9ad0ea36, true, kCase902GlobalsAfter, 0},
    {"random_011", kCase903Words, 39, 0xbbc3f4ab, kCase903Globals, 19, 4, kCase903Stack, 0xbbc3f4ab, true, kCase903GlobalsAfter, 2},
    {"random_012", kCase904Words, 15, 0x9131eb00, kCase904Globals, 14, 5, kCase904Stack, 0x9131eb00, true, kCase904GlobalsAfter, 0},
    {"random_013", kCase905Words, 29, 0x61acae36, kCase905Globals, 15, 2, kCase905Stack, 0x2383aee1, true, kCase905GlobalsAfter, 2},
    {"random_014", kCase906Words, 21, 0x92c85e0a, kCase906Globals, 18, 4, kCase906Stack, 0x92c85e0a, true, kCase906GlobalsAfter, 0},
    {"random_015", kCase907Words, 24, 0xf1862fa7, kCase907Globals, 16, 4, kCase907Stack, 0xf1862fa7, true, kCase907GlobalsAfter, 0},
    {"random_016", kCase908Words, 37, 0x31696506, kCase908Globals, 7, 7, kCase908Stack, 0x31696506, true, kCase908GlobalsAfter, 2},
    {"random_017", kCase909Words, 43, 0x2bb1e383, kCase909Globals, 15, 7, kCase909Stack, 0x2bb1e383, true, kCase909GlobalsAfter, 0},
    {"random_018", kCase910Words, 45, 0xb338de67, kCase910Globals, 13, 5, kCase910Stack, 0xf290490b, true, kCase910GlobalsAfter, 0},
    {"random_019", kCase911Words, 22, 0x84a216bc, kCase911Globals, 14, 5, kCase911Stack, 0x84a216bc, true, kCase911GlobalsAfter, 1},
    {"random_020", kCase912Words, 45, 0x62ff9b7e, kCase912Globals, 15, 6, kCase912Stack, 0x62ff9b7e, true, kCase912GlobalsAfter, 1},
    {"random_021", kCase913Words, 6, 0xd4c30537, kCase913Globals, 11, 2, kCase913Stack, 0xd4c30537, true, kCase913GlobalsAfter, 1},
    {"random_022", kCase914Words, 9, 0x71de6c20, kCase914Globals, 17, 2, kCase914Stack, 0x71de6c20, true, kCase914GlobalsAfter, 0},
    {"random_023", kCase915Words, 35, 0xef67c45c, kCase915Globals, 17, 8, kCase915Stack, 0xef67c45c, true, kCase915GlobalsAfter, 2},
    {"random_024", kCase916Words, 41, 0x231955f5, kCase916Globals, 15, 8, kCase916Stack, 0x231955f5, true, kCase916GlobalsAfter, 0},
    {"random_025", kCase917Words, 30, 0x0c92e054, kCase917Globals, 16, 5, kCase917Stack, 0x0c92e054, true, kCase917GlobalsAfter, 0},
    {"random_026", kCase918Words, 42, 0xf1c2a747, kCase918Globals, 16, 5, kCase918Stack, 0xf1c2a747, true, kCase918GlobalsAfter, 1},
    {"random_027", kCase919Words, 6, 0xd31e1047, kCase919Globals, 15, 2, kCase919Stack, 0xd31e1047, true, kCase919GlobalsAfter, 0},
    {"random_028", kCase920Words, 10, 0x724fa8f9, kCase920Globals, 15, 2, kCase920Stack, 0x724fa8f9, true, kCase920GlobalsAfter, 0},
    {"random_029", kCase921Words, 22, 0x90582c74, kCase921Globals, 14, 2, kCase921Stack, 0x90582c74, true, kCase921GlobalsAfter, 0},
    {"random_030", kCase922Words, 7, 0x73c41269, kCase922Globals, 14, 2, kCase922Stack, 0x73c41269, true, kCase922GlobalsAfter, 0},
    {"random_031", kCase923Words, 53, 0x359387c1, kCase923Globals, 10, 9, kCase923Stack, 0x749dd901, true, kCase923GlobalsAfter, 0},
    {"random_032", kCase924Words, 44, 0x157acab2, kCase924Globals, 21, 9, kCase924Stack, 0x157acab2, true, kCase924GlobalsAfter, 0},
    {"random_033", kCase925Words, 24, 0xb77354ac, kCase925Globals, 19, 5, kCase925Stack, 0xb77354ac, true, kCase925GlobalsAfter, 0},
    {"random_034", kCase926Words, 48, 0x7addfee2, kCase926Globals, 13, 7, kCase926Stack, 0xba5dfee2, true, kCase926GlobalsAfter, 1},
    {"random_035", kCase927Words, 22, 0xb514349c, kCase927Globals, 20, 2, kCase927Stack, 0xb514349c, true, kCase927GlobalsAfter, 2},
    {"random_036", kCase928Words, 10, 0x967baba3, kCase928Globals, 13, 3, kCase928Stack, 0x56ad5e6e, true, kCase928GlobalsAfter, 0},
    {"random_037", kCase929Words, 11, 0x0afd27b2, kCase929Globals, 21, 1, kCase929Stack, 0x0afd27b2, true, kCase929GlobalsAfter, 0},
    {"random_038", kCase930Words, 8, 0xf4669d84, kCase930Globals, 17, 3, kCase930Stack, 0xf4669d84, true, kCase930GlobalsAfter, 1},
    {"random_039", kCase931Words, 32, 0x8b3e2494, kCase931Globals, 19, 3, kCase931Stack, 0x8b3e2494, true, kCase931GlobalsAfter, 0},
    {"random_040", kCase932Words, 45, 0x24887e77, kCase932Globals, 18, 4, kCase932Stack, 0x253baf8e, true, kCase932GlobalsAfter, 2},
    {"random_041", kCase933Words, 10, 0xf2381f03, kCase933Globals, 18, 2, kCase933Stack, 0xf2381f03, true, kCase933GlobalsAfter, 0},
    {"random_042", kCase934Words, 10, 0xdf7f9dee, kCase934Globals, 13, 4, kCase934Stack, 0xdf7f9dee, true, kCase934GlobalsAfter, 0},
    {"random_043", kCase935Words, 24, 0x317fb7ee, kCase935Globals, 10, 2, kCase935Stack, 0x71a9ad68, true, kCase935GlobalsAfter, 0},
    {"random_044", kCase936Words, 28, 0xce2093e3, kCase936Globals, 18, 9, kCase936Stack, 0xce2093e3, true, kCase936GlobalsAfter, 0},
    {"random_045", kCase937Words, 49, 0x8ca1d120, kCase937Globals, 14, 8, kCase937Stack, 0x8ca1d120, true, kCase937GlobalsAfter, 1},
    {"random_046", kCase938Words, 23, 0xc19d0b17, kCase938Globals, 14, 2, kCase938Stack, 0xc19d0b17, true, kCase938GlobalsAfter, 0},
    {"random_047", kCase939Words, 17, 0x2e173a3e, kCase939Globals, 11, 2, kCase939Stack, 0x2e173a3e, true, kCase939GlobalsAfter, 0},
    {"random_048", kCase940Words, 13, 0xafef9502, kCase940Globals, 20, 3, kCase940Stack, 0xafef9502, true, kCase940GlobalsAfter, 0},
    {"random_049", kCase941Words, 6, 0xe1b59bdd, kCase941Globals, 19, 2, kCase941Stack, 0xa3b8e4f6, true, kCase941GlobalsAfter, 0},
    {"random_050", kCase942Words, 12, 0xf8184312, kCase942Globals, 19, 6, kCase942Stack, 0xf8184312, true, kCase942GlobalsAfter, 0},
    {"random_051", kCase943Words, 33, 0xf9cab237, kCase943Globals, 19, 10, kCase943Stack, 0xf9cab237, true, kCase943GlobalsAfter, 1},
    {"random_052", kCase944Words, 31, 0xeaccc94d, kCase944Globals, 13, 2, kCase944Stack, 0xeaccc94d, true, kCase944GlobalsAfter, 2},
    {"random_053", kCase945Words, 35, 0x1c185957, kCase945Globals, 27, 4, kCase945Stack, 0xde2d336b, true, kCase945GlobalsAfter, 3},
    {"random_054", kCase946Words, 14, 0x433a50f4, kCase946Globals, 14, 4, kCase946Stack, 0x433a50f4, true, kCase946GlobalsAfter, 0},
    {"random_055", kCase947Words, 18, 0x700238aa, kCase947Globals, 16, 3, kCase947Stack, 0x700238aa, true, kCase947GlobalsAfter, 0},
    {"random_056", kCase948Words, 42, 0x15e4ae33, kCase948Globals, 13, 5, kCase948Stack, 0x15e4ae33, true, kCase948GlobalsAfter, 2},
    {"random_057", kCase949Words, 37, 0xb1527425, kCase949Globals, 16, 7, kCase949Stack, 0xb1527425, true, kCase949GlobalsAfter, 0},
    {"random_058", kCase950Words, 36, 0x1aaae7cb, kCase950Globals, 20, 9, kCase950Stack, 0x1aaae7cb, true, kCase950GlobalsAfter, 1},
    {"random_059", kCase951Words, 41, 0xfdfe1a5d, kCase951Globals, 19, 8, kCase951Stack, 0xfdfe1a5d, true, kCase951GlobalsAfter, 0},
    {"random_060", kCase952Words, 10, 0xe4658e66, kCase952Globals, 14, 4, kCase952Stack, 0xe4658e66, true, kCase952GlobalsAfter, 0},
    {"random_061", kCase953Words, 44, 0x1afad379, kCase953Globals, 13, 3, kCase953Stack, 0x5c6afa54, true, kCase953GlobalsAfter, 0},
    {"random_062", kCase954Words, 22, 0x27808b82, kCase954Globals, 6, 4, kCase954Stack, 0x27808b82, true, kCase954GlobalsAfter, 1},
    {"random_063", kCase955Words, 38, 0x514de7a3, kCase955Globals, 13, 6, kCase955Stack, 0x514de7a3, true, kCase955GlobalsAfter, 1},
    {"random_064", kCase956Words, 18, 0x556f40de, kCase956Globals, 18, 5, kCase956Stack, 0x556f40de, true, kCase956GlobalsAfter, 0},
    {"random_065", kCase957Words, 9, 0x874ccdbe, kCase957Globals, 8, 2, kCase957Stack, 0x874ccdbe, true, kCase957GlobalsAfter, 0},
    {"random_066", kCase958Words, 40, 0x519fbc56, kCase958Globals, 11, 7, kCase958Stack, 0x519fbc56, true, kCase958GlobalsAfter, 1},
    {"random_067", kCase959Words, 42, 0xd4656470, kCase959Globals, 15, 9, kCase959Stack, 0xd4656470, true, kCase959GlobalsAfter, 3},
    {"random_068", kCase960Words, 52, 0x5582a602, kCase960Globals, 18, 2, kCase960Stack, 0x1611da33, true, kCase960GlobalsAfter, 0},
    {"random_069", kCase961Words, 44, 0xb1636c35, kCase961Globals, 15, 2, kCase961Stack, 0xb1636c35, true, kCase961GlobalsAfter, 0},
    {"random_070", kCase962Words, 30, 0xbf5f89e3, kCase962Globals, 12, 4, kCase962Stack, 0xbf5f89e3, true, kCase962GlobalsAfter, 2},
    {"random_071", kCase963Words, 27, 0x5c3c391e, kCase963Globals, 14, 2, kCase963Stack, 0x5c3c391e, true, kCase963GlobalsAfter, 1},
    {"random_072", kCase964Words, 31, 0x003fda57, kCase964Globals, 13, 5, kCase964Stack, 0x003fda57, true, kCase964GlobalsAfter, 1},
    {"random_073", kCase965Words, 38, 0xde222aea, kCase965Globals, 16, 7, kCase965Stack, 0xde222aea, true, kCase965GlobalsAfter, 1},
    {"random_074", kCase966Words, 12, 0x1f8fc77f, kCase966Globals, 21, 2, kCase966Stack, 0x1f8fc77f, true, kCase966GlobalsAfter, 1},
    {"random_075", kCase967Words, 19, 0xea87b76d, kCase967Globals, 19, 4, kCase967Stack, 0xea87b76d, true, kCase967GlobalsAfter, 0},
    {"random_076", kCase968Words, 43, 0x5f3b6d64, kCase968Globals, 24, 9, kCase968Stack, 0x5f3b6d64, true, kCase968GlobalsAfter, 3},
    {"random_077", kCase969Words, 29, 0x473057c6, kCase969Globals, 18, 8, kCase969Stack, 0x473057c6, true, kCase969GlobalsAfter, 1},
    {"random_078", kCase970Words, 24, 0x3a88b755, kCase970Globals, 14, 8, kCase970Stack, 0x3a88b755, true, kCase970GlobalsAfter, 0},
    {"random_079", kCase971Words, 37, 0x6baca20e, kCase971Globals, 17, 7, kCase971Stack, 0x6baca20e, true, kCase971GlobalsAfter, 2},
    {"random_080", kCase972Words, 23, 0xf0a0bac0, kCase972Globals, 17, 5, kCase972Stack, 0x3235c5fb, true, kCase972GlobalsAfter, 1},
    {"random_081", kCase973Words, 30, 0x73c2ea42, kCase973Globals, 21, 6, kCase973Stack, 0x73c2ea42, true, kCase973GlobalsAfter, 0},
    {"random_082", kCase974Words, 9, 0x93c55f18, kCase974Globals, 21, 4, kCase974Stack, 0x93c55f18, true, kCase974GlobalsAfter, 1},
    {"random_083", kCase975Words, 27, 0x4a0516dc, kCase975Globals, 11, 3, kCase975Stack, 0x098516dc, true, kCase975GlobalsAfter, 0},
    {"random_084", kCase976Words, 28, 0x65209e6b, kCase976Globals, 11, 3, kCase976Stack, 0x65209e6b, true, kCase976GlobalsAfter, 0},
    {"random_085", kCase977Words, 10, 0x61da6af4, kCase977Globals, 15, 1, kCase977Stack, 0x61da6af4, true, kCase977GlobalsAfter, 0},
    {"random_086", kCase978Words, 28, 0x5fdbf2fe, kCase978Globals, 14, 5, kCase978Stack, 0x5fdbf2fe, true, kCase978GlobalsAfter, 0},
    {"random_087", kCase979Words, 11, 0x2800b388, kCase979Globals, 20, 3, kCase979Stack, 0x2800b388, true, kCase979GlobalsAfter, 0},
    {"random_088", kCase980Words, 34, 0x7e3bff91, kCase980Globals, 21, 6, kCase980Stack, 0x7e3bff91, true, kCase980GlobalsAfter, 2},
    {"random_089", kCase981Words, 7, 0x700b1ef5, kCase981Globals, 18, 3, kCase981Stack, 0x700b1ef5, true, kCase981GlobalsAfter, 0},
    {"random_090", kCase982Words, 22, 0x0a034e09, kCase982Globals, 16, 5, kCase982Stack, 0x0a034e09, true, kCase982GlobalsAfter, 0},
    {"random_091", kCase983Words, 34, 0x6564a248, kCase983Globals, 21, 3, kCase983Stack, 0x6564a248, true, kCase983GlobalsAfter, 0},
    {"random_092", kCase984Words, 21, 0x09d5eb52, kCase984Globals, 17, 4, kCase984Stack, 0x09d5eb52, true, kCase984GlobalsAfter, 0},
    {"random_093", kCase985Words, 51, 0xb6048bfb, kCase985Globals, 18, 9, kCase985Stack, 0xb6048bfb, true, kCase985GlobalsAfter, 1},
    {"random_094", kCase986Words, 41, 0x165ddf66, kCase986Globals, 15, 10, kCase986Stack, 0xd67ddf66, true, kCase986GlobalsAfter, 0},
    {"random_095", kCase987Words, 44, 0xd19b007b, kCase987Globals, 11, 3, kCase987Stack, 0xd19b007b, true, kCase987GlobalsAfter, 2},
    {"random_096", kCase988Words, 37, 0x0f993d5f, kCase988Globals, 10, 8, kCase988Stack, 0x506bd3fd, true, kCase988GlobalsAfter, 1},
    {"random_097", kCase989Words, 13, 0xf0707f35, kCase989Globals, 17, 5, kCase989Stack, 0xf0707f35, true, kCase989GlobalsAfter, 0},
    {"random_098", kCase990Words, 38, 0xf04249b8, kCase990Globals, 15, 3, kCase990Stack, 0xf04249b8, true, kCase990GlobalsAfter, 1},
    {"random_099", kCase991Words, 18, 0x0c8feb18, kCase991Globals, 16, 5, kCase991Stack, 0x0c8feb18, true, kCase991GlobalsAfter, 1},
    {"random_100", kCase992Words, 38, 0x471b7666, kCase992Globals, 13, 3, kCase992Stack, 0x471b7666, true, kCase992GlobalsAfter, 1},
    {"random_101", kCase993Words, 18, 0x25ac8d73, kCase993Globals, 17, 4, kCase993Stack, 0x66d13961, true, kCase993GlobalsAfter, 0},
    {"random_102", kCase994Words, 45, 0x27e9f37c, kCase994Globals, 13, 5, kCase994Stack, 0x27e9f37c, true, kCase994GlobalsAfter, 1},
    {"random_103", kCase995Words, 51, 0x137debe6, kCase995Globals, 13, 8, kCase995Stack, 0x137debe6, true, kCase995GlobalsAfter, 0},
    {"random_104", kCase996Words, 16, 0x96d23474, kCase996Globals, 16, 3, kCase996Stack, 0x96d23474, true, kCase996GlobalsAfter, 0},
    {"random_105", kCase997Words, 38, 0x4b03e273, kCase997Globals, 23, 6, kCase997Stack, 0x4b03e273, true, kCase997GlobalsAfter, 0},
    {"random_106", kCase998Words, 33, 0x00349ec9, kCase998Globals, 20, 3, kCase998Stack, 0x80349ec9, true, kCase998GlobalsAfter, 1},
    {"random_107", kCase999Words, 6, 0x500726ad, kCase999Globals, 15, 2, kCase999Stack, 0x500726ad, true, kCase999GlobalsAfter, 0},
    {"random_108", kCase1000Words, 11, 0xb31dc821, kCase1000Globals, 14, 3, kCase1000Stack, 0xb29dc821, true, kCase1000GlobalsAfter, 0},
    {"random_109", kCase1001Words, 12, 0x96b3d1fc, kCase1001Globals, 20, 2, kCase1001Stack, 0x96b3d1fc, true, kCase1001GlobalsAfter, 0},
    {"random_110", kCase1002Words, 11, 0x0a6f7ac2, kCase1002Globals, 17, 2, kCase1002Stack, 0x0a6f7ac2, true, kCase1002GlobalsAfter, 1},
    {"random_111", kCase1003Words, 48, 0x9dab1ec2, kCase1003Globals, 14, 9, kCase1003Stack, 0x5fc31ec2, true, kCase1003GlobalsAfter, 2},
    {"random_112", kCase1004Words, 30, 0xc0871307, kCase1004Globals, 20, 7, kCase1004Stack, 0xc0871307, true, kCase1004GlobalsAfter, 0},
    {"random_113", kCase1005Words, 51, 0x742d826d, kCase1005Globals, 14, 10, kCase1005Stack, 0x742d826d, true, kCase1005GlobalsAfter, 1},
    {"random_114", kCase1006Words, 23, 0x04703e79, kCase1006Globals, 21, 3, kCase1006Stack, 0x04703e79, true, kCase1006GlobalsAfter, 0},
    {"random_115", kCase1007Words, 26, 0x9efdd5cc, kCase1007Globals, 17, 4, kCase1007Stack, 0x9efdd5cc, true, kCase1007GlobalsAfter, 0},
    {"random_116", kCase1008Words, 36, 0xac0667d7, kCase1008Globals, 12, 12, kCase1008Stack, 0xac0667d7, true, kCase1008GlobalsAfter, 1},
    {"random_117", kCase1009Words, 46, 0x6297f851, kCase1009Globals, 16, 2, kCase1009Stack, 0x6297f851, true, kCase1009GlobalsAfter, 2},
    {"random_118", kCase1010Words, 10, 0x29edeac4, kCase1010Globals, 15, 3, kCase1010Stack, 0x29edeac4, true, kCase1010GlobalsAfter, 0},
    {"random_119", kCase1011Words, 7, 0xc623443f, kCase1011Globals, 13, 1, kCase1011Stack, 0xc623443f, true, kCase1011GlobalsAfter, 0},
    {"random_120", kCase1012Words, 36, 0x812a49ee, kCase1012Globals, 15, 4, kCase1012Stack, 0x812a49ee, true, kCase1012GlobalsAfter, 1},
    {"random_121", kCase1013Words, 35, 0x71afd5f1, kCase1013Globals, 14, 5, kCase1013Stack, 0x71afd5f1, true, kCase1013GlobalsAfter, 0},
    {"random_122", kCase1014Words, 41, 0x70a6f6e5, kCase1014Globals, 20, 11, kCase1014Stack, 0xb2d9581f, true, kCase1014GlobalsAfter, 3},
    {"random_123", kCase1015Words, 31, 0x70744abc, kCase1015Globals, 21, 3, kCase1015Stack, 0x70744abc, true, kCase1015GlobalsAfter, 2},
    {"random_124", kCase1016Words, 11, 0x62f09ce7, kCase1016Globals, 19, 2, kCase1016Stack, 0x62f09ce7, true, kCase1016GlobalsAfter, 0},
    {"random_125", kCase1017Words, 43, 0xe03a5cb0, kCase1017Globals, 19, 2, kCase1017Stack, 0x21ecb0fa, true, kCase1017GlobalsAfter, 1},
    {"random_126", kCase1018Words, 30, 0xb921193a, kCase1018Globals, 17, 8, kCase1018Stack, 0xb921193a, true, kCase1018GlobalsAfter, 0},
    {"random_127", kCase1019Words, 19, 0xb15de23d, kCase1019Globals, 13, 5, kCase1019Stack, 0xb15de23d, true, kCase1019GlobalsAfter, 0},
    {"random_128", kCase1020Words, 21, 0x4871a935, kCase1020Globals, 17, 5, kCase1020Stack, 0x4871a935, true, kCase1020GlobalsAfter, 0},
    {"random_129", kCase1021Words, 25, 0x185ea5fa, kCase1021Globals, 17, 4, kCase1021Stack, 0x185ea5fa, true, kCase1021GlobalsAfter, 0},
    {"random_130", kCase1022Words, 10, 0x28809f1d, kCase1022Globals, 14, 2, kCase1022Stack, 0x28809f1d, true, kCase1022GlobalsAfter, 0},
    {"random_131", kCase1023Words, 14, 0xe01d74d5, kCase1023Globals, 16, 3, kCase1023Stack, 0xe01d74d5, true, kCase1023GlobalsAfter, 0},
    {"random_132", kCase1024Words, 27, 0xc29ff634, kCase1024Globals, 10, 4, kCase1024Stack, 0xc29ff634, true, kCase1024GlobalsAfter, 1},
    {"random_133", kCase1025Words, 27, 0x874bbbc2, kCase1025Globals, 22, 3, kCase1025Stack, 0x874bbbc2, true, kCase1025GlobalsAfter, 0},
    {"random_134", kCase1026Words, 10, 0x6a250eab, kCase1026Globals, 17, 1, kCase1026Stack, 0x6a250eab, true, kCase1026GlobalsAfter, 0},
    {"random_135", kCase1027Words, 34, 0xdec277ab, kCase1027Globals, 23, 7, kCase1027Stack, 0x1e4277ab, true, kCase1027GlobalsAfter, 0},
    {"random_136", kCase1028Words, 39, 0x6c3d4b60, kCase1028Globals, 16, 7, kCase1028Stack, 0x6c3d4b60, true, kCase1028GlobalsAfter, 1},
    {"random_137", kCase1029Words, 11, 0x4725d6e0, kCase1029Globals, 26, 4, kCase1029Stack, 0x4725d6e0, true, kCase1029GlobalsAfter, 1},
    {"random_138", kCase1030Words, 31, 0xd61cfec2, kCase1030Globals, 12, 4, kCase1030Stack, 0x17207186, true, kCase1030GlobalsAfter, 0},
    {"random_139", kCase1031Words, 47, 0x364ad0c0, kCase1031Globals, 19, 4, kCase1031Stack, 0x364ad0c0, true, kCase1031GlobalsAfter, 1},
    {"random_140", kCase1032Words, 12, 0x2c406d6e, kCase1032Globals, 16, 3, kCase1032Stack, 0x2c406d6e, true, kCase1032GlobalsAfter, 0},
    {"random_141", kCase1033Words, 21, 0x820e2ca7, kCase1033Globals, 17, 2, kCase1033Stack, 0x820e2ca7, true, kCase1033GlobalsAfter, 0},
    {"random_142", kCase1034Words, 10, 0xcb6b75d3, kCase1034Globals, 9, 2, kCase1034Stack, 0xcb6b75d3, true, kCase1034GlobalsAfter, 0},
    {"random_143", kCase1035Words, 35, 0xe90d7d2f, kCase1035Globals, 14, 8, kCase1035Stack, 0xe90d7d2f, true, kCase1035GlobalsAfter, 2},
    {"random_144", kCase1036Words, 33, 0x5afc996b, kCase1036Globals, 16, 1, kCase1036Stack, 0x5afc996b, true, kCase1036GlobalsAfter, 0},
    {"random_145", kCase1037Words, 22, 0x60c06f8c, kCase1037Globals, 18, 3, kCase1037Stack, 0x60c06f8c, true, kCase1037GlobalsAfter, 0},
    {"random_146", kCase1038Words, 14, 0x80e66232, kCase1038Globals, 14, 3, kCase1038Stack, 0x80e66232, true, kCase1038GlobalsAfter, 0},
    {"random_147", kCase1039Words, 28, 0xf1bff0c3, kCase1039Globals, 19, 4, kCase1039Stack, 0xf1bff0c3, true, kCase1039GlobalsAfter, 0},
    {"random_148", kCase1040Words, 48, 0xf9817208, kCase1040Globals, 18, 3, kCase1040Stack, 0xf9817208, true, kCase1040GlobalsAfter, 1},
    {"random_149", kCase1041Words, 23, 0xdb3e4128, kCase1041Globals, 21, 3, kCase1041Stack, 0xdb3e4128, true, kCase1041GlobalsAfter, 0},
    {"random_150", kCase1042Words, 52, 0x271525cc, kCase1042Globals, 14, 2, kCase1042Stack, 0x271525cc, true, kCase1042GlobalsAfter, 1},
    {"random_151", kCase1043Words, 46, 0x5d16b577, kCase1043Globals, 16, 8, kCase1043Stack, 0x9be9076d, true, kCase1043GlobalsAfter, 0},
    {"random_152", kCase1044Words, 17, 0x0361a778, kCase1044Globals, 11, 4, kCase1044Stack, 0x0361a778, true, kCase1044GlobalsAfter, 0},
    {"random_153", kCase1045Words, 16, 0x27ceebe8, kCase1045Globals, 17, 6, kCase1045Stack, 0x27ceebe8, true, kCase1045GlobalsAfter, 0},
    {"random_154", kCase1046Words, 40, 0xac4a6f61, kCase1046Globals, 15, 2, kCase1046Stack, 0xac4a6f61, true, kCase1046GlobalsAfter, 0},
    {"random_155", kCase1047Words, 6, 0x1f4d3595, kCase1047Globals, 9, 2, kCase1047Stack, 0x1f4d3595, true, kCase1047GlobalsAfter, 0},
    {"random_156", kCase1048Words, 30, 0x11b3ad73, kCase1048Globals, 14, 6, kCase1048Stack, 0x11b3ad73, true, kCase1048GlobalsAfter, 1},
    {"random_157", kCase1049Words, 50, 0xdac89f87, kCase1049Globals, 21, 2, kCase1049Stack, 0xdac89f87, true, kCase1049GlobalsAfter, 1},
    {"random_158", kCase1050Words, 23, 0x79fabae0, kCase1050Globals, 17, 5, kCase1050Stack, 0x00000000, false, kCase1050GlobalsAfter, 0},
    {"random_159", kCase1051Words, 40, 0xbc1f226d, kCase1051Globals, 17, 2, kCase1051Stack, 0xbc1f226d, true, kCase1051GlobalsAfter, 1},
    {"random_160", kCase1052Words, 13, 0x361b6fa4, kCase1052Globals, 15, 1, kCase1052Stack, 0x361b6fa4, true, kCase1052GlobalsAfter, 0},
    {"random_161", kCase1053Words, 40, 0xb66e3bdf, kCase1053Globals, 19, 15, kCase1053Stack, 0xb66e3bdf, true, kCase1053GlobalsAfter, 2},
    {"random_162", kCase1054Words, 24, 0xd1bb637b, kCase1054Globals, 12, 5, kCase1054Stack, 0xd1bb637b, true, kCase1054GlobalsAfter, 1},
    {"random_163", kCase1055Words, 47, 0x62dd9f0f, kCase1055Globals, 16, 1, kCase1055Stack, 0x62dd9f0f, true, kCase1055GlobalsAfter, 0},
    {"random_164", kCase1056Words, 13, 0x18414e84, kCase1056Globals, 14, 2, kCase1056Stack, 0x18414e84, true, kCase1056GlobalsAfter, 0},
    {"random_165", kCase1057Words, 10, 0x6b7c73c7, kCase1057Globals, 11, 2, kCase1057Stack, 0x6b7c73c7, true, kCase1057GlobalsAfter, 0},
    {"random_166", kCase1058Words, 42, 0xb12eb810, kCase1058Globals, 15, 5, kCase1058Stack, 0x00000000, false, kCase1058GlobalsAfter, 1},
    {"random_167", kCase1059Words, 15, 0xbd27cfa8, kCase1059Globals, 15, 3, kCase1059Stack, 0xfca7cfa8, true, kCase1059GlobalsAfter, 0},
    {"random_168", kCase1060Words, 15, 0x8a911677, kCase1060Globals, 18, 1, kCase1060Stack, 0x4c1c4503, true, kCase1060GlobalsAfter, 0},
    {"random_169", kCase1061Words, 8, 0xf43591d2, kCase1061Globals, 16, 2, kCase1061Stack, 0xf43591d2, true, kCase1061GlobalsAfter, 0},
    {"random_170", kCase1062Words, 19, 0x5b54e357, kCase1062Globals, 21, 2, kCase1062Stack, 0x5b54e357, true, kCase1062GlobalsAfter, 2},
    {"random_171", kCase1063Words, 48, 0x82ed733e, kCase1063Globals, 16, 4, kCase1063Stack, 0xc26d733e, true, kCase1063GlobalsAfter, 2},
    {"random_172", kCase1064Words, 23, 0x5f1a1add, kCase1064Globals, 19, 3, kCase1064Stack, 0xdf1a1add, true, kCase1064GlobalsAfter, 1},
    {"random_173", kCase1065Words, 17, 0x34fa62ca, kCase1065Globals, 16, 2, kCase1065Stack, 0x03785bfc, true, kCase1065GlobalsAfter, 2},
    {"random_174", kCase1066Words, 10, 0xd396da24, kCase1066Globals, 17, 5, kCase1066Stack, 0xd396da24, true, kCase1066GlobalsAfter, 0},
    {"random_175", kCase1067Words, 14, 0x8af1456e, kCase1067Globals, 16, 2, kCase1067Stack, 0x8af1456e, true, kCase1067GlobalsAfter, 0},
    {"random_176", kCase1068Words, 51, 0x4766c87b, kCase1068Globals, 18, 4, kCase1068Stack, 0x4766c87b, true, kCase1068GlobalsAfter, 3},
    {"random_177", kCase1069Words, 36, 0xd544dc2d, kCase1069Globals, 14, 10, kCase1069Stack, 0xd544dc2d, true, kCase1069GlobalsAfter, 2},
    {"random_178", kCase1070Words, 23, 0xff017ae6, kCase1070Globals, 13, 4, kCase1070Stack, 0xff017ae6, true, kCase1070GlobalsAfter, 0},
    {"random_179", kCase1071Words, 32, 0xab8580a1, kCase1071Globals, 16, 5, kCase1071Stack, 0x2b27c07d, true, kCase1071GlobalsAfter, 0},
    {"random_180", kCase1072Words, 47, 0xb72d2f84, kCase1072Globals, 20, 7, kCase1072Stack, 0xf4987277, true, kCase1072GlobalsAfter, 4},
    {"random_181", kCase1073Words, 12, 0x0cb28fcb, kCase1073Globals, 18, 1, kCase1073Stack, 0x0cb28fcb, true, kCase1073GlobalsAfter, 0},
    {"random_182", kCase1074Words, 25, 0xb908c6cc, kCase1074Globals, 20, 2, kCase1074Stack, 0x00000000, false, kCase1074GlobalsAfter, 0},
    {"random_183", kCase1075Words, 33, 0x123d43b9, kCase1075Globals, 17, 8, kCase1075Stack, 0x51891e1e, true, kCase1075GlobalsAfter, 2},
    {"random_184", kCase1076Words, 30, 0x61c10a8c, kCase1076Globals, 12, 11, kCase1076Stack, 0x61c10a8c, true, kCase1076GlobalsAfter, 1},
    {"random_185", kCase1077Words, 11, 0x92fd725d, kCase1077Globals, 18, 3, kCase1077Stack, 0x92fd725d, true, kCase1077GlobalsAfter, 0},
    {"random_186", kCase1078Words, 20, 0x87371751, kCase1078Globals, 14, 2, kCase1078Stack, 0x87371751, true, kCase1078GlobalsAfter, 1},
    {"random_187", kCase1079Words, 55, 0xca4792b3, kCase1079Globals, 16, 8, kCase1079Stack, 0x48d57dac, true, kCase1079GlobalsAfter, 1},
    {"random_188", kCase1080Words, 44, 0x260fee05, kCase1080Globals, 14, 3, kCase1080Stack, 0x260fee05, true, kCase1080GlobalsAfter, 2},
    {"random_189", kCase1081Words, 29, 0x3a8512da, kCase1081Globals, 15, 6, kCase1081Stack, 0x00000000, false, kCase1081GlobalsAfter, 1},
    {"random_190", kCase1082Words, 13, 0xfd3d62f9, kCase1082Globals, 18, 2, kCase1082Stack, 0xfd3d62f9, true, kCase1082GlobalsAfter, 0},
    {"random_191", kCase1083Words, 38, 0x3f143bf7, kCase1083Globals, 16, 2, kCase1083Stack, 0xff743353, true, kCase1083GlobalsAfter, 1},
    {"random_192", kCase1084Words, 11, 0xd59a4581, kCase1084Globals, 17, 5, kCase1084Stack, 0xd59a4581, true, kCase1084GlobalsAfter, 0},
    {"random_193", kCase1085Words, 46, 0xcf5df524, kCase1085Globals, 19, 4, kCase1085Stack, 0xcf2704ff, true, kCase1085GlobalsAfter, 0},
    {"random_194", kCase1086Words, 11, 0x3dd93a34, kCase1086Globals, 18, 4, kCase1086Stack, 0x3dd93a34, true, kCase1086GlobalsAfter, 0},
    {"random_195", kCase1087Words, 49, 0xabf7afd2, kCase1087Globals, 10, 5, kCase1087Stack, 0x6c9d78bc, true, kCase1087GlobalsAfter, 0},
    {"random_196", kCase1088Words, 15, 0x1fe81382, kCase1088Globals, 14, 8, kCase1088Stack, 0x1fe81382, true, kCase1088GlobalsAfter, 1},
    {"random_197", kCase1089Words, 9, 0x0a9de6e3, kCase1089Globals, 15, 3, kCase1089Stack, 0x0a9de6e3, true, kCase1089GlobalsAfter, 0},
    {"random_198", kCase1090Words, 46, 0x8dabf47d, kCase1090Globals, 18, 13, kCase1090Stack, 0x8dabf47d, true, kCase1090GlobalsAfter, 1},
    {"random_199", kCase1091Words, 25, 0x4730fc81, kCase1091Globals, 15, 5, kCase1091Stack, 0x01dc1b16, true, kCase1091GlobalsAfter, 0},
    {"random_200", kCase1092Words, 45, 0xeed27c2d, kCase1092Globals, 21, 6, kCase1092Stack, 0x2e527c2d, true, kCase1092GlobalsAfter, 3},
    {"random_201", kCase1093Words, 13, 0xfd872f9b, kCase1093Globals, 13, 2, kCase1093Stack, 0xfd872f9b, true, kCase1093GlobalsAfter, 0},
    {"random_202", kCase1094Words, 8, 0xeb368357, kCase1094Globals, 16, 3, kCase1094Stack, 0xeb368357, true, kCase1094GlobalsAfter, 0},
    {"random_203", kCase1095Words, 24, 0x150aa976, kCase1095Globals, 19, 3, kCase1095Stack, 0xd4876937, true, kCase1095GlobalsAfter, 0},
    {"random_204", kCase1096Words, 16, 0x2d3c8b97, kCase1096Globals, 10, 7, kCase1096Stack, 0x2d3c8b97, true, kCase1096GlobalsAfter, 0},
    {"random_205", kCase1097Words, 49, 0xfd3db47d, kCase1097Globals, 16, 7, kCase1097Stack, 0xfd3db47d, true, kCase1097GlobalsAfter, 0},
    {"random_206", kCase1098Words, 16, 0xefa78415, kCase1098Globals, 17, 2, kCase1098Stack, 0xefa78415, true, kCase1098GlobalsAfter, 0},
    {"random_207", kCase1099Words, 26, 0x723898b0, kCase1099Globals, 13, 4, kCase1099Stack, 0x723898b0, true, kCase1099GlobalsAfter, 1},
    {"random_208", kCase1100Words, 12, 0x41965b4a, kCase1100Globals, 13, 3, kCase1100Stack, 0x41965b4a, true, kCase1100GlobalsAfter, 1},
    {"random_209", kCase1101Words, 6, 0x4b3591f8, kCase1101Globals, 16, 2, kCase1101Stack, 0x4b3591f8, true, kCase1101GlobalsAfter, 0},
    {"random_210", kCase1102Words, 22, 0xee053b6f, kCase1102Globals, 20, 5, kCase1102Stack, 0xee053b6f, true, kCase1102GlobalsAfter, 1},
    {"random_211", kCase1103Words, 9, 0x4e33e90a, kCase1103Globals, 17, 1, kCase1103Stack, 0x4e33e90a, true, kCase1103GlobalsAfter, 0},
    {"random_212", kCase1104Words, 21, 0x89f2c2a1, kCase1104Globals, 12, 1, kCase1104Stack, 0x89f2c2a1, true, kCase1104GlobalsAfter, 0},
    {"random_213", kCase1105Words, 17, 0x1e97810a, kCase1105Globals, 17, 4, kCase1105Stack, 0x1e97810a, true, kCase1105GlobalsAfter, 1},
    {"random_214", kCase1106Words, 32, 0x4e4ae57f, kCase1106Globals, 20, 5, kCase1106Stack, 0x4e4ae57f, true, kCase1106GlobalsAfter, 2},
    {"random_215", kCase1107Words, 14, 0x435a0469, kCase1107Globals, 15, 3, kCase1107Stack, 0x435a0469, true, kCase1107GlobalsAfter, 0},
    {"random_216", kCase1108Words, 31, 0xddb86ea9, kCase1108Globals, 21, 4, kCase1108Stack, 0xddb86ea9, true, kCase1108GlobalsAfter, 2},
    {"random_217", kCase1109Words, 14, 0x5e54f5a9, kCase1109Globals, 17, 4, kCase1109Stack, 0x5e54f5a9, true, kCase1109GlobalsAfter, 1},
    {"random_218", kCase1110Words, 17, 0x0b7d29d1, kCase1110Globals, 10, 6, kCase1110Stack, 0x0b7d29d1, true, kCase1110GlobalsAfter, 1},
    {"random_219", kCase1111Words, 30, 0x4c964789, kCase1111Globals, 13, 3, kCase1111Stack, 0x4c964789, true, kCase1111GlobalsAfter, 0},
    {"random_220", kCase1112Words, 34, 0x2a814e59, kCase1112Globals, 13, 1, kCase1112Stack, 0xe7602229, true, kCase1112GlobalsAfter, 3},
    {"random_221", kCase1113Words, 43, 0x65d9c127, kCase1113Globals, 14, 4, kCase1113Stack, 0x65d9c127, true, kCase1113GlobalsAfter, 4},
    {"random_222", kCase1114Words, 47, 0xf5c6b954, kCase1114Globals, 16, 8, kCase1114Stack, 0xf5c6b954, true, kCase1114GlobalsAfter, 1},
    {"random_223", kCase1115Words, 48, 0x4439d5e3, kCase1115Globals, 13, 7, kCase1115Stack, 0x06594ef0, true, kCase1115GlobalsAfter, 3},
    {"random_224", kCase1116Words, 27, 0x71dac07c, kCase1116Globals, 17, 8, kCase1116Stack, 0x71dac07c, true, kCase1116GlobalsAfter, 0},
    {"random_225", kCase1117Words, 14, 0x73c4d6e9, kCase1117Globals, 13, 4, kCase1117Stack, 0x73c4d6e9, true, kCase1117GlobalsAfter, 0},
    {"random_226", kCase1118Words, 31, 0xcf7ac581, kCase1118Globals, 20, 7, kCase1118Stack, 0xcf7ac581, true, kCase1118GlobalsAfter, 3},
    {"random_227", kCase1119Words, 32, 0x5a1e5d62, kCase1119Globals, 27, 4, kCase1119Stack, 0x5a1e5d62, true, kCase1119GlobalsAfter, 0},
    {"random_228", kCase1120Words, 12, 0x793459b9, kCase1120Globals, 18, 1, kCase1120Stack, 0x793459b9, true, kCase1120GlobalsAfter, 0},
    {"random_229", kCase1121Words, 32, 0x64dff72a, kCase1121Globals, 19, 3, kCase1121Stack, 0xa6b52fa0, true, kCase1121GlobalsAfter, 1},
    {"random_230", kCase1122Words, 29, 0x8c87f67b, kCase1122Globals, 16, 2, kCase1122Stack, 0x8c87f67b, true, kCase1122GlobalsAfter, 1},
    {"random_231", kCase1123Words, 33, 0x598a15e5, kCase1123Globals, 13, 2, kCase1123Stack, 0x598a15e5, true, kCase1123GlobalsAfter, 0},
    {"random_232", kCase1124Words, 8, 0xf83ee844, kCase1124Globals, 14, 2, kCase1124Stack, 0xf83ee844, true, kCase1124GlobalsAfter, 0},
    {"random_233", kCase1125Words, 28, 0xd3f61290, kCase1125Globals, 13, 8, kCase1125Stack, 0xd3f61290, true, kCase1125GlobalsAfter, 0},
    {"random_234", kCase1126Words, 9, 0x1a6cfc70, kCase1126Globals, 11, 3, kCase1126Stack, 0x1a6cfc70, true, kCase1126GlobalsAfter, 0},
    {"random_235", kCase1127Words, 21, 0xdb0870f6, kCase1127Globals, 16, 3, kCase1127Stack, 0xdb0870f6, true, kCase1127GlobalsAfter, 2},
    {"random_236", kCase1128Words, 44, 0x81b84b59, kCase1128Globals, 16, 4, kCase1128Stack, 0x00000000, false, kCase1128GlobalsAfter, 1},
    {"random_237", kCase1129Words, 51, 0xc3722e45, kCase1129Globals, 16, 4, kCase1129Stack, 0x82828097, true, kCase1129GlobalsAfter, 1},
    {"random_238", kCase1130Words, 38, 0xe1195ca6, kCase1130Globals, 18, 7, kCase1130Stack, 0xe1195ca6, true, kCase1130GlobalsAfter, 0},
    {"random_239", kCase1131Words, 11, 0x49326166, kCase1131Globals, 20, 4, kCase1131Stack, 0x49326166, true, kCase1131GlobalsAfter, 1},
    {"random_240", kCase1132Words, 41, 0xda12bdc9, kCase1132Globals, 16, 4, kCase1132Stack, 0xda12bdc9, true, kCase1132GlobalsAfter, 1},
    {"random_241", kCase1133Words, 33, 0x59b199d3, kCase1133Globals, 19, 2, kCase1133Stack, 0x59b199d3, true, kCase1133GlobalsAfter, 1},
    {"random_242", kCase1134Words, 17, 0x12c6c3ba, kCase1134Globals, 18, 5, kCase1134Stack, 0x12c6c3ba, true, kCase1134GlobalsAfter, 0},
    {"random_243", kCase1135Words, 25, 0xaf1c935e, kCase1135Globals, 12, 4, kCase1135Stack, 0xaf1c935e, true, kCase1135GlobalsAfter, 1},
    {"random_244", kCase1136Words, 6, 0xa5419b64, kCase1136Globals, 22, 3, kCase1136Stack, 0xa5419b64, true, kCase1136GlobalsAfter, 0},
    {"random_245", kCase1137Words, 14, 0x692450a4, kCase1137Globals, 16, 5, kCase1137Stack, 0x692450a4, true, kCase1137GlobalsAfter, 1},
    {"random_246", kCase1138Words, 29, 0x56771598, kCase1138Globals, 19, 2, kCase1138Stack, 0x56771598, true, kCase1138GlobalsAfter, 1},
    {"random_247", kCase1139Words, 15, 0x1da4974f, kCase1139Globals, 19, 6, kCase1139Stack, 0x1da4974f, true, kCase1139GlobalsAfter, 0},
    {"random_248", kCase1140Words, 26, 0x624d6ac1, kCase1140Globals, 19, 3, kCase1140Stack, 0x624d6ac1, true, kCase1140GlobalsAfter, 0},
    {"random_249", kCase1141Words, 31, 0xe2a9707d, kCase1141Globals, 17, 5, kCase1141Stack, 0xe2a9707d, true, kCase1141GlobalsAfter, 3},
    {"random_250", kCase1142Words, 23, 0x0eebd1fd, kCase1142Globals, 17, 5, kCase1142Stack, 0x4e468514, true, kCase1142GlobalsAfter, 2},
    {"random_251", kCase1143Words, 10, 0xc5eebb36, kCase1143Globals, 22, 4, kCase1143Stack, 0xc5eebb36, true, kCase1143GlobalsAfter, 0},
    {"random_252", kCase1144Words, 26, 0x45f4fda6, kCase1144Globals, 16, 3, kCase1144Stack, 0x061a5530, true, kCase1144GlobalsAfter, 0},
    {"random_253", kCase1145Words, 24, 0x4b9fa09a, kCase1145Globals, 16, 7, kCase1145Stack, 0x4b9fa09a, true, kCase1145GlobalsAfter, 1},
    {"random_254", kCase1146Words, 16, 0xf650b72e, kCase1146Globals, 22, 3, kCase1146Stack, 0xf650b72e, true, kCase1146GlobalsAfter, 0},
    {"random_255", kCase1147Words, 30, 0xbc84a47d, kCase1147Globals, 18, 4, kCase1147Stack, 0x7cc1f0aa, true, kCase1147GlobalsAfter, 0},
    {"random_256", kCase1148Words, 40, 0xf8274693, kCase1148Globals, 17, 4, kCase1148Stack, 0xf8274693, true, kCase1148GlobalsAfter, 1},
    {"random_257", kCase1149Words, 51, 0xe7712669, kCase1149Globals, 16, 3, kCase1149Stack, 0xe7712669, true, kCase1149GlobalsAfter, 3},
    {"random_258", kCase1150Words, 25, 0xebc5e010, kCase1150Globals, 19, 5, kCase1150Stack, 0x2deece6f, true, kCase1150GlobalsAfter, 1},
    {"random_259", kCase1151Words, 39, 0xbc59697f, kCase1151Globals, 15, 6, kCase1151Stack, 0x0dd76291, true, kCase1151GlobalsAfter, 0},
    {"random_260", kCase1152Words, 29, 0xf183cb43, kCase1152Globals, 13, 3, kCase1152Stack, 0xf183cb43, true, kCase1152GlobalsAfter, 0},
    {"random_261", kCase1153Words, 9, 0x66fd739b, kCase1153Globals, 16, 2, kCase1153Stack, 0x66fd739b, true, kCase1153GlobalsAfter, 1},
    {"random_262", kCase1154Words, 21, 0x0807f28e, kCase1154Globals, 12, 8, kCase1154Stack, 0x0807f28e, true, kCase1154GlobalsAfter, 0},
    {"random_263", kCase1155Words, 46, 0xb18b0ebd, kCase1155Globals, 14, 5, kCase1155Stack, 0x00000000, false, kCase1155GlobalsAfter, 1},
    {"random_264", kCase1156Words, 43, 0xd560b865, kCase1156Globals, 13, 9, kCase1156Stack, 0xd560b865, true, kCase1156GlobalsAfter, 1},
    {"random_265", kCase1157Words, 19, 0x562f0c8d, kCase1157Globals, 12, 3, kCase1157Stack, 0x562f0c8d, true, kCase1157GlobalsAfter, 0},
    {"random_266", kCase1158Words, 29, 0x8a99e675, kCase1158Globals, 15, 4, kCase1158Stack, 0x8a99e675, true, kCase1158GlobalsAfter, 0},
    {"random_267", kCase1159Words, 39, 0xa27d832d, kCase1159Globals, 16, 3, kCase1159Stack, 0xa27d832d, true, kCase1159GlobalsAfter, 2},
    {"random_268", kCase1160Words, 14, 0xe5171757, kCase1160Globals, 11, 6, kCase1160Stack, 0xe5171757, true, kCase1160GlobalsAfter, 0},
    {"random_269", kCase1161Words, 18, 0x873babfd, kCase1161Globals, 19, 1, kCase1161Stack, 0x49405a4b, true, kCase1161GlobalsAfter, 0},
    {"random_270", kCase1162Words, 14, 0xf67b49bc, kCase1162Globals, 16, 3, kCase1162Stack, 0xf67b49bc, true, kCase1162GlobalsAfter, 1},
    {"random_271", kCase1163Words, 38, 0xd6341fa1, kCase1163Globals, 21, 3, kCase1163Stack, 0xd5b41fa1, true, kCase1163GlobalsAfter, 1},
    {"random_272", kCase1164Words, 23, 0x08427afe, kCase1164Globals, 17, 4, kCase1164Stack, 0x08427afe, true, kCase1164GlobalsAfter, 2},
    {"random_273", kCase1165Words, 11, 0xfcfc5dad, kCase1165Globals, 12, 2, kCase1165Stack, 0xfcfc5dad, true, kCase1165GlobalsAfter, 0},
    {"random_274", kCase1166Words, 8, 0x069d1266, kCase1166Globals, 17, 2, kCase1166Stack, 0x069d1266, true, kCase1166GlobalsAfter, 0},
    {"random_275", kCase1167Words, 8, 0x86ddc660, kCase1167Globals, 14, 2, kCase1167Stack, 0x86ddc660, true, kCase1167GlobalsAfter, 2},
    {"random_276", kCase1168Words, 34, 0x1db07a9a, kCase1168Globals, 17, 3, kCase1168Stack, 0x1db07a9a, true, kCase1168GlobalsAfter, 0},
    {"random_277", kCase1169Words, 24, 0x8099d2c2, kCase1169Globals, 18, 4, kCase1169Stack, 0xfdc967d7, true, kCase1169GlobalsAfter, 1},
    {"random_278", kCase1170Words, 10, 0xe9efe1bc, kCase1170Globals, 12, 2, kCase1170Stack, 0xe9efe1bc, true, kCase1170GlobalsAfter, 0},
    {"random_279", kCase1171Words, 27, 0x481a0b4f, kCase1171Globals, 19, 2, kCase1171Stack, 0x481a0b4f, true, kCase1171GlobalsAfter, 0},
    {"random_280", kCase1172Words, 10, 0x35261bee, kCase1172Globals, 15, 3, kCase1172Stack, 0x35261bee, true, kCase1172GlobalsAfter, 0},
    {"random_281", kCase1173Words, 49, 0x80e3262b, kCase1173Globals, 17, 4, kCase1173Stack, 0x80e3262b, true, kCase1173GlobalsAfter, 1},
    {"random_282", kCase1174Words, 34, 0x74c19803, kCase1174Globals, 20, 8, kCase1174Stack, 0x74c19803, true, kCase1174GlobalsAfter, 0},
    {"random_283", kCase1175Words, 49, 0x3f2cc5af, kCase1175Globals, 18, 5, kCase1175Stack, 0xbff912da, true, kCase1175GlobalsAfter, 1},
    {"random_284", kCase1176Words, 32, 0x3a374b50, kCase1176Globals, 14, 4, kCase1176Stack, 0x3a374b50, true, kCase1176GlobalsAfter, 1},
    {"random_285", kCase1177Words, 8, 0x469730e3, kCase1177Globals, 10, 2, kCase1177Stack, 0x469730e3, true, kCase1177GlobalsAfter, 0},
    {"random_286", kCase1178Words, 14, 0x0fc95a81, kCase1178Globals, 13, 4, kCase1178Stack, 0x0fc95a81, true, kCase1178GlobalsAfter, 0},
    {"random_287", kCase1179Words, 48, 0x07331a7d, kCase1179Globals, 15, 12, kCase1179Stack, 0x07331a7d, true, kCase1179GlobalsAfter, 2},
    {"random_288", kCase1180Words, 29, 0x0b5899c4, kCase1180Globals, 13, 4, kCase1180Stack, 0x0b5899c4, true, kCase1180GlobalsAfter, 0},
    {"random_289", kCase1181Words, 36, 0x4bc600d5, kCase1181Globals, 12, 6, kCase1181Stack, 0x4bc600d5, true, kCase1181GlobalsAfter, 4},
    {"random_290", kCase1182Words, 21, 0x8af5843d, kCase1182Globals, 20, 4, kCase1182Stack, 0x8af5843d, true, kCase1182GlobalsAfter, 1},
    {"random_291", kCase1183Words, 36, 0xbde204c4, kCase1183Globals, 17, 7, kCase1183Stack, 0xbde204c4, true, kCase1183GlobalsAfter, 3},
    {"random_292", kCase1184Words, 34, 0xad827b7b, kCase1184Globals, 11, 7, kCase1184Stack, 0x2de4aaf3, true, kCase1184GlobalsAfter, 2},
    {"random_293", kCase1185Words, 20, 0x98f4513a, kCase1185Globals, 10, 3, kCase1185Stack, 0x98f4513a, true, kCase1185GlobalsAfter, 0},
    {"random_294", kCase1186Words, 37, 0xa93bc163, kCase1186Globals, 17, 5, kCase1186Stack, 0x6affc6b8, true, kCase1186GlobalsAfter, 1},
    {"random_295", kCase1187Words, 13, 0x6b891820, kCase1187Globals, 8, 3, kCase1187Stack, 0x6b891820, true, kCase1187GlobalsAfter, 0},
    {"random_296", kCase1188Words, 38, 0x2fde7a8a, kCase1188Globals, 12, 8, kCase1188Stack, 0x2fde7a8a, true, kCase1188GlobalsAfter, 0},
    {"random_297", kCase1189Words, 29, 0x80fb8824, kCase1189Globals, 17, 3, kCase1189Stack, 0xc07b8822, true, kCase1189GlobalsAfter, 0},
    {"random_298", kCase1190Words, 32, 0xccd43aaf, kCase1190Globals, 12, 6, kCase1190Stack, 0xccd43aaf, true, kCase1190GlobalsAfter, 1},
    {"random_299", kCase1191Words, 24, 0x62ba3d99, kCase1191Globals, 12, 3, kCase1191Stack, 0xa478c4f9, true, kCase1191GlobalsAfter, 2},
    {"random_300", kCase1192Words, 43, 0x1e69ca61, kCase1192Globals, 15, 8, kCase1192Stack, 0x1e69ca61, true, kCase1192GlobalsAfter, 1},
    {"random_301", kCase1193Words, 29, 0x1641f55a, kCase1193Globals, 20, 5, kCase1193Stack, 0x1641f55a, true, kCase1193GlobalsAfter, 2},
    {"random_302", kCase1194Words, 45, 0xc73b04e6, kCase1194Globals, 11, 2, kCase1194Stack, 0xc73b04e6, true, kCase1194GlobalsAfter, 1},
    {"random_303", kCase1195Words, 18, 0x31ca9220, kCase1195Globals, 15, 5, kCase1195Stack, 0x31ca9220, true, kCase1195GlobalsAfter, 0},
    {"random_304", kCase1196Words, 11, 0x23c20f31, kCase1196Globals, 10, 1, kCase1196Stack, 0x23c20f31, true, kCase1196GlobalsAfter, 0},
    {"random_305", kCase1197Words, 13, 0x2eef36a4, kCase1197Globals, 20, 4, kCase1197Stack, 0x2eef36a4, true, kCase1197GlobalsAfter, 0},
    {"random_306", kCase1198Words, 10, 0xc5cdd618, kCase1198Globals, 17, 2, kCase1198Stack, 0xc5cdd618, true, kCase1198GlobalsAfter, 0},
    {"random_307", kCase1199Words, 18, 0xefc74edb, kCase1199Globals, 15, 5, kCase1199Stack, 0xefc74edb, true, kCase1199GlobalsAfter, 1},
    {"random_308", kCase1200Words, 33, 0xfde70ee3, kCase1200Globals, 13, 3, kCase1200Stack, 0xfde70ee3, true, kCase1200GlobalsAfter, 2},
    {"random_309", kCase1201Words, 12, 0x15d2b924, kCase1201Globals, 13, 3, kCase1201Stack, 0x15d2b924, true, kCase1201GlobalsAfter, 0},
    {"random_310", kCase1202Words, 13, 0xf9c7bd65, kCase1202Globals, 18, 2, kCase1202Stack, 0xf9c7bd65, true, kCase1202GlobalsAfter, 0},
    {"random_311", kCase1203Words, 43, 0xd6d411ae, kCase1203Globals, 13, 15, kCase1203Stack, 0xd6d411ae, true, kCase1203GlobalsAfter, 2},
    {"random_312", kCase1204Words, 49, 0x43de6f5f, kCase1204Globals, 16, 5, kCase1204Stack, 0x43de6f5f, true, kCase1204GlobalsAfter, 0},
    {"random_313", kCase1205Words, 44, 0xad04404e, kCase1205Globals, 19, 7, kCase1205Stack, 0xeffb29c7, true, kCase1205GlobalsAfter, 2},
    {"random_314", kCase1206Words, 46, 0xfe828ad5, kCase1206Globals, 18, 5, kCase1206Stack, 0xfe828ad5, true, kCase1206GlobalsAfter, 1},
    {"random_315", kCase1207Words, 30, 0x231a49de, kCase1207Globals, 17, 3, kCase1207Stack, 0xa049def3, true, kCase1207GlobalsAfter, 1},
    {"random_316", kCase1208Words, 40, 0xa5fab40a, kCase1208Globals, 12, 4, kCase1208Stack, 0x279ced9e, true, kCase1208GlobalsAfter, 2},
    {"random_317", kCase1209Words, 32, 0xc93da61f, kCase1209Globals, 8, 11, kCase1209Stack, 0x096b9e73, true, kCase1209GlobalsAfter, 1},
    {"random_318", kCase1210Words, 23, 0xea9163c3, kCase1210Globals, 12, 5, kCase1210Stack, 0xea9163c3, true, kCase1210GlobalsAfter, 0},
    {"random_319", kCase1211Words, 31, 0xd30272a9, kCase1211Globals, 21, 3, kCase1211Stack, 0xd30272a9, true, kCase1211GlobalsAfter, 2},
    {"random_320", kCase1212Words, 16, 0x99ee8aa1, kCase1212Globals, 12, 3, kCase1212Stack, 0x99ee8aa1, true, kCase1212GlobalsAfter, 1},
    {"random_321", kCase1213Words, 35, 0x56fb3a1a, kCase1213Globals, 11, 7, kCase1213Stack, 0x56fb3a1a, true, kCase1213GlobalsAfter, 1},
    {"random_322", kCase1214Words, 14, 0x9bdbbdc3, kCase1214Globals, 15, 6, kCase1214Stack, 0x9bdbbdc3, true, kCase1214GlobalsAfter, 0},
    {"random_323", kCase1215Words, 27, 0xe33ee393, kCase1215Globals, 11, 5, kCase1215Stack, 0xe33ee393, true, kCase1215GlobalsAfter, 1},
    {"random_324", kCase1216Words, 15, 0x0d0e5ffc, kCase1216Globals, 16, 2, kCase1216Stack, 0x0d0e5ffc, true, kCase1216GlobalsAfter, 0},
    {"random_325", kCase1217Words, 32, 0x8e5f8350, kCase1217Globals, 23, 8, kCase1217Stack, 0x8e5f8350, true, kCase1217GlobalsAfter, 0},
    {"random_326", kCase1218Words, 9, 0x604de3c4, kCase1218Globals, 14, 2, kCase1218Stack, 0x604de3c4, true, kCase1218GlobalsAfter, 0},
    {"random_327", kCase1219Words, 39, 0xaa6514d1, kCase1219Globals, 19, 7, kCase1219Stack, 0xaa6514d1, true, kCase1219GlobalsAfter, 1},
    {"random_328", kCase1220Words, 43, 0x6ba2cd92, kCase1220Globals, 12, 5, kCase1220Stack, 0x2ba2cd92, true, kCase1220GlobalsAfter, 0},
    {"random_329", kCase1221Words, 49, 0xca954756, kCase1221Globals, 16, 2, kCase1221Stack, 0x0ca2f6ed, true, kCase1221GlobalsAfter, 1},
    {"random_330", kCase1222Words, 32, 0x09775e6b, kCase1222Globals, 13, 3, kCase1222Stack, 0x09775e6b, true, kCase1222GlobalsAfter, 0},
    {"random_331", kCase1223Words, 40, 0x9cdf28a8, kCase1223Globals, 10, 8, kCase1223Stack, 0x9cdf28a8, true, kCase1223GlobalsAfter, 1},
    {"random_332", kCase1224Words, 39, 0x7b80a714, kCase1224Globals, 15, 2, kCase1224Stack, 0xfb00a714, true, kCase1224GlobalsAfter, 1},
    {"random_333", kCase1225Words, 47, 0x3f222c26, kCase1225Globals, 13, 6, kCase1225Stack, 0x3f222c26, true, kCase1225GlobalsAfter, 3},
    {"random_334", kCase1226Words, 15, 0x5b4d207c, kCase1226Globals, 11, 2, kCase1226Stack, 0x5b4d207c, true, kCase1226GlobalsAfter, 1},
    {"random_335", kCase1227Words, 39, 0x247ad899, kCase1227Globals, 16, 8, kCase1227Stack, 0x247ad899, true, kCase1227GlobalsAfter, 1},
    {"random_336", kCase1228Words, 18, 0xa83321bf, kCase1228Globals, 17, 6, kCase1228Stack, 0xa83321bf, true, kCase1228GlobalsAfter, 0},
    {"random_337", kCase1229Words, 43, 0xd608d6db, kCase1229Globals, 16, 7, kCase1229Stack, 0xd608d6db, true, kCase1229GlobalsAfter, 0},
    {"random_338", kCase1230Words, 40, 0xeb16e919, kCase1230Globals, 18, 4, kCase1230Stack, 0xeb16e919, true, kCase1230GlobalsAfter, 4},
    {"random_339", kCase1231Words, 29, 0x627c5f0a, kCase1231Globals, 12, 5, kCase1231Stack, 0x627c5f0a, true, kCase1231GlobalsAfter, 2},
    {"random_340", kCase1232Words, 8, 0x09b952b3, kCase1232Globals, 11, 2, kCase1232Stack, 0x09b952b3, true, kCase1232GlobalsAfter, 0},
    {"random_341", kCase1233Words, 20, 0x89a60735, kCase1233Globals, 17, 4, kCase1233Stack, 0x89a60735, true, kCase1233GlobalsAfter, 0},
    {"random_342", kCase1234Words, 37, 0xe722638d, kCase1234Globals, 12, 8, kCase1234Stack, 0xe722638d, true, kCase1234GlobalsAfter, 1},
    {"random_343", kCase1235Words, 26, 0xd91dfbba, kCase1235Globals, 17, 7, kCase1235Stack, 0xd91dfbba, true, kCase1235GlobalsAfter, 2},
    {"random_344", kCase1236Words, 44, 0xf733da15, kCase1236Globals, 11, 11, kCase1236Stack, 0xf733da15, true, kCase1236GlobalsAfter, 0},
    {"random_345", kCase1237Words, 9, 0x007ef8e3, kCase1237Globals, 14, 1, kCase1237Stack, 0x007ef8e3, true, kCase1237GlobalsAfter, 0},
    {"random_346", kCase1238Words, 24, 0x2d97fdf9, kCase1238Globals, 13, 4, kCase1238Stack, 0x2d97fdf9, true, kCase1238GlobalsAfter, 0},
    {"random_347", kCase1239Words, 13, 0xfbfbe530, kCase1239Globals, 11, 2, kCase1239Stack, 0xfbfbe530, true, kCase1239GlobalsAfter, 0},
    {"random_348", kCase1240Words, 35, 0xeff66e29, kCase1240Globals, 17, 2, kCase1240Stack, 0xeff66e29, true, kCase1240GlobalsAfter, 1},
    {"random_349", kCase1241Words, 47, 0x2443124a, kCase1241Globals, 14, 14, kCase1241Stack, 0x2443124a, true, kCase1241GlobalsAfter, 2},
    {"random_350", kCase1242Words, 12, 0xeaf21ac0, kCase1242Globals, 17, 4, kCase1242Stack, 0xeaf21ac0, true, kCase1242GlobalsAfter, 0},
    {"random_351", kCase1243Words, 19, 0x84bc4ed9, kCase1243Globals, 15, 1, kCase1243Stack, 0x043c4ed9, true, kCase1243GlobalsAfter, 1},
    {"random_352", kCase1244Words, 8, 0xa01671e2, kCase1244Globals, 18, 3, kCase1244Stack, 0xa01671e2, true, kCase1244GlobalsAfter, 0},
    {"random_353", kCase1245Words, 23, 0x310e67e6, kCase1245Globals, 11, 6, kCase1245Stack, 0x310e67e6, true, kCase1245GlobalsAfter, 0},
    {"random_354", kCase1246Words, 7, 0xe51d7a52, kCase1246Globals, 18, 2, kCase1246Stack, 0xe51d7a52, true, kCase1246GlobalsAfter, 1},
    {"random_355", kCase1247Words, 49, 0xd78a21ba, kCase1247Globals, 19, 6, kCase1247Stack, 0xd78a21ba, true, kCase1247GlobalsAfter, 0},
    {"random_356", kCase1248Words, 24, 0xc48a620d, kCase1248Globals, 17, 3, kCase1248Stack, 0xc48a620d, true, kCase1248GlobalsAfter, 0},
    {"random_357", kCase1249Words, 33, 0xb861d036, kCase1249Globals, 15, 7, kCase1249Stack, 0xb861d036, true, kCase1249GlobalsAfter, 1},
    {"random_358", kCase1250Words, 21, 0xe761ef97, kCase1250Globals, 18, 9, kCase1250Stack, 0xe761ef97, true, kCase1250GlobalsAfter, 0},
    {"random_359", kCase1251Words, 21, 0xb25e5e58, kCase1251Globals, 19, 3, kCase1251Stack, 0xb25e5e58, true, kCase1251GlobalsAfter, 0},
    {"random_360", kCase1252Words, 37, 0x31d97c20, kCase1252Globals, 17, 2, kCase1252Stack, 0x31d97c20, true, kCase1252GlobalsAfter, 0},
    {"random_361", kCase1253Words, 42, 0x21c5a242, kCase1253Globals, 15, 3, kCase1253Stack, 0x21c5a242, true, kCase1253GlobalsAfter, 0},
    {"random_362", kCase1254Words, 31, 0x5ed28dda, kCase1254Globals, 13, 4, kCase1254Stack, 0x5ed28dda, true, kCase1254GlobalsAfter, 1},
    {"random_363", kCase1255Words, 10, 0x1985797b, kCase1255Globals, 18, 5, kCase1255Stack, 0x1985797b, true, kCase1255GlobalsAfter, 0},
    {"random_364", kCase1256Words, 16, 0x1c072674, kCase1256Globals, 16, 3, kCase1256Stack, 0x1c072674, true, kCase1256GlobalsAfter, 0},
    {"random_365", kCase1257Words, 40, 0x5f6ab0c1, kCase1257Globals, 13, 6, kCase1257Stack, 0x63458966, true, kCase1257GlobalsAfter, 1},
    {"random_366", kCase1258Words, 30, 0x6fb73c3a, kCase1258Globals, 20, 4, kCase1258Stack, 0x6fb73c3a, true, kCase1258GlobalsAfter, 0},
    {"random_367", kCase1259Words, 34, 0x1892369f, kCase1259Globals, 22, 5, kCase1259Stack, 0x1892369f, true, kCase1259GlobalsAfter, 2},
    {"random_368", kCase1260Words, 7, 0x2331231d, kCase1260Globals, 16, 4, kCase1260Stack, 0x2331231d, true, kCase1260GlobalsAfter, 0},
    {"random_369", kCase1261Words, 8, 0x402f0b5a, kCase1261Globals, 19, 1, kCase1261Stack, 0x402f0b5a, true, kCase1261GlobalsAfter, 0},
    {"random_370", kCase1262Words, 46, 0xf6ab57d9, kCase1262Globals, 16, 3, kCase1262Stack, 0xf6ab57d9, true, kCase1262GlobalsAfter, 1},
    {"random_371", kCase1263Words, 31, 0x31580efb, kCase1263Globals, 15, 3, kCase1263Stack, 0x31580efb, true, kCase1263GlobalsAfter, 1},
    {"random_372", kCase1264Words, 27, 0xf2c23360, kCase1264Globals, 14, 2, kCase1264Stack, 0xf2c23360, true, kCase1264GlobalsAfter, 2},
    {"random_373", kCase1265Words, 10, 0xe08c5a3f, kCase1265Globals, 16, 5, kCase1265Stack, 0xe08c5a3f, true, kCase1265GlobalsAfter, 0},
    {"random_374", kCase1266Words, 38, 0x360dad99, kCase1266Globals, 16, 3, kCase1266Stack, 0x360dad99, true, kCase1266GlobalsAfter, 1},
    {"random_375", kCase1267Words, 46, 0x8f56074d, kCase1267Globals, 13, 11, kCase1267Stack, 0x8f56074d, true, kCase1267GlobalsAfter, 4},
    {"random_376", kCase1268Words, 45, 0x530ce31d, kCase1268Globals, 24, 5, kCase1268Stack, 0x530ce31d, true, kCase1268GlobalsAfter, 2},
    {"random_377", kCase1269Words, 45, 0xce72e05c, kCase1269Globals, 12, 9, kCase1269Stack, 0xd0a50dfb, true, kCase1269GlobalsAfter, 1},
    {"random_378", kCase1270Words, 19, 0x5a080c69, kCase1270Globals, 28, 2, kCase1270Stack, 0x5a080c69, true, kCase1270GlobalsAfter, 1},
    {"random_379", kCase1271Words, 17, 0xa3d1a174, kCase1271Globals, 22, 2, kCase1271Stack, 0xe351a174, true, kCase1271GlobalsAfter, 0},
    {"random_380", kCase1272Words, 32, 0xb870c4fc, kCase1272Globals, 14, 3, kCase1272Stack, 0xb870c4fc, true, kCase1272GlobalsAfter, 0},
    {"random_381", kCase1273Words, 9, 0x648a6e1b, kCase1273Globals, 12, 5, kCase1273Stack, 0x648a6e1b, true, kCase1273GlobalsAfter, 0},
    {"random_382", kCase1274Words, 42, 0x3df20a92, kCase1274Globals, 15, 7, kCase1274Stack, 0x3df20a92, true, kCase1274GlobalsAfter, 2},
    {"random_383", kCase1275Words, 39, 0xd4f7796d, kCase1275Globals, 20, 9, kCase1275Stack, 0xd4f7796d, true, kCase1275GlobalsAfter, 1},
    {"random_384", kCase1276Words, 17, 0x34df9079, kCase1276Globals, 11, 2, kCase1276Stack, 0x34df9079, true, kCase1276GlobalsAfter, 0},
    {"random_385", kCase1277Words, 43, 0x6c43f9f5, kCase1277Globals, 20, 5, kCase1277Stack, 0x6c43f9f5, true, kCase1277GlobalsAfter, 1},
    {"random_386", kCase1278Words, 28, 0xf801cf52, kCase1278Globals, 16, 2, kCase1278Stack, 0xf801cf52, true, kCase1278GlobalsAfter, 1},
    {"random_387", kCase1279Words, 41, 0x59cc3daa, kCase1279Globals, 15, 4, kCase1279Stack, 0x59cc3daa, true, kCase1279GlobalsAfter, 3},
    {"random_388", kCase1280Words, 40, 0x5175b41e, kCase1280Globals, 18, 2, kCase1280Stack, 0x5175b41e, true, kCase1280GlobalsAfter, 0},
    {"random_389", kCase1281Words, 47, 0xd2bb645c, kCase1281Globals, 11, 13, kCase1281Stack, 0xd2bb645c, true, kCase1281GlobalsAfter, 1},
    {"random_390", kCase1282Words, 37, 0xbc91f2c3, kCase1282Globals, 20, 5, kCase1282Stack, 0xbc91f2c3, true, kCase1282GlobalsAfter, 2},
    {"random_391", kCase1283Words, 27, 0xe0b0bd2d, kCase1283Globals, 16, 8, kCase1283Stack, 0xe0b0bd2d, true, kCase1283GlobalsAfter, 0},
    {"random_392", kCase1284Words, 24, 0x410e9dec, kCase1284Globals, 15, 4, kCase1284Stack, 0x410e9dec, true, kCase1284GlobalsAfter, 0},
    {"random_393", kCase1285Words, 48, 0xb7448eb6, kCase1285Globals, 14, 2, kCase1285Stack, 0xb7448eb6, true, kCase1285GlobalsAfter, 0},
    {"random_394", kCase1286Words, 47, 0xe8616336, kCase1286Globals, 21, 5, kCase1286Stack, 0xe8616336, true, kCase1286GlobalsAfter, 1},
    {"random_395", kCase1287Words, 44, 0xaca111a6, kCase1287Globals, 16, 8, kCase1287Stack, 0xaca111a6, true, kCase1287GlobalsAfter, 2},
    {"random_396", kCase1288Words, 28, 0xf017c93d, kCase1288Globals, 14, 8, kCase1288Stack, 0xf017c93d, true, kCase1288GlobalsAfter, 0},
    {"random_397", kCase1289Words, 11, 0x1b53743a, kCase1289Globals, 11, 1, kCase1289Stack, 0x1b53743a, true, kCase1289GlobalsAfter, 0},
    {"random_398", kCase1290Words, 22, 0xf0049b12, kCase1290Globals, 15, 4, kCase1290Stack, 0xf0049b12, true, kCase1290GlobalsAfter, 0},
    {"random_399", kCase1291Words, 49, 0xd84f1873, kCase1291Globals, 12, 4, kCase1291Stack, 0xd84f1873, true, kCase1291GlobalsAfter, 0},
};

} // namespace vireo::test
// clang-format on
