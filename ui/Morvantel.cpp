// The program's one application object. It is constructed before main runs; main then hands
// over to the layer, which runs its initialisation.
#include "ui/MorvantelApp.h"

morvantel::CMorvantelApp theApp;
