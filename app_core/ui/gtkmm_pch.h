#pragma once
// Precompiled for the ui library only; headers still include what they use.
#include <gtkmm.h>
