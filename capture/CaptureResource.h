// Ids of the capture pickers' dialog resources (CaptureDialogs.rc), shared by
// the program's resource script and the code. Plain defines: the resource
// compiler reads this file too.
#ifndef NF_CAPTURE_RESOURCE_H
#define NF_CAPTURE_RESOURCE_H

#define IDD_SELECTION               135   // region selection: an empty popup
#define IDD_USER_SIZE               141   // user size
#define IDC_USER_SIZE_GROUP         1034
#define IDC_USER_SIZE_WIDTH         1035
#define IDC_USER_SIZE_HEIGHT        1036
#define IDC_USER_SIZE_WIDTH_SPIN    1037
#define IDC_USER_SIZE_HEIGHT_SPIN   1038

// Posted by the user-size dialog to its owner with every change:
// lParam = width | height << 16.
#define CMD_SETSIZE_FRAME           32969

#endif
