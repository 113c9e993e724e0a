#include "core/launcher.h"

int main(int argc, char** argv) { return trellic::runLauncher(argc, argv); }
