// The libvorbisfile decoder behind MusicDecoder, reading through the file system.
#pragma once

#include "platform/music_decoder.h"
