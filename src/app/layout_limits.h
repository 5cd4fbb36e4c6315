#pragma once

namespace vev::app {

struct MainControls;

// The narrowest the record's area may be with every button of its row in view: the splitter
// stops there, and only the list-only view goes below it.
[[nodiscard]] int SourceAreaMinWidth(const MainControls& c);

}  // namespace vev::app
