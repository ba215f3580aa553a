/*
 * Prints a Posted as its flags plus " d" when delayed, and builds immediate or delayed records.
 */
#include "wizardkit_testing/wizardkit_testing.h"

namespace wizardkit::testing {

std::ostream& operator<<(std::ostream& out, const Posted& p) { return out << p.flags << (p.delayed ? " d" : ""); }
Posted At(unsigned flags) { return {flags, false}; }
Posted Later(unsigned flags) { return {flags, true}; }

}  // namespace wizardkit::testing
