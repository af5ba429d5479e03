#include "app/settings_set_aside.h"

#include "foundation/registry.h"
#include "foundation/registry_manager.h"

namespace {

TSettingsMove RequestedMove = TSettingsMove::None;

// Whether the key path is the key or lies below it (normalised paths).
bool WithinKey(const AnsiString& path, const AnsiString& key) {
  if (path.size() < key.size() || !SameRegistryName(path.substr(0, key.size()), key)) return false;
  return path.size() == key.size() || path[key.size()] == '\\';
}

// Moves the tree under `from` to `to` in one transaction: what `to` held goes first, `from`
// is gone afterwards. With requireSource, a missing `from` leaves the store as it was.
bool MoveTree(const AnsiString& fromKey, const AnsiString& toKey, bool requireSource) {
  const AnsiString from = NormalizeRegistryKey(fromKey);
  const AnsiString to = NormalizeRegistryKey(toKey);
  try {
    return SettingsStore()->Update([&](RegistryTree& tree) {
      bool sourceFound = false;
      for (const auto& [path, values] : tree)
        if (WithinKey(path, from)) sourceFound = true;
      if (!sourceFound && requireSource) return false;
      RegistryTree moved;
      for (auto it = tree.begin(); it != tree.end();) {
        if (WithinKey(it->first, to)) {
          it = tree.erase(it);
        } else if (WithinKey(it->first, from)) {
          moved[to + it->first.substr(from.size())] = std::move(it->second);
          it = tree.erase(it);
        } else {
          ++it;
        }
      }
      // The two keys share their parents, which stay.
      for (auto& [path, values] : moved) tree[path] = std::move(values);
      return true;
    });
  } catch (const ERegistryException&) {
    return false;
  }
}

}  // namespace

bool SetAsideSettingsExist() { return SettingsStore()->KeyExists(kSetAsideSettingsKey); }

bool SetAsideSettings() { return MoveTree(kApplicationRootKey, kSetAsideSettingsKey, false); }

bool RestoreSetAsideSettings() { return MoveTree(kSetAsideSettingsKey, kApplicationRootKey, true); }

void RequestSettingsMove(TSettingsMove move) { RequestedMove = move; }
TSettingsMove RequestedSettingsMove() { return RequestedMove; }

bool RunRequestedSettingsMove() {
  const TSettingsMove move = RequestedMove;
  RequestedMove = TSettingsMove::None;
  switch (move) {
    case TSettingsMove::SetAside: return SetAsideSettings();
    case TSettingsMove::Restore: return RestoreSetAsideSettings();
    case TSettingsMove::None: break;
  }
  return false;
}
