// The program's file version (VERSIONINFO); the version text shown to the
// user is made from the major and minor numbers at run time.
#ifndef NF_APP_VERSION_H
#define NF_APP_VERSION_H
#define NF_VERSION_MAJOR 1
#define NF_VERSION_MINOR 0
#define NF_VERSION_BUILD 1
#define NF_VERSION_TEXT "1.0.1.0"
#endif
