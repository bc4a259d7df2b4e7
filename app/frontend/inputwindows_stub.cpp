// Stand-in for the input device and calibration windows until they are built.
#include "app/frontend/inputwindows.h"

int32_t FrontendDrawBars(void*) { return 0; }
void FrontEndCalStart(const char*) {}
void FrontEndSetZero(const char*) {}
void FrontEndCalEnd(const char*) {}
void FrontEndCloseInput(const char*) {}
void FrontEndCancelInput(const char*) {}
void FrontEndOpenInput(const char*) {}
void FrontEndInvert(const char*) {}
void FrontEndAssign(const char*) {}
void FrontEndSetPort(const char*) {}
void FrontEndCalCancel(const char*) {}
