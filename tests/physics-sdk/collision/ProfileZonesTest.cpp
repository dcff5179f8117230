// Covers the profiling zone sets and reports: a set sized to the registered zones plus its root record
// with the root's index at the bottom of the stack, and a table of report cases (times converted with the
// counter's ticks per microsecond, self time 0 when the children took longer, shares of the parent and of
// the top-level sum, order by key, unnamed records reporting nothing, a report without the reset flag
// repeating the last one and leaving the records as they are), the manager's combined report, and zones
// entered and left at given times nesting into the report (a leave of a zone not on top ignored).
#include "PrunerTestSupport.h"

#include "core/time/Clock.h"
#include "physics-sdk/collision/ProfileZones.h"

#include <string>

namespace vireo::physicssdk::prunertest {
namespace {

class ProfileZonesTest : public PrunerFixture {};

TEST_F(ProfileZonesTest, ASetHasARecordPerZonePlusTheRootAtTheBottomOfTheStack) {
    ProfileZoneManager manager;
    manager.setZoneName(0, "step");
    manager.setZoneName(2, "solve");
    ProfileZoneSet* set = manager.createZoneSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->recordCount(), 4u);
    EXPECT_EQ(set->stack()[0], 3u);
    EXPECT_EQ(set->firstRecord(), set->records());
    EXPECT_STREQ(set->records()[0].name, "step");
    EXPECT_EQ(set->records()[1].name, nullptr);
    EXPECT_EQ(profileTicksPerMicrosecond(), kHighResolutionFrequency / 1000000u);

    ProfileZoneManager empty;
    ProfileZoneSet* bare = empty.createZoneSet();
    EXPECT_EQ(bare->firstRecord(), nullptr);
    const ProfileReport r = bare->collectReport(true);
    EXPECT_EQ(r.count, 0u);
    EXPECT_EQ(r.entries, nullptr);
}

struct ZoneInput {
    const char* name;
    uint32_t parent;
    uint64_t totalMicro;
    uint64_t childMicro;
    uint32_t depth;
    int32_t key;
};

struct ReportCase {
    const char* title;
    std::vector<ZoneInput> zones;
};

class ProfileReportTest : public PrunerFixture, public testing::WithParamInterface<ReportCase> {};

TEST_P(ProfileReportTest, TheReportListsNamedZonesByKeyWithTheirTimesAndShares) {
    const ReportCase& c = GetParam();
    ProfileZoneManager manager;
    for (uint32_t i = 0; i < c.zones.size(); ++i)
        manager.setZoneName(i, c.zones[i].name);
    ProfileZoneSet* set = manager.createZoneSet();
    const uint64_t tpm = profileTicksPerMicrosecond();
    uint64_t topSum = 0;
    for (uint32_t i = 0; i < c.zones.size(); ++i) {
        ProfileZoneRecord& r = set->records()[i];
        const ZoneInput& z = c.zones[i];
        r.parent = z.parent;
        r.totalTicks = z.totalMicro * tpm + tpm / 2; // half a microsecond truncated away
        r.childTicks = z.childMicro * tpm;
        r.depth = z.depth;
        r.orderKey = z.key;
        r.value = 7 + i;
        r.reserved3 = 33;
        if (z.name != nullptr && z.depth == 0)
            topSum += r.totalTicks;
    }
    // The expected report, from the inputs: named zones sorted by key (keys are distinct here).
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < c.zones.size(); ++i)
        if (c.zones[i].name != nullptr)
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return c.zones[a].key < c.zones[b].key; });

    const ProfileReport report = manager.collectReports(true);
    ASSERT_EQ(report.count, order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        const ZoneInput& z = c.zones[order[k]];
        const ProfileReportEntry& e = report.entries[k];
        EXPECT_STREQ(e.name, z.name);
        EXPECT_EQ(e.value, 7 + order[k]);
        EXPECT_EQ(e.totalMicroseconds, z.totalMicro);
        const uint64_t total = z.totalMicro * tpm + tpm / 2, child = z.childMicro * tpm;
        EXPECT_EQ(e.selfMicroseconds, child >= total ? 0u : (total - child) / tpm);
        EXPECT_EQ(e.depth, z.depth);
        double share = 0;
        if (z.depth != 0) {
            // A parent past the records names none (the root record, last, has no time).
            if (z.parent < c.zones.size() && c.zones[z.parent].totalMicro * tpm + tpm / 2 != 0)
                share = double(total) / double(c.zones[z.parent].totalMicro * tpm + tpm / 2) * 100.0;
        } else if (topSum != 0) {
            share = double(total) / double(topSum) * 100.0;
        }
        EXPECT_FLOAT_EQ(e.share, float(share));
    }
    // The records are reset, apart from the names and the kept words.
    EXPECT_EQ(set->records()[0].totalTicks, 0u);
    EXPECT_EQ(set->records()[0].reserved3, 33u);
    // Without the reset flag the last report comes back unchanged, and the records are left as they are.
    set->records()[0].totalTicks = 99;
    const ProfileReport again = manager.collectReports(false);
    EXPECT_EQ(again.count, report.count);
    EXPECT_EQ(again.entries, report.entries);
    EXPECT_EQ(set->collectReport(false).count, report.count);
    EXPECT_EQ(set->records()[0].totalTicks, 99u);
}

