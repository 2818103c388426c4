// The three standard streams as a program must find them before it opens any file of its own.
#pragma once

namespace morvantel {

// Opens the null device on each standard stream that the process was started without, so that
// none of the program's own files can take its place. A caller that closed standard error (2>&-)
// would otherwise have the first file the program opens become descriptor 2, and the next message
// would be written into that file; one that closed standard output would have the converted text
// of "-" written there. The null device is opened in the opposite direction of the stream (for
// writing on standard input, for reading on the other two), so that using such a stream fails,
// as it would have failed closed, instead of vanishing without a word.
//
// On POSIX systems that is descriptors 0, 1 and 2. On Windows it is the three standard handles,
// where one that is missing or no handle of this process is replaced with SetStdHandle, and the
// C run time's descriptors 0 to 2 that lead nowhere.
//
// Call it first thing in main, before anything can open a file. Returns false when a missing
// stream could not be given the null device (no /dev/null in a bare chroot, say); the program
// should then end before it opens a file.
bool OpenMissingStandardStreams();

}  // namespace morvantel
