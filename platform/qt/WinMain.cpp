// The program's entry point: the application object has been constructed during static
// initialisation; from here the layer runs it.
#include "engine/files/StandardStreams.h"
#include "platform/WinApp.h"

int main(int argc, char** argv) {
    // Before anything opens a file, so that a file the dialog writes never takes the place of a
    // closed standard error and receives the toolkit's warnings. Where the null device cannot
    // be opened the dialog still starts: its own messages are boxes, never the streams.
    morvantel::OpenMissingStandardStreams();
    return morvantel::platform::AfxWinMain(argc, argv);
}
