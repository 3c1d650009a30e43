// A session for the account stored in the player data folder: none when there is no usable
// account (missing, unreadable, or sealed for another user), and then nothing is sent.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "game/achievements/session.h"

namespace vantorque::achievements {

std::unique_ptr<Session> session_from_account(const std::filesystem::path& data_folder, std::string game_hash,
                                              MemoryRegion ram, MemoryRegion scratchpad, LogSink log,
                                              SessionOptions options, std::unique_ptr<Transport> transport);

}  // namespace vantorque::achievements
