// Control ids of the sample skin.
#define IDC_SAMPLE_CLOSE 1001
#define IDC_SAMPLE_MIN 1002
#define IDC_SAMPLE_CHECK 1003
#define IDC_SAMPLE_NESTED 1004
