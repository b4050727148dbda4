// Where the OpenGL entry points come from: libepoxy on the desktop (it resolves
// them for desktop GL and for GLES alike), the system's GLES 3 header where the
// platform links them directly (WebGL 2 through Emscripten). The device uses
// only calls that exist in both OpenGL 3.3 core and OpenGL ES 3.0.
#pragma once

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#ifndef GL_CONTEXT_LOST
#define GL_CONTEXT_LOST 0x0507  // WebGL reports a lost context with the desktop value
#endif
#else
#include <epoxy/gl.h>
#endif
