// Looking at what a test left on the disk.
#pragma once
#include <set>
#include <string>

namespace vt_test {

// The whole file's bytes; empty when it cannot be read.
std::string read_file(const std::string& path);

// The names of the entries of a folder.
std::set<std::string> names_in(const std::string& dir);

// For a forked child only: gives up the superuser's rights (to nobody), so that file
// permissions stop it as they stop a player. Does nothing for other users.
void become_unprivileged();

}  // namespace vt_test
