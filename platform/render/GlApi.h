#pragma once

// The OpenGL functions and constants of the renderer. Natively they come through epoxy (desktop
// OpenGL 3.3 core or OpenGL ES 3.0, whichever context the window made); in the browser build
// from emscripten's OpenGL ES 3.0 header, which WebGL 2 serves. The renderer keeps to what the
// two have in common.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
