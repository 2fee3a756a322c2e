// The window system's connection behind an SDL window, as a descriptor the
// program's waits can watch (see sdl_frontend.h). Kept in a file of its own:
// the X11 header that SDL's window-manager information brings in defines
// short macro names (None, Status, KeyPress) that would clash with the
// front end's own.
#include "platform/sdl_frontend.h"  // first: before the X11 macros exist

#include <SDL.h>
#include <SDL_syswm.h>

namespace vorn {

int sdl_window_wait_handle(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
    return ConnectionNumber(info.info.x11.display);
#endif
  return -1;
}

}  // namespace vorn
