// The libvorbisfile decoder behind MusicDecoder, reading through the file layer.
#pragma once

#include "platform/music_decoder.h"
