/* SDL's configuration for a Windows build, enough for the window host's Windows files to be
   compiled against Debian's SDL2 headers, whose own configuration describes Linux. Those files
   are compiled only; nothing is linked with SDL here. */
#define HAVE_LIBC 1
#define HAVE_CTYPE_H 1
#define HAVE_FLOAT_H 1
#define HAVE_LIMITS_H 1
#define HAVE_MATH_H 1
#define HAVE_STDARG_H 1
#define HAVE_STDDEF_H 1
#define HAVE_STDINT_H 1
#define HAVE_STDIO_H 1
#define HAVE_STDLIB_H 1
#define HAVE_STRING_H 1
#define SDL_VIDEO_DRIVER_WINDOWS 1
