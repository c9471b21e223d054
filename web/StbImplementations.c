/* The stb implementations for the browser build. The native build links
 * Debian's libstb, which holds them already; the browser has no such library,
 * so the headers' implementations are compiled here, once. */
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
