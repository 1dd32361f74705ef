// Everything the program's window code may use of the platform layer.
#pragma once

#include "platform/bitmap_button.h"
#include "platform/dialog.h"
#include "platform/font.h"
#include "platform/message_map.h"
#include "platform/resource_module.h"
#include "platform/win_app.h"
#include "platform/win_messages.h"
#include "platform/win_styles.h"
#include "platform/win_types.h"
#include "platform/window_functions.h"
#include "platform/wnd.h"
