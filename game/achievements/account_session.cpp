/*
 * Turns the stored account file into a ready session, passing the username and token on together
 * with the game hash, memory regions and transport.
 */
#include "game/achievements/account_session.h"

#include "launcher/shared/achievements/account_file.h"
#include "platform/secret_seal/secret_seal.h"

namespace vantorque::achievements {

std::unique_ptr<Session> session_from_account(const std::filesystem::path& data_folder, std::string game_hash,
                                              MemoryRegion ram, MemoryRegion scratchpad, LogSink log,
                                              SessionOptions options, std::unique_ptr<Transport> transport) {
    auto account = load_account_file(data_folder);
    if (!account) return nullptr;
    auto session = std::make_unique<Session>(account->username, account->token, std::move(game_hash), ram, scratchpad,
                                             std::move(log), options, std::move(transport));
    // Comes after the session is built, which needs the token; without it the plain token would
    // stay in the memory freed on return.
    platform::wipe_secret(account->token);
    return session;
}

}  // namespace vantorque::achievements
