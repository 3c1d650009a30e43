// The sealed account file: a round trip under one key folder and none under another, hand
// edits that still read, every damaged form that reads as no account, the character rule,
// a failed move, and the key file's refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "env_setting.h"
#include "files.h"
#include "launcher/shared/achievements/account_file.h"
#include "platform/secret_seal/secret_seal.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace vantorque::achievements;

namespace {

// Writes, reads and removes real account files in temporary folders and checks what is left on
// disk. The fixture points XDG_CONFIG_HOME at one folder, where the sealing key lives, and keeps
// the account file in a second one. Files come either from save_account_file or, for text it would
// not write, from write_account around a token from sealed_token; load_account_file then answers
// with a record or with nothing. The Base64 and SecretSeal tests call the encoding and the sealing
// directly, with no account file between.
class AccountFile : public ::testing::Test {
protected:
    vt_test::TempDir keys_;
    vt_test::TempDir data_;
    // Members are built in the order they are declared, so keys_ has to stay above home_, whose
    // initialiser calls keys_.path(). They go in reverse, so the variable is put back before the
    // folders are destroyed.
    vt_test::EnvSetting home_{"XDG_CONFIG_HOME", keys_.path()};
    fs::path folder() const { return data_.path(); }

    // Seals without the character rule that save_account_file applies, which is how a token such
    // as "a b" gets into a file below. If sealing fails, value() throws and the test ends there.
    std::string sealed_token(const std::string& token) const { return seal_token(token).value(); }
    void write_account(const std::string& text) const { data_.write("retroachievements.toml", text); }
};

}  // namespace

TEST_F(AccountFile, RoundTripsForTheSameUserOnly) {
    save_account_file(folder(), {"player_1", "Tok3n.With-Signs!"});
    const auto back = load_account_file(folder());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->username, "player_1");
    EXPECT_EQ(back->token, "Tok3n.With-Signs!");
    const std::string text = vt_test::read_file(account_file_path(folder()).string());
    EXPECT_EQ(text.find("Tok3n"), std::string::npos);
    // rfind from position 0 can match at the very start only, so this is a "starts with" check; it
    // fixes the order of the first two lines.
    EXPECT_EQ(text.rfind("username = \"player_1\"\ntoken = \"", 0), 0u);
    EXPECT_TRUE(text.ends_with("\"\nsealing = \"user-key\"\n"));
    struct stat info;
    ASSERT_EQ(stat(account_file_path(folder()).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Saving leaves nothing else in the folder, such as a half-way file.
    EXPECT_EQ(vt_test::names_in(data_.path()), std::set<std::string>{"retroachievements.toml"});

    vt_test::TempDir other;
    // Covers the fixture's own setting until the test ends. The account file is unchanged, but the
    // key folder is now an empty one.
    vt_test::EnvSetting other_user("XDG_CONFIG_HOME", other.path());
    EXPECT_FALSE(load_account_file(folder()));
}

TEST_F(AccountFile, HandEditsStillRead) {
    const std::string token = sealed_token("abc");
    // The first form has CRLF line ends; the second has a comment, another order, an unknown key
    // and no newline at its end.
    const std::string forms[] = {
        "username = \"me\"\r\ntoken = \"" + token + "\"\r\nsealing = \"user-key\"\r\n",
        "# mine\nsealing = \"user-key\"\nextra = 3\ntoken = \"" + token + "\"\nusername = \"me\"",
    };
    for (const std::string& form : forms) {
        write_account(form);
        const auto back = load_account_file(folder());
        ASSERT_TRUE(back) << form;
        EXPECT_EQ(back->username, "me");
        EXPECT_EQ(back->token, "abc");
    }
}

TEST_F(AccountFile, DamagedFilesReadAsNoAccount) {
    const std::string token = sealed_token("abc");
    // One character short, in a file that is otherwise well formed, so the token itself has to be
    // what is refused.
    const std::string cut = token.substr(0, token.size() - 1);
    // Each row spoils one thing in a file that would otherwise read: the sealing's value, presence
    // or type, the name, the token or the file's end. Two rows seal "a b" and "a\b" properly, so
    // they unseal and must then fail the character rule. In the quote row the file holds m\"e,
    // which TOML reads as m"e, a forbidden character again.
    const std::string lines[] = {
        "username = \"me\"\ntoken = \"" + token + "\"\nsealing = \"dpapi\"\n",
        "username = \"me\"\ntoken = \"" + token + "\"\n",
        "username = \"me\"\ntoken = \"" + token + "\"\nsealing = 1\n",
        "username = \"m e\"\ntoken = \"" + token + "\"\nsealing = \"user-key\"\n",
        "username = \"m\\\"e\"\ntoken = \"" + token + "\"\nsealing = \"user-key\"\n",
        "username = \"m\\\\e\"\ntoken = \"" + token + "\"\nsealing = \"user-key\"\n",
        "username = \"me\"\ntoken = \"" + token.substr(0, 4) + "\\n" + token.substr(4) + "\"\nsealing = \"user-key\"\n",
        "username = \"me\"\ntoken = \"" + cut + "\"\nsealing = \"user-key\"\n",
        "username = \"me\"\ntoken = \"AA==" + token + "\"\nsealing = \"user-key\"\n",
        "username = \"me\"\ntoken = \"" + sealed_token("a b") + "\"\nsealing = \"user-key\"\n",
        "username = \"me\"\ntoken = \"" + sealed_token("a\\b") + "\"\nsealing = \"user-key\"\n",
        "username = \"me\"\ntoken = \"" + token,
        "username = \"me\xff\"\ntoken = \"" + token + "\"\nsealing = \"user-key\"\n",
    };
    for (const std::string& text : lines) {
        write_account(text);
        EXPECT_FALSE(load_account_file(folder())) << text;
    }
    fs::remove(account_file_path(folder()));
    EXPECT_FALSE(load_account_file(folder()));
}

TEST_F(AccountFile, SaveRefusesForbiddenCharacters) {
    // An empty text, a space, a quote, a backslash, a tab, the delete character and a byte above
    // 0x7f are each refused; the last name is "mé" in UTF-8.
    const AccountRecord records[] = {{"", "t"}, {"me", ""}, {"me", "a b"}, {"me", "a\"b"}, {"me", "a\\b"},
                                     {"m\te", "t"}, {"me", "\x7f"}, {"m\xc3\xa9", "t"}};
    for (const AccountRecord& record : records) {
        try {
            save_account_file(folder(), record);
            // Reached only when the save did not throw.
            ADD_FAILURE() << record.username << " / " << record.token;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "The account's name or token has characters it cannot have");
        }
    }
    // The refusal comes before anything is written to the folder.
    EXPECT_TRUE(vt_test::names_in(data_.path()).empty());
}

