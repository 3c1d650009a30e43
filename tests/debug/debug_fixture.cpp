/*
 * Carries a request through the server's mailbox in one thread: post, one dispatch, a wait of 0,
 * copy, release. Since nothing else runs, the answer must be there after that single dispatch. The
 * command helpers wrap this exchange in JSON.
 */
#include "debug_fixture.h"

#include <gtest/gtest.h>

namespace debug_test {

using namespace debug_detail;

std::string ask(const std::string& request, bool* answered) {
    if (!mailbox()) mailbox_open();
    mailbox_post(request.data(), request.size());
    dispatch_debug_command();
    const bool done = mailbox_wait(0) == kAnswered;
    if (answered) *answered = done;
    // The text is copied before the mailbox is released, so the caller's string does not depend on
    // the reply buffer afterwards.
    std::string text = done && reply_buffer().text ? std::string(reply_buffer().text, reply_buffer().length) : "";
    mailbox_release();
    return text;
}

std::string ask_cmd(const std::string& cmd, const std::string& extra) {
    return ask("{\"cmd\":\"" + cmd + "\",\"id\":1" + (extra.empty() ? "" : "," + extra) + "}");
}

nlohmann::json reply_of(const std::string& cmd, const std::string& extra) {
    const std::string text = ask_cmd(cmd, extra);
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << cmd << ": " << text;
    return j;
}

}  // namespace debug_test
