// The one place every debug command's file lives: <data folder>/debug/, made private on
// first use. Requests name files relative to it; anything that could leave it is refused.
#pragma once
#include <cstdio>

namespace debug_detail {

// One array, so callers may tell the refusal by its address: copies of a text literal
// need not share one (the address sanitizer keeps them apart).
inline constexpr char kOutsideFolder[] = "path must stay inside the debug output folder";

// Null when the given path may be used, else kOutsideFolder.
const char* debug_path_refusal(const char* given);
// Opens the file ("rb" or "wb"); null with *error the refusal or "cannot open file".
FILE* debug_file_open(const char* given, const char* mode, const char** error);
// Null when a file may be written at the path: it stays inside the folder and the folder
// it names exists; else kOutsideFolder or "no such folder" (nothing is created).
const char* debug_target_refusal(const char* given);
// Makes the folder `given` (and each folder on the way) below the output folder; false
// with *error the refusal when it would leave it or "cannot create folder".
bool debug_folder_make(const char* given, const char** error);
// The folder itself (for tests and messages).
const char* debug_output_folder();

}  // namespace debug_detail
