#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/arms.hpp"
#include "engine/context.hpp"
#include "platform/fake/fake_platform.hpp"

namespace velto::actions::vision {
namespace {

using nlohmann::json;

// Only "advanced_type" exactly "image" takes the image branch, whose first check is the
// template; every other choice is the text click.
TEST(ConditionalClickArm, OnlyAdvancedTypeImageSelectsTheImageClick) {
    const std::string image =
        "System Error: Failed to initialize input system: No image data found "
        "(selectedImage/capturedImage required)";
    // The text click's first check is its required offset.
    const std::string text = "System Error: Failed to initialize input system: Missing required parameter: x";
    struct Row {
        json params;
        std::string error;
    };
    const std::vector<Row> rows = {
        {{{"advanced_type", "image"}}, image}, {json::object(), text},
        {{{"advanced_type", "Image"}}, text},  {{{"advanced_type", " image"}}, text},
        {{{"advancedType", "image"}}, text},   {{{"advanced_type", 1}, {"advancedType", "image"}}, text},
        {{{"advanced_type", "text"}}, text},
    };
    engine::Catalogue catalogue;
    attach_action_arms(catalogue);
    platform::fake::FakePlatform fake;
    engine::RunContext context{catalogue};
    context.platform = &fake.platform;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.params.dump());
        engine::MacroAction action;
        action.action_type = "conditional_click";
        action.parameters = row.params;
        auto done = catalogue.dispatch(action, context);
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error().to_string(), row.error);
    }
    EXPECT_TRUE(fake.input->entries().empty());
}

}  // namespace
}  // namespace velto::actions::vision
