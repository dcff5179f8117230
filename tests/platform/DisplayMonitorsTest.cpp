// The display list over a stand-in of the system's adapters and monitors: the eight-entry limit, sorting from
// left to right, the primary display at the desktop's origin, unmatched adapters, and the announcement of
// the indices to scripts.
#include "platform/DisplayMonitors.h"

#include "platform/ShellServices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vireo {

namespace {

// Feeds the display list from three global vectors in place of the system, so that each test
// decides which adapters and monitors exist. A test fills the adapter and monitor vectors, calls
// buildMonitorList, which reads them through the source table, and then looks at the resulting
// entries. The vectors are global because the table's functions capture nothing. The fixture
// empties them and installs the table before each test.
struct DisplayMonitorsTestAdapter {
    std::string name;
    bool attached;
};
// Holds a position and a size, while the source has to report four edges; the table below
// converts. The name links a monitor to its adapter, and a monitor left of or above the origin has
// negative coordinates.
struct DisplayMonitorsTestMonitor {
    std::string name;
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};

std::vector<DisplayMonitorsTestAdapter> g_displayMonitorsTestAdapters;
std::vector<DisplayMonitorsTestMonitor> g_displayMonitorsTestMonitors;
// Filled by the script service of the last test, whose function cannot capture a local either.
std::vector<int32_t> g_displayMonitorsTestAnnounced;

// The order of the functions matters, as they are matched by position: adapter by number, number
// of monitors, monitor by index.
const DisplayMonitorSource kDisplayMonitorsTestSource = {
    [](int32_t number, DisplayAdapterInfo& out) {
        // The table has no function that counts adapters, so false is the only sign that there are
        // no more.
        if (number < 0 || number >= static_cast<int32_t>(g_displayMonitorsTestAdapters.size())) {
            return false;
        }
        const DisplayMonitorsTestAdapter& adapter = g_displayMonitorsTestAdapters[number];
        // snprintf cuts a name that is too long and still ends it with a zero, so the fixed array
        // cannot overflow.
        std::snprintf(out.deviceName, sizeof(out.deviceName), "%s", adapter.name.c_str());
        out.attachedToDesktop = adapter.attached;
        out.settingsReadable = true;
        return true;
    },
    [] { return static_cast<int32_t>(g_displayMonitorsTestMonitors.size()); },
    [](int32_t index, DisplayMonitorInfo& out) {
        // Not checked against the size, unlike the adapter number: the caller must stay below the
        // count reported by the function above.
        const DisplayMonitorsTestMonitor& monitor = g_displayMonitorsTestMonitors[index];
        out.left = monitor.left;
        out.top = monitor.top;
        // For the second monitor of the first test, left -1280 and width 1280 give a right edge of
        // 0, and top 100 and height 1024 a bottom edge of 1124.
        out.right = monitor.left + monitor.width;
        out.bottom = monitor.top + monitor.height;
        std::snprintf(out.deviceName, sizeof(out.deviceName), "%s", monitor.name.c_str());
        return true;
    },
};

} // namespace

class DisplayMonitorsTestFixture : public testing::Test {
protected:
    void SetUp() override {
        g_displayMonitorsTestAdapters.clear();
        g_displayMonitorsTestMonitors.clear();
        g_displayMonitorsTestAnnounced.clear();
        setDisplayMonitorSource(&kDisplayMonitorsTestSource);
    }
    void TearDown() override {
        setDisplayMonitorSource(nullptr);
        setShellServices(nullptr);
        buildMonitorList();
    }
};

