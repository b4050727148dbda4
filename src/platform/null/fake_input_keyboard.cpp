#include "platform/null/fake_input_keyboard.h"
