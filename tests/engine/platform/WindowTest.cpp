// The window's choices that do not need a display.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/platform/Window.h"

namespace {

using Engine::Multisampling;

// Checks the rule as a table: Auto follows the rasteriser, so it keeps multisampling on hardware
// and drops it in software, while On is kept even in software and Off is dropped even on hardware.
TEST(Multisampling, OffOnASoftwareRasteriserUnlessAskedFor) {
    struct Case {
        Multisampling setting;
        bool software, kept;
    };
    for (Case c : {Case{Multisampling::Auto, true, false}, Case{Multisampling::Auto, false, true},
                   Case{Multisampling::On, true, true}, Case{Multisampling::Off, false, false}})
        EXPECT_EQ(Engine::Window::KeepsMultisampling(c.setting, c.software), c.kept)
            << static_cast<int>(c.setting) << " software " << c.software;
}

}  // namespace

TEST(WindowFit, ShrinksToTheUsableAreaKeepingItsShape) {
    struct Case {
        int w, h, maxW, maxH, wantW, wantH;
    };
    const Case cases[] = {
        {720, 1280, 1920, 1040, 585, 1040},   // portrait on a landscape desktop: height decides
        {1280, 720, 1200, 1900, 1200, 675},   // landscape on a portrait display: width decides
        {720, 1280, 720, 1280, 720, 1280},    // fits exactly: kept
        {720, 1280, 4000, 4000, 720, 1280},   // never grown
        {720, 1560, 0, 0, 720, 1560},         // no usable area known: as asked
    };
    for (const Case& c : cases) {
        const Engine::WindowSize fit = Engine::FitInside(c.w, c.h, c.maxW, c.maxH);
        EXPECT_EQ(fit.width, c.wantW) << c.w << "x" << c.h << " in " << c.maxW << "x" << c.maxH;
        EXPECT_EQ(fit.height, c.wantH) << c.w << "x" << c.h << " in " << c.maxW << "x" << c.maxH;
        EXPECT_LE(fit.width, std::max(c.maxW, c.w));
    }
}
