# Build stamps: values fixed when the program is built (override with -D on the command line).
set(version "v0.1.0" CACHE STRING "launcher version shown in the title and sent to the release check")
set(commit "5d41402abc4b2a76b9719d911017c592ae5e6f3c" CACHE STRING "source revision of the game project that is built")
set(all "false" CACHE STRING "\"true\" makes the catalog mode the default")
