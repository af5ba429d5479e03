// Every top-level window that another program maps or unmaps on the test's X screen, in order,
// with its title and process: a window that shows only briefly (a progress window) is seen as
// surely as one that stays, which looking for windows from time to time cannot promise. The
// watch reads the X server's own notices (substructure events of the root window) on a
// connection of its own; Poll takes those that came.
#pragma once

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace program_test {

class TWindowWatch {
public:
  struct TEvent {
    bool Mapped = false;  // false: unmapped
    std::uint32_t Window = 0;
    std::string Title;
    std::int64_t Pid = 0;
  };

  TWindowWatch() {
    FConnection = xcb_connect(nullptr, nullptr);
    if (FConnection == nullptr || xcb_connection_has_error(FConnection)) return;
    const xcb_setup_t* setup = xcb_get_setup(FConnection);
    FRoot = xcb_setup_roots_iterator(setup).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(FConnection, FRoot, XCB_CW_EVENT_MASK, &mask);
    FNetName = Atom("_NET_WM_NAME");
    FUtf8 = Atom("UTF8_STRING");
    FPidAtom = Atom("_NET_WM_PID");
    FProtocols = Atom("WM_PROTOCOLS");
    FDeleteWindow = Atom("WM_DELETE_WINDOW");
    xcb_flush(FConnection);
  }
  ~TWindowWatch() {
    if (FConnection != nullptr) xcb_disconnect(FConnection);
  }
  TWindowWatch(const TWindowWatch&) = delete;
  TWindowWatch& operator=(const TWindowWatch&) = delete;

  bool Connected() const { return FConnection != nullptr && !xcb_connection_has_error(FConnection); }

  // Takes the notices that came since the last call into Events.
  void Poll() {
    if (!Connected()) return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(FConnection)) {
      // Notices another client sent (a hidden window's own unmap notice to a window manager)
      // repeat the server's.
      const bool sent = (event->response_type & 0x80) != 0;
      const std::uint8_t type = event->response_type & 0x7f;
      if (sent) {
      } else if (type == XCB_MAP_NOTIFY) {
        const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
        if (map->event == FRoot) Events.push_back({true, map->window, Title(map->window), Pid(map->window)});
      } else if (type == XCB_UNMAP_NOTIFY) {
        const auto* unmap = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
        if (unmap->event == FRoot) {
          // The window's title as it was mapped (it may be gone already).
          TEvent gone{false, unmap->window, "", 0};
          for (auto it = Events.rbegin(); it != Events.rend(); ++it)
            if (it->Window == unmap->window) {
              gone.Title = it->Title;
              gone.Pid = it->Pid;
              break;
            }
          Events.push_back(gone);
        }
      }
      std::free(event);
    }
  }

  // How often windows of the process with the title were mapped and unmapped, from the notice
  // of that index on, and whether one of them is mapped now.
  struct TCount {
    int Mapped = 0;
    int Unmapped = 0;
    bool Showing = false;
  };
  TCount Count(std::int64_t pid, const std::string& title, std::size_t from = 0) const {
    TCount count;
    std::vector<std::uint32_t> showing;
    for (std::size_t i = from; i < Events.size(); ++i) {
      const TEvent& e = Events[i];
      if (e.Pid != pid || e.Title != title) continue;
      (e.Mapped ? count.Mapped : count.Unmapped) += 1;
      const auto at = std::find(showing.begin(), showing.end(), e.Window);
      if (e.Mapped && at == showing.end()) showing.push_back(e.Window);
      if (!e.Mapped && at != showing.end()) showing.erase(at);
    }
    count.Showing = !showing.empty();
    return count;
  }

  // The window of the process whose title begins so that was mapped last and shows still; 0
  // when none does.
  std::uint32_t Shown(std::int64_t pid, const std::string& titleStart) const {
    std::vector<std::uint32_t> gone;
    for (auto it = Events.rbegin(); it != Events.rend(); ++it) {
      if (!it->Mapped) {
        gone.push_back(it->Window);
      } else if (it->Pid == pid && it->Title.rfind(titleStart, 0) == 0 &&
                 std::find(gone.begin(), gone.end(), it->Window) == gone.end()) {
        return it->Window;
      }
    }
    return 0;
  }

  // The index of the notice that mapped the window first; the count of notices when none did.
  std::size_t MappedAt(std::uint32_t window) const {
    for (std::size_t i = 0; i < Events.size(); ++i)
      if (Events[i].Mapped && Events[i].Window == window) return i;
    return Events.size();
  }

  // Asks the window to close as a window manager's close button does.
  void Close(std::uint32_t window) {
    if (!Connected() || window == 0) return;
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = FProtocols;
    message.data.data32[0] = FDeleteWindow;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(FConnection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(FConnection);
  }

  // What was seen, a line per notice.
  std::string Describe() const {
    std::string text;
    for (const TEvent& e : Events)
      text += std::string(e.Mapped ? "  mapped " : "  unmapped ") + std::to_string(e.Window) + " pid " +
              std::to_string(e.Pid) + " \"" + e.Title + "\"\n";
    return text.empty() ? "  (no window mapped or unmapped)\n" : text;
  }

  std::vector<TEvent> Events;

private:
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(FConnection, xcb_intern_atom(FConnection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
  }
  std::string Property(std::uint32_t window, xcb_atom_t property, xcb_atom_t type) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        FConnection, xcb_get_property(FConnection, 0, window, property, type, 0, 1024), nullptr);
    std::string value;
    if (reply != nullptr && reply->format == 8)
      value.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    else if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
      value = std::to_string(*static_cast<const std::uint32_t*>(xcb_get_property_value(reply)));
    std::free(reply);
    return value;
  }
  std::string Title(std::uint32_t window) {
    std::string title = Property(window, FNetName, FUtf8);
    return title.empty() ? Property(window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY) : title;
  }
  std::int64_t Pid(std::uint32_t window) {
    const std::string pid = Property(window, FPidAtom, XCB_ATOM_CARDINAL);
    return pid.empty() ? 0 : std::stoll(pid);
  }

  xcb_connection_t* FConnection = nullptr;
  xcb_window_t FRoot = 0;
  xcb_atom_t FNetName = XCB_ATOM_NONE, FUtf8 = XCB_ATOM_NONE, FPidAtom = XCB_ATOM_NONE;
  xcb_atom_t FProtocols = XCB_ATOM_NONE, FDeleteWindow = XCB_ATOM_NONE;
};

}  // namespace program_test
