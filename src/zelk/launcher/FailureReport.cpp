/*
 * Turns a failure and its chain of causes into plain text, walking from the outermost throwable
 * inwards until the chain ends or repeats.
 */
#include "zelk/launcher/FailureReport.hpp"

#include <set>

namespace zelk::launcher {

std::string FailureReport::render(const lang::Thrown& failure) {
  return failure ? render(*failure) : std::string("(no failure)\n");
}

std::string FailureReport::render(const lang::Throwable& failure) {
  std::string text;
  std::set<const lang::Throwable*> seen;
  const lang::Throwable* current = &failure;
  const char* prefix = "";
  while (current) {
    // Compares addresses, not contents: if A is caused by B and B by A, the output is A, B, then
    // the circular line for A.
    if (!seen.insert(current).second) {
      text += "Caused by: [CIRCULAR REFERENCE: " + current->toString() + "]\n";
      break;
    }
    text += prefix + current->toString() + "\n";
    for (const lang::StackFrame& frame : current->stackTrace()) text += "\tat " + frame.toString() + "\n";
    current = current->cause().get();
    prefix = "Caused by: ";
  }
  return text;
}

}  // namespace zelk::launcher
