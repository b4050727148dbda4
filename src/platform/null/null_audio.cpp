// The null audio backend lives in its header; this unit keeps it in the backend library.
#include "platform/null/null_audio.h"
