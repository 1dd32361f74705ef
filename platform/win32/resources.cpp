#include "platform/resource_module.h"

// The resources are compiled into the program itself.
HINSTANCE AfxGetResourceHandle() { return GetModuleHandleW(nullptr); }
