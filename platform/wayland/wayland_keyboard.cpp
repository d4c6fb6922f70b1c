// The Wayland backend: keys through xkbcommon with the compositor's keymap.
#include "platform/wayland/wayland_backend.h"

#include <sys/mman.h>
#include <unistd.h>

// Wayland's keysyms are X11's keysyms: one table turns both into virtual keys.
#include "platform/x11/x11_keys.h"

namespace platform {
namespace {

// Key codes on the wire are evdev codes; xkbcommon counts from 8, as X does.
constexpr std::uint32_t kEvdevToXkb = 8;

WaylandDisplay* Owner(void* data) { return static_cast<WaylandDisplay*>(data); }

void KeyboardKeymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
  Owner(data)->KeyboardKeymap(format, fd, size);
}
void KeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
  // The keys held as our surface gets the keyboard are not pressed on it.
  Owner(data)->KeyboardEnter(surface);
}
void KeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) { Owner(data)->KeyboardTaken(); }
void KeyboardKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
  Owner(data)->KeyboardKey(key, state);
}
void KeyboardModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                       std::uint32_t locked, std::uint32_t group) {
  Owner(data)->KeyboardModifiers(depressed, latched, locked, group);
}
// Keys repeat for text fields; none of our programs wants a held key again.
void KeyboardRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

const wl_keyboard_listener kKeyboardListener = {KeyboardKeymap, KeyboardEnter,     KeyboardLeave,
                                                KeyboardKey,    KeyboardModifiers, KeyboardRepeatInfo};

}  // namespace

void WaylandDisplay::UseKeyboard(bool present) {
  if (present && !keyboard_) {
    keyboard_ = wl_seat_get_keyboard(seat_);
    wl_keyboard_add_listener(keyboard_, &kKeyboardListener, this);
  } else if (!present && keyboard_) {
    wl_keyboard_destroy(keyboard_);
    keyboard_ = nullptr;
    KeyboardLeave();
  }
}

// Each keyboard of the seat may bring its own keymap (a virtual keyboard's
// differs from the real one's): the newest one reads the keys from now on.
void WaylandDisplay::KeyboardKeymap(std::uint32_t format, int fd, std::uint32_t size) {
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    close(fd);
    return;
  }
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (text == MAP_FAILED) return;
  xkb_keymap* keymap = xkb_keymap_new_from_string(xkb_, static_cast<const char*>(text), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                  XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (!keymap) return;
  xkb_state* state = xkb_state_new(keymap);
  if (!state) {
    xkb_keymap_unref(keymap);
    return;
  }
  if (keyState_) xkb_state_unref(keyState_);
  if (keymap_) xkb_keymap_unref(keymap_);
  keymap_ = keymap;
  keyState_ = state;
}

void WaylandDisplay::KeyboardEnter(wl_surface* surface) {
  const WaylandSurface* s = FindSurface(surface);
  keyboardWindow_ = s ? s->window : 0;
  keyboardSurface_ = s ? surface : nullptr;
  if (s) keyboardCame_ = true;
  keysDown_.clear();
}

void WaylandDisplay::KeyboardLeave() {
  keyboardWindow_ = 0;
  keyboardSurface_ = nullptr;
  keysDown_.clear();
}

void WaylandDisplay::KeyboardTaken() {
  const WindowState* had = Find(keyboardWindow_);
  if (had && had->fullScreen) {
    keyboardTakenFrom_ = keyboardWindow_;
    keyboardLeft_ = keyboardSurface_;
    pointerWasOurs_ = pointerSurface_ != nullptr;
  }
  KeyboardLeave();
}

void WaylandDisplay::CheckKeyboardTaken() {
  const WindowId from = keyboardTakenFrom_;
  keyboardTakenFrom_ = 0;
  // A window whose output went lost the keyboard with its surface.
  const WindowState* w = Find(from);
  if (!w || !w->surface) return;
  // Another surface of ours took it over, or the same one got it back: a
  // compositor that sorts its layers anew does that (sway, when an output
  // comes). Under a lock's input inhibitor sway 1.7 gives it back too, but
  // takes the pointer from us in the same burst.
  const bool pointerTaken = pointerWasOurs_ && !pointerSurface_;
  if (!keyboardWindow_ || (keyboardSurface_ == keyboardLeft_ && pointerTaken)) Queue(Event{EventKind::Close, from});
}

void WaylandDisplay::CheckKeyboardNeverCame() {
  if (!keyboardAwaited_) return;
  if (keyboardCame_ || !Find(keyboardAwaited_) || !keyboard_) {
    keyboardAwaited_ = 0;
    return;
  }
  if (static_cast<std::int32_t>(Milliseconds() - keyboardDeadline_) < 0) return;
  Queue(Event{EventKind::Close, keyboardAwaited_});
  keyboardAwaited_ = 0;
}

void WaylandDisplay::KeyboardKey(std::uint32_t key, std::uint32_t state) {
  const bool pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
  if (pressed) {
    keysDown_.insert(key);
  } else if (!keysDown_.erase(key)) {
    return;  // held before our surface had the keyboard
  }
  if (!keyboardWindow_ || !keymap_) return;
  const xkb_keycode_t code = key + kEvdevToXkb;
  // The key's unshifted symbol names it, as on X11.
  const xkb_keysym_t* symbols = nullptr;
  const int count =
      xkb_keymap_key_get_syms_by_level(keymap_, code, xkb_state_key_get_layout(keyState_, code), 0, &symbols);
  Event e{pressed ? EventKind::KeyDown : EventKind::KeyUp, keyboardWindow_};
  e.key = count > 0 ? VirtualKeyFromKeysym(symbols[0]) : 0;
  if (e.key != 0 || pressed) Queue(e);
  if (!pressed) return;
  const std::uint32_t ch = xkb_state_key_get_utf32(keyState_, code);
  if (ch > 0 && ch < 256) {
    Event c{EventKind::Char, keyboardWindow_};
    c.ch = static_cast<int>(ch);
    Queue(c);
  }
}

void WaylandDisplay::KeyboardModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                                       std::uint32_t group) {
  if (keyState_) xkb_state_update_mask(keyState_, depressed, latched, locked, 0, 0, group);
}

int WaylandDisplay::ModifierState() {
  if (!keyState_) return 0;
  auto active = [&](const char* name) {
    return xkb_state_mod_name_is_active(keyState_, name, XKB_STATE_MODS_EFFECTIVE) > 0;
  };
  int bits = 0;
  if (active(XKB_MOD_NAME_SHIFT)) bits |= kShift;
  if (active(XKB_MOD_NAME_CTRL)) bits |= kControl;
  if (active(XKB_MOD_NAME_ALT)) bits |= kAlt;
  return bits;
}

}  // namespace platform
