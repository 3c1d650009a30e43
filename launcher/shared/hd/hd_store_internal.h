// For the HD store's tests: the move that publishes a pack folder.
#pragma once

namespace vantorque::movies {

// platform_rename_noreplace unless a test puts another in (0 when moved).
using HdPublishMove = int (*)(const char* from, const char* to);
extern HdPublishMove hd_publish_move;

}  // namespace vantorque::movies
