#pragma once
// HOST_HOT marks the code that runs on every frame of play. GCC gathers such functions into one
// stretch of the binary (.text.hot), so that the frame's own code and Box2D's step share the
// instruction cache instead of pushing each other out of it between fixed steps.

#if defined(__GNUC__)
#define HOST_HOT [[gnu::hot]]
#else
#define HOST_HOT
#endif
