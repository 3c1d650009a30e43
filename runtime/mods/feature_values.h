// What an activation callback reads of its feature in the committed plan: option texts
// and resource paths. Each copies its text with the NUL when it is not empty and fits,
// and gives 1; otherwise 0 with an empty destination.
#pragma once
#include <cstddef>

extern "C" {
int mod_feature_option(const char* package_id, const char* feature_id, const char* option, char* destination,
                       size_t size);
// The same for the plan plugin whose callback runs.
int mod_current_feature_option(const char* option, char* destination, size_t size);
// The first resource of the running plugin's feature with this id, as UTF-8.
int mod_feature_resource_path(const char* resource_id, char* destination, size_t size);
}
