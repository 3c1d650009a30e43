// The plan's package order: a depth-first visit, dependencies in id order.
#include <algorithm>
#include <functional>

#include "mods/packages/mod_resolution.h"

namespace MorvelantV4 {

void order_packages(const ModTakingPart& taking_part, ModResolution& plan) {
    enum class Visit { visiting, done };
    std::map<std::string, Visit> state;
    std::function<void(const std::string&)> visit_package = [&](const std::string& id) {
        const auto seen = state.find(id);
        if (seen != state.end()) {
            if (seen->second == Visit::visiting) plan.errors.push_back("dependency cycle includes " + id);
            return;
        }
        state[id] = Visit::visiting;
        const ModPackage& package = *taking_part.at(id);
        // Dependencies that do not take part were reported by the checks.
        std::vector<std::string> next;
        for (const ModDependency& d : package.dependencies)
            if (taking_part.count(d.id)) next.push_back(d.id);
        std::sort(next.begin(), next.end());
        for (const std::string& d : next) visit_package(d);
        state[id] = Visit::done;
        plan.packages.push_back(std::make_shared<const ModPackage>(package));
    };
    for (const auto& entry : taking_part) visit_package(entry.first);
}

}  // namespace MorvelantV4
