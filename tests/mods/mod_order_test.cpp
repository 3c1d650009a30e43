// The plan's package order: dependencies first, by id among equals, cycles named.
#include <gtest/gtest.h>

#include "plan_fixture.h"

namespace {

using namespace plan_test;

struct OrderCase {
    const char* name;
    std::vector<std::pair<std::string, std::vector<std::string>>> packages;  // id, its dependencies
    std::vector<std::string> order;
    // Expected messages in full and in order; an empty list means that no error may be reported at
    // all.
    std::vector<std::string> errors;
};

TEST(ModOrder, DependenciesFirstAndCyclesNamedOnce) {
    const OrderCase cases[] = {
        {"b on a", {{"a", {}}, {"b", {"a"}}}, {"a", "b"}, {}},
        {"a on b", {{"a", {"b"}}, {"b", {}}}, {"b", "a"}, {}},
        {"unrelated by id", {{"x", {}}, {"m", {}}, {"c", {}}}, {"c", "m", "x"}, {}},
        {"a on c and b", {{"a", {"c", "b"}}, {"b", {}}, {"c", {}}}, {"b", "c", "a"}, {}},
        {"a and b on each other", {{"a", {"b"}}, {"b", {"a"}}}, {"b", "a"}, {"dependency cycle includes a"}},
        {"on itself", {{"a", {"a"}}}, {"a"}, {"dependency cycle includes a"}},
        {"on one not taking part", {{"a", {"gone"}}}, {"a"}, {}},
    };
    for (const auto& c : cases) {
        std::vector<ModPackage> packages;
        for (const auto& [id, deps] : c.packages) {
            packages.push_back(package(id, {feature("f", true)}));
            // The requirement "*" accepts whatever version the helper gives the package, so the
            // outcome depends on who needs whom and on nothing else.
            for (const std::string& d : deps) packages.back().dependencies.push_back({d, "*"});
        }
        ModTakingPart taking_part;
        // The map stores addresses of elements in the vector, so it is filled in a second loop,
        // once the vector has stopped growing. A later push_back could move the elements and leave
        // the pointers dangling.
        for (const ModPackage& p : packages) taking_part[p.id] = &p;
        ModResolution plan;
        // A cycle is reported but costs no package its place: with a and b on each other, the
        // order is still b, a, beside one error naming a.
        order_packages(taking_part, plan);
        std::vector<std::string> order;
        for (const auto& p : plan.packages) order.push_back(p->id);
        EXPECT_EQ(order, c.order) << c.name;
        EXPECT_EQ(plan.errors, c.errors) << c.name;
    }
}

}  // namespace
