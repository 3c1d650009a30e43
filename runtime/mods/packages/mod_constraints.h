// The constraint check the resolver and the selection editor share; not for other code.
#pragma once
#include <string>

#include "mods/packages/mod_package.h"

namespace MorvelantV4 {

bool runtime_constraint_satisfied(const ModPackage& package, const ModSelection& selection,
                                  const ModConstraint& constraint, const ModConstraintOverrides& overrides,
                                  std::string* reason);

// The feature selection of `feature`, switched on or off by choice.
void choose_feature(ModSelection& selection, const std::string& feature, bool enabled);

}  // namespace MorvelantV4
