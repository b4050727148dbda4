#include "platform/null/fake_controller.h"
