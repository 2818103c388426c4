// The program's entry point: the application object has been constructed during static
// initialisation; from here the layer runs it.
#include "platform/WinApp.h"

int main(int argc, char** argv) { return morvantel::platform::AfxWinMain(argc, argv); }
