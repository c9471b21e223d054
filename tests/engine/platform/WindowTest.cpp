// The window's choices that do not need a display.
#include <gtest/gtest.h>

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
