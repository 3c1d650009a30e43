// The readiness receipt over the start-up load note: a refused load is reported with
// its reason, a staged one waits for the save-state service, a receipt that cannot be
// written is reported.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "child_process.h"
#include "files.h"
#include "host/session/load_receipt.h"
#include "temp_dir.h"

namespace {

// slot_text reaches the code through the environment while note_slot is passed straight in, so a
// row has to keep the two in agreement: "12" is no slot, hence -1.
struct NoteCase {
    const char* slot_text;
    int note_slot;
    const char* reason;
    const char* error;  // null: no receipt yet
};

TEST(LoadReceipt, TheNoteDecidesTheFirstFramesReceipt) {
    const NoteCase cases[] = {
        {"3", 3, "state_load_request_refused", "state_load_request_refused"},
        {"4", 4, "state_load_unavailable_netplay", "state_load_unavailable_netplay"},
        {"12", -1, "state_load_request_invalid", "state_load_request_invalid"},
        {"5", 5, nullptr, nullptr},  // staged: the load has not finished
    };
    for (const NoteCase& c : cases) {
        vt_test::TempDir dir;
        const std::string path = dir.path() + "/ready.json";
        // The variables are set inside the child, so no case has to unset them for the next one.
        const vt_test::ChildResult r = vt_test::run_in_child([&] {
            setenv("PSX_OPENXR_READY_FILE", path.c_str(), 1);
            setenv("PSX_LOAD_SLOT", c.slot_text, 1);
            load_request_note(c.note_slot, c.reason);
            readiness_receipt_frame(1);
        });
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, "") << c.slot_text;
        const std::string text = vt_test::read_file(path);
        if (!c.error) {
            EXPECT_EQ(text, "") << c.slot_text;
            continue;
        }
        // rfind with position 0 matches only at the start of the text, so the frame number and
        // whatever follows it stay free.
        EXPECT_EQ(text.rfind(std::string("{\"schema\":2,\"ready\":0,\"error\":\"") + c.error + "\",\"frame\":", 0), 0u)
            << text;
    }
}

TEST(LoadReceipt, AWriteThatFailsIsReported) {
    vt_test::TempDir dir;
    // The directory "missing" is not created, so the receipt cannot be opened for writing.
    const std::string path = dir.path() + "/missing/ready.json";
    const vt_test::ChildResult r = vt_test::run_in_child([&] {
        setenv("PSX_OPENXR_READY_FILE", path.c_str(), 1);
        setenv("PSX_LOAD_SLOT", "x", 1);
        readiness_receipt_frame(1);
    });
    // Only the prefix is compared, because the system's own wording follows the colon.
    EXPECT_EQ(r.err.rfind("morvelant: cannot publish OpenXR startup receipt '" + path + "': ", 0), 0u) << r.err;
}

TEST(LoadReceipt, SlotTexts) {
    // Slots run from 0 to 11 in at most two digits: "07" gives 7, while "007", a sign, a trailing
    // letter or an empty text gives -1.
    const struct {
        const char* text;
        int slot;
    } cases[] = {{"0", 0}, {"11", 11}, {"12", -1}, {"-1", -1}, {"3x", -1}, {"", -1}, {"007", -1}, {"07", 7}};
    for (const auto& c : cases) EXPECT_EQ(load_slot_from_text(c.text), c.slot) << c.text;
}

}  // namespace
