/*
 * Keeps a mutex-guarded map from class name to panel factory; the factories it hands out look
 * their name up on each call.
 */
#include "machines/machine_companions.h"

#include <map>
#include <mutex>

namespace {

std::mutex panelsMutex;
std::map<AnsiString, TControlsFormFactory>& PanelClasses() {
  static std::map<AnsiString, TControlsFormFactory> classes;
  return classes;
}

}  // namespace

void RegisterControlsFormClass(const AnsiString& className, TControlsFormFactory factory) {
  std::lock_guard<std::mutex> lock(panelsMutex);
  // An empty factory erases the name, so no stored entry throws std::bad_function_call.
  if (factory)
    PanelClasses()[className] = std::move(factory);
  else
    PanelClasses().erase(className);
}

void UnregisterControlsFormClass(const AnsiString& className) {
  std::lock_guard<std::mutex> lock(panelsMutex);
  PanelClasses().erase(className);
}

TControlsFormFactory ControlsFormClass(const AnsiString& className) {
  return [className]() -> IMachineControlsForm* {
    // Copied under the lock but called after its release: a factory that itself registers a panel
    // class would otherwise relock the non-recursive mutex.
    TControlsFormFactory factory;
    {
      std::lock_guard<std::mutex> lock(panelsMutex);
      auto it = PanelClasses().find(className);
      if (it == PanelClasses().end()) return nullptr;
      factory = it->second;
    }
    return factory();
  };
}
