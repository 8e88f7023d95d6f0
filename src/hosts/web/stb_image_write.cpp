// The PNG writer's code: on the desktop it comes with Debian's libstb, which has no
// WebAssembly build.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