TEST_F(AccountFile, AFailedMoveKeepsTheOldFileAndNoNew) {
    // A file cannot be renamed over a folder, whoever runs the test; taking away write permission
    // would not stop root.
    fs::create_directories(account_file_path(folder()) / "inside");
    try {
        save_account_file(folder(), {"me", "t"});
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "The account file cannot be put in place");
    }
    EXPECT_TRUE(fs::is_directory(account_file_path(folder()) / "inside"));
    EXPECT_EQ(vt_test::names_in(data_.path()), std::set<std::string>{"retroachievements.toml"});
}

TEST_F(AccountFile, RemovingAnswersWhetherItIsGone) {
    // No file to begin with counts as gone, so the answer is true.
    EXPECT_TRUE(remove_account_file(folder()));
    save_account_file(folder(), {"me", "t"});
    EXPECT_TRUE(remove_account_file(folder()));
    EXPECT_FALSE(fs::exists(account_file_path(folder())));
    fs::create_directories(account_file_path(folder()) / "inside");
    EXPECT_FALSE(remove_account_file(folder()));
}

TEST(Base64, EncodesAndDecodesStrictly) {
    struct Case {
        std::string bytes, text;
    };
    // The last case reaches the two signs of the alphabet: fb ff is 111110 111111 1111, padded
    // with 00, so 62, 63 and 60, written "+/8" and one pad.
    const Case cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                          {std::string("\xfb\xff", 2), "+/8="}};
    for (const Case& c : cases) {
        EXPECT_EQ(base64_encode({c.bytes.begin(), c.bytes.end()}), c.text);
        const auto back = base64_decode(c.text);
        ASSERT_TRUE(back) << c.text;
        EXPECT_EQ(std::string(back->begin(), back->end()), c.bytes);
    }
    for (const char* bad : {"Zg=", "Zg==Zg==", "Z===", "Zg=a", "Zm9\n", "Zm 9", "Zm9v\r\n", "Zm9-", "====", "Zm9v=AAA"})
        EXPECT_FALSE(base64_decode(bad)) << bad;
    // "g" is 100000 and "h" is 100001; they differ only in a bit that no byte uses, so both texts
    // stand for "f".
    EXPECT_TRUE(base64_decode("Zh=="));  // the padding's leftover bits are not checked
}

TEST(SecretSeal, RefusesAKeyOthersMayReadOrALink) {
    vt_test::TempDir keys;
    vt_test::EnvSetting home("XDG_CONFIG_HOME", keys.path());
    const std::vector<uint8_t> plain = {1, 2, 3};
    const auto sealed = vantorque::platform::seal_secret(plain, "p");
    ASSERT_TRUE(sealed);
    EXPECT_EQ(vantorque::platform::unseal_secret(*sealed, "p"), plain);
    // The second argument has to be the same for sealing and unsealing.
    EXPECT_FALSE(vantorque::platform::unseal_secret(*sealed, "q"));
    const fs::path key = vantorque::platform::seal_key_path();
    struct stat info;
    ASSERT_EQ(stat(key.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(key.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    chmod(key.c_str(), 0644);
    EXPECT_FALSE(vantorque::platform::unseal_secret(*sealed, "p"));
    EXPECT_FALSE(vantorque::platform::seal_secret(plain, "p"));
    // The mode is put right first, so that the next refusal can come from the link alone.
    chmod(key.c_str(), 0600);
    fs::rename(key, keys.path() + "/elsewhere.key");
    fs::create_symlink(keys.path() + "/elsewhere.key", key);
    EXPECT_FALSE(vantorque::platform::unseal_secret(*sealed, "p"));
    // Removes the link, not the key it points to, which then moves back to its place; from here
    // only the folder's mode is wrong.
    fs::remove(key);
    fs::rename(keys.path() + "/elsewhere.key", key);
    chmod(key.parent_path().c_str(), 0755);
    EXPECT_FALSE(vantorque::platform::unseal_secret(*sealed, "p"));
}
