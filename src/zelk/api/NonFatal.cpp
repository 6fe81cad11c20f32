/*
 * Sorts failures by dynamic type, so subtypes of the two fatal kinds are fatal as well.
 */
#include "zelk/api/NonFatal.hpp"

namespace zelk::api {

bool NonFatal::isNonFatal(const lang::Thrown& failure) {
  const lang::Throwable* t = failure.get();
  if (dynamic_cast<const lang::VirtualMachineError*>(t)) return false;
  if (dynamic_cast<const lang::InterruptedException*>(t)) return false;
  return true;
}

}  // namespace zelk::api