TEST_F(DisplayMonitorsTestFixture, AMonitorLeftOfThePrimaryComesFirstAndThePrimaryIsTheOneAtTheOrigin) {
    g_displayMonitorsTestAdapters = {{"DISPLAY1", true}, {"DISPLAY2", true}, {"DISPLAY3", false}};
    // The adapters are found in the order DISPLAY1, DISPLAY2, but sorting by left edge puts -1280
    // before 0. Position in the list and order of discovery therefore differ, and the checks below
    // can tell them apart.
    g_displayMonitorsTestMonitors = {{"DISPLAY1", 0, 0, 1920, 1080}, {"DISPLAY2", -1280, 100, 1280, 1024}};
    buildMonitorList();
    ASSERT_EQ(getMonitorCount(), 2) << "an adapter not attached to the desktop is not listed";
    const MonitorEntry* left = getMonitorEntry(0);
    const MonitorEntry* right = getMonitorEntry(1);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // Positions outside the list, negative ones included, answer with a null pointer.
    EXPECT_EQ(getMonitorEntry(2), nullptr);
    EXPECT_EQ(getMonitorEntry(-1), nullptr);
    EXPECT_STREQ(left->deviceName, "DISPLAY2");
    EXPECT_EQ(left->left, -1280);
    EXPECT_EQ(left->desktopTop, 100);
    EXPECT_EQ(left->width, 1280);
    EXPECT_EQ(left->index, 1) << "the index is the order in which the adapters were found";
    EXPECT_FALSE(left->firstFound);
    EXPECT_FALSE(left->primary);
    // This is the position in the sorted list, not the order of discovery: DISPLAY1 was found
    // first but now stands second.
    EXPECT_EQ(getPrimaryMonitorIndex(), 1);
    EXPECT_TRUE(right->primary);
    EXPECT_TRUE(right->firstFound);
    EXPECT_EQ(right->desktopWidth, 1920);
    // Each edge is the smallest over all displays, taken separately: left is the lesser of 0 and
    // -1280, top the lesser of 0 and 100. The corner (-1280, 0) belongs to neither display.
    EXPECT_EQ(getVirtualDesktopLeft(), -1280);
    EXPECT_EQ(getVirtualDesktopTop(), 0);
}

TEST_F(DisplayMonitorsTestFixture, ANinthDisplayIsIgnoredAndAnUnmatchedAdapterKeepsZeroesAndSortsFirst) {
    for (int i = 0; i < 9; ++i) {
        const std::string name = "SCREEN" + std::to_string(i);
        g_displayMonitorsTestAdapters.push_back({name, true});
        // The first adapter has no monitor of its name.
        if (i > 0) {
            g_displayMonitorsTestMonitors.push_back({name, i * 100, 0, 100, 100});
        }
    }
    buildMonitorList();
    // Nine adapters are offered and eight entries kept, SCREEN0 to SCREEN7. The limit applies in
    // the order of discovery, before sorting.
    ASSERT_EQ(getMonitorCount(), kMaxMonitorEntries);
    const MonitorEntry* first = getMonitorEntry(0);
    EXPECT_STREQ(first->deviceName, "SCREEN0");
    // Without a monitor of the same name the entry stays in the list with zero position and size.
    // Its left edge of 0 sorts before the 100 of SCREEN1.
    EXPECT_EQ(first->width, 0);
    EXPECT_EQ(first->left, 0);
    for (int32_t i = 1; i < kMaxMonitorEntries; ++i) {
        EXPECT_EQ(getMonitorEntry(i)->left, i * 100);
        EXPECT_TRUE(getMonitorEntry(i)->enumerated);
    }
    // At (0, 0) the unmatched entry is the first candidate for the primary display.
    EXPECT_EQ(getPrimaryMonitorIndex(), 0);
    EXPECT_TRUE(first->primary);
}

TEST_F(DisplayMonitorsTestFixture, ScriptsHearTheIndicesOfTheList) {
    g_displayMonitorsTestAdapters = {{"A", true}, {"B", true}, {"C", true}};
    g_displayMonitorsTestMonitors = {{"A", 0, 0, 10, 10}, {"B", 10, 0, 10, 10}, {"C", 20, 0, 10, 10}};
    // The list has to be built before the announcement, which passes on what is in it. These
    // monitors already stand from left to right, so the order of discovery and the sorted order
    // agree.
    buildMonitorList();
    ShellServices services;
    services.announceDisplaysToScripts = [](const int32_t* indices, int32_t count) {
        g_displayMonitorsTestAnnounced.assign(indices, indices + count);
    };
    setShellServices(&services);
    announceDisplaysToScripts();
    EXPECT_EQ(g_displayMonitorsTestAnnounced, (std::vector<int32_t>{0, 1, 2}));
}

} // namespace vireo
