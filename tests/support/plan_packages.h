// Plan package lists for tests that commit a plan by package ids alone.
#pragma once
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "mods/mod_plan.h"

namespace vt_test {

inline std::shared_ptr<const MorvelantV4::ModPackage> plan_package(const std::string& id) {
    auto p = std::make_shared<MorvelantV4::ModPackage>();
    p->id = id;
    return p;
}

inline std::vector<std::shared_ptr<const MorvelantV4::ModPackage>> plan_packages(
    std::initializer_list<std::string> ids) {
    std::vector<std::shared_ptr<const MorvelantV4::ModPackage>> out;
    for (const std::string& id : ids) out.push_back(plan_package(id));
    return out;
}

}  // namespace vt_test
