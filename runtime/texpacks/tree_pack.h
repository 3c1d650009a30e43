/* A texture pack of the replacement tree layout: a replacements folder of images named
 * by their texture keys, a dumps folder and an optional config.yaml. The fields here are
 * those its options, its entry table and its error list need; the scan, the upload
 * tracking, the snapshots, the dump writer and the decoded-image cache add theirs. */
#ifndef MORVELANT_TEXPACKS_TREE_PACK_H
#define MORVELANT_TEXPACKS_TREE_PACK_H
#include <filesystem>

#include "texpacks/entry_table.h"
#include "texpacks/pack_errors.h"
#include "texpacks/pack_options.h"

struct ReplacementTreePack {
    std::filesystem::path replacement_dir;  // aliases resolve inside it
    PackErrorList errors;
    ReplacementEntryTable table;
    PackOptions options;
};

#endif
