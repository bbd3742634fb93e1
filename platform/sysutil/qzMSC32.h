/* The system-utility routines the station calls. Texts are 8-bit (Windows-1252). A file or
   folder name is a Windows-style path, translated through the process's path table, or a Linux
   path when it begins with "/". */
#ifndef QZMSC32_H
#define QZMSC32_H

#include <stdint.h>

#include "platform/messaging/qzmsg.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Prepares the library (builds the path table); call once before the others. 1. */
int16_t _qzInitiate_Msc(int32_t argument);

/* 0 off, 1 on. 1 when done; what could not be done is reported through the session. */
int16_t _qzScreenSaver_Msc(int32_t on);

/* The physical memory in bytes. */
int64_t _qzGetMemoryPhysycs_Msc(int32_t zero);

/* 1 lock, 0 unlock. 1 when done. */
int16_t _qzCtrlAltDel_Msc(int32_t lock);
int16_t _qzKeys_Msc(int32_t lock);

/* Sets the station's own drawing area (the monitor's mode stays); 0 for a size that is not one. */
int16_t _qzChangeResolution_Msc(int32_t width, int32_t height);

/* The colour depth in bits per pixel of the screen that shows the device context. */
int16_t _qzGetBitsColor_Msc(QZ_HWND deviceContext);

/* 1 shut down, 2 restart. 1 when asked of the system. */
int16_t _qzExitWindows_Msc(int32_t how);

/* buffer: 64 characters. 1 = the computer's name is in it, ended by a zero character. */
int16_t _qzGetNameComputer_Msc(char* buffer);

/* password: zero-ended text. output: 15 characters, printable and without blanks, not
   zero-ended. 1 when filled. */
int16_t _qzCriptSenha_Msc(const char* password, char* output);

/* drive: "C:". kind 0 total size, 1 free space, in bytes; 0 for a drive that cannot be measured. */
int64_t _qzGetDiskSpace_Msc(const char* drive, int32_t kind);

/* The size of the files under the folder in bytes; links are not followed. */
int64_t _qzGetDirSpace_Msc(const char* folder);

/* disposition 2 create (replacing an existing file), 3 open an existing file; for reading and
   writing. A handle (a file descriptor), or -1 with the Windows error number in *error
   (2 file not found, 3 path not found, 4 too many open files, 5 access denied, 32 in use,
   87 bad disposition, 112 disk full, 123 bad name). */
int32_t _qzCreateFile_Msc(const char* fileName, int32_t disposition, int32_t* error);

/* 1 closed, 0 not a handle. */
int16_t _qzCloseHandle_Msc(int32_t handle);

/* buffer: 256 characters; filled with the shell program, ended by a zero character. 1. */
int16_t _qzGetAppWin_Msc(char* buffer);

/* Makes the program the shell from the next start. 1 when done. */
int16_t _qzPutAppWin_Msc(const char* program);

/* Nonzero when a sound card is present. */
int16_t _qzIsSoundCard_Msc(void);

#ifdef __cplusplus
}
#endif

#endif
