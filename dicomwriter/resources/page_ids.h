// The resources of the writer's two settings pages. A control's hint is the string with the control's identifier.
#pragma once

#define IDC_HINT 110

#define IDD_WRITER 102
#define IDS_WRITER_TITLE 112
#define IDC_BROWSE 105
#define IDC_TEMPLATE 108
#define IDC_CLASS 111

#define IDD_COMPRESSION 103
#define IDS_COMPRESSION_TITLE 100
#define IDC_ENABLE 1000
#define IDC_FORMAT 1002
#define IDC_QUALITY_BAR 1003
#define IDC_QUALITY 1004
#define IDC_BETTER_LABEL 1008
#define IDC_SMALLER_LABEL 1009
#define IDC_FORMAT_LABEL 1013
#define IDC_FLIP_YUV 1014
#define IDC_COMPATIBILITY_LABEL 117
#define IDC_COMPATIBILITY 1019