const uint32_t kNone = 0xFFFFFFFFu;

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileReportTest,
    testing::Values(
        ReportCase{"flat", {{"a", kNone, 30, 0, 0, 2}, {"b", kNone, 10, 0, 0, 1}}},
        ReportCase{"children_longer_than_their_zone",
                   {{"step", kNone, 40, 55, 0, 0}, {"solve", 0, 30, 0, 1, 1}, {"pairs", 0, 25, 0, 1, 2}}},
        ReportCase{"unnamed_records_report_nothing",
                   {{nullptr, kNone, 30, 0, 0, 0}, {"b", kNone, 10, 0, 0, 1}}},
        ReportCase{"no_names_at_all", {{nullptr, kNone, 30, 0, 0, 0}}},
        ReportCase{"parent_with_no_time", {{"idle", kNone, 0, 0, 0, 5}, {"child", 0, 3, 0, 1, 4}}},
        ReportCase{"parent_index_past_the_records", {{"lost", 70, 3, 0, 1, 0}}}),
    [](const testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.title); });

TEST_F(ProfileZonesTest, TheCombinedReportGathersEverySetInOrderAndTimesComeFromTheClock) {
    ProfileZoneManager manager;
    manager.setZoneName(0, "zone");
    ProfileZoneSet* first = manager.createZoneSet();
    ProfileZoneSet* second = manager.createZoneSet();
    const uint64_t start = getHighResolutionTicks();
    uint64_t spin = 0;
    while (ticksElapsedSince(start) < 3 * profileTicksPerMicrosecond())
        ++spin;
    first->records()[0].totalTicks = ticksElapsedSince(start);
    second->records()[0].totalTicks = 2 * profileTicksPerMicrosecond();
    const ProfileReport r = manager.collectReports(true);
    ASSERT_EQ(r.count, 2u);
    EXPECT_GE(r.entries[0].totalMicroseconds, 3u);
    EXPECT_EQ(r.entries[1].totalMicroseconds, 2u);
    EXPECT_GT(spin, 0u);
}

TEST_F(ProfileZonesTest, EnteredZonesNestAndTheirTimesReachTheReport) {
    ProfileZoneManager manager;
    const char* names[3] = {"outer", "inner", "later"};
    for (uint32_t i = 0; i < 3; ++i) {
        manager.setZoneName(i, names[i]);
    }
    ProfileZoneSet* set = manager.createZoneSet();
    ASSERT_NE(set, nullptr);
    const uint64_t us = profileTicksPerMicrosecond();
    set->enterZone(0, 100 * us);
    set->enterZone(1, 150 * us);
    set->leaveZone(0, 200 * us); // not the zone on top: ignored
    set->leaveZone(1, 250 * us);
    set->leaveZone(0, 400 * us);
    set->enterZone(7, 450 * us); // no such zone
    set->leaveZone(7, 460 * us);
    set->enterZone(2, 500 * us);
    set->leaveZone(2, 600 * us);
    const ProfileReport r = manager.collectReports(true);
    ASSERT_EQ(r.count, 3u);
    struct Expected {
        const char* name;
        uint32_t total;
        uint32_t self;
        uint32_t depth;
        float share;
    };
    // Entry order; the outer zone holds the inner one; the top-level shares split their sum of 400.
    const Expected expected[3] = {
        {"outer", 300, 200, 0, 75.0f}, {"inner", 100, 100, 1, 100.0f / 3.0f}, {"later", 100, 100, 0, 25.0f}};
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(std::string(r.entries[i].name), expected[i].name);
        EXPECT_EQ(r.entries[i].totalMicroseconds, expected[i].total);
        EXPECT_EQ(r.entries[i].selfMicroseconds, expected[i].self);
        EXPECT_EQ(r.entries[i].depth, expected[i].depth);
        EXPECT_FLOAT_EQ(r.entries[i].share, expected[i].share);
    }
    // The report reset the zones: a new period starts empty.
    const ProfileReport next = manager.collectReports(true);
    for (uint32_t i = 0; i < next.count; ++i) {
        EXPECT_EQ(next.entries[i].totalMicroseconds, 0u);
    }
}

} // namespace
} // namespace vireo::physicssdk::prunertest
