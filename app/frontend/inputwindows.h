// The input device window, its channel assignment and the calibration wizard. FrontEndSetup
// registers these under their own names for the GUI definition files.
#pragma once

#include <cstdint>

int32_t FrontendDrawBars(void* argument);
void FrontEndCalStart(const char* argument);
void FrontEndSetZero(const char* argument);
void FrontEndCalEnd(const char* argument);
void FrontEndCloseInput(const char* argument);
void FrontEndCancelInput(const char* argument);
void FrontEndOpenInput(const char* argument);
void FrontEndInvert(const char* argument);
void FrontEndAssign(const char* argument);
void FrontEndSetPort(const char* argument);
void FrontEndCalCancel(const char* argument);

// 1 while the range step of the calibration runs: every drawing of the bars widens the ranges.
extern int32_t Calibrating;
// The calibration file in use when the input window opened.
extern char CalibrationBackupPath[];
